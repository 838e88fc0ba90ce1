// Backing up along the path: answers are undone one question at a time,
// from the current position toward an earlier one, each undone answer kept
// on the path stack (pathstack.h) so that it is offered again when the walk
// comes forward. Loop iterations are closed and reopened as the walker
// passes their first and last questions backward: backing over a loop's
// first question in iteration i > 1 goes on at its last question of
// iteration i - 1, and backing from behind a loop enters its last
// iteration again.
//
// The walker's own position (walk_pos) moves; the current position follows
// it when the back-up ends, standing on the question to ask again.
#pragma once

#include <string_view>

namespace zq {

// What back_to shows before it backs up.
enum BackMessage : int {
  kBackMessage = 0,     // the back-up message with the return question's number
  kBackReenter = -1,    // no message; the first question with an answer stops it
  kBackNoMessage = -2,  // no message
  kBackWithText = 1,    // the text given (a jump message)
};

// Results of undo_answer and back_one.
constexpr int kUndoAsked = 0;    // an answer the interviewer gave was undone
constexpr int kUndoPassed = 1;   // an item of a question passed over (or nothing) was undone
constexpr int kUndoFull = -3;    // the path stack is full: nothing undone, the back-up stops
constexpr int kBackFirst = 2;    // back_one: the walker stands before the first position (apart from the two above)

// Undoes the last item of the question at the walker position and keeps it
// on the path stack.
int undo_answer();
// Moves the walker to the previous position and undoes its item.
int back_one();
// Backs up until the return position (walker_state().return_pos) is
// reached; the current position then stands on it. -1 when refused (a
// replay may not go backward), else 0.
int back_to(int how, std::string_view text = {});
// Backs up to the question before the current one that the interviewer
// answered (command 8): 1 at the first position, else 0.
int back_one_question();
// Restarts the walk at a position: the path stack cleared, then back_to
// without a message.
void back_restart(int pos);
// Shows a jump message in the status line: a text whose first number is 60
// to 69 followed by "." is shown through the named list 50 to 59 it points
// to, when that list is set.
void jump_message(std::string_view text);

// True when the question's label ends in the letter after its tab part.
bool label_tab_has(int qn, char letter);
bool label_ends_with(int qn, char letter);

}  // namespace zq
