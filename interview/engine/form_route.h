// The questionnaire's routing inside one form (form mode, interview/forms):
// where the walker would go after one of the form's questions, the form's
// answers as they stand, without moving the walk. Two kinds of lines
// route it: the jumps, and the group lines of the form's questions (a
// group line names questions asked together with its question and, after
// "=", the condition under which they are asked: a field whose group's
// condition does not hold is passed over).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

// The index of the form's field that the jumps after field `from` reach;
// questions.size() when they go past the questionnaire's last position;
// -1 when the walk would leave the form (a jump back, a question not on
// the form). The engine's answers and position are as they were after.
int form_route(const std::vector<int>& questions, const std::vector<std::string>& answers, int from);

// True when a group line of a question on the form before field k names
// field k's question and its condition does not hold on the form's
// answers: the field is passed over (the group is not asked).
bool form_group_passes_over(const std::vector<int>& questions, const std::vector<std::string>& answers, int k);

// The questions whose group lines (those with a condition) name question
// qn, in question order.
std::vector<int> form_groups_naming(int qn);

// Special answers (not known, refused ...) are stored as the special-code
// character of their index (from 0), a comment between quotes after it.
char special_answer_char(int i);
// The index of a stored special answer, -1 when the answer is none.
int special_answer_index(std::string_view answer);

}  // namespace zq
