/*
 * Walks the interview backward one position at a time, undoing answers and keeping loop state in
 * step. back_one is the core step: it works out the previous position, closing or reopening loop
 * iterations on the way, moves the walker there and lets undo_answer take that question's last
 * item onto the path stack. back_to and back_one_question repeat it until their own stop condition
 * holds, then bring the current position to the walker's with goto_pos. The loop tables, the
 * walker position and the answers are all shared engine state, so the order of the steps matters.
 */
#include "interview/engine/backup.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "interview/engine/driver.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// The label's text after its first tab; empty when the question number is out of range or the
// label has no tab.
std::string_view tab_part(int qn) {
  const EngineState& e = engine_state();
  if (qn < 1 || static_cast<size_t>(qn) >= e.q_label.size()) return {};
  std::string_view l = e.q_label[static_cast<size_t>(qn)];
  size_t tab = l.find('\t');
  return tab == std::string_view::npos ? std::string_view{} : l.substr(tab + 1);
}

// Distance from a loop's first to its last position. Among nested loops the smaller span is the
// inner one, which is how loops_where orders them.
int span(int k) {
  const EngineState& e = engine_state();
  return e.loop_end.get(k) - e.loop_start.get(k);
}

// The loops of a kind at a position, innermost (outermost) first.
std::vector<int> loops_where(bool (*test)(int k, int pos), int pos, bool innermost_first) {
  const EngineState& e = engine_state();
  std::vector<int> out;
  for (int k = 1; k < e.loop_count; ++k)
    if (test(k, pos)) out.push_back(k);
  // Being stable, the sort leaves loops of equal span in the order of their numbers.
  std::stable_sort(out.begin(), out.end(), [&](int a, int b) { return innermost_first ? span(a) < span(b) : span(a) > span(b); });
  return out;
}

bool entered_starting(int k, int pos) {
  const EngineState& e = engine_state();
  return e.loop_start.get(k) == pos && e.loop_flag.get(k) != kLoopOut;
}

bool left_ending(int k, int pos) {
  const EngineState& e = engine_state();
  return e.loop_end.get(k) == pos && e.loop_flag.get(k) == kLoopOut && e.loop_start.get(k) <= pos;
}

// Back from the first position of an entered loop: into the last question
// of the iteration before, or out of the loop. The position to go to.
int leave_iterations_backward(int pos) {
  // With a loop over positions 5 to 9 in iteration 3, going back from 5 sets iteration 2 and
  // returns 9. In iteration 1 the loop is closed instead, and the next loop outward that starts at
  // the same position gets its turn; when none has an earlier iteration, the result is the
  // position before.
  EngineState& e = engine_state();
  for (int k : loops_where(entered_starting, pos, true)) {
    int iter = e.loop_iter.get(k);
    if (iter > 1) {
      e.loop_iter.set(k, static_cast<uint16_t>(iter - 1));
      e.cur_loop = k;
      walker_state().remembered_end = e.loop_end.get(k);
      return e.loop_end.get(k);
    }
    e.loop_flag.set(k, kLoopOut);
    e.loop_iter.set(k, 0);
    if (e.loop_depth > 0) --e.loop_depth;
  }
  return pos - 1;
}

// Back into the last iteration of the loops that end at a position.
bool enter_iterations_backward(int pos) {
  // Outer loops are opened first, so the depth grows in nesting order and cur_loop ends on the
  // innermost one opened. A loop that back_one has just stepped back within is still flagged as
  // entered and is not opened twice.
  EngineState& e = engine_state();
  for (int k : loops_where(left_ending, pos, false)) {
    int head = e.ask_order.get(e.loop_start.get(k));
    // The number of iterations is the number of items the loop's first question holds at this
    // loop's level; a loop without items was never walked and stays closed.
    int n = iteration_items(e.q_answer[static_cast<size_t>(head)], loop_level(k));
    if (n < 1) continue;
    if (!stack_marked(e.loop_start.get(k))) return false;
    e.loop_flag.set(k, kLoopIn);
    e.loop_iter.set(k, static_cast<uint16_t>(n));
    ++e.loop_depth;
    e.cur_loop = k;
  }
  return true;
}

bool blank_item(std::string_view item) {
  return item.size() == 1 && static_cast<uint8_t>(item[0]) == code_chars().blank;
}

}  // namespace

// The letter may stand anywhere after the tab, while label_ends_with wants it as the very last
// character.
bool label_tab_has(int qn, char letter) { return tab_part(qn).find(letter) != std::string_view::npos; }

bool label_ends_with(int qn, char letter) {
  std::string_view t = tab_part(qn);
  return !t.empty() && t.back() == letter;
}

