// Side files beside printed tables: every line that is printed is written
// again, cell by cell, into a side file of the page, comma-separated
// (mode 1, <job>/<letter>-NNNN.CSV) or tab-separated (mode 2, .WP), in the
// job's directory under data path 2 (made when it is missing; data path 2
// itself when it cannot be made). NNNN counts the pages of the run from 1.
//
// A heading line is one text; a line of the column heading block is the
// stub and one text a column (a text over several columns is followed by
// an empty cell for each further one); a table line is the stub text and
// one cell a column: a number as a number (without its percent sign), a
// blank as the number 0 in mode 1 and as an empty field in mode 2, any
// other text as a text. In mode 1 texts are in double quotes and a double
// quote inside one is doubled.
#pragma once

#include <string>
#include <vector>

namespace zq {

enum class SideLine : int { kText, kHeading, kCells };

// The run's side files: mode 0 none.
void print_side_start(int mode);
// A new page: the side file of the page before is written.
void print_side_page();
// A printed line: the stub and the columns' widths cut it into cells.
void print_side_line(const std::string& text, SideLine kind, int stub_width, int column_width);
// A heading line given as its columns' cells (the stub cell empty).
void print_side_heading(const std::vector<std::string>& cells);
// The last page's file written: "" or what went wrong (naming the file).
std::string print_side_close();
// The files written so far.
const std::vector<std::string>& print_side_files();

// One cell in the side file's form (lead included) for mode 1 or 2.
std::string side_cell(const std::string& text, bool as_number, int mode);

}  // namespace zq
