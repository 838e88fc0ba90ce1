/*
 * Lets the user choose, create and edit printer definitions and stores the chosen name in one
 * settings layer. PINSTALL and PrinterSelect both go through printer_install, which takes a given
 * name or asks printer_choose for one, and printer_setting_set then stores it and reloads the
 * printer. printer_choose lists files of the configuration directory; its empty last entry leads
 * to ask_new_name and, for a definition, to printer_edit. printer_edit calls printer_choose again
 * for the description, and the nesting ends there because a description is returned unedited. An
 * empty string coming back means that no name was taken.
 */
#include "tab/print/pinstall.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "runtime/core/rtconfig.h"
#include "runtime/files/open_channel.h"
#include "runtime/files/paths.h"
#include "runtime/strings/nocase.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/core/textlines.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

constexpr int kMsgLayerWords = 73;
constexpr int kMsgDefinitionList = 989, kMsgDescriptionList = 992, kMsgDefinitionWindow = 6900;
constexpr int kMsgSelectWindow = 6921, kMsgMainWindow = 271;
constexpr int kListLimit = 300;
constexpr int kNameWidth = 8;
constexpr char kNameMark = '\xFF';  // between a list entry's name and its description
// The settings layer of each word of message 73.
constexpr int kLayerOfWord[] = {kLayerUser, kLayerStation, kLayerInstall, kLayerJob};

// Only lengthens: a longer text is kept whole and pushes what follows it to the right.
std::string padded(std::string s, size_t n) {
  if (s.size() < n) s.resize(n, ' ');
  return s;
}

// The names (before the dot) of the configuration directory's files with
// the extension, at most 300.
std::vector<std::string> printer_file_names(std::string_view extension) {
  std::vector<std::string> names;
  std::error_code ec;
  // A directory that cannot be opened sets ec and gives no passes, so the list then holds just its
  // empty entry.
  for (const auto& e : std::filesystem::directory_iterator(full_path_text(rt_config().config_dir), ec)) {
    std::string n = e.path().filename().string();
    // The length test comes first because the substr below subtracts the extension's size, which
    // would wrap around for a shorter name.
    if (n.size() <= extension.size() || !e.is_regular_file(ec)) continue;
    if (!equal_nocase(std::string_view(n).substr(n.size() - extension.size()), extension)) continue;
    n.resize(n.size() - extension.size());
    if (!printer_name_good(n)) continue;
    names.push_back(n);
    // The limit is met in directory order, before printer_choose sorts, so with more files the
    // ones left out need not be the last by name.
    if (names.size() >= static_cast<size_t>(kListLimit)) break;
  }
  return names;
}

// One entry of the list: the name padded to 8, the mark and the
// description; for a definition, its description's name and where it prints.
std::string list_entry(const std::string& name, int kind) {
  const char* ext = kind == kPrinterDefinitions ? ".PRF" : ".PDF";
  int records = kind == kPrinterDefinitions ? kPrinterDefinitionRecords : kPrinterDescriptionRecords;
  OpenChannel ch(printer_file_open(printer_file_path(name, ext), records));
  std::string image = printer_file_image(ch.get());
  std::string entry = padded(name, kNameWidth) + kNameMark + printer_text_get(image, 1);
  if (kind != kPrinterDefinitions) return entry;
  PrinterTable p = printer_definition_of(image);
  // The 46 positions are 8 for the name, 1 for the mark and 37 for the description.
  return padded(entry, 46) + " " + padded(printer_text_get(image, 2), 9) + " " + printer_port_text(p, p.type);
}

// The name an entry stands for: its text before the first blank or mark.
std::string entry_name(const std::string& entry) {
  // An eight-letter name has no padding, so the mark ends it; a shorter one ends at its first
  // blank. For LASER the blank is at 5 and the mark at 8, and the smaller is taken. A find without
  // a hit gives the largest value, so min passes over it.
  return entry.substr(0, std::min(entry.find(' '), entry.find(kNameMark)));
}

// A new printer's name (prompt 990), the entry under the cursor offered.
std::string ask_new_name(const std::string& offered) {
  StrVar name(vec_copy(offered));
  for (;;) {
    int answer;
    {
      OpenWindow w(form_dialog_open());
      answer = form(kPanelPrinterNewName, {name});
    }
    std::string typed(trim_end(name.view()));
    if (answer == kPanelCancelled || typed.empty()) return {};
    if (printer_name_good(typed)) return typed;
    // The loop goes round after the message with the same name variable, so the prompt starts from
    // its present text and not from the name offered first.
    StrVar bad(vec_copy(typed));
    form_window(kPanelPrinterBadName, {bad});
  }
}

}  // namespace

