// The questionnaire's routing inside one form (form mode, interview/forms):
// where the walker would go after one of the form's questions, the form's
// answers as they stand, without moving the walk.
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

// Special answers (not known, refused ...) are stored as the special-code
// character of their index (from 0), a comment between quotes after it.
char special_answer_char(int i);
// The index of a stored special answer, -1 when the answer is none.
int special_answer_index(std::string_view answer);

}  // namespace zq
