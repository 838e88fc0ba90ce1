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
//
// Data files for other programs (destination 4) are one a table:
//   .DIF  the data interchange form (mode 3)
//   .DAT  (mode 4) a table line a line, the stub text in double quotes and
//         each cell behind a blank, a blank cell as 0; beside it its .FMT
//         file: the table's title in double quotes, then a line a column,
//         "V<code, four digits>     <group> - <label>" in double quotes (the
//         total column V0000)
//   .HG   (mode 5) a header line of the column question's text, " - ", the
//         title, then each column's label, all in double quotes and
//         separated by commas; then a table line a line, the stub text in
//         double quotes and each cell behind a comma, a blank cell as 0
// or, as chart text (mode 6), every table into the module's text file
// (<job><letter>.TXT in data path 8), each one:
//   @<the table's number from 0>
//   <title line> <title>, with " %" behind it with option 2
//   <quote><stub heading>
//   <columns line> and each labelled column's first 12 characters quoted
//   one line a table line: the stub quoted and each cell behind a blank,
//     a blank cell as 0
//   <rows line> and each table line's stub, its first 12 characters quoted
//   <chart kind>, then a note when there are more than 8 columns
//   <series line> with a series item and the line's number for each line
// (the words in angle brackets are messages 1202 to 1236).
#pragma once

#include <string>
#include <vector>

namespace zq {

enum class SideLine : int { kText, kHeading, kCells };

// The run's side files: mode 0 none; the file of the chart text (mode 6).
void print_side_start(int mode, const std::string& chart_path = std::string());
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

// A printed column for the data files: its code of the column question (-1
// the total column), its label and the texts of the column groups that
// hold it.
struct SideColumn {
  int code = -1;
  std::string label;
  std::vector<std::string> groups;
};
// The columns of the table about to be printed, its title and its column
// question's text: the .DAT file's .FMT file (mode 4) and the .HG file's
// header line (mode 5) are made of them.
void print_side_columns(const std::vector<SideColumn>& columns, const std::string& title, const std::string& question);

// One cell in the side file's form (lead included) for mode 1 or 2.
std::string side_cell(const std::string& text, bool as_number, int mode);

}  // namespace zq
