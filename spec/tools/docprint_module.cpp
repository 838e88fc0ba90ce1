// DOCPRINT's module flow: the printer, the page and the document asked,
// the range of topics marked in the list of titles, the printing.
#include <algorithm>
#include <cctype>

#include "runtime/core/output.h"
#include "runtime/net/print.h"
#include "shell/core/forms.h"
#include "shell/core/printer_def.h"
#include "shell/core/startup.h"
#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/input/keys.h"
#include "shell/input/listbox.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"
#include "spec/tools/docprint.h"

namespace zq {

namespace {

constexpr int kMsgListWindow = 1181, kMsgStatusWindow = 264, kMsgMarkFirst = 6, kMsgMarkLast = 7, kMsgPrinters = 909;

// The casts are needed because toupper is undefined for a negative char. The part "PRI" is found
// in "Sprint"; an empty part matches any text that is not empty.
bool contains_nocase(const std::string& text, const std::string& part) {
  auto eq = [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b)); };
  return std::search(text.begin(), text.end(), part.begin(), part.end(), eq) != text.end();
}

// Passes the first mark from select_on_screen to marked_row, which is called with a row number and
// no typed way to reach the list. An anchor of -1 means that no title is marked yet.
struct Marking {
  int anchor = -1;
  const ListWindow* list = nullptr;
};
Marking g_marking;

// The rows between the first mark and the bar are painted as marked.
int marked_row(int item, int op, const void*) {
  if (op != 0 || g_marking.anchor < 0 || !g_marking.list) return 0;
  // The bar may stand on either side of the anchor: with the anchor at 5 and the bar at 2, rows 2
  // to 5 answer 1.
  int a = g_marking.anchor, b = g_marking.list->current;
  return item >= std::min(a, b) && item <= std::max(a, b) ? 1 : 0;
}

// The cast is unchecked: items must point to a vector of strings, as l.items does, and index must
// lie within it.
StringVector title_row(int index, const void* items) {
  return vec_copy((*static_cast<const std::vector<std::string>*>(items))[static_cast<size_t>(index)]);
}

// Leaves the status window current, so a caller that goes on with the list must make the list's
// window current again.
void status(int window, int msg) {
  if (window < 1) return;
  windows_state().current = window;
  window_cls();
  std::string text = expand_key_refs_text(msg_line(msg, 0));
  locate(0, 0);
  window_write(text.data(), static_cast<int>(std::min<size_t>(text.size(), 78)));
}

// The next title after the current one that holds a text typed.
void search(ListWindow& l, const std::vector<std::string>& rows) {
  StrVar text;
  {
    OpenWindow w(form_dialog_open());
    if (form(kPanelHelpSearch, {text}) == kPanelCancelled || text.view().empty()) return;
  }
  std::string part(text.view());
  // Starts on the row after the bar and wraps round, testing the bar's own row last: with 5 rows
  // and the bar on 3 the order is 4, 0, 1, 2, 3. A sole match on the bar's row therefore leaves it
  // there without a beep.
  for (int k = 1; k <= l.count; ++k) {
    int at = (l.current + k) % l.count;
    if (contains_nocase(rows[static_cast<size_t>(at)], part)) {
      l.current = at;
      return;
    }
  }
  alarm_beep();
}

// The first Enter sets the anchor and the second closes the range. first and last are written only
// when true is returned.
bool select_on_screen(const std::vector<std::string>& rows, int& first, int& last) {
  OpenWindow list_window(form_window_open(kMsgListWindow)), status_window(form_window_open(kMsgStatusWindow));
  windows_state().current = list_window.get();
  ListWindow l;
  l.text = title_row;
  l.items = &rows;
  l.count = static_cast<int>(rows.size());
  l.mark = marked_row;
  l.no_search = true;
  // marked_row reads the bar through this pointer, so the marked range follows the bar as it
  // moves.
  g_marking = {-1, &l};
  list_window_init(l, 0, 0, 0, 2, 1);
  status(status_window.get(), kMsgMarkFirst);
  windows_state().current = list_window.get();
  list_window_keys(0, l);
  bool chosen = false;
  for (;;) {
    int k = get_key_list(0, l);
    if (k < 0 || k == kKeyAccept || k == kKeyCancel || k == kKeyEsc) break;
    if (k == kKeyEnter) {
      if (g_marking.anchor < 0) {
        g_marking.anchor = l.current;
        status(status_window.get(), kMsgMarkLast);
        windows_state().current = list_window.get();
        list_window_keys(0, l);
        continue;
      }
      // Enter twice on the same row selects that one title, and marking upwards gives the same
      // range as marking downwards.
      first = std::min(g_marking.anchor, l.current);
      last = std::max(g_marking.anchor, l.current);
      chosen = true;
      break;
    }
    if (k == kKeySearch) {
      search(l, rows);
      windows_state().current = list_window.get();
      // The search key is used up here; key 0 lets the list take up the row that search chose.
      k = 0;
    }
    list_window_keys(k, l);
  }
  // Cleared while the list still exists, since the pointer would otherwise outlive this function's
  // local list.
  g_marking = {};
  list_window_free(l);
  return chosen;
}

}  // namespace

