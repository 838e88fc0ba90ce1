// ENTRY and TESTMODE. ENTRY interviews cases of the current job in three
// calls: set-up (engine_reset: the engine's tables, the compiled
// questionnaire, the ENTRY words, the settings and the job's interview
// files), the case loop (entry_loop, interview/cases) and close-down
// (entry_close). entry_run makes the same calls without a person.
//
//   ENTRY <mode> <kind> [RANGE ...]
// The mode word is a line of message 65: INTERVIEW (mode 0), TOTALS (2:
// close-down shows the run's totals), REPLAYS (4, asks for the range, then
// 3), REPLAY (3), SINGLE (1), RANGE (5, asks for a case range), RERUN (a
// partial re-run of stored cases). The kind word is a line of message 127:
// CASES (1, by case number), AUTO (2, automatic answers), PHONE (3) and
// CALLS (4) for telephone interviewing. Further words equal to line 5 of
// message 127 (RANGE) widen the question range. A word that is none of these
// ends the module before any case, with close-down still run.
//
// Telephone interviewing (PHONE and CALLS) joins the job at a sample server
// (or serves the station itself), takes each record from the server and
// shows it on the call screen; the interviewer dials by hand.
//
//   TESTMODE [*]
// Makes the job's own data name the station's job identity again, or with
// "*" the test data name of setting 72 (the case data file, the journal
// and the request queue then use that name): 1, or -1 when setting 72 is
// empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct ModuleCall;
class InterviewDriver;

// What ENTRY takes from the case loop and the answer input, filled by their
// install call: the loop over the cases (entry_loop) and the keyboard
// driver of a person at the station. Until both are there ENTRY says it is
// not available; entry_run runs set-up and close-down alone.
struct EntryParts {
  void (*loop)() = nullptr;
  InterviewDriver* (*keyboard)() = nullptr;
  // The calls of telephone interviewing (interview/phone): join, the calls
  // with the call screen, leave.
  void (*telephone)() = nullptr;
};
EntryParts& entry_parts();

// The module entries.
int ENTRY(ModuleCall& call);
int TESTMODE(ModuleCall& call);

// ENTRY's set-up: run 0 from the module (windows and the mode prompts),
// 1 from entry_run. The argument words are taken from `words` (the module's
// argument string).
void engine_reset(int run, std::string words = {});
void engine_load(int run, std::string& words);
// Opens the job's compiled questionnaire again in the middle of a run, as
// a newer version compiled while stations interview: the present tables
// are released and the new questionnaire's read in their place, the run's
// texts and switches kept; without keep the case data file's count is
// read again too. 0, or -1 when the new one cannot be interviewed (said;
// the run ends).
int interview_open(const std::string& job, bool keep);
// True when the job's compiled questionnaire names a version other than
// the one loaded (it was compiled again since).
bool questionnaire_newer();
// Close-down: releases every table and puts back the job name saved at
// set-up.
void entry_close();
// Runs interviews without a person: set-up with run 1, the case loop,
// close-down.
void entry_run();

// The 40-entry text table's 'E' texts and the quota tables of the .TBL file,
// the interviewer work-station file and ZQHOTKEY.TXT.
int tbl_file_read();
void interview_files_open(const std::string& job);
void hotkeys_read();

// One quota table of the .TBL file.
struct TblQuotaTable {
  char kind = 0;
  int row_q = 0, col_q = 0, second = 0;
  std::string name;
  std::vector<uint16_t> bits;  // the cell bit map
  int open_first = 0, open_last = 0, open_text = 0;
};
struct EntryFiles {
  std::vector<TblQuotaTable> quota;
  std::vector<std::string> open_texts;
};
EntryFiles& entry_files();
void entry_files_reset();

// Lets the user choose the questions that a replay checks: a named list
// of line texts 70 .. 79, else each question in turn (title: the list's).
void replay_question_list(int title);

}  // namespace zq
