// The partial re-run of stored cases (ENTRY RERUN): set-up asks for the
// questions to re-run (prompt 1987: from and to which question, and two
// choices: keep the stored cases as they are, offered as yes, and take the
// cases from the calls, which needs the telephone road). A re-run that
// writes its answers over the stored cases asks once more before the first
// case, naming how many it will rewrite. The questions outside the range, their
// generated lists and the jumps that leave them count as reached; the range
// ending before the last question gets a jump from its end back to its
// start. While cases are walked, each question reached is marked; at
// close-down the questions, generated lists and jump branches never reached
// are reported (messages 1988, 1993, 1990).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

// Bits of the re-run mode (EngineState::rerun_mode, 2 for a re-run).
constexpr int kRerunKeepCases = 4;  // the stored cases are not written again
constexpr int kRerunCancelled = 8;
// The mark of a question the re-run reached (its re-run flags).
constexpr uint16_t kRerunReached = 0x8000;

// Set-up's prompt: false when it is cancelled (the module ends).
bool rerun_ask();
// Takes a range of positions and the choices.
bool rerun_take(int start, int end, bool keep_cases, bool calls);
// Marks question qn (and its generated list) as reached by the re-run.
void rerun_mark(int qn);

// What the re-run did not reach, one line each.
struct RerunReport {
  std::vector<std::string> questions;  // "qn label" (the label's first 9 characters)
  std::vector<std::string> lists;      // the generated lists' numbers
  std::vector<std::string> jumps;      // "from to target else alternative "condition""
};
RerunReport rerun_report();
// Close-down's report, unless the re-run was cancelled.
void rerun_close_report();

}  // namespace zq
