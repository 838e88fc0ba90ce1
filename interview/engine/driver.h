// The one seam between the interview engine and whoever answers the
// interview. The walker asks the driver for each answer it cannot take
// from the path stack or compute, and for every question, notice and
// choice of its own; it never reads a key or draws a form itself. Two
// drivers exist: the keyboard driver (a person at the station: question
// forms and answer input, interview/input) and the scripted driver (a list
// of answers, no screen: tests, the benchmark and unattended runs,
// interview/engine/script.h).
//
// Answers come back in the engine's form, the form they are stored in:
//   a coded answer   decimal codes separated by the list separator (","),
//                    each optionally followed by a text between two quote
//                    characters: 3   1,4   5"another text"
//   an open answer   the text as typed: 42   ACME Ltd
//   a dot point      an answer that ends in "." (a "." alone ends a loop)
//   a command        a zero byte, then the command's number as a byte
//                    (AnswerCommand below); a target question or the text
//                    of the command may follow it
// The driver does not check an answer against the question; the walker
// does (answer_check) and asks again with the reason when it refuses one.
//
// A driver without a person (person() false) never waits: questions take
// the answer they would take from the enter key (the `otherwise` value).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/panels/panel.h"

namespace zq {

// The commands an answer can carry (the actions of the interview's keys).
enum AnswerCommand : uint8_t {
  kCmdEnd1 = 7,         // end the interview with end code 1
  kCmdBackOne = 8,      // back one question
  kCmdBackMarked = 9,   // back to a marked question (a target question may follow)
  kCmdEnd2 = 10,        // end the interview with end code 2
  kCmdEdit = 11,        // edit an earlier answer (question and text may follow)
  kCmdListForm = 12,    // the list form / automatic mode
  kCmdJump = 13,        // jump to a question (a target question may follow)
  kCmdHelp = 14,        // help: the question is asked again
  kCmdReplay = 15,      // take the kept answers forward
  kCmdReplayTo = 16,    // take the kept answers forward to a question (target follows)
  kCmdSeparator = 17,   // the answer becomes the loop separator
  kCmdSpawn = 18,       // the spawning trace
};

// What the driver is told of the question it must answer.
struct AskContext {
  int qn = 0;
  int pos = 0;
  uint16_t flags = 0;
  int highest_code = 0;
  std::string_view label;    // the question's summary text
  std::string_view offered;  // the answer kept for it on the path stack, empty when none
  std::string_view refusal;  // why the last answer was refused (empty: first asking)
  int depth = 0;             // loops open at the question
};

// What ask gives back.
enum AskResult : int {
  kAskAnswered = 0,  // the answer is in `answer`
  kAskEnded = 1,     // no more answers can come (a script ran out, the input ended)
};

// One entry of a pick list: its value and its text.
struct PickItem {
  int value = 0;
  std::string text;
};

class InterviewDriver {
 public:
  virtual ~InterviewDriver() = default;
  // True when a person answers at the station: the engine may wait for keys.
  virtual bool person() const = 0;
  // The answer to the current question.
  virtual AskResult ask(const AskContext& context, std::string& answer) = 0;
  // A question of the engine's own (a declared panel whose variables are
  // all texts; values in and, for its entry fields, out): the panel's result
  // (-1 accepted, 0 cancelled, a button's number), or `otherwise` when no
  // person can answer it.
  virtual int question(const PanelCall& call, std::vector<std::string>& values, int otherwise) = 0;
  // A notice: shown (a person acknowledges it), never waited for without one.
  virtual void notice(const PanelCall& call, const std::vector<std::string>& values) = 0;
  // A notice for the status window (a jump's message, a restart, an edit
  // begun or done): shown while the interview goes on at once, never
  // waited for. A driver with no status window of its own takes it as a
  // notice.
  virtual void status(const PanelCall& call, const std::vector<std::string>& values) { notice(call, values); }
  // A choice from a list: the value chosen, 0 when none is.
  virtual int pick(int title, const std::vector<PickItem>& items) = 0;
  // Edits a text in place (the earlier answer to question qn): false when
  // left unchanged.
  virtual bool edit(int qn, const std::string& heading, std::string& text) = 0;
  // The walk took an answer for qn (asked, computed or taken from the path
  // stack): for the drivers that keep the path.
  virtual void passed(int qn, std::string_view answer) {
    (void)qn;
    (void)answer;
  }
};

// The driver of the interview in progress (null between interviews: the
// engine then asks nothing and shows nothing).
InterviewDriver* interview_driver();
// Makes a driver current for as long as the object lives.
class DriverScope {
 public:
  explicit DriverScope(InterviewDriver* driver);
  ~DriverScope();
  DriverScope(const DriverScope&) = delete;
  DriverScope& operator=(const DriverScope&) = delete;

 private:
  InterviewDriver* saved_;
};

// The engine's calls on the current driver; each does nothing (or gives
// `otherwise`) without one.
int engine_question(const PanelCall& call, std::vector<std::string> values, int otherwise, std::vector<std::string>* out = nullptr);
void engine_notice(const PanelCall& call, const std::vector<std::string>& values = {});
void engine_status(const PanelCall& call, const std::vector<std::string>& values = {});
// A question whose answer sets a run going that rewrites stored cases (a
// replay's choices, a re-run's range): as engine_question, but cancelled
// when the input ends at it, for then nobody chose what the run rewrites.
int engine_question_to_run(const PanelCall& call, std::vector<std::string> values, int otherwise,
                           std::vector<std::string>* out = nullptr);
bool engine_person();

// A command answer: the zero byte, the command and what follows it.
std::string command_answer(AnswerCommand command, std::string_view rest = {});
// The command an answer carries (0 none): a zero byte and the command, or
// the loop separator followed by them.
int answer_command(std::string_view answer);
// What follows the command byte.
std::string_view command_rest(std::string_view answer);

}  // namespace zq
