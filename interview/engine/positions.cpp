/*
 * Maps question numbers to ask order positions and back, moves the interview's two cursors, and
 * edits answers kept as one text of items. Both cursors are filled from the same lookup, so
 * position, question, flags and highest code change together. Lookups by question try a table
 * first, which has to be rebuilt when the ask order changes, and scan the order when its entry
 * does not hold.
 */
#include "interview/engine/positions.h"

#include <algorithm>
#include <vector>

#include "casedata/answers/codechars.h"
#include "interview/engine/state.h"

namespace zq {

namespace {

struct Place {
  int pos = 0, qn = 0;
  uint16_t flags = 0;
  int maxcode = 0;
  bool automatic = false;
};

// A negative pos whose question is not in the ask order ends at ques, as position_of falls back to
// it. Position 0 passes unchanged.
Place place_at(int pos) {
  const EngineState& e = engine_state();
  if (pos < 0) pos = position_of(-pos);
  if (pos > e.ques) pos = e.ques;
  Place p;
  p.pos = pos;
  p.qn = e.ask_order.get(pos);
  p.flags = e.q_flags.get(p.qn);
  p.maxcode = e.q_maxcode.get(p.qn);
  p.automatic = (p.flags & kQAutomatic) != 0;
  return p;
}

}  // namespace

int goto_pos(int pos) {
  EngineState& e = engine_state();
  Place p = place_at(pos);
  e.cur_pos = p.pos;
  e.cur_qn = p.qn;
  e.cur_qflags = p.flags;
  e.cur_maxcode = p.maxcode;
  e.cur_auto = p.automatic;
  return p.pos;
}

int walk_pos_set(int pos) {
  EngineState& e = engine_state();
  Place p = place_at(pos);
  e.walk_pos = p.pos;
  e.walk_qn = p.qn;
  e.walk_qflags = p.flags;
  e.walk_maxcode = p.maxcode;
  e.walk_auto = p.automatic;
  return p.pos;
}

void positions_refresh() {
  EngineState& e = engine_state();
  std::vector<uint16_t>& pos_of = e.q_pos;
  pos_of.assign(static_cast<size_t>(std::max(0, e.ask_order.size())) + 1, 0);
  // Walks downwards so that a question standing at several positions keeps the lowest. 0 means no
  // entry, so position 0 is left out.
  for (int p = e.ask_order.size() - 1; p >= 1; --p) {
    int q = e.ask_order.get(p);
    if (q > 0 && static_cast<size_t>(q) < pos_of.size()) pos_of[static_cast<size_t>(q)] = static_cast<uint16_t>(p);
  }
}

int position_of(int qn) {
  const EngineState& e = engine_state();
  const std::vector<uint16_t>& pos_of = e.q_pos;
  // The entry counts only while the ask order still holds qn there; a stale one leads to the scan
  // below.
  if (qn > 0 && static_cast<size_t>(qn) < pos_of.size() && pos_of[static_cast<size_t>(qn)] &&
      e.ask_order.get(pos_of[static_cast<size_t>(qn)]) == qn)
    return pos_of[static_cast<size_t>(qn)];
  for (int p = 1; p <= e.ques && p < e.ask_order.size(); ++p)
    if (e.ask_order.get(p) == qn) return p;
  return e.ques;
}

int ask_position_from0(int qn) {
  const EngineState& e = engine_state();
  for (int p = 0; p <= e.ques && p < e.ask_order.size(); ++p)
    if (e.ask_order.get(p) == qn) return p;
  return e.ques;
}

int loop_depth_at(int pos) {
  const EngineState& e = engine_state();
  int n = 0;
  for (int k = 1; k < e.loop_count; ++k)
    if (e.loop_start.get(k) <= pos && pos <= e.loop_end.get(k)) ++n;
  return n;
}

// Loop k counts itself, so an outermost loop has level 1. With loops over 5-20 and 8-12, the
// second has level 2.
int loop_level(int k) {
  const EngineState& e = engine_state();
  int s = e.loop_start.get(k), t = e.loop_end.get(k), n = 0;
  for (int j = 1; j < e.loop_count; ++j)
    if (e.loop_start.get(j) <= s && t <= e.loop_end.get(j)) ++n;
  return n;
}

// ---- Answer items ----

char loop_field_char(int value) { return static_cast<char>(code_chars().code_base + value); }

// An answer ending in a separator gives its full length: the last item is then empty.
size_t last_item_start(std::string_view a) {
  for (size_t i = a.size(); i-- > 0;)
    if (is_loop_field_char(static_cast<uint8_t>(a[i]))) return i + 1;
  return 0;
}

std::string_view last_item(std::string_view a) { return a.substr(last_item_start(a)); }

void answer_append(int qn, std::string_view item) {
  EngineState& e = engine_state();
  if (qn < 1 || static_cast<size_t>(qn) >= e.q_answer.size()) return;
  std::string& a = e.q_answer[static_cast<size_t>(qn)];
  if (!a.empty()) a += loop_field_char(e.loop_field);
  a += item;
}

std::string answer_remove_last(int qn, int* separator) {
  EngineState& e = engine_state();
  if (separator) *separator = 0;
  if (qn < 1 || static_cast<size_t>(qn) >= e.q_answer.size()) return {};
  std::string& a = e.q_answer[static_cast<size_t>(qn)];
  size_t from = last_item_start(a);
  std::string item = a.substr(from);
  if (from > 0) {
    // The separator's value is read before the erase, which removes it along with the item.
    int code = 0;
    is_loop_field_char(static_cast<uint8_t>(a[from - 1]), &code);
    if (separator) *separator = code;
    a.erase(from - 1);
  } else {
    a.clear();
  }
  return item;
}

std::vector<std::string> answer_items(std::string_view a) {
  std::vector<std::string> out;
  if (a.empty()) return out;
  size_t from = 0;
  // Runs one step past the end to close the last item; neighbouring separators give an empty item.
  for (size_t i = 0; i <= a.size(); ++i) {
    if (i < a.size() && !is_loop_field_char(static_cast<uint8_t>(a[i]))) continue;
    out.emplace_back(a.substr(from, i - from));
    from = i + 1;
  }
  return out;
}

int iteration_items(std::string_view a, int level) {
  if (a.empty()) return 0;
  size_t from = 0;
  int count = 1;
  for (size_t i = 0; i < a.size(); ++i) {
    int code = 0;
    if (!is_loop_field_char(static_cast<uint8_t>(a[i]), &code)) continue;
    // A lower code starts a new outer iteration and restarts the count; higher codes belong to
    // deeper loops and are passed over. For A 66 B 65 C 66 D, level 2 gives 2 (C and D).
    if (code < 64 + level) {
      from = i + 1;
      count = 1;
    } else if (code == 64 + level) {
      ++count;
    }
  }
  // An outer separator at the very end has opened an iteration that holds no item yet.
  return from >= a.size() && from > 0 ? 0 : count;
}

}  // namespace zq
