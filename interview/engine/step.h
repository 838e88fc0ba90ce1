// The per-question step: asks the question at the current position, takes
// its answer (from the path stack, from the driver, or computed), acts on
// the commands an answer carries (back-up, jumps, edits, end codes, dot
// points), checks the answer and stores it in the question's answer
// string. The case driver (interview_case) calls it once a position.
//
// A refused answer never ends the interview: the question is asked again
// with the reason (an answer the job's code set cannot hold, a code outside
// the question's range, an ask sequence that would lose a question, a loop
// nested deeper than the loop field codes reach).
#pragma once

#include <string_view>

namespace zq {

// Results.
constexpr int kStepAnswered = 0;  // answered: the driver goes on
constexpr int kStepMoved = 1;     // the driver goes on from the (changed) current position
constexpr int kStepEnd = 2;       // the interview ends here (end code, or no more answers)
constexpr int kStepForward = 3;   // the driver runs forward to the return position
constexpr int kStepFailed = -1;   // a replay failure

int per_question_step();

// Stores an answer for the current question (the store of the step):
// behind the loop field character in force, the path stack cut for it.
void store_answer(std::string_view answer);

}  // namespace zq
