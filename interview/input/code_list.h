// The pop-up list of a coded field's codes in an interview form, opened
// with the lookup key: at row 2 at the right of the screen when the
// FixedListPosition setting is on, otherwise below its field (above it
// where the screen ends). Enter chooses the code under the cursor; for a
// question that takes several codes the space bar marks and unmarks codes
// (an exclusive code alone) and Enter takes the marked ones. The comment
// key edits the comment of the code under the cursor, and marking a code
// that takes a comment asks for it; a code with a comment shows the check
// mark after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct CodeListItem {
  int code = 0;
  std::string text;
  bool marked = false;
  bool takes_comment = false;
  bool exclusive = false;
  std::string comment;
};

// True when the codes of a question with these flags are checked one by
// one (an exclusive code stands alone): always for a question that takes
// each code once, for others unless the job has them taken unchecked.
bool single_code_checks(uint16_t question_flags);

// The list's window (its inner area, screen rows and columns).
struct CodeListBox {
  int top = 0, left = 0, bottom = 0, right = 0;
};
// width: the list's widest line; field_row and field_col: where the field
// stands on the screen.
CodeListBox code_list_box(int width, int items, bool fixed, int field_row, int field_col);

// The items of a question's codes with the marks and comments of an
// answer in the engine's form ("1,3\"text\""), and the answer they make.
std::vector<CodeListItem> code_list_items(int qn, const std::string& answer);
std::string code_list_answer(const std::vector<CodeListItem>& items);
// The list's lines: a mark for a marked code, the code, its text, and the
// check mark when it has a comment.
std::vector<std::string> code_list_lines(const std::vector<CodeListItem>& items);

// Where the form's current field stands on the screen (the list opens
// below it).
void code_list_field_at(int row, int col);
// Runs the list for question qn on the screen: the answer in and out;
// false when it was left without a choice (and without a screen).
bool code_list_choose(int qn, std::string& answer);

}  // namespace zq
