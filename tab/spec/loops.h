// The loops of the compiled questionnaire as the table modules see them:
// each loop record ("R") of its directive section with its first and last
// question, its controlling question (field 5) and the question whose
// answer it follows (field 7). A question lies in the loops whose range of
// ask positions holds its own; the innermost is its loop. A loop's level
// is the number of loops that hold it (itself included), and the answers
// of a question in a loop hold one part per pass, the parts of level L
// separated by the loop field character of code 64 + L.
#pragma once

#include <vector>

namespace zq {

struct TabLoop {
  int first = 0, last = 0;          // questions
  int from = 0, to = 0;             // their ask positions
  int control = 0, follows = 0;     // fields 5 and 7
  int level = 1;
};

// The loops of the loaded questionnaire (read again after a new load).
const std::vector<TabLoop>& tab_loops();
// The innermost loop of a question (an index of tab_loops), -1 outside
// every loop.
int tab_loop_of(int question);
// The indexes of the loops that hold a question, outermost first.
std::vector<int> tab_loops_of(int question);
// True when loop `outer` holds loop `inner` (or is it).
bool tab_loop_holds(int outer, int inner);

}  // namespace zq
