// RECODE: computes the answers of the constructed questions (construct.h)
// for the cases of the job's data file (or of a job list's data files,
// joblist.h) and writes them into the cases; in view mode shows chosen
// answers of cases typed by number; in select mode lists the numbers of
// the cases that meet a filter.
//
//   RECODE [RECODE | VIEW | SELECT]     (the words of message 74)
//
// A case another station holds (an interview in progress) is passed over
// and reported; every other case is read, constructed and written back
// with its status kept. From the inverted response file (the data source
// DTYPE chose) the constructed answers go into their chains instead.
//
// Question 0 is the case number here (the tabulation drivers give it the
// case counter of the range).
//
// recode_construct is also the tabulation drivers' construction step:
// they name a recode definition (a question list, or any other word for
// every constructed question) and every case they read is constructed
// before it is counted.
#pragma once

#include <string>
#include <vector>

namespace zq {

struct ModuleCall;

struct RecodeState {
  int mode = 1;                    // 1 recode, 2 view, 3 select
  std::vector<int> only;           // the questions to construct or show (empty: all)
  long constructed = 0;            // cases constructed
  long failures = 0;               // answer checks failed
  long held = 0;                   // cases passed over: another station held them
  long selected = 0;
  long limit = 0;                  // select mode's most cases (0: no limit)
  bool printing = false;
  int last_question = 0;           // the answers read and written
  bool inverted = false;
};
RecodeState& recode_state();
void recode_reset();

int RECODE(ModuleCall& call);

// Sets up the constructed questions of the loaded questionnaire (those of
// the list when it is not empty): false when the user stopped or a fault
// was shown.
bool recode_prepare(const std::vector<int>& only, bool ask);
// Constructs the answers of the constructed questions for the case whose
// answers are given (answers[q] with its end mark).
void recode_construct(std::vector<std::string>& answers);

// The ranges of a question list ("1/5,7"): the numbers; false when bad.
bool recode_list(const std::string& text, std::vector<int>& out);
// The case numbers of a selection as ranges joined by ',', a new line
// before a range that would pass column 78.
std::string recode_ranges_text(const std::vector<long>& cases);

}  // namespace zq
