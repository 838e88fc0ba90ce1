// The question walker: the case driver steps the current position forward
// one position at a time (interview_case); at each position the walker
// first evaluates the jumps that start there (jump_eval), then the
// per-question step (step.h) takes the answer, and the loop bookkeeping
// (loop_exit) enters, repeats or leaves loops.
//
// Jumps: the jump table's entries start at a position; the first whose
// condition holds (an empty condition always does) takes its to-position,
// one whose condition fails its alternative (0 or 9999: none, the next
// entry is tried). A jump to its own position is ignored. A forward jump
// passes the positions before the target over, each question passed over
// getting the blank mark as its item (the current question's last item
// when the from-position is negative); a target behind the last position
// ends the walk. A negative target, and a target before the current
// position, back up to it (backup.h), the answers backed over kept on the
// path stack. A jump that leaves a loop ends the loop.
//
// Loops: the innermost loop holding a position is the one with the smallest
// span (the lower loop number on a tie). A loop is entered after its first
// question, and at its last question its condition (a filter) decides: true
// repeats it (the walk goes on at its first question, the next iteration's
// items behind the loop field character 64 + its nesting level), false or
// empty leaves it. Nesting deeper than the job's loop field codes allow
// refuses the answer that would need the next code.
//
// Ask sequence: a question with the letter L takes a list of question
// numbers ("5/7,4": a range and a number) and reorders the positions after
// it in that order; every question that stood in that range must land in it
// again, else the answer is refused and the question asked again.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

struct WalkerState {
  int walk_state = 0;      // WalkState (state.h)
  bool jumping = false;
  int jump_target = 0;     // the target position of the jump under way
  int return_pos = 0;
  int leave_loop = 0;      // a loop left by a forward jump (its number)
  // Replay: 0 none, 1 back at an edit, 2 forward replay of the kept
  // answers, 3 and 9 the replay modes; negative: a looped replay.
  int replay_state = 0;
  int pending = 0;         // answers pending from the path stack
  int stack_reset_q = 0;   // the question after which a stack reset applies (-1: always)
  int forward_target = 0;  // the position a forward replay runs to
  bool looped_mode = false;
  // What the last answer or jump set.
  int end_code = 0;
  int result_type = 0;     // 0 going on; 1 or 2 the interview ended with an end code
  bool keep_data = false;
  bool no_write = false;   // a jump's "S" flag: the case is not written
  int outcome_code = 0, forced_command = 0, call_event = 0, reset_after = 0;
  std::string call_text;
  bool no_prompt = false;
  // Edits of earlier answers.
  int edit_start = 0, edit_offset = 0, edit_return = 0;
  bool editing = false;
  int subroute_q = 0;
  // Backing up.
  int remembered_end = 0;  // the loop end back_one keeps
  int back_level = 0;
  // The loop a jump landed inside (its head answer is rescanned).
  bool jumped_in = false;
  // Guards of a walk that takes no answer: it stops rather than runs for ever.
  long steps_without_answer = 0;
  // The last refusal of an answer (for the driver's next asking).
  std::string refusal;
  bool stopped = false;    // the walk stopped on a fault; the case is kept as it stands
  int ended_at = 0;        // the question the interview ended at (an end code, or the last one asked)
  int pending_command = 0; // a command an overlay field gave, taken as the next question's answer (AnswerCommand)
};
WalkerState& walker_state();
void walker_reset();

// What the walker asks of telephone interviewing (interview/phone fills it
// at install). The interviewer who ends an interview with an end code
// chooses on the call screen what became of the call: end_choice answers
// with the outcome's number, 99 to ask the question again, 89 to take the
// end code back.
struct WalkerTelephone {
  int (*end_choice)(int end_code) = nullptr;
};
WalkerTelephone& walker_telephone();
constexpr int kEndChoiceAgain = 99, kEndChoiceCleared = 89;
// The result type of an end code: the negative codes of outcomes after an
// interview (-29, -25, -24, -13, -11, -9, -8) 2, of appointments (-21,
// -12) 1, the codes 1 and 2 themselves, any other the pending one.
int end_code_result(int code, int pending);
// Clears the per-case words (a new case).
void walker_case_reset();

// Steps through a questionnaire's positions from cur_pos + 1 (Results as
// per_question_step's, step.h): 0 the walk reached the end, 1 it ended with
// a result type, 2 the walker asked to stop (the case is kept as it stands).
int interview_case();
// The end-of-interview step: the tail positions passed over, the end code
// mapped to the result type, the path stack cleared.
void interview_finish();

// ---- Jumps ----
// The jumps that start from position pos (either sign of their from
// position), by number, in the order of the jump table: from an index made
// once per jump table and again when the table changes.
std::span<const int> jumps_at(int pos);
// Evaluates the jumps of the current position. 0 when the walk goes on at
// this position; 1 when the walker moved (the driver steps on from the new
// current position); with preview, 0 and the message of a jump that would
// move in `message`.
int jump_eval(int preview, std::string* message = nullptr);
// The parts of a jump's condition text: its filter, message, keep-data flag
// and the '^' numbers.
struct JumpText {
  std::string filter, message, confirm_text;
  bool keep_data = false, confirm = false;
  std::vector<int> numbers;
  std::string numbers_text;  // the fourth number's text (for the call screen)
};
JumpText jump_text(std::string_view condition);

// ---- Loops ----
int loop_depth(int pos);
// Sets cur_loop to the innermost loop holding the current position: 1 when
// the position is that loop's start, 2 when it is a loop's end, else 0.
int loop_innermost();
// The loop bookkeeping after a question: entering, repeating, leaving.
// True when the walk was moved back to a loop's start.
bool loop_exit();
// Forgets every loop's state (a new case).
void loops_reset();
// The walk passed over position pos on its way to target: a loop that ends
// there is left without its condition when the target lies behind it.
void loops_passed(int pos, int target);

// ---- Moving forward ----
// Records the positions from cur_pos up to the target as passed over and
// leaves the walker one position before it. False when the walk passed
// the last position.
bool run_forward(int target);

// ---- Ask sequence ----
// Reorders the positions after the current one from the current answer; an
// empty text when done, else why the answer was refused.
std::string ask_sequence(std::string_view answer);
int pos_remap(int pos, int last, const std::vector<int>& table);

// ---- Named question lists (line texts 10 .. 79) ----
// The first of the lists first .. first + 9 that holds the current question
// (0 when none).
int qlist_find(int first);
bool qlist_has(int qn, int list);

// ---- Messages ----
// Reason n (0 .. 8), or for a negative n entry -n of the 40 texts.
void walker_reason(int n);
const char* reason_text(int n);

// ---- The answer ----
// Takes the current question's answer into the current line, from the path
// stack or from the driver: 0 taken, -1 a replay failure, 1 no answer can
// come (the driver ran out: the walk stops, the case kept).
int stack_answer();
// Ends the taking forward of the kept answers: the driver is asked again.
void end_replay();
// Why an answer is refused for question qn (0: the current question;
// empty when it is not): characters the job's code set keeps for itself, a
// quote not closed, codes outside the question's range, several codes where
// one is allowed, a code given twice where that is not allowed.
std::string answer_refusal(std::string_view answer, int qn = 0);
// The loop banner lines for the loops holding the current position.
std::vector<std::string> loop_banner();

// ---- Variants ----
// Switches to questionnaire variant n (0 the base): empty when done or no
// change, else why it was refused (a variant whose tables cannot hold the
// case as it stands).
std::string questionnaire_variant(int n);

}  // namespace zq
