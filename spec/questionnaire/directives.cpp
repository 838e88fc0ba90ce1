/*
 * Walks the directive section record by record into a vector, cuts numbers and characters out of
 * the kept records, and answers two questions about positions: in what order to ask, and whether a
 * jump breaks into a loop. Field columns follow the number width of the loaded questionnaire, so
 * the reading functions need a completed load. The ask order and the jump test work on their
 * arguments alone.
 */
#include "spec/questionnaire/directives.h"

#include <cstdlib>

#include "shell/core/chooser.h"
#include "shell/input/linefields.h"
#include "spec/questionnaire/loader.h"

namespace zq {

namespace {

int width() { return loaded_questionnaire().width; }

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

int vq_directive_number(const std::string& rec, int k) {
  size_t col = static_cast<size_t>(field_col_w(k, width()));
  if (col >= rec.size()) return 0;
  // Field 1 is read one column wider than the other number fields. The conversion stops at the
  // first character that is no digit, so a blank field gives 0.
  return std::atoi(rec.substr(col, static_cast<size_t>(width() + (k == 1 ? 1 : 0))).c_str());
}

char vq_directive_char(const std::string& rec, int k) {
  size_t col = static_cast<size_t>(field_col_w(k, width()));
  return col < rec.size() ? rec[col] : ' ';
}

bool vq_directives(std::vector<VqDirective>& out) {
  const LoadedQuestionnaire& q = loaded_questionnaire();
  std::string rec;
  size_t c11 = static_cast<size_t>(field_col_w(11, width()));
  for (uint32_t r = static_cast<uint32_t>(q.directives_start); r > 0 && vq_record(r, rec); ++r) {
    char kind = rec.empty() ? ' ' : rec[0];
    if (kind == 'E') return true;
    if (kind == '/') {
      // Each piece loses its trailing blanks before it is joined, so blanks at the end of a record
      // do not separate it from the next.
      if (!out.empty()) out.back().text += trimmed(rec.substr(1));
      continue;
    }
    VqDirective d;
    d.kind = kind;
    d.record = rec;
    d.text = c11 < rec.size() ? trimmed(rec.substr(c11)) : std::string();
    out.push_back(std::move(d));
  }
  return false;
}

std::string vq_ask_order(std::string_view text, int main, std::vector<int>& order) {
  order.clear();
  std::vector<bool> placed(static_cast<size_t>(main > 0 ? main : 0) + 1, false);
  auto fault = [](int v, const char* what) {
    return "the ask order names question " + std::to_string(v) + what;
  };
  NumberRange range;
  range.text = std::string(text);
  int32_t v = 0;
  while (range_next(range, &v)) {
    // The range test must precede the lookup, because placed has slots 0 to main only.
    if (v < 1 || v > main) return fault(v, ", which is not in the questionnaire");
    if (placed[static_cast<size_t>(v)]) return fault(v, " twice");
    placed[static_cast<size_t>(v)] = true;
    order.push_back(v);
  }
  for (int q = 1; q <= main; ++q)
    if (!placed[static_cast<size_t>(q)]) order.push_back(q);
  return {};
}

namespace {

constexpr size_t kLoopDepth = 8;

// The loops that contain an ask position, in the order of the loop lines.
std::vector<int> loops_at(const std::vector<std::pair<int, int>>& loops, int p) {
  std::vector<int> in;
  for (size_t k = 0; k < loops.size() && in.size() < kLoopDepth; ++k)
    if (p >= loops[k].first && p <= loops[k].second) in.push_back(static_cast<int>(k));
  return in;
}

}  // namespace

bool jump_crosses_loop(const std::vector<std::pair<int, int>>& loops, int s, int x) {
  if (s <= 0 || x <= s) return false;
  std::vector<int> a = loops_at(loops, s), b = loops_at(loops, x);
  // With loops (2,6) and (4,5), a jump from 1 to 4 enters two loops at once and crosses; from 3 to
  // 4 it enters the inner loop at its first position and does not.
  if (b.size() > a.size() + 1) return true;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i < a.size() && a[i] == b[i]) continue;
    bool last = i + 1 == b.size();
    if (last && x == loops[static_cast<size_t>(b[i])].first) continue;
    return true;
  }
  return false;
}

}  // namespace zq
