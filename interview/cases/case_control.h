// Case control and the case loop: choosing the next case, reading a stored
// case back and finding where an interrupted interview resumes, writing the
// case when the interview ends, the loop over cases, and the sub-routines
// of questionnaire texts. ENTRY's set-up (interview/entry) opens the
// questionnaire and the case data file, entry_loop runs the cases, and
// entry_close ends the run.
//
// How a case meets the walker (interview/engine):
//   engine_case_start();                 // answers, loops, path stack cleared
//   ... the case's number chosen, its stored answers read back into
//       engine_state().q_answer (items separated by loop field characters,
//       without answer-end marks), cur_pos set to the resume position - 1 ...
//   int r = interview_case();            // 0 complete, 1 an end code, 2 stopped
//   walker_state().result_type           // 0 going on, 1 or 2 the end codes
//   case_write(*e.case_handle, 0, e.last_pos + e.tail_count);
// A walk that stopped (r 2: the answers ran out, a fault of the
// questionnaire) keeps the case as far as it was answered: it is written
// with the result 0, as an interview still going on.
//
// The engine declares here what it calls; the case loop (interview/cases)
// defines it. The contracts are the ones below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

struct QdtHandle;

// A case of another data file (an overlay questionnaire's own) that the
// current case stores with itself, in the same transaction, when it is
// written: a kill leaves both or neither.
struct OwnCase {
  std::string path;                  // the data file
  std::string name;                  // the overlay questionnaire, as its question names it
  int question = 0;                  // the question that ran it
  int item = 0;                      // the answer item it gives that question (its loop iteration)
  std::vector<std::string> answers;  // answers 1 .. count ([0] unused)
};

// The state of the case loop.
struct CaseControlState {
  int32_t case_number = 0;      // the current case, 0 none
  int result_type = 0;          // the interview's result type (-1 complete, 0 going on, 1, 2)
  bool skip_next_write = false; // the walker asked that the next write write nothing
  int resume_pos = 0;           // where a reloaded case goes on (0 the start)
  int cases_done = 0;           // cases written in this run
  int stored = 0;               // what the read found of the case (its status, kCaseNoData, kCaseFailed)
  std::vector<OwnCase> own_cases;  // stored with the case when it is written
  std::string stored_note;      // what the last write stored ("Case 5 is stored (complete)."), said with the next case number asked
  bool replay_said = false;     // the run said that the keystroke file it names cannot be replayed
};
CaseControlState& case_control();
void case_control_reset();

// Writes the current case (its answers 1 .. count) inside transaction 2,
// and in the same transaction the own cases it holds, each as a new
// finished case of its data file: the write's result (0, or kCaseFailed
// with the data file unchanged). An own case that cannot be stored is said
// and the case is written without it. With skip_next_write set it writes
// nothing, clears the flag and gives 0. The own cases are used up either way.
int case_write(QdtHandle& handle, int part, int count);
// Holds an own case for the current case's write; one the same question
// gave at the same item before (the interview backed over it and ran it
// again) is replaced.
void case_own_case_add(OwnCase own);
// Reads the current case inside transaction 2 into the answers: the read's
// result (the case's status, or kCaseFailed).
int case_read_locked(QdtHandle& handle, int part, int count);
// Reads the current case and prepares it to go on: the read result + 1, 0
// when a replay mask refuses the case, -1 when it does not exist and that
// is to fail, kResumeRefused when it is finished and the job does not let
// it be written again (said).
constexpr int kResumeRefused = -2;
int case_resume(int flag);
// The engine's answers kept on the path stack, the first position's on
// top, and the answers cleared for a walk from the start: each question is
// offered its answer again (a finished case taken up again, an overlay's
// answers kept from a walk that stopped).
void case_answers_offer_again();
// Prepares the engine for the next interview and chooses its case: 0, or
// -1 when the loop is to end.
int next_case();
// Runs a questionnaire sub-routine text: the numeric value of its result.
int run_sub(std::string_view text);
// The answers a case write takes (questions 1 .. this).
int case_answer_count();
// Takes case n's record for this station: false when another station
// holds it (said; the case is passed over).
bool case_lock(int32_t n);

// ENTRY's second call: the cases of the run, one after another (in
// telephone interviewing, the calls of entry_parts().telephone).
void entry_loop();
// Interviews case n of a telephone record (0: a new case number from the
// data file) and writes it: the result type (-1 complete, 1 or 2 an end
// code, 0 going on), or kCaseUnavailable when the case cannot be had (said).
constexpr int kCaseUnavailable = -100;
int telephone_case(int32_t n);

}  // namespace zq
