// Answer input: the interviewer's keys for the current question turned into
// its answer. The keyboard driver is the InterviewDriver of a person at the
// station (interview/engine/driver.h): the walker hands it each question
// it must ask; it shows the question (its form, interview/forms), reads the
// keys through the interview's key-to-action table, and gives back the
// answer in the engine's form, or a command (a zero byte and the action
// number: back-up, jumps, edits, end codes). A refused answer is asked
// again by the walker with the reason in AskContext::refusal; the driver
// shows it in its status line.
//
// Keys and their actions (the commands of driver.h):
//   514 help (14)   522 back to a marked question (9)   523 forward to a
//   marked question (16)   595 back one (8)   596, 597, 655 end codes 1 and
//   2 (7, 10; 0 while the review word is set)   598 list form (12)
//   599 jump (13)   600 edit (11)   601 forward replay (15)   604 the loop
//   separator (17)   671 the spawning trace (18)
//
// The engine declares here what it calls; answer input (interview/input)
// defines it. Without a terminal the keyboard driver reads its answers as
// lines of the standard input, so piped input and command files run
// interviews; when the input ends, ask gives kAskEnded and the interview
// stops, keeping what was answered.
#pragma once

#include <string>

#include "interview/engine/driver.h"

namespace zq {

// The action of an interview key (0 none); restricted: the review word is
// set, so the end keys give no action.
int key_action(int key, bool restricted = false);

// A leave of the program confirmed while the station interviews (the leave
// hot key, Ctrl-C): every wait of the interview ends from then on as the
// end of the input does, so that the case keeps what was answered, and the
// program ends after ENTRY.
struct KeyboardInputState {
  bool leaving = false;
  std::string status_note;  // the last status notice, shown on the next question's status line
  std::string refusal;      // a key refused, said on the status line of the question asked again
};
KeyboardInputState& keyboard_input();
void keyboard_input_reset();
// The interview's part in the leave (HotkeysState::leave_kept): the key
// handed back to what waits.
int interview_leave();

// Once the input has ended (a piped run's standard input) no person answers
// any more: person() is false from then on, so that a question asked again
// until it is answered well gives up instead of being asked for ever.
class KeyboardDriver : public InterviewDriver {
 public:
  bool person() const override;
  AskResult ask(const AskContext& context, std::string& answer) override;
  int question(const PanelCall& call, std::vector<std::string>& values, int otherwise) override;
  void notice(const PanelCall& call, const std::vector<std::string>& values) override;
  void status(const PanelCall& call, const std::vector<std::string>& values) override;
  int pick(int title, const std::vector<PickItem>& items) override;
  bool edit(int qn, const std::string& heading, std::string& text) override;

 private:
  bool input_ended_ = false;
};

}  // namespace zq
