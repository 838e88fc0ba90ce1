// The scripted driver: an interview answered from a list of answers, with
// no screen and no person. Tests and the benchmark run questionnaires
// through it, and so can whoever checks a questionnaire without a terminal.
//
//   ScriptInput in;
//   in.answers = {"2", "1,3", "@back", "1,4", "\"ACME\"", "@end1"};
//   ScriptRun out = interview_script_run(in);   // the job's compiled questionnaire
//   out.answers[5]    // the stored answer of question 5, readable (script_readable)
//   out.path          // the questions the walk took an answer at, in order
//   out.messages      // the numbers of the messages it showed, in order
//
// The script's answers, one an entry, are written as an interviewer types
// them; words beginning with '@' are the commands:
//   @end1 @end2          end the interview with end code 1 or 2
//   @back                back one question
//   @backto N            back to question N (a marked question)
//   @jump N              jump to question N
//   @edit N TEXT         give question N the answer TEXT, then go on
//   @replay  @replayto N take the answers kept on the path stack forward
//   @sep                 the loop separator
//   @help  @spawn        help (asked again); the spawning trace
//   =                    the answer kept for the question on the path stack
// Anything else is the answer itself ("3", "1,4", "5\"other text\"", ".").
//
// A script that runs out stops the interview where it stands: the case
// keeps what was answered (ended is then false). Questions of the engine
// take the answers the test gives for their message number (prompts), in
// turn, else the enter key's.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "interview/engine/driver.h"

namespace zq {

// One script entry in the engine's form ("" and false when the entry is not
// well formed: an unknown command or a missing number). Commands that need
// the path stack's answer ("=") are given as `offered`.
bool script_answer(std::string_view entry, std::string_view offered, std::string& answer);

class ScriptDriver : public InterviewDriver {
 public:
  explicit ScriptDriver(std::vector<std::string> answers) : answers_(std::move(answers)) {}
  bool person() const override { return false; }
  AskResult ask(const AskContext& context, std::string& answer) override;
  int question(const PanelCall& call, std::vector<std::string>& values, int otherwise) override;
  void notice(const PanelCall& call, const std::vector<std::string>& values) override;
  int pick(int title, const std::vector<PickItem>& items) override;
  bool edit(int qn, const std::string& heading, std::string& text) override;
  void passed(int qn, std::string_view answer) override;

  // The answers a message's questions take, in turn (message -> results).
  std::map<int, std::deque<int>> prompts;
  // What happened.
  std::vector<int> path;
  std::vector<int> messages;
  std::vector<std::string> texts;  // each message's values joined by " | "
  size_t used() const { return next_; }
  // The script from its first answer again (the next case); the path anew.
  void reset_script() {
    next_ = 0;
    ran_out_ = false;
    path.clear();
  }
  bool ran_out() const { return ran_out_; }

 private:
  std::vector<std::string> answers_;
  size_t next_ = 0;
  bool ran_out_ = false;
  int pick_target_ = 0;  // the question a command named, for its pick list
};

struct ScriptInput {
  std::vector<std::string> answers;
  std::map<int, std::deque<int>> prompts;
  int cases = 1;  // the same script answered this many times
};

struct ScriptRun {
  bool loaded = false;         // the questionnaire could be interviewed
  bool ended = false;          // the interview reached its end (or an end code)
  int result = 0;              // the interview's result type (0 going on, 1 or 2 end codes)
  std::vector<std::string> answers;  // by question number, readable
  std::vector<int> path;
  std::vector<int> messages;
  std::vector<std::string> texts;
  size_t answers_used = 0;
};

// Interviews the current job's compiled questionnaire (job file kind 7
// open) with the script, with no case data file: the answers stay in the
// engine. The questionnaire is loaded once for all the cases.
ScriptRun interview_script_run(const ScriptInput& in);

// An answer string made readable for tests: loop field characters as '@',
// 'A', 'B' .. (code 64, 65, 66 ..), the blank mark as '_', other bytes
// outside printable ASCII as \xHH.
std::string script_readable(std::string_view answer);

}  // namespace zq
