// What a specification check tells the user: its messages with the file and
// the line, the answers that stop it, the progress window and the listing.

#include "runtime/core/output.h"
#include "runtime/files/print.h"
#include "runtime/net/print.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/cp437.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/startup.h"
#include "shell/editor/edbuf.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/window.h"
#include "spec/compiler/compile.h"
#include "spec/compiler/reader.h"

namespace zq {

namespace {

CompileHooks g_hooks;
SpecPlace g_place;  // the line later faults name (empty: the line just read)
int g_errors = 0;
bool g_stopped = false;

constexpr int kMsgPageTitle = 1549;
constexpr int kMsgPage = 1550;
constexpr int kMsgPrinted = 1551;
constexpr int kListColumns = 80;

// Shows a panel where the check shows its messages: the message window's
// row while the check's windows are open (cleared first for a new
// message), else printed or in a window of its own; and on the printer too
// while the listing goes there.
int show(const PanelCall& call, std::initializer_list<MsgArg> args, int row = 0) {
  if (g_hooks.answer) return g_hooks.answer(call.msg, std::vector<MsgArg>(args));
  MessageValues values(call, std::vector<MsgArg>(args));
  SpecReaderState& r = spec_reader();
  int answer = values.run([&](PanelVars v) {
    if (!ui_screen()) return form_report(call, v);
    if (r.message_window < 0) return form_window(call, v);
    windows_state().current = r.message_window;
    if (row == 0) window_cls();
    locate(row, 0);
    return form(call, v);
  });
  if (r.mode == kListPrinter) values.run([&](PanelVars v) { return prompt(1, call, v); });
  return answer;
}

}  // namespace

CompileHooks& compile_hooks() { return g_hooks; }
int& compile_errors() { return g_errors; }
bool& compile_stopped() { return g_stopped; }

int compile_say(const PanelCall& call, std::initializer_list<MsgArg> args) { return show(call, args); }

void compile_at(const SpecPlace& place) { g_place = place; }

void spec_progress(std::string_view text) {
  SpecReaderState& r = spec_reader();
  if (!ui_screen() || r.progress_window < 0 || r.chain.empty()) return;
  int lines = std::max<int>(1, r.chain.back().line);
  int total = 1;
  if (EditBuffer* b = r.chain.back().buffer) total = std::max<int>(1, edbuf_header(*b).lines);
  int per_cent = std::min(100, lines * 100 / total);
  windows_state().current = r.progress_window;
  window_cls();
  locate(0, 0);
  std::string row = spec_file_name();
  row.resize(13, ' ');
  row.resize(49, ' ');
  std::string pc = std::to_string(per_cent);
  row += std::string(3 - std::min<size_t>(3, pc.size()), ' ') + pc + "% ";
  row += std::string(static_cast<size_t>(per_cent / 4), '\xDB') + std::string(static_cast<size_t>(25 - per_cent / 4), '\xB0');
  window_write(row.data(), static_cast<int>(row.size()));
  std::string second(text);
  second.resize(79, ' ');
  locate(1, 0);
  window_write(second.data(), static_cast<int>(second.size()));
}

namespace {

// The page heading of the printed listing.
void page_heading() {
  SpecReaderState& r = spec_reader();
  if (r.page > 0) print_raw_text(1, "\f");
  ++r.page;
  std::string line = msg_line(kMsgPageTitle, 0) + " " + job_state().job_name + " " + spec_file_name();
  line.resize(std::max<size_t>(line.size() + 1, 16), ' ');
  line += r.subtitle;
  line.resize(std::max<size_t>(line.size() + 1, 70), ' ');
  line += msg_line(kMsgPage, 0) + " " + std::to_string(r.page);
  std::string second(16, ' ');
  second += msg_line(kMsgPrinted, 0) + " " + time_text(time_now());
  print_raw_text(1, line + "\n" + second + "\n\n\n");
  r.printed_lines = 4;
}

void print_listing(std::string_view line) {
  SpecReaderState& r = spec_reader();
  int page = std::max(20, startup_state().printer.page_length - 10);
  std::string text(line);
  bool first = true;
  do {
    if (r.page == 0 || r.printed_lines >= page) page_heading();
    std::string piece = marked_slice(text, 0, kListColumns - (first ? 0 : 1));
    text.erase(0, std::min(text.size(), piece.size()));
    print_raw_text(1, (first ? "" : " ") + piece + "\n");
    ++r.printed_lines;
    first = false;
  } while (!text.empty());
}

// A line as the screen shows it without the screen's marks.
std::string without_marks(std::string_view shown) {
  std::string out;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == kScreenMarkByte) ++i;
    else out += shown[i];
  }
  return out;
}

// A listed line for a text stream: the screen's marks left out, the code
// page's characters in UTF-8.
std::string plain_text(std::string_view shown) {
  std::string out;
  for (char c : without_marks(shown)) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) out += c;
    else append_utf8(out, cp437_to_unicode(b));
  }
  return out;
}

void list_out(std::string_view line) {
  SpecReaderState& r = spec_reader();
  if (r.mode == kListPrinter) {
    print_listing(line);
    return;
  }
  if (r.mode != kListScreen) return;
  std::string shown = marked_display(line, 0, kListColumns);
  if (ui_screen() && r.listing_window >= 0) {
    windows_state().current = r.listing_window;
    PRINT("SN", {shown});
  } else {
    out_printf("%s\n", plain_text(shown).c_str());
  }
}

}  // namespace

void spec_list_line(std::string_view line) {
  SpecReaderState& r = spec_reader();
  if (r.quiet) return;
  // Listed already with the fault found in it.
  bool listed = r.fault_listed;
  r.fault_listed = false;
  r.line_listed = true;
  if (!listed) list_out(line);
}

namespace {

// The line just read, into the listing when a fault is found in it before
// its own step lists it (a line read before, which a fault found later
// names, is in the listing already).
void list_fault_line() {
  SpecReaderState& r = spec_reader();
  if (r.quiet || r.line_listed || r.fault_listed) return;
  r.fault_listed = true;
  list_out(r.line);
}

}  // namespace

int compile_where(int count) {
  bool just_read = g_place.line <= 0;
  SpecPlace at = just_read ? spec_place() : g_place;
  if (just_read) list_fault_line();
  // The line itself under the message, cut to the window's width, for the
  // person who reads the messages (a caller that takes the messages itself
  // has the line already).
  if (!g_hooks.answer) {
    std::string shown = without_marks(marked_display(at.text, 0, kListColumns - 4));
    show(kPanelSpecFaultLine, {shown}, 1);
  }
  int answer = show(kPanelSpecWhere, {at.file, static_cast<long>(at.line)}, 2);
  g_errors += count;
  if (answer == kPanelCancelled) g_stopped = true;
  return answer;
}

// The message, then where it was found (whose answer goes on or stops).
int compile_error(int count, const PanelCall& call, std::initializer_list<MsgArg> args) {
  show(call, args);
  return compile_where(count);
}

}  // namespace zq
