// A loaded table printed on pages: the page heading from the control
// file's layout elements, the column heading block (the total column, then
// the column question's codes), and one frequency line per row with the
// item lines of the row's items (column percentages, item type 13).
#pragma once

#include <string>
#include <vector>

#include "spec/tools/report_out.h"

namespace zq {

// The page: its size and the lines used on it.
struct PrintPage {
  ReportOut* out = nullptr;
  int width = 79, length = 24, reserve = 0;
  int used = 0, number = 0;
  bool started = false;
  std::vector<std::string> heading;   // the current table's header lines
  std::vector<std::string> block;     // its column heading block
};
PrintPage& print_page();

// The page values of the run from the destination and the printer:
// false (said) when the page width is outside 20 to 10000.
bool print_page_setup(ReportOut& out);
// Prints the loaded table: false once the output was stopped.
bool print_table_out();
// The end of the run: the bottom lines of the last page.
void print_page_close();

// The text of a number through a mask of '#' with the decimals given, in
// width characters (right-aligned; '*'s when it does not fit).
std::string print_number(double v, int width, int decimals);

}  // namespace zq
