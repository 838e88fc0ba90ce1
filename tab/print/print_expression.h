// Table expressions (an H 98 8 4 record): tables computed from other tables
// and stored in the results files in place of a target table, so that
// printing the target later prints the computed cells.
//
// The text is cut at the characters + - * / \ = , #, each acting on the
// text in front of it (back to the one before):
//   name\   the results set of that name, at once: before the step's '='
//           the target's set, after it the set of the source tables
//   t=      t is the target table
//   a+ a- a* a/   a is the first source table, combined by that operator
//   r#      r (a real) is a constant
//   b, (or b at the end)   runs the step: the first source table combined
//           with table b, or with the constant when one is given (a step
//           without an operator copies table b); the result is written
//           over the target's cells
// With a second results set named (H 98 8 2) the table combined into the
// first source table comes from that set. For example "9=3+4" stores table
// 3 plus table 4 as table 9, and "OLD\5=NEW\2/3" stores table 2 of NEW
// divided by its table 3 as table 5 of OLD.
#pragma once

#include <string>

namespace zq {

// Evaluates the expression step by step. A step whose tables cannot be
// loaded, combined or stored ends the expression (said); the steps before
// it stay stored. At the end the results set of the start is taken again,
// and the matrix is freed.
void print_table_expression(const std::string& text);

}  // namespace zq
