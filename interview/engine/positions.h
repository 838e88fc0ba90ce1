// Positions of the ask order: moving the current and the walker's position
// and finding where a question stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// Sets the current position: a negative pos is a question number,
// converted to its position; a position above ques becomes ques. The
// current question, its flag word, its highest code and its automatic flag
// (bit 0x40) follow. The position.
int goto_pos(int pos);
// The same for the walker's own position (backing up).
int walk_pos_set(int pos);
// The first position whose entry is qn; ques when there is none.
int position_of(int qn);
// The position of qn counting from position 0 over every position, the
// trailing ones included (ques when there is none).
int ask_position_from0(int qn);
// Rebuilds the question -> position table after the ask order changed.
void positions_refresh();

// The loops k (1 .. loop_count - 1) with start(k) <= pos <= end(k).
int loop_depth_at(int pos);
// The nesting level of loop k: the loops whose range holds k's.
int loop_level(int k);

// ---- Answer items (state.h: items separated by loop field characters) ----
// The loop field character of a loop field value.
char loop_field_char(int value);
// Where the last item of an answer starts (0 when it is the only one).
size_t last_item_start(std::string_view answer);
// The last item.
std::string_view last_item(std::string_view answer);
// Appends an item to question qn's answer, behind the loop field
// character in force when the answer is not empty.
void answer_append(int qn, std::string_view item);
// Removes question qn's last item: the item, and the loop field value of
// the character in front of it (0 when it was the first) in separator.
std::string answer_remove_last(int qn, int* separator = nullptr);
// The items of an answer, split at every loop field character (in a loop
// that holds no other, one an iteration); none for an empty answer.
std::vector<std::string> answer_items(std::string_view answer);
// The number of items of an answer that belong to the current iteration
// of the loop at nesting level `level`: the items after the last loop field
// character below 64 + level, counted over the characters 64 + level.
int iteration_items(std::string_view answer, int level);

}  // namespace zq
