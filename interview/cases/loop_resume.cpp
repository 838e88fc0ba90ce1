// Taking up a case cut off inside loops, nested or not.
#include "interview/cases/loop_resume.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "casedata/answers/codechars.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"

namespace zq {

namespace {

struct Item {
  int sep = 0;  // the loop field code in front of it (0 for the first)
  std::string text;
};

struct Taken {
  int pos = 0;
  Item item;
};

// The stored answers of a loop's positions split into items, a cursor
// over each, and what the walk took in order.
struct Layout {
  int first = 0;                         // the outermost loop's first position
  std::vector<std::vector<Item>> items;  // by position - first
  std::vector<size_t> cursor;
  std::vector<Taken> walk;
  int cut = 0;  // the first position with no item left, 0 none
};

enum class Walk { kOn, kCut };

bool holds_range(int outer, int inner) {
  const EngineState& e = engine_state();
  if (outer == inner) return false;
  int os = e.loop_start.get(outer), oe = e.loop_end.get(outer);
  int is = e.loop_start.get(inner), ie = e.loop_end.get(inner);
  if (os == is && oe == ie) return inner > outer;  // one range twice: the later loop is the inner
  return os <= is && ie <= oe;
}

// The loop holding pos that no other loop holds; 0 none.
int outermost_at(int pos) {
  const EngineState& e = engine_state();
  for (int k = 1; k < e.loop_count; ++k) {
    if (e.loop_start.get(k) > pos || pos > e.loop_end.get(k)) continue;
    bool inside = false;
    for (int j = 1; j < e.loop_count && !inside; ++j) inside = holds_range(j, k);
    if (!inside) return k;
  }
  return 0;
}

// The loop directly inside k (no other loop inside k holds it) that starts
// at pos; 0 none.
int child_at(int k, int pos) {
  const EngineState& e = engine_state();
  for (int j = 1; j < e.loop_count; ++j) {
    if (e.loop_start.get(j) != pos || !holds_range(k, j)) continue;
    bool direct = true;
    for (int m = 1; m < e.loop_count && direct; ++m) direct = !(holds_range(k, m) && holds_range(m, j));
    if (direct) return j;
  }
  return 0;
}

std::vector<Item> split(std::string_view a) {
  std::vector<Item> out;
  if (a.empty()) return out;
  Item cur;
  for (char ch : a) {
    int code = 0;
    if (is_loop_field_char(static_cast<uint8_t>(ch), &code)) {
      out.push_back(std::move(cur));
      cur = Item{code, {}};
    } else {
      cur.text += ch;
    }
  }
  out.push_back(std::move(cur));
  return out;
}

int question_at(int pos) {
  const EngineState& e = engine_state();
  int qn = e.ask_order.get(pos);
  return qn > 0 && static_cast<size_t>(qn) < e.q_answer.size() ? qn : 0;
}

bool take(Layout& l, int pos) {
  size_t i = static_cast<size_t>(pos - l.first);
  if (l.cursor[i] >= l.items[i].size()) {
    l.cut = pos;
    return false;
  }
  l.walk.push_back({pos, l.items[i][l.cursor[i]++]});
  return true;
}

// Whether loop k's next iteration is stored: its head holds another item
// behind the loop field character of k's level.
bool stored_again(const Layout& l, int k) {
  size_t i = static_cast<size_t>(engine_state().loop_start.get(k) - l.first);
  return l.cursor[i] < l.items[i].size() && l.items[i][l.cursor[i]].sep == 64 + loop_level(k);
}

// Walks loop k's stored iterations as the walk took them: each position in
// turn, a loop inside it walked whole where it starts.
Walk walk_loop(Layout& l, int k) {
  const EngineState& e = engine_state();
  for (;;) {
    for (int p = e.loop_start.get(k); p <= e.loop_end.get(k); ++p) {
      if (int j = child_at(k, p)) {
        if (walk_loop(l, j) == Walk::kCut) return Walk::kCut;
        p = e.loop_end.get(j);
      } else if (!take(l, p)) {
        return Walk::kCut;
      }
    }
    if (!stored_again(l, k)) return Walk::kOn;
  }
}

void clear_answers(const Layout& l) {
  EngineState& e = engine_state();
  for (size_t i = 0; i < l.items.size(); ++i)
    if (int qn = question_at(l.first + static_cast<int>(i))) e.q_answer[static_cast<size_t>(qn)].clear();
}

// The path stack's items for the walk, built with the answers as the walk
// will find them when it comes to each question again: a stack that
// carries loop data names the loops' head answers as they stand then (at
// a loop's head, its answer of the iteration before).
std::vector<std::string> stack_items(const Layout& l) {
  EngineState& e = engine_state();
  clear_answers(l);
  std::vector<std::string> out;
  for (const Taken& t : l.walk) {
    walk_pos_set(t.pos);
    out.push_back(stack_item_text(t.item.text));
    std::string& a = e.q_answer[static_cast<size_t>(question_at(t.pos))];
    if (t.item.sep) a += loop_field_char(t.item.sep);
    a += t.item.text;
  }
  clear_answers(l);
  return out;
}

}  // namespace

int resume_in_loop(int last_answered) {
  EngineState& e = engine_state();
  int k = outermost_at(last_answered);
  if (!k) return 0;
  Layout l;
  l.first = e.loop_start.get(k);
  int last = e.loop_end.get(k);
  for (int p = l.first; p <= last; ++p) {
    int qn = question_at(p);
    l.items.push_back(qn ? split(e.q_answer[static_cast<size_t>(qn)]) : std::vector<Item>{});
  }
  l.cursor.assign(l.items.size(), 0);
  // A loop walked whole leaves its condition to say whether it repeats.
  if (walk_loop(l, k) == Walk::kOn) l.cut = last + 1;
  // Items the walk did not reach: the stored loops are not the compiled
  // ones, and the case goes on after its last answer instead.
  for (size_t i = 0; i < l.items.size(); ++i)
    if (l.cursor[i] != l.items[i].size()) return 0;
  std::vector<std::string> items = stack_items(l);
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (!stack_push_item(*it)) break;
  walk_pos_set(l.first - 1);
  goto_pos(l.first - 1);
  e.cur_pos = e.walk_pos = l.first - 1;
  // Taken forward as the forward-replay key takes kept answers.
  if (!stack_empty()) walker_state().replay_state = 2;
  return l.cut;
}

}  // namespace zq
