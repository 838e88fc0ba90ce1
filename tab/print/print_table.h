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
  std::vector<std::string> footer;    // and its footer lines, at its pages' end
  std::vector<std::string> block;     // its column heading block
  std::vector<bool> block_rules;      // by line of it: a rule
  std::vector<std::vector<std::string>> block_cells;  // a spanner line's side-file cells
  std::vector<size_t> bounds;         // with the box: the panel's column boundaries
  bool box_open = false;              // the lines printed now stand in the box
  bool two_byte = false;              // box characters of two bytes, each two positions wide
  std::vector<size_t> not_indexed;    // the heading's lines (from 1) left out of the index
  std::vector<size_t> foot_not_indexed;  // the same of the footer lines
  int indexed = 0;                    // the last table the index took
  std::vector<std::string> index;     // the index of printed tables (the printer's)
};
PrintPage& print_page();

// The page values of the run from the destination and the printer:
// false (said) when the page width is outside 20 to 10000.
bool print_page_setup(ReportOut& out);
// A printed column: its array of the cell matrix, its code of the column
// question (-1 the total column) and its heading text.
struct PrintColumn {
  int array = 0;
  int code = -1;
  std::string text;
};
// A row item of the print record: the type (11 to 19 item lines, 20 to 33
// statistics rows), two numbers (-3 when absent) and a label.
struct PrintRowItem {
  int type = 0, p2 = -3, p3 = -3;
  std::string label;
};
std::vector<PrintRowItem> print_row_items();

// Prints the loaded table, panel by panel: 0 when it is printed whole, 1
// when the panel's body is printed and its statistics rows follow (the
// next call, with resume set, goes on with the next panel), 2 when its P
// record (marked B) is read again for the next panel, -1 once the output
// was stopped or the table cannot be printed.
int print_table_out(bool resume = false);
// The statistics rows of the panel whose body was printed last: false once
// the output was stopped.
bool print_table_statistics();

// What the rows of a table print through: the widths, one line after the
// page check, the stub of a line, a code's text.
int print_column_width();
// The positions a number of the panel's column k (of the column width
// given) may take: fewer with two-byte box characters, which take two.
int print_cell_room(size_t k, int width);
int print_stub_width();
bool print_line(const std::string& text);
std::string print_stub_cell(const std::string& text);
std::string print_code_text(int question, int code);
// The end of a printer run: the index of printed tables (its file at
// path); false when it cannot be written or printed.
bool print_index_list(const std::string& path);
// The end of the run: the bottom lines of the last page, when they fit
// below what it holds (false once the output was stopped).
bool print_page_foot();
// The page state let go at the end of the run.
void print_page_close();

// The text of a number through a mask of '#' with the decimals given, in
// width characters (right-aligned; '*'s when it does not fit).
std::string print_number(double v, int width, int decimals);

}  // namespace zq
