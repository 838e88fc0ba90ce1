// The loops of the compiled questionnaire.
#include "tab/spec/loops.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/input/linefields.h"
#include "spec/questionnaire/loader.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

// Reads the loop records of the directive section into a list that is kept until another
// questionnaire is loaded. Loops are compared by the ask positions of their first and last
// questions, not by question numbers, so nesting follows the order of asking. A loop's level is
// the number of loops that contain its range, itself included, and tab_loops_of sorts by it to put
// the innermost last.
std::vector<TabLoop> read_loops() {
  const LoadedQuestionnaire& q = loaded_questionnaire();
  std::vector<TabLoop> out;
  std::string rec;
  auto number = [&](int k) {
    size_t at = static_cast<size_t>(field_col_w(k, q.width));
    return at < rec.size() ? std::atoi(rec.substr(at, static_cast<size_t>(q.width)).c_str()) : 0;
  };
  for (uint32_t r = static_cast<uint32_t>(q.directives_start); r > 0 && vq_record(r, rec); ++r) {
    if (rec.empty() || rec[0] == 'E') break;
    if (rec[0] != 'R') continue;
    TabLoop l;
    l.first = number(1);
    l.last = number(3);
    l.control = number(5);
    l.follows = number(7);
    if (l.follows == 0 && l.control != 0) l.follows = l.first;
    l.from = question_position(l.first);
    l.to = question_position(l.last);
    if (l.first > 0 && l.from <= l.to) out.push_back(l);
  }
  for (TabLoop& l : out) {
    l.level = 0;
    for (const TabLoop& o : out)
      if (o.from <= l.from && l.to <= o.to) ++l.level;
  }
  return out;
}

}  // namespace

// A new generation replaces the contents of the vector, so loop indexes and references to elements
// taken before a load must not be used after it.
const std::vector<TabLoop>& tab_loops() {
  static uint64_t generation = ~0ull;
  static std::vector<TabLoop> loops;
  const LoadedQuestionnaire& q = loaded_questionnaire();
  if (generation != q.generation) {
    generation = q.generation;
    loops = read_loops();
  }
  return loops;
}

std::vector<int> tab_loops_of(int question) {
  const std::vector<TabLoop>& loops = tab_loops();
  int p = question_position(question);
  std::vector<int> out;
  for (size_t k = 0; k < loops.size(); ++k)
    if (loops[k].from <= p && p <= loops[k].to) out.push_back(static_cast<int>(k));
  std::sort(out.begin(), out.end(), [&](int a, int b) { return loops[a].level < loops[b].level; });
  return out;
}

// Relies on the outermost-first order of tab_loops_of: in loops of levels 1 and 2, the one of
// level 2 is returned.
int tab_loop_of(int question) {
  std::vector<int> in = tab_loops_of(question);
  return in.empty() ? -1 : in.back();
}

bool tab_loop_holds(int outer, int inner) {
  const std::vector<TabLoop>& loops = tab_loops();
  if (outer < 0 || inner < 0 || outer >= static_cast<int>(loops.size()) || inner >= static_cast<int>(loops.size()))
    return false;
  return loops[outer].from <= loops[inner].from && loops[inner].to <= loops[outer].to;
}

}  // namespace zq
