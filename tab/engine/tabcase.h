// The per-case tabulation: one case, whose answers are in the run's answer
// strings, counted into every table of the pass (tab/spec/tabspec.h).
//
// A table's cell (a, d) is row a (the across position) and column d (the
// down position); positions 0 .. width + 1 are the codes themselves (a
// code outside them counts at 0 and is reported), the positions behind
// them the statistics entries. The increment of a cell is the case weight
// times the factors of the across and the down item: the weight is F x P x
// V (F the product of the W factors of field 5's questions' codes, P the
// product of field 7's values but the last, V the last; F x P with the
// extreme letter 'U'); an item's factor is its quantity ("3*2.5X") or the
// W factor it names ("W 5 2"). Bitmap tables (kinds '@' and 'A' to 'D')
// count a cell at most once until their bitmap is cleared; statistics
// cells are counted at most once per case (kind 'Z': at every item).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

struct TabCaseState {
  // The case's answers: [q] the answer of question q, each ending with its
  // answer-end mark; [0] the case counter.
  std::vector<std::string> answers;
  long case_counter = 0;       // within the range
  long errors = 0;             // codes outside their table, shown with message 817
  long tabulated = 0;          // cases that passed the global filter
  std::string global_filter;
  std::string data_file;       // for the messages
  bool inverted = false;
  std::vector<int> set_scratch;  // the questions of a table set's filter, as found
};
TabCaseState& tab_case_state();
void tab_case_reset();

// Tabulates the current case into the pass's tables.
void tab_case();

// One item of an answer: its number, the value at its end (a code
// letter's level 64 up, the terminator character, 0 at the end of the
// answer or of a loop pass) and its factor.
struct TabItem {
  double value = 0;
  int end = 0;
  double factor = 1;
  bool quantity = false;
  int whole = -1;   // the value when it is a whole number from 0, else -1
};
// The items of an answer part.
void tab_items(std::string_view answer, std::vector<TabItem>& out);
// The factor table's entry for code c of question q (1 when no W line
// covers q).
double tab_factor(int q, int c);

}  // namespace zq
