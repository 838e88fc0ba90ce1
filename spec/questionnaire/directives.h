// The directive section of the loaded compiled questionnaire (vqformat.h):
// its records read with their continuations joined, their number fields,
// and the ask order of label 0. The interview engine's opening of a
// questionnaire and the printed questionnaire read the section through
// here, so that both take the same jumps, loops and ask order from it.
//
// Records (number width w of the loaded questionnaire, fields at the
// specification columns): J jump (field 1 from, 3 target, 5 end; field 10
// 'C' or 'B', field 6 'B'), R loop (field 1 first, field 3 last), L label
// (field 1 its number: 0 the ask order, 10 .. 98 texts), E the end. A
// record's text is field 11 on, with the text of the "/" records after it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq {

struct VqDirective {
  char kind = 0;
  std::string record;  // the first record, blank-padded
  std::string text;    // field 11 on, continuations appended, trailing blanks removed
};

// The section's records up to the record "E": false when the file ends
// before it (what was read is in out).
bool vq_directives(std::vector<VqDirective>& out);
// Field k of a record as a number (blank: 0) and as a character, at the
// loaded questionnaire's number width.
int vq_directive_number(const std::string& record, int k);
char vq_directive_char(const std::string& record, int k);

// The ask order of label 0's text over the questions 1 .. main: the
// questions it names in its order, then those it does not name in number
// order. Empty when it can be followed, else the fault (a question named
// twice, or one outside 1 .. main); order then holds what was placed.
std::string vq_ask_order(std::string_view text, int main, std::vector<int>& order);

// Whether a jump from ask position s to a later position x crosses a loop
// boundary, the loops given as (first, last) ask positions in the order of
// their loop lines: with A the loops that contain s and B those that
// contain x (each at most 8, in that order), when B holds more than one
// loop more than A, or differs from A at some place (a place past A's end
// counts as different), unless that place is B's last and x is the first
// position of that loop. A jump to an earlier or the same position never
// crosses.
bool jump_crosses_loop(const std::vector<std::pair<int, int>>& loops, int s, int x);

}  // namespace zq
