// Taking up a case cut off inside loops: its stored iterations laid out in
// walk order on the path stack, so that the walk comes back into the
// iteration it was cut off in at every depth.
#pragma once

namespace zq {

// An interview cut off inside a loop goes on from the start of the
// outermost loop holding the last answered position: the answers of that
// loop's questions are split into their iterations at each depth (an
// iteration of a loop is separated from the next by the loop field
// character of the loop's own level), laid out in the order the walk took
// them, taken off the answers and pushed on the path stack, and taken
// forward again as the forward-replay key takes kept answers. The position
// the interviewer then answers first; 0, with the answers as they were,
// when the position lies in no loop or when the stored items do not fit
// the loops of the questionnaire now compiled (the case then goes on after
// its last answer, nothing lost).
int resume_in_loop(int last_answered);

}  // namespace zq