int undo_answer() {
  EngineState& e = engine_state();
  int qn = e.walk_qn;
  if (qn < 1 || static_cast<size_t>(qn) >= e.q_answer.size()) return kUndoPassed;
  std::string& a = e.q_answer[static_cast<size_t>(qn)];
  if (a.empty()) return kUndoPassed;
  std::string_view item = last_item(a);
  // Decided before the removal, because item is a view into the answer that answer_remove_last
  // shortens.
  bool asked = !blank_item(item) && !(e.walk_qflags & kQComputed);
  // The item goes onto the stack before it leaves the answer, so a full stack loses nothing.
  if (!stack_push_answer(0)) return kUndoFull;
  int separator = 0;
  answer_remove_last(qn, &separator);
  e.loop_field = separator ? separator : 64 + e.loop_depth;
  if (e.walk_qflags & kQKeepQuoted) walker_state().keep_data = false;
  return asked ? kUndoAsked : kUndoPassed;
}

int back_one() {
  EngineState& e = engine_state();
  // Loops are left before others are entered, since the position reached by leaving decides which
  // loops end there.
  int prev = leave_iterations_backward(e.walk_pos);
  if (prev < 1) {
    walk_pos_set(1);
    return kBackFirst;
  }
  if (!enter_iterations_backward(prev)) return kUndoFull;
  walk_pos_set(prev);
  return undo_answer();
}

namespace {

void back_message(int how, std::string_view text) {
  const EngineState& e = engine_state();
  const WalkerState& w = walker_state();
  if (how == kBackMessage) engine_notice(kPanelBackUp, {std::to_string(e.ask_order.get(w.return_pos))});
  else if (how == kBackWithText && !text.empty()) jump_message(text);
}

void stack_full_notice() { engine_notice(kPanelStackFull); }

}  // namespace

int back_to(int how, std::string_view text) {
  EngineState& e = engine_state();
  WalkerState& w = walker_state();
  if (how != kBackReenter) {
    // In these two replay states a pending walker refuses to go back, before any message is shown
    // or state changed; kBackReenter skips this check.
    if ((w.replay_state == 3 || w.replay_state == 9) && w.pending) {
      walker_reason(7);
      return -1;
    }
    back_message(how, text);
  }
  int target = std::max(1, w.return_pos);
  w.jumping = true;
  walk_pos_set(e.cur_pos);
  // Positions do not simply fall: from position 7 in iteration 2 of a loop over 5 to 9, with
  // target 4, the walker passes 6 and 5, jumps to 9 in iteration 1, goes down to 5 again and then
  // reaches 4. A target inside the loop is met in the latest iteration.
  while (e.walk_pos > target) {
    int r = back_one();
    if (r == kUndoFull) {
      stack_full_notice();
      break;
    }
    if (r == kBackFirst) break;
    if (how == kBackReenter && r == kUndoAsked) break;
  }
  goto_pos(e.walk_pos);
  // The back-up may have stopped short of the target, so the return position is set to where it
  // really stands.
  w.return_pos = e.cur_pos;
  w.jumping = false;
  loop_innermost();
  return 0;
}

// Questions passed over, computed or without an answer are undone on the way, and the walk stops
// at the first answer the interviewer gave.
int back_one_question() {
  EngineState& e = engine_state();
  walk_pos_set(e.cur_pos);
  for (;;) {
    int r = back_one();
    if (r == kUndoFull) {
      stack_full_notice();
      goto_pos(e.walk_pos);
      return 0;
    }
    if (r == kBackFirst) {
      goto_pos(1);
      return 1;
    }
    if (r == kUndoAsked) break;
  }
  goto_pos(e.walk_pos);
  loop_innermost();
  return 0;
}

void back_restart(int pos) {
  WalkerState& w = walker_state();
  if (w.replay_state != 3 && w.replay_state != 9) engine_status(kPanelRestart);
  w.return_pos = pos;
  // Cleared before backing up, so that the stack afterwards holds what this back-up undoes and no
  // older answers.
  stack_clear();
  back_to(kBackReenter);
}

void jump_message(std::string_view text) {
  const EngineState& e = engine_state();
  std::string shown(text);
  int n = std::atoi(shown.c_str());
  size_t digits = shown.find_first_not_of("0123456789");
  // The digits must start the text and be followed directly by the point. "63. text" gives n = 63
  // and looks at line_text entry 43; if that entry is empty, the text is shown as given.
  if (n >= 60 && n <= 69 && digits != std::string::npos && shown[digits] == '.') {
    const std::string& list = e.line_text[static_cast<size_t>(n - 10 - 10)];
    if (!list.empty()) shown = list;
  }
  engine_status(kPanelJumpMessage, {shown});
}

}  // namespace zq
