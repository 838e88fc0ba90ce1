// Interview navigation: the pick list of questions to jump to, editing an
// earlier answer in place, the forms of the named question lists, the
// review of a stored case's answers and the bound check of the engine's
// tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interview/engine/driver.h"

namespace zq {

// The pick list of the questions before the last position: the chosen
// question number, 0 when none, or the negative result of a list form.
// Questions whose flag word shares a bit with mask are left out.
int jump_to_question(int mask, std::string_view title);
// The items of that list (their values are question numbers).
std::vector<PickItem> jump_items(int mask, int list, int position_filter, int lowest_level);
// The item text of a question: its label from the second character, the
// label mark replaced by a blank, cut before the last "(" of the part
// before its tab.
std::string question_item_text(int qn);

// The pick list of earlier questions marked for back-up ("B" in the label's
// tab part) that have answers; a question named (non-zero) is chosen when
// it is one of them. The question number, 0 none.
int back_mark_pick(int named);
// The pick list of later marked questions (forward replay).
int forward_mark_pick();

// Edits earlier answers; a negative limit picks the question from the jump
// pick list, a positive one refuses numbers above it.
void edit_answer(int limit);
// Gives question qn the answer text in place of its last item: empty when
// done, else why it was refused (no such question, no answer given, an
// answer the job's code characters cannot hold).
std::string edit_answer_of(int qn, std::string_view text);
// Records that an edit started at a question.
void edit_mark(int question, int offset);

// The named list (first .. first + 9) that holds the current question: the
// form lines of the list's first question (lines beginning with "/"), and
// that question's number (0 none).
int list_form(int first, std::vector<std::string>* lines = nullptr);
void list_form_show();

// Reviews the answers of the case: each question of a list (every one when
// the list is empty) shown with its answer and open to editing.
int review_answers(std::string_view questions = {});

// The pick list window: the chosen item's value, 0 when left.
int pick_list(const std::vector<PickItem>& items, int title);

// Run-time error 169 when index >= limit.
void bound_check(int limit, int index, const char* what);

}  // namespace zq
