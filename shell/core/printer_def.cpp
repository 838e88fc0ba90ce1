/*
 * Copies a printer table into the two places the run time prints from: the print destination's
 * definition and the text writer's list of codes. Applying a table replaces both whole, and the
 * old code strings are released before the new ones are built, since the list owns them.
 */
#include "shell/core/printer_def.h"

#include "runtime/files/textout.h"
#include "runtime/net/print.h"
#include "shell/core/settings.h"

namespace zq {

namespace {

// An empty text stays handle 0, so nothing is allocated for it.
StringVector kept(const std::string& text) {
  StringVector h = 0;
  if (!text.empty()) cat_assign(&h, {vec_copy(text)});
  return h;
}

// Appends to the list, yet default_font serves as an index into it, so the list must be empty on
// entry.
void codes_of_fonts(const PrinterTable& p) {
  TextOutState& t = textout_state();
  for (const PrinterFont& f : p.fonts) {
    PrinterCodes c;
    c.start = kept(f.select);
    c.on[0] = kept(p.emphasis_on);
    c.off[0] = kept(p.emphasis_off);
    c.on[1] = kept(p.second_on);
    c.off[1] = kept(p.second_off);
    t.printers.push_back(c);
  }
  t.default_printer = p.fonts.empty() ? -1 : p.default_font;
  t.current_printer = t.default_printer;
  t.current_attribute = -1;
}

}  // namespace

void printer_codes_free() {
  TextOutState& t = textout_state();
  for (PrinterCodes& c : t.printers) {
    strfree({&c.start, &c.end});
    for (int a = 0; a < kPrinterAttributes; ++a) strfree({&c.on[a], &c.off[a]});
  }
  t.printers.clear();
  t.default_printer = t.current_printer = t.current_attribute = -1;
}

void printer_definition_apply(const PrinterTable& p) {
  PrinterDefinition& d = print_dest_state().def;
  d = PrinterDefinition{};
  d.destination = p.type;
  d.port = p.port;
  d.serial = p.serial;
  d.spool_flag = p.ask != 0;
  d.spool_name = p.file_name;
  d.queue = p.queue;
  d.banner = p.banner;
  d.copies = p.copies;
  d.init_file = p.init_file;
  d.start_text = p.start_text;
  d.end_text = p.end_text;
  // default_font must already lie within a non-empty font list; scale_fonts sets one past the end
  // to 0.
  if (!p.fonts.empty() && !p.fonts[static_cast<size_t>(p.default_font)].select.empty())
    d.setup_texts.push_back(p.fonts[static_cast<size_t>(p.default_font)].select);
  d.choose_first = setting_flag(kSettingPrinterChoiceFirst);
  printer_codes_free();
  codes_of_fonts(p);
}

}  // namespace zq
