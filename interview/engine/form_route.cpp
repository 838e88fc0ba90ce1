// Routing inside a form: the jump table read from the position after the
// field's question, with the form's answers put in place for the jumps'
// conditions and taken out again.
#include "interview/engine/form_route.h"

#include <algorithm>
#include <cstdlib>

#include "casedata/answers/codechars.h"
#include "casedata/filter/filter.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"

namespace zq {

namespace {

constexpr int kLeaves = -1;

// The target of the first jump at position t that moves (0 none).
int jump_at(int t) {
  EngineState& e = engine_state();
  for (int j = 1; j < e.jump_from.size(); ++j) {
    int from = e.jump_from.get(j);
    if (from == kJumpEnd) break;
    if (std::abs(from) != t) continue;
    JumpText text = jump_text(e.jump_cond[static_cast<size_t>(j)]);
    bool holds = text.filter.empty() || filter_true(text.filter);
    int target = holds ? e.jump_to.get(j) : e.jump_alt.get(j);
    if (target == 0 || target == kJumpEnd || std::abs(target) == t) continue;
    return target;
  }
  return 0;
}

int field_at(const std::vector<int>& questions, int pos) {
  for (size_t k = 0; k < questions.size(); ++k)
    if (position_of(questions[k]) == pos) return static_cast<int>(k);
  return -1;
}

// From the position after field from's question: a jump forward past the
// form's last question passes over the rest of the form.
int walk_from(const std::vector<int>& questions, int from) {
  const EngineState& e = engine_state();
  int last = 0;
  for (int q : questions) last = std::max(last, position_of(q));
  int t = position_of(questions[static_cast<size_t>(from)]) + 1;
  for (int steps = 0; steps <= e.last_pos + 1; ++steps) {
    if (t > last) return static_cast<int>(questions.size());
    int target = jump_at(t);
    if (target < 0 || (target > 0 && target < t)) return kLeaves;
    if (target > 0) {
      t = target;
      continue;
    }
    int k = field_at(questions, t);
    return k > from ? k : kLeaves;
  }
  return kLeaves;
}

}  // namespace

int form_route(const std::vector<int>& questions, const std::vector<std::string>& answers, int from) {
  if (from < 0 || static_cast<size_t>(from) >= questions.size()) return kLeaves;
  EngineState& e = engine_state();
  std::vector<std::string> saved;
  for (size_t k = 0; k < questions.size(); ++k) {
    size_t q = static_cast<size_t>(questions[k]);
    saved.push_back(q < e.q_answer.size() ? e.q_answer[q] : std::string());
    if (q < e.q_answer.size()) e.q_answer[q] = k < answers.size() ? answers[k] : std::string();
  }
  int to = walk_from(questions, from);
  for (size_t k = 0; k < questions.size(); ++k) {
    size_t q = static_cast<size_t>(questions[k]);
    if (q < e.q_answer.size()) e.q_answer[q] = saved[k];
  }
  return to;
}

char special_answer_char(int i) { return static_cast<char>(code_chars().special_base + i); }

int special_answer_index(std::string_view a) {
  if (a.empty()) return -1;
  int i = static_cast<uint8_t>(a[0]) - code_chars().special_base;
  if (i < 0 || i > 8) return -1;
  if (a.size() > 1 && static_cast<uint8_t>(a[1]) != code_chars().quote) return -1;
  return i;
}

}  // namespace zq
