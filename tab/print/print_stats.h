// The statistics rows under a printed table (row item types 20 to 33):
// sums, means, quartiles, standard deviations and errors over the scores of
// the row question's codes, chi-square tests of independence within each
// group of columns, t-tests between the columns of a group, mode, minimum
// and maximum.
//
// A code row's score is the factor of its code in the print record's
// factor group, else its code (with option 68 the number its text begins
// with). A score above 1e28 leaves the row out; a score of 0 too, unless a
// factor group is in use or option 16 is on. The column groups are the
// column question's subgroups; a question without any has one group of all
// its codes.
#pragma once

#include <string>
#include <vector>

#include "tab/print/print_table.h"

namespace zq {

// Prints the statistics items of the list for the panel's columns, shown
// by their places among the table's columns (all of them are summed, so
// that a group or a reference column outside the panel counts): false once
// the output was stopped.
bool print_statistics(const std::vector<PrintColumn>& columns, const std::vector<size_t>& shown,
                      const std::vector<PrintRowItem>& items);

// The probability that a chi-square variable with df degrees of freedom
// exceeds x (0 for df below 1).
double stat_chi_square_probability(double x, int df);
// The probability that Student's T with df degrees of freedom lies within
// -|t| and |t| (1 less the two-sided p).
double stat_t_within(double t, int df);

// The number a text begins with (0 when none): "18-29" gives 18.
double stat_leading_number(const std::string& text);

}  // namespace zq
