// The significance line under a code row (option 8): whether a column's
// share of the row differs from a reference share, by the two-proportion z
// test with a pooled proportion.
//
// The marker form compares each column with the rest of the table (with
// option 52 the rest of its column group) and prints "+++ ", " ++ ", "  + "
// (higher at the first, second or third significance level) or "--- ",
// " -- ", "  - " (lower). The letter form (option 57) compares each column
// with the columns its code names: the first character of fields 8 and 9
// of the code's line is the column's letter, the others (up to three) the
// letters of the columns it is tested against; a letter is printed for each column whose share it
// exceeds (one-sided). A share whose base is under 30 is not tested.
#pragma once

#include <string>
#include <vector>

#include "tab/print/print_table.h"

namespace zq {

// The cells of the significance line of down index row for the panel's
// columns, shown by their places among the table's columns (each as wide
// as a column), the stub not included.
std::string print_significance_cells(const std::vector<PrintColumn>& columns, const std::vector<size_t>& shown, int row);

// Runs of three or more letters that follow each other in the alphabet
// shortened to the first and the last in lower case: "ABCDF" gives "AdF".
std::string significance_letters_short(const std::string& letters);

}  // namespace zq