bool docprint_select(const DocFile& doc, const std::vector<uint32_t>& titles, int& first, int& last) {
  std::vector<std::string> rows;
  for (uint32_t t : titles) {
    DocTitle title;
    // A title that cannot be read still gets an empty row, so that a row's number stays the index
    // of its title.
    rows.push_back(doc_title_at(doc, t, title) ? title.text : std::string());
  }
  if (rows.empty()) return false;
  if (ui_screen()) return select_on_screen(rows, first, last);
  int a = 0, b = 0;
  out_printf("%s\n", msg_line(kMsgMarkFirst, 0).c_str());
  if (form_list({}, rows, &a, {}) != 13) return false;
  out_printf("%s\n", msg_line(kMsgMarkLast, 0).c_str());
  // The second question starts on the first answer, so accepting it as it stands selects a single
  // title.
  b = a;
  if (form_list({}, rows, &b, {}) != 13) return false;
  first = std::min(a, b);
  last = std::max(a, b);
  return true;
}

namespace {

// The printer chosen from the installation's: false when none is.
bool choose_printer(const std::vector<PrinterTable>& printers, size_t& chosen) {
  std::vector<std::string> names;
  for (const PrinterTable& p : printers) names.push_back(p.name);
  OpenWindow w(form_window_open(kMsgPrinters));
  int at = 0;
  if (form_list({}, names, &at, {}) != 13) return false;
  chosen = static_cast<size_t>(at);
  // A negative row becomes a huge size_t in the cast and fails this test too. chosen is already
  // overwritten by then, so it counts only when true is returned.
  return chosen < printers.size();
}

// The margin, the page length and the document asked: false when cancelled.
bool ask_page(const PrinterTable& p, DocPage& page, std::string& document) {
  page.width = p.page_width > 0 ? p.page_width : 80;
  page.margin = docprint_margin(page.width);
  page.length = p.page_length > 0 ? p.page_length : 66;
  page.bold_on = p.emphasis_on;
  page.bold_off = p.emphasis_off;
  StrVar name(vec_copy(p.name)), doc(vec_copy(document));
  int16_t margin = static_cast<int16_t>(page.margin), length = static_cast<int16_t>(page.length);
  int answer;
  {
    OpenWindow w(form_dialog_open());
    answer = form(kPanelDocprintPage, {name, margin, length, doc});
  }
  // Asks again for the name alone while it is blank. Cancelling or the end of input leaves the
  // loop, which would otherwise never end without input.
  while (answer != kPanelCancelled && answer != kFormInputEnded && doc.view().find_first_not_of(' ') == std::string::npos) {
    OpenWindow w(form_dialog_open());
    answer = form(kPanelDocprintName, {doc});
  }
  if (answer == kPanelCancelled || answer == kFormInputEnded) return false;
  // Typed values are brought into range without a message: on a page 80 wide a margin of 50
  // becomes 40, and a length of 3 becomes 10.
  page.margin = std::clamp<int>(margin, 0, page.width / 2);
  page.length = std::max<int>(length, 10);
  document = std::string(doc.view());
  return true;
}

}  // namespace

// Gives -1 when there is no printer, the document does not open or the printing fails. Cancelling
// a question counts as a normal end and gives 1.
int DOCPRINT(ModuleCall&) {
  std::vector<PrinterTable> printers = printer_tables();
  if (printers.empty()) {
    form_window(kPanelDocprintNoPrinter);
    return -1;
  }
  size_t chosen = 0;
  if (!choose_printer(printers, chosen)) return 1;
  DocPage page;
  std::string document = "ZQPROG";
  if (!ask_page(printers[chosen], page, document)) return 1;
  DocFile doc;
  if (std::string why = doc_open(document, doc); !why.empty()) {
    StrVar f(vec_copy(doc_path(document))), w(vec_copy(why));
    form_window(kPanelDocprintBadDocument, {f, w});
    return -1;
  }
  int first = 0, last = 0;
  if (!docprint_select(doc, doc_title_list(doc), first, last)) return 1;
  // The printer chosen prints this run; the installation's comes back after.
  printer_definition_apply(printers[chosen]);
  // The result is kept instead of returned at once, so that a failed printing also reaches the
  // call that puts the installation's printer back. The block ends the report before that call.
  bool ok;
  {
    ReportOut out;
    out.open(ReportDevice::kPrinter);
    ok = docprint_print(doc, first, last, page, out);
    out.close();
  }
  printer_definition_apply(startup_state().printer);
  return ok ? 1 : -1;
}

}  // namespace zq
