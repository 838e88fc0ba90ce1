// Loops: the innermost loop of a position, entering, repeating and leaving
// loops as the walk passes their first and last questions, and the loop
// banner above a question.
#include <algorithm>
#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "casedata/filter/filter.h"
#include "interview/engine/backup.h"
#include "interview/engine/driver.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kMostIterations = 60000;  // the iteration counter is a 16-bit word

// The distance from first to last position, 3 for a loop over 5 to 8, measures nesting. Loops that
// cross are refused at opening, so of two around one position the shorter is the inner one.
int span(int k) {
  const EngineState& e = engine_state();
  return e.loop_end.get(k) - e.loop_start.get(k);
}

bool holds(int k, int pos) {
  const EngineState& e = engine_state();
  return e.loop_start.get(k) <= pos && pos <= e.loop_end.get(k);
}

// The flag keeps the walk state at entry, or kLoopIn when there is none. An entered loop is
// therefore known by a flag other than kLoopOut, not by one equal to kLoopIn.
void enter(int k) {
  EngineState& e = engine_state();
  const WalkerState& w = walker_state();
  e.loop_flag.set(k, static_cast<uint16_t>(w.walk_state == kWalkNone ? kLoopIn : w.walk_state));
  e.loop_iter.set(k, 1);
  ++e.loop_depth;
  e.cur_loop = k;
}

// cur_loop is not touched here; the callers set it afterwards through innermost_holding or repeat.
void leave(int k) {
  EngineState& e = engine_state();
  e.loop_flag.set(k, kLoopOut);
  e.loop_iter.set(k, 0);
  if (e.loop_depth > 0) --e.loop_depth;
  e.loop_field = 64 + e.loop_depth;
  shrink("Exit loop", 2, e.loop_start.get(k));
}

// The condition of loop k holds: it repeats.
bool repeats(int k) {
  EngineState& e = engine_state();
  JumpText t = jump_text(e.loop_text[static_cast<size_t>(k)]);
  if (t.filter.empty() || !filter_true(t.filter)) return false;
  // Tested after the condition, so a loop whose condition fails on pass 60000 still ends quietly.
  // Otherwise the walk is stopped, and the false makes loop_exit leave the loop.
  if (e.loop_iter.get(k) >= kMostIterations) {
    engine_notice(kPanelLoopWithoutEnd, {std::to_string(e.ask_order.get(e.loop_start.get(k))),
                                         std::to_string(e.ask_order.get(e.loop_end.get(k)))});
    walker_state().stopped = true;
    return false;
  }
  if (!t.message.empty() && !e.auto_flag) jump_message(t.message);
  return true;
}

// The flag stays as it is, so passing the first question again does not enter the loop anew and
// set its count back to 1. The walk is sent to the position before the loop, 4 for one that starts
// at 5.
void repeat(int k) {
  EngineState& e = engine_state();
  e.loop_iter.set(k, static_cast<uint16_t>(e.loop_iter.get(k) + 1));
  e.loop_field = 64 + loop_level(k);
  e.cur_loop = k;
  goto_pos(e.loop_start.get(k) - 1);
}

// The entered loops whose last position is pos, innermost first.
std::vector<int> ending_at(int pos) {
  const EngineState& e = engine_state();
  std::vector<int> out;
  for (int k = 1; k < e.loop_count; ++k)
    if (e.loop_end.get(k) == pos && e.loop_flag.get(k) != kLoopOut) out.push_back(k);
  // All these loops end at the same position, so the shortest starts last and is the innermost.
  std::stable_sort(out.begin(), out.end(), [](int a, int b) { return span(a) < span(b); });
  return out;
}

void innermost_holding(int pos) {
  EngineState& e = engine_state();
  int best = 0;
  for (int k = 1; k < e.loop_count; ++k)
    if (holds(k, pos) && e.loop_flag.get(k) != kLoopOut && (best == 0 || span(k) < span(best))) best = k;
  e.cur_loop = best;
}

}  // namespace

int loop_depth(int pos) { return loop_depth_at(pos); }

// Looks at loops whether entered or not, unlike innermost_holding. Returns 1 at a first question,
// 2 at a last one, else 0; a first question wins. With loops 3 to 10 and 5 to 8, position 5 gives
// 1, 8 gives 2 and 6 gives 0.
int loop_innermost() {
  EngineState& e = engine_state();
  int best = 0, result = 0;
  for (int k = 1; k < e.loop_count && e.loop_start.get(k) != e.ques; ++k) {
    if (!holds(k, e.cur_pos)) continue;
    if (best == 0 || span(k) < span(best)) best = k;
    if (e.loop_start.get(k) == e.cur_pos) {
      result = 1;
      break;
    }
    if (e.loop_end.get(k) == e.cur_pos) result = 2;
  }
  e.cur_loop = best;
  return result;
}

bool loop_exit() {
  EngineState& e = engine_state();
  int pos = e.cur_pos;
  // Entering comes before the test of the ends, so that a loop of a single question is entered and
  // tested in the same call.
  for (int k = 1; k < e.loop_count; ++k)
    if (e.loop_start.get(k) == pos && e.loop_flag.get(k) == kLoopOut) enter(k);
  // An outer loop is tested only once the inner ones are left. With loops 5 to 8 and 3 to 8, the
  // inner one is left at 8 before the outer repeats, and is entered again at 5 with its count at
  // 1.
  for (int k : ending_at(pos)) {
    if (repeats(k)) {
      repeat(k);
      return true;
    }
    leave(k);
  }
  innermost_holding(pos);
  return false;
}

// The walk passed over position p on its way to target: a loop that ends
// there is left without its condition when the target lies behind it.
void loops_passed(int p, int target) {
  // With p at 8, targets up to 9 change nothing and 10 leaves the loops that end at 8.
  if (target <= p + 1) return;
  for (int k : ending_at(p)) leave(k);
  innermost_holding(p);
}

void loops_reset() {
  EngineState& e = engine_state();
  for (int k = 0; k < e.loop_flag.size(); ++k) {
    e.loop_flag.set(k, kLoopOut);
    e.loop_iter.set(k, 0);
  }
  e.loop_depth = 0;
  e.loop_field = 64;
  e.cur_loop = 0;
}

std::vector<std::string> loop_banner() {
  const EngineState& e = engine_state();
  std::vector<std::string> lines;
  int depth = 0;
  for (int k = 1; k < e.loop_count; ++k) {
    if (!holds(k, e.cur_pos) || e.loop_flag.get(k) == kLoopOut) continue;
    int head = e.ask_order.get(e.loop_start.get(k));
    const std::string& a = e.q_answer[static_cast<size_t>(head)];
    // A loop whose head has no answer takes no letter, so the letters of the lines shown have no
    // gaps.
    if (a.empty()) continue;
    std::string label = e.q_label[static_cast<size_t>(head)];
    if (size_t close = label.find(')'); close != std::string::npos) label.erase(close + 1);
    lines.push_back(std::string(1, static_cast<char>('A' + depth++)) + " " + label + " = " + std::string(last_item(a)));
  }
  return lines;
}

}  // namespace zq
