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
#include "shell/core/chooser.h"
#include "shell/input/linefields.h"
#include "spec/questionnaire/loader.h"

namespace zq {

namespace {

constexpr int kLeaves = -1;

// The target of the first jump at position t that moves (0 none).
int jump_at(int t) {
  EngineState& e = engine_state();
  std::span<const int> at = jumps_at(t);
  const std::vector<int> jumps(at.begin(), at.end());
  for (int j : jumps) {
    JumpText text = jump_text(e.jump_cond[static_cast<size_t>(j)]);
    bool holds = text.filter.empty() || filter_true(text.filter);
    int target = holds ? e.jump_to.get(j) : e.jump_alt.get(j);
    if (target == 0 || target == kJumpEnd || std::abs(target) == t) continue;
    return target;
  }
  return 0;
}

// A group line's question list and condition: field 11 of the line, the
// list up to its first "=", the condition after it (up to the clause
// separator). A text that starts as a condition does ("5(1)", "3M") names
// no questions.
struct GroupLine {
  std::vector<int> questions;
  std::string condition;
};

bool digit(char c) { return c >= '0' && c <= '9'; }

GroupLine group_line(std::string_view line) {
  GroupLine g;
  int width = loaded_questionnaire().width;
  size_t col = static_cast<size_t>(field_col_w(11, width));
  size_t kind = static_cast<size_t>(field_col_w(10, width));
  if (line.size() <= col || (kind < line.size() && line[kind] == 'P')) return g;
  std::string_view text = line.substr(col);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  size_t n = 0;
  while (n < text.size() && digit(text[n])) ++n;
  if (n > 0 && n < text.size() && (text[n] == '(' || (n == 1 && (text[n] == 'M' || text[n] == 'N')))) return g;
  size_t eq = text.find('=');
  NumberRange range;
  range.text = std::string(text.substr(0, eq));
  int32_t v = 0;
  while (range_next(range, &v)) g.questions.push_back(v);
  if (eq != std::string_view::npos) g.condition = jump_text(text.substr(eq + 1)).filter;
  return g;
}

// The group lines of question qn.
std::vector<GroupLine> groups_of(int qn) {
  const EngineState& e = engine_state();
  std::vector<GroupLine> out;
  if (qn < 1 || qn + 1 >= e.q_gspec.size()) return out;
  for (int g = e.q_gspec.get(qn); g < e.q_gspec.get(qn + 1); ++g)
    if (static_cast<size_t>(g) < e.gspec_text.size()) out.push_back(group_line(e.gspec_text[static_cast<size_t>(g)]));
  return out;
}

// Whether the groups of the fields before k pass field k over, with the
// form's answers in place.
bool group_passes(const std::vector<int>& questions, int k) {
  int qn = questions[static_cast<size_t>(k)];
  for (int j = 0; j < k; ++j)
    for (const GroupLine& g : groups_of(questions[static_cast<size_t>(j)])) {
      if (g.condition.empty() || std::find(g.questions.begin(), g.questions.end(), qn) == g.questions.end()) continue;
      if (!filter_true(g.condition)) return true;
    }
  return false;
}

// Puts the form's answers in place of the engine's for the conditions;
// the engine's come back when it goes.
class FormAnswers {
 public:
  FormAnswers(const std::vector<int>& questions, const std::vector<std::string>& answers) : questions_(questions) {
    EngineState& e = engine_state();
    for (size_t k = 0; k < questions.size(); ++k) {
      size_t q = static_cast<size_t>(questions[k]);
      saved_.push_back(q < e.q_answer.size() ? e.q_answer[q] : std::string());
      if (q < e.q_answer.size()) e.q_answer[q] = k < answers.size() ? answers[k] : std::string();
    }
  }
  ~FormAnswers() {
    EngineState& e = engine_state();
    for (size_t k = 0; k < questions_.size(); ++k) {
      size_t q = static_cast<size_t>(questions_[k]);
      if (q < e.q_answer.size()) e.q_answer[q] = saved_[k];
    }
  }
  FormAnswers(const FormAnswers&) = delete;
  FormAnswers& operator=(const FormAnswers&) = delete;

 private:
  const std::vector<int>& questions_;
  std::vector<std::string> saved_;
};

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
    if (k <= from) return kLeaves;
    if (!group_passes(questions, k)) return k;
    ++t;  // the group is not asked: the walk goes on after it
  }
  return kLeaves;
}

}  // namespace

int form_route(const std::vector<int>& questions, const std::vector<std::string>& answers, int from) {
  if (from < 0 || static_cast<size_t>(from) >= questions.size()) return kLeaves;
  FormAnswers in_place(questions, answers);
  return walk_from(questions, from);
}

bool form_group_passes_over(const std::vector<int>& questions, const std::vector<std::string>& answers, int k) {
  if (k <= 0 || static_cast<size_t>(k) >= questions.size()) return false;
  FormAnswers in_place(questions, answers);
  return group_passes(questions, k);
}

std::vector<int> form_groups_naming(int qn) {
  const EngineState& e = engine_state();
  std::vector<int> out;
  for (int q = 1; q + 1 < e.q_gspec.size(); ++q)
    for (const GroupLine& g : groups_of(q))
      if (!g.condition.empty() && std::find(g.questions.begin(), g.questions.end(), qn) != g.questions.end()) {
        out.push_back(q);
        break;
      }
  return out;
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
