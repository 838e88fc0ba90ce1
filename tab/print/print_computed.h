// Computed columns and rows of a printed table: a code of the column or row
// question whose text begins with '=' is not counted but computed from the
// other columns (rows) of the table while it is printed; the expression
// runs from the '=' to the first blank, and the rest of the text is the
// code's label. The expression is evaluated strictly from left to right,
// each operand applied to every cell of the target in one pass:
//   n          the cells of code n (the first operand copies them)
//   + - * /    with the next operand ('/' by 0 gives 0)
//   R          the square root (0 for a value not above 0)
//   nX, r.rX   a constant
//   n(a,b,Hk,c/d)  one value: the sum of code n over the listed codes of
//              the other axis (Hk is k past its last code, c/d a range)
//   a\b        the sum of codes a to b
//   an sn en   mean, standard deviation, standard error of the statistics
//              positions n (count), n+1 (sum), n+2 (sum of squares)
//   %4/c/t     ranks by code c of the other axis (sort kind t)
//   %t/a/b     statistic t (20 sum, 21 mean, 22 to 24 quartiles, 25 SD,
//              26 SE) of the factors of codes a to b, weighted by the cells
//   Wn         (columns) the column's width
//   Dn         (rows) the row's decimals
//   S I E      at the start or the end: S computed but not printed, I
//              printed even when empty, E (rows) on a new page
#pragma once

#include <string>

namespace zq {

struct ComputedResult {
  int width = 0;        // a column's width (0: the table's)
  int decimals = -1;    // a row's decimals (-1: the table's)
  int mode = 0;         // 0, 1 'S', 2 'I', 3 'E'
  std::string fault;    // what is wrong with the expression ("" nothing)
};

// Evaluates the expression into across code `code`'s column (rows false)
// or down code `code`'s row of the loaded table's cell matrix.
ComputedResult print_computed(const std::string& expression, int code, bool rows);

// The expression of a code's text ("" when it is not computed) and its
// label.
std::string computed_expression(const std::string& text);
std::string computed_label(const std::string& text);

// The shorthand forms rewritten ("1\3" gives "1+2+3").
std::string computed_expand(const std::string& text);

}  // namespace zq
