// VALTAB's listing on the screen and the printer.
#include "tab/spec/valtab_list.h"

#include <algorithm>

#include "runtime/net/print.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "shell/core/jobs.h"
#include "shell/core/startup.h"
#include "spec/compiler/reader.h"
#include "tab/spec/valtab.h"

namespace zq {

namespace {

// Text already at or past the column still gets one space, so what follows never touches it: "12"
// to column 5 gains three spaces, "12345" gains one.
std::string tab_to(std::string s, size_t column) {
  if (s.size() < column) s.resize(column, ' ');
  else s += ' ';
  return s;
}

void print_text(const std::string& text) {
  ValtabState& v = valtab_state();
  v.listing += text;
  print_raw_text(1, text);
}

}  // namespace

std::string valtab_page_header(int page, uint32_t time) {
  const JobState& j = job_state();
  std::string head = "JOB:" + j.job_name + (j.table_letter == ' ' ? "" : std::string(1, j.table_letter));
  head = tab_to(head, 15) + j.table_description;
  head = tab_to(head, 89) + "PAGE " + std::to_string(page);
  std::string second = tab_to("", 15) + "NUMBERED TAB SPECS " + time_text(time);
  return head + "\n" + second + "\n\n\n";
}

void valtab_list(std::string_view line, int table) {
  std::string shown(line);
  // Only the screen copy is cut to 80 characters; the printer gets the whole line below.
  shown.resize(std::min<size_t>(shown.size(), 80));
  spec_list_line(shown);
  ValtabState& v = valtab_state();
  if (!v.printing) return;
  // The floor of 20 holds even for a zero page length; a length of 66 gives 56. The header's own
  // lines are not counted in v.lines.
  int page_length = std::max(20, startup_state().printer.page_length - 10);
  // Page 0 means nothing is printed yet, so the first line brings a header but no form feed.
  if (v.page == 0 || v.lines > page_length) {
    if (v.page > 0) print_text("\f");
    print_text(valtab_page_header(++v.page, time_now()));
    v.lines = 0;
  }
  std::string out = table > 0 ? std::to_string(table) : std::string();
  print_text(tab_to(out, 5) + std::string(line) + "\n");
  ++v.lines;
}

void valtab_print_begin() {
  print_start();
  valtab_state().printing = true;
}

// Does nothing unless printing was begun, so a second call cannot end the print twice.
void valtab_print_end() {
  ValtabState& v = valtab_state();
  if (!v.printing) return;
  v.printing = false;
  print_end();
}

}  // namespace zq
