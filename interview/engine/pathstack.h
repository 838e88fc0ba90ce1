// The question path stack: the answers the interviewer backed over, most
// recent first, so that each question can be offered its earlier answer
// when the interview moves forward again, and the walker can tell when a
// kept answer no longer applies.
//
// The stack is one text of items, each ended by the item separator (the
// answer-end mark of the job's code characters, "^" in set 0):
//   answer item   the answer, then (with the questionnaire's option 0x40)
//                 the field mark, the question number, for every loop that
//                 holds the question (innermost first) the list separator
//                 and the current item of the loop's head question, and,
//                 when the question's label names a dependency "[Dn", ':'
//                 and question n's current item
//   loop mark     the loop mark character, optionally followed by a loop
//                 start position, alone between separators
// A text longer than 4,000 characters before a push is moved whole into
// the next of 100 saved segments and the stack starts again empty; when the
// text empties, the last segment comes back. A push that would need a 101st
// segment is refused (the back-up that asked for it stops there): the kept
// answers can never end the interview.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kStackSegments = 100;
constexpr size_t kStackJoinLimit = 8000;
constexpr size_t kStackRearrangeLimit = 26000;

// Questionnaire option bits of the path stack (q_flags entry 0).
constexpr uint16_t kOptionStackLoopData = 0x0040;
constexpr uint16_t kOptionStackSeparator = 0x0400;
constexpr uint16_t kOptionJumpAfter = 0x0100;
constexpr uint16_t kOptionFinish = 0x0002;

struct PathStackState {
  std::string text;
  std::vector<std::string> segments;  // saved texts, the oldest first
  size_t threshold = 4000;
  bool no_unspill = false;
  bool rearrange = false;
  std::string saved_point;            // the text set aside at a save point
};
PathStackState& path_stack();
void path_stack_reset();

bool stack_empty();
// The top item (without its separator); empty when the stack is.
std::string_view stack_top();

// Pushes the answer item of the question at the walker position (flag 0),
// or an empty item (flag 1). With flag 0 an empty item of the question
// covers its answer item, when the stack carries loop data, for a question
// lettered G without C in telephone interviewing and for a looped-data
// question in a negative replay state. False when the stack is full
// (nothing pushed).
bool stack_push_answer(int flag);
// Pushes an item as given. False when full.
bool stack_push_item(std::string_view item);
// Pushes a loop mark with the number n (no number for 0). False when full.
bool stack_marked(int n);
// Removes the top item, then brings the last segment back when empty.
void stack_pop();
// Moves the text into a segment when it is longer than the threshold:
// false when every segment is in use.
bool stack_spill();
void stack_unspill();
// Appends the last segment to the end of the text and frees its slot.
void stack_join();
void stack_clear();

// The parts of an item: the answer, and (with a field mark) its question
// number, loop items and dependency item.
struct StackItem {
  std::string answer;
  bool marked = false;  // it has the field mark part
  int qn = 0;
  std::vector<std::string> loops;
  bool has_dependency = false;
  std::string dependency;
  bool loop_mark = false;  // a loop mark item
  int mark_number = 0;     // its number (0 none)
};
StackItem stack_item_parse(std::string_view item);
// The item the stack would keep for the question at the walker position
// with its current answer item `answer`.
std::string stack_item_text(std::string_view answer);

// Compares an item's loop data with the current loop heads: bit 0 when the
// loop items agree, bit 1 when the dependency item differs.
int stack_loop_test(const StackItem& item);

// The kept answer for the current question (Results below): 1 found, 5 a
// loop mark stands first, 7 a dependency changed, 13 none found.
constexpr int kStackFound = 1;
constexpr int kStackLoopMark = 5;
constexpr int kStackDependency = 7;
constexpr int kStackNone = 13;
int next_stack(std::string& out);
// The kept answer for the current question without changing the stack
// (what the interviewer is offered): empty when none, and for a question
// that was passed over (its item holds only the mark of that).
std::string stack_offer();
// True when a kept answer is only the mark of a question passed over.
bool stack_item_no_answer(std::string_view answer);
// The kept answers of the positions after the current one, as the walk
// would offer them when it comes to each (item k for the position k after
// it), up to `count` of them: fewer when a loop mark, an item of another
// question or the end of the text comes first. A question passed over
// keeps the separator item.
std::vector<std::string> stack_offers_ahead(int count);

// Cuts the stack at a question or loop head (mode 0 dot point, 1 a data
// change at a position, 2 a loop head); `where` names the caller in traces.
int shrink(const char* where, int mode, int position);

// Reorders the items of a loop's iterations after its head changed.
void stack_rearrange(int loop);
// At a question of the named lists 40-49 whose text holds "=" and a
// non-zero number: sets the text aside and starts an empty one.
void stack_save_point();
// 1 when the stack is not empty and the interviewer does not answer 1 to
// the question whether to discard it; 0 otherwise.
int stack_confirm_discard();

}  // namespace zq