bool printer_name_good(std::string_view name) {
  if (name.empty() || name.size() > static_cast<size_t>(kNameWidth)) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '$';
  });
}

std::string printer_choose(std::string_view current, int kind) {
  std::vector<std::string> entries;
  for (const std::string& n : printer_file_names(kind == kPrinterDefinitions ? ".PRF" : ".PDF"))
    entries.push_back(list_entry(n, kind));
  std::sort(entries.begin(), entries.end());
  int at = 0;
  // The entries hold padded names, so the blanks are trimmed before the comparison. Without a
  // match the cursor stays on the first entry.
  for (size_t i = 0; i < entries.size(); ++i)
    if (equal_nocase(trim_end(std::string_view(entries[i]).substr(0, kNameWidth)), current)) at = static_cast<int>(i);
  // Added after the sort, which would otherwise put the empty text first; the code below takes the
  // last index as the wish for a new name.
  entries.emplace_back();
  int chosen;
  {
    OpenWindow w(form_window_open(kind == kPrinterDefinitions ? kMsgDefinitionList : kMsgDescriptionList));
    chosen = form_list({}, entries, &at, {});
  }
  if (chosen != 13 || at < 0 || at >= static_cast<int>(entries.size())) return {};
  if (at + 1 < static_cast<int>(entries.size())) return entry_name(entries[static_cast<size_t>(at)]);
  // Size minus 2 is the last named entry in sorted order, just above the empty one; with no files
  // nothing is offered.
  std::string offered = entries.size() > 1 ? entry_name(entries[entries.size() - 2]) : std::string();
  std::string name = ask_new_name(offered);
  if (name.empty()) return {};
  // A new description is made (empty) when it is first opened; a new
  // definition is taken once its panel is saved.
  if (kind != kPrinterDefinitions) return name;
  return printer_edit(name) ? name : std::string();
}

namespace {

// The fields of the definition panel, in its order.
struct DefinitionFields {
  // pdf holds the plain description name that is saved; pdf_button is the panel's text made from
  // it and is never written to the file.
  StrVar name, description, pdf, pdf_button, init_file, file_name, serial, queue, banner;
  int32_t length = 0, width = 0, font = 0, kind = 0, ask = 0, port = 0, copies = 1;
};

// The record numbers must stay the same as in fields_write. Record 11 is neither read nor written
// here.
void fields_from_file(const std::string& image, DefinitionFields& f) {
  f.description = vec_copy(printer_text_get(image, 1));
  f.pdf = vec_copy(printer_text_get(image, 2));
  f.file_name = vec_copy(printer_text_get(image, 4));
  f.serial = vec_copy(printer_text_get(image, 7));
  f.queue = vec_copy(printer_text_get(image, 8));
  f.banner = vec_copy(printer_text_get(image, 9));
  f.init_file = vec_copy(printer_text_get(image, 15));
  f.kind = printer_number_get(image, 3);
  f.ask = printer_number_get(image, 5);
  f.port = printer_number_get(image, 6);
  f.copies = printer_number_get(image, 10);
  f.length = printer_number_get(image, 12);
  f.width = printer_number_get(image, 13);
  f.font = printer_number_get(image, 14);
}

// A new definition starts from the printer in use.
void fields_from_printer(DefinitionFields& f) {
  const PrinterTable& p = startup_state().printer;
  f.kind = p.type;
  f.ask = p.ask;
  f.port = p.port;
  f.copies = p.copies;
  // The cast turns a negative font index into a very large one, so one comparison refuses both
  // ends and the page's own length and width are used.
  const PrinterFont* font =
      static_cast<size_t>(p.default_font) < p.fonts.size() ? &p.fonts[static_cast<size_t>(p.default_font)] : nullptr;
  f.length = font ? font->lines : p.page_length;
  f.width = font ? font->width : p.page_width;
  // The panel counts fonts from 1: default_font 0 becomes 1, and 0 stands for a printer without
  // fonts.
  f.font = p.fonts.empty() ? 0 : p.default_font + 1;
  f.queue = vec_copy("0");
}

void fields_write(int ch, DefinitionFields& f) {
  printer_text_put(ch, 1, trim_end(f.description.view()));
  printer_text_put(ch, 2, trim_end(f.pdf.view()));
  printer_number_put(ch, 3, f.kind);
  printer_text_put(ch, 4, trim_end(f.file_name.view()));
  printer_number_put(ch, 5, f.ask);
  printer_number_put(ch, 6, f.port);
  printer_text_put(ch, 7, trim_end(f.serial.view()));
  printer_text_put(ch, 8, trim_end(f.queue.view()));
  printer_text_put(ch, 9, trim_end(f.banner.view()));
  // show_definition raises copies to 1 before the form is shown; this repeats it for what was
  // entered in the form.
  printer_number_put(ch, 10, std::max<int32_t>(1, f.copies));
  printer_number_put(ch, 12, f.length);
  printer_number_put(ch, 13, f.width);
  printer_number_put(ch, 14, f.font);
  printer_text_put(ch, 15, trim_end(f.init_file.view()));
}

int show_definition(DefinitionFields& f) {
  f.copies = std::max<int32_t>(1, f.copies);
  std::string pdf(trim_end(f.pdf.view()));
  if (pdf.empty()) f.pdf = vec_copy(pdf = "DEFAULT");
  // Made again at each showing, so that a description just chosen in printer_edit appears in the
  // panel.
  f.pdf_button = vec_copy("E;" + padded(pdf, kNameWidth) + "|R2");
  OpenWindow w(form_window_open(kMsgDefinitionWindow));
  return form(kPanelPrinterDefinition, {f.name, f.description, f.pdf_button, f.length, f.width, f.font, f.init_file,
                                        f.kind, f.file_name, f.ask, f.port, f.serial, f.queue, f.copies, f.banner});
}

}  // namespace

