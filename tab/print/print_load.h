// PRINT's tables from the results files (tab/engine/results.h gives their
// form): the directory of the results set, the table's text and cells into
// the cell matrix, and tables combined cell by cell.
#pragma once

#include <string>

#include "tab/print/print_state.h"

namespace zq {

// Reads the directory of the current results set (the job's, unless
// switched): empty when read, else what is wrong, naming the file.
std::string print_directory_load();
// Makes base (a name without its extension) the results set and reads its
// directory.
std::string print_results_switch(const std::string& base);

// The base of the results set a plain name names, beside the job's own
// (its directory): empty when the name is no plain name (a file name is
// made of it, so nothing else is taken).
std::string print_results_base(const std::string& name);
// Makes base the results set unless it is already: false when its
// directory cannot be read (said).
bool print_results_use(const std::string& base);

// Loads table number (over the run) into the state's table fields: 0 when
// loaded; 1 when the results hold no such table (said, and the
// table-missing flag set); -1 when its file or its cells cannot be read
// (said, naming the file and the table: nothing of it is printed).
int print_table_load(int number);

// Fills the matrix with the loaded table's cells (allocated with its
// dimensions when none is there), then forms the across and down totals.
// False when the matrix has other dimensions (said).
bool print_cells_load();
// Combines the loaded table's cells, or with use_value the constant, into
// the matrix by the operator ('*', '/', '+' or '-'; '/' of 0 gives 0).
// With skip_totals ('/' in field 2 of the print record) the statistics
// positions of both axes are passed over, and with also_down_total (option
// 10) the down total too. False, nothing combined, when the table's shape
// is not the matrix's (said, naming both tables).
bool print_cells_combine(char op, bool use_value, double value, bool skip_totals, bool also_down_total, int first_table);
// Writes the matrix into the cells of the loaded table in its results file
// (the file replaced whole), all but its across total and its down totals,
// which loading forms again: false, the file left as it was, when the
// table's shape is not the matrix's (said, naming it and source) or the
// file cannot be written (said).
bool print_cells_store(int source);

// The tables of one run into the matrix: table first loaded, and combined
// into it by op ('*', '/', '+', '-'; anything else combines nothing) each
// table after it up to last ('/' only last, when it is another), or with
// once table last once (a table expression's step), or with use_value the
// constant. With a second set named, first comes from own_set and the
// tables combined into it from second_set, and own_set is taken again
// after them. False when a table cannot be loaded or combined (said).
struct PrintRun {
  int first = 0, last = 0;
  char op = ' ';
  bool once = false;
  bool skip_totals = false, also_down_total = false;
  bool use_value = false;
  double value = 0;
  std::string own_set, second_set;
};
bool print_table_run(const PrintRun& run);

// Frees the matrix (the start of each print specification step).
void print_matrix_free();

// A cell of the matrix: across position a (code c at c, the total at
// codes + 1), down index i (code c at c + 1, the total at codes + 2).
double print_cell(int a, int i);

}  // namespace zq