bool printer_edit(const std::string& name) {
  if (!printer_name_good(name)) return false;
  std::string path = printer_file_path(name, ".PRF");
  DefinitionFields f;
  f.name = vec_copy(name);
  if (file_exists_text(path)) {
    OpenChannel ch(printer_file_open(path, kPrinterDefinitionRecords));
    fields_from_file(printer_file_image(ch.get()), f);
  } else {
    fields_from_printer(f);
  }
  // f outlives the rounds, so fields already filled in are kept while a description is chosen.
  // Answer 2 opens that list, -1 saves, and any other answer leaves without writing.
  for (;;) {
    int answer = show_definition(f);
    if (answer == 2) {
      std::string chosen = printer_choose(trim_end(f.pdf.view()), kPrinterDescriptions);
      if (!chosen.empty()) f.pdf = vec_copy(chosen);
      continue;
    }
    if (answer != -1) return false;
    OpenChannel ch(printer_file_open(path, kPrinterDefinitionRecords));
    fields_write(ch.get(), f);
    return true;
  }
}

bool printer_setting_set(int layer, std::string_view name) {
  if (!printer_name_good(name)) {
    StrVar bad(vec_copy(name));
    form_window(kPanelPrinterBadName, {bad});
    return false;
  }
  // The setting is stored before printer_load so that the reload meets the new name; if storing
  // fails, the loaded printer stays as it was.
  if (set_setting_text(layer, kSettingPrinterFile, vec_copy(name)) != 1) return false;
  printer_load();
  return true;
}

bool printer_install(int layer, std::string_view name) {
  if (!name.empty()) return printer_setting_set(layer, name);
  std::string chosen = printer_choose(setting_text_view(kSettingPrinterFile), kPrinterDefinitions);
  return !chosen.empty() && printer_setting_set(layer, chosen);
}

void PrinterSelect() {
  // The dialog shows the printer in use; choosing another lists the
  // printer definitions (over the main window) and takes the one chosen
  // for the user's settings, then shows the dialog again.
  for (;;) {
    // Read again in each round, because printer_install may have reloaded the printer since the
    // dialog was last shown.
    const PrinterTable& p = startup_state().printer;
    StrVar name(vec_copy(p.name)), where(vec_copy(printer_port_text(p, p.type)));
    int answer;
    {
      OpenWindow w(form_window_open(kMsgSelectWindow));
      answer = form(kPanelPrinterSelect, {name, where});
    }
    if (answer != -1) return;
    OpenWindow main(form_window_open(kMsgMainWindow));
    // The result is not needed: when the list is left without a choice, the dialog comes back with
    // the same printer.
    printer_install(kLayerUser, "");
  }
}

int PINSTALL(ModuleCall& call) {
  int word = msg_choice_index(vec_take(arg_next_word(call.argument)), kMsgLayerWords);
  // Only 1 to 4 have a place in kLayerOfWord, which is read at word - 1. The module answers 1 here
  // as well as after an installation.
  if (word < 1 || word > 4) return 1;
  std::string name = vec_take(arg_next_word(call.argument));
  printer_install(kLayerOfWord[word - 1], name);
  return 1;
}

}  // namespace zq
