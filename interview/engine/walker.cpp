// The case driver's walk over the positions, the jump evaluator, the
// forward run and the end of an interview.
#include "interview/engine/walker.h"

#include <algorithm>
#include <cstdlib>

#include "casedata/answers/codechars.h"
#include "casedata/filter/filter.h"
#include "interview/engine/backup.h"
#include "interview/engine/driver.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/positions.h"
#include "interview/engine/replay_walk.h"
#include "interview/engine/state.h"
#include "interview/engine/step.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

WalkerState g_walker;
// The telephone state is held apart from g_walker, so neither reset below touches it.
WalkerTelephone g_telephone;

// Steps the walk may take without an answer before it is taken to go round
// for ever (a loop or backward jump over questions nobody is asked).
long step_limit() { return 1000L + 200L * std::max(1, engine_state().ques); }

char blank_mark() { return static_cast<char>(code_chars().blank); }

}  // namespace

WalkerState& walker_state() { return g_walker; }
WalkerTelephone& walker_telephone() { return g_telephone; }
void walker_reset() { g_walker = WalkerState{}; }

// A new case starts from a blank walker state, except that replay states 3 and 9 carry over. In
// these two states replay_answer reports a missing kept answer as a failure instead of asking the
// driver, and that must hold for each case of the run. Another replay state, say 1, ends here.
void walker_case_reset() {
  WalkerState& w = g_walker;
  int replay = w.replay_state;
  w = WalkerState{};
  if (replay == 3 || replay == 9) w.replay_state = replay;
}

// ---- The walk ----

namespace {

// The walk is going round without asking anything: it stops, the case kept.
bool walk_stalled() {
  WalkerState& w = g_walker;
  // The count goes up once a position and returns to zero when the driver gives an answer. With 50
  // questions the walk may take 11000 steps in a row without one; the next step stops it.
  if (++w.steps_without_answer <= step_limit()) return false;
  const EngineState& e = engine_state();
  engine_notice(kPanelWalkStalled, {std::to_string(e.cur_qn)});
  w.stopped = true;
  return true;
}

}  // namespace

// Returns 2 when the walk was stopped, 1 when a result type was set on the way, and 0 when the
// interview was finished or a step failed; after a failure interview_finish is not called. The
// loop adds one to the current position before each round, so whatever moves the walk must leave
// cur_pos one short of the position to go on from.
int interview_case() {
  EngineState& e = engine_state();
  WalkerState& w = g_walker;
  for (goto_pos(e.cur_pos + 1); e.cur_pos <= e.last_pos; goto_pos(e.cur_pos + 1)) {
    if (walk_stalled()) return 2;
    // Without kOptionJumpAfter the jumps of a position are tried before its question. A jump taken
    // goes round the loop at once, so the question jumped from is not asked by this round.
    if (!(e.q_flags.get(0) & kOptionJumpAfter) && jump_eval(0)) {
      if (w.stopped) return 2;
      if (w.result_type) return 1;
      continue;
    }
    int r = per_question_step();
    // The numbers are the step's results: 2 kStepEnd, -1 kStepFailed, 3 kStepForward, 0
    // kStepAnswered. kStepMoved (1) matches no branch and falls through to the result type test,
    // after which the loop goes on from the changed position.
    if (r == 2 || w.stopped) return 2;
    if (r == -1) return 0;
    if (r == 3) {
      // False means the return position lies behind the last position: nothing is left to ask, and
      // the interview is finished below.
      if (!run_forward(w.return_pos)) break;
      continue;
    }
    if (r == 0) {
      loop_exit();
      // A jump taken here needs no branch of its own, since it has already left cur_pos one short
      // of its target; only a stop must end the walk.
      if ((e.q_flags.get(0) & kOptionJumpAfter) && jump_eval(0) && w.stopped) return 2;
    }
    if (w.result_type) return 1;
  }
  if (w.result_type) return 1;
  interview_finish();
  return 0;
}

void interview_finish() {
  EngineState& e = engine_state();
  WalkerState& w = g_walker;
  // The tail positions (questions with computation lines, then the end
  // question) are passed over: their answers come from the post-answer
  // processing, which is not part of the walk.
  int end = e.last_pos + e.tail_count;
  for (int p = e.last_pos + 1; p <= end; ++p) {
    int qn = e.ask_order.get(p);
    uint16_t f = e.q_flags.get(qn);
    if ((f & (kQAutomatic | kQComputed)) == (kQAutomatic | kQComputed)) continue;
    // An answer already stored is kept; only an empty one gets the blank mark.
    if (qn > 0 && static_cast<size_t>(qn) < e.q_answer.size() && e.q_answer[static_cast<size_t>(qn)].empty())
      answer_append(qn, std::string(1, blank_mark()));
  }
  if (e.last_pos >= 1) w.ended_at = e.ask_order.get(e.last_pos);
  goto_pos(end + 1);
  // End codes of the jumps' directives become the result type.
  if (w.end_code < 0) w.result_type = end_code_result(w.end_code, w.result_type);
  ++e.interview_count;
  stack_clear();
}

// The pending result stands for a code that decides nothing: -5 with 1 pending gives 1, while -8
// gives 2 whatever was pending. -1 and -2 give 1 and 2.
int end_code_result(int code, int pending) {
  switch (code) {
    case -29: case -25: case -24: case -13: case -11: case -9: case -8: return 2;
    case -21: case -12: return 1;
    case -1: case -2: return -code;
    default: return code == 1 || code == 2 ? code : pending;
  }
}

// ---- Jumps ----

JumpText jump_text(std::string_view condition) {
  // With ';' as the separator, "Q1=2;G:Sorry^3,0,-8:Sure?" gives the filter "Q1=2", the message
  // "Sorry", the numbers 3, 0 and -8 and the confirmation text "Sure?". The character between the
  // separator and the first colon is not looked at.
  JumpText t;
  char sep = static_cast<char>(setting_number(kSettingFilterRanks) ? setting_number(kSettingFilterRanks) : ';');
  // The filter ends at the clause separator outside quotes and brackets.
  size_t end = condition.size();
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < condition.size(); ++i) {
    char c = condition[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    // A stray closing bracket takes the depth below zero, and the separator is still found then.
    if (c == sep && depth <= 0) {
      end = i;
      break;
    }
  }
  t.filter = std::string(condition.substr(0, end));
  while (!t.filter.empty() && t.filter.back() == ' ') t.filter.pop_back();
  // Without a colon two places after the separator there are no directives, and the filter alone
  // is returned.
  if (end + 2 >= condition.size() || condition[end + 2] != ':') return t;
  std::string_view rest = condition.substr(end + 3);
  // A second colon straight after the first asks for the data to be kept. It must be taken off
  // before the search for the closing colon, which would otherwise find it and give an empty
  // message.
  if (!rest.empty() && rest[0] == ':') {
    t.keep_data = true;
    rest.remove_prefix(1);
  }
  size_t close = rest.find(':');
  t.message = std::string(rest.substr(0, close));
  std::string_view after = close == std::string_view::npos ? std::string_view{} : rest.substr(close + 1);
  size_t bar = after.find('|');
  t.confirm_text = std::string(after.substr(0, bar));
  if (size_t caret = t.message.find('^'); caret != std::string::npos) {
    std::string list = t.message.substr(caret + 1);
    t.message.erase(caret);
    size_t from = 0;
    // At most seven items are read, and an empty one counts as 0: "3," gives 3 and 0.
    for (int k = 0; from <= list.size() && k < 7; ++k) {
      size_t comma = list.find(',', from);
      std::string v = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      // Item 3 is text and item 6 a flag set by a leading S. Both still push a number, so that the
      // index in numbers stays the item's place in the list.
      if (k == 3 || k == 6) {
        if (k == 3) t.numbers_text = v;
        t.numbers.push_back(k == 6 && !v.empty() && (v[0] == 'S' || v[0] == 's') ? 1 : 0);
      } else {
        t.numbers.push_back(std::atoi(v.c_str()));
      }
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  // The number list is already cut off, so a tilde counts only in front of the caret. The message
  // ends at the tilde.
  if (size_t tilde = t.message.find('~'); tilde != std::string::npos) {
    t.confirm = true;
    t.message.erase(tilde);
  }
  return t;
}

namespace {

// The directives' numbers: call outcome, answer command, end code, the text
// for the call screen, the question of a stack reset, a call event, and the
// flag that keeps the case from being written.
void apply_numbers(const JumpText& t, bool preview) {
  WalkerState& w = g_walker;
  auto at = [&](size_t k) { return k < t.numbers.size() ? t.numbers[k] : 0; };
  // A jump without a number list leaves the values of an earlier jump as they are. With a list,
  // items it does not reach are set to 0, apart from the two lines that test the size.
  if (t.numbers.empty()) return;
  w.outcome_code = at(0);
  // A list of one number, with no answer command of its own, forces command 19.
  w.forced_command = t.numbers.size() > 1 ? at(1) : (preview ? 0 : 19);
  // The end code is replaced only when the list reaches it, so one set by an earlier jump lasts
  // until interview_finish turns it into the result type.
  if (t.numbers.size() > 2) w.end_code = at(2);
  w.call_text = t.numbers_text;
  w.reset_after = at(4);
  w.call_event = at(5);
  w.no_write = at(6) != 0;
}

// A jump whose target names no question of the questionnaire.
bool target_missing(int target) { return std::abs(target) == kJumpNowhere; }

// The label of the question at a position, for a confirmation without text.
std::string label_at(int pos) {
  const EngineState& e = engine_state();
  int qn = e.ask_order.get(pos);
  return qn > 0 && static_cast<size_t>(qn) < e.q_label.size() ? e.q_label[static_cast<size_t>(qn)] : std::string();
}

int forward_jump(int target, const JumpText& t) {
  EngineState& e = engine_state();
  WalkerState& w = g_walker;
  w.walk_state = kWalkForward;
  w.jump_target = target;
  if (!t.message.empty() && !e.auto_flag) jump_message(t.message);
  bool inside = run_forward(target);
  w.jumping = false;
  w.walk_state = kWalkNone;
  if (!inside) goto_pos(e.last_pos);
  return 1;
}

// Returns 0 when back_to refuses, and the caller then goes on as if no jump had been taken.
int backward_jump(int target, const JumpText& t) {
  EngineState& e = engine_state();
  WalkerState& w = g_walker;
  w.return_pos = target;
  int r = back_to(t.message.empty() ? kBackNoMessage : kBackWithText, t.message);
  w.jumping = false;
  if (r < 0) return 0;
  // The driver adds one before its next round, so this step back makes it land on the position
  // back_to reached.
  goto_pos(e.cur_pos - 1);
  return 1;
}

}  // namespace

namespace {

// A counting sort of the jumps by position, signs ignored. Jumps 1, 2 and 3 from positions 2, -1
// and 2 give first = 0, 0, 1, 3 and numbers = 2, 1, 3, so position 2 owns places 1 and 2, which
// hold jumps 1 and 3. Jumps of one position keep their table order, the order in which jump_eval
// tries them.
void jump_index_make(JumpIndex& index, const EngineTable<int16_t>& from) {
  index.stamp = from.stamp();
  index.first.clear();
  index.numbers.clear();
  std::vector<int> count;
  int j = 1;
  for (; j < from.size() && from.get(j) != kJumpEnd; ++j) {
    size_t p = static_cast<size_t>(std::abs(from.get(j)));
    if (count.size() <= p + 1) count.resize(p + 2, 0);
    // Counting one place higher makes the running sum at p the number of jumps before position p,
    // which is where its own begin.
    ++count[p + 1];
  }
  for (size_t p = 1; p < count.size(); ++p) count[p] += count[p - 1];
  // The starts are copied before the loop below uses count as write places and moves them on.
  index.first = count;
  index.numbers.resize(count.empty() ? 0 : static_cast<size_t>(count.back()));
  for (int k = 1; k < j; ++k) index.numbers[static_cast<size_t>(count[static_cast<size_t>(std::abs(from.get(k)))]++)] = k;
}

}  // namespace

// The span points into the index and holds only until the index is made again, which happens at
// the first call after a change of jump_from. A caller that may change jumps while it goes through
// them needs a copy.
std::span<const int> jumps_at(int pos) {
  EngineState& e = engine_state();
  JumpIndex& index = e.jump_index;
  if (index.stamp != e.jump_from.stamp()) jump_index_make(index, e.jump_from);
  size_t p = static_cast<size_t>(std::abs(pos));
  if (p + 1 >= index.first.size()) return {};
  auto from = static_cast<size_t>(index.first[p]), to = static_cast<size_t>(index.first[p + 1]);
  return std::span<const int>(index.numbers).subspan(from, to - from);
}

// Tries the jumps of the current position in table order and takes the first that has a target and
// is not declined. Returns 1 when the walk was moved or stopped, 0 when it stays. A preview moves
// nothing: it hands back or shows the messages.
int jump_eval(int preview, std::string* message) {
  EngineState& e = engine_state();
  WalkerState& w = g_walker;
  std::span<const int> at = jumps_at(e.cur_pos);
  const std::vector<int> jumps(at.begin(), at.end());  // the index is made again if a jump changes
  for (int j : jumps) {
    JumpText t = jump_text(e.jump_cond[static_cast<size_t>(j)]);
    bool holds = t.filter.empty() || filter_true(t.filter);
    int target = holds ? e.jump_to.get(j) : e.jump_alt.get(j);
    // A re-run marks the branch taken (1 the alternative or going on, 2 the target).
    if (e.rerun_mode && static_cast<size_t>(j) < e.jump_mark.size())
      e.jump_mark[static_cast<size_t>(j)] |= holds ? 2 : 1;
    if (target == 0 || target == kJumpEnd) continue;  // no target (an alternative of 0 or 9999 is none)
    // A re-run of stored cases takes its range once a case: the jump back
    // to the range's start ends the case's walk instead.
    if (j == e.rerun_back_jump && replay_walk().on) target = e.last_pos + 1;
    w.jumping = true;
    bool same = std::abs(target) == e.cur_pos;
    // A jump to its own position is passed over, as it would ask the same question for ever. It is
    // let through only when jumps come after the answer and the target is negative or replay state
    // 1 is on.
    if (same && !((e.q_flags.get(0) & kOptionJumpAfter) && (w.replay_state == 1 || target < 0))) continue;
    if (target_missing(target)) {
      engine_notice(kPanelJumpNowhere, {std::to_string(e.cur_qn)});
      w.stopped = true;
      return 1;
    }
    JumpText d = t;
    // While kept answers remain on the path stack, the jump is taken without a confirmation and
    // without keeping data.
    if (!stack_empty()) d.confirm = false, d.keep_data = false;
    if (d.confirm) {
      std::string text = d.confirm_text.empty() ? label_at(std::abs(target)) : d.confirm_text;
      // Answer 1 declines this jump, and the next one of the position is tried.
      if (engine_question(kPanelJumpConfirm, {text}, -1) == 1) continue;
    }
    if (preview) {
      if (!same && message) {
        *message = d.message;
        return 0;
      }
      if (!d.message.empty()) jump_message(d.message);
      continue;
    }
    w.keep_data = d.keep_data;
    apply_numbers(d, preview != 0);
    // From position 9, targets 5 and -5 both go back to 5, and 12 goes forward.
    if (target < 0 || target < e.cur_pos) return backward_jump(std::abs(target), d);
    return forward_jump(target, d);
  }
  w.jump_target = 0;
  w.jumping = false;
  return 0;
}

// ---- Moving forward ----

bool run_forward(int target) {
  // From position 4 to target 8, positions 4 to 7 get an item each and the walk is left at 7, so
  // that the driver's next step reaches 8. A target behind the last position leaves it at the last
  // one and returns false.
  EngineState& e = engine_state();
  WalkerState& w = g_walker;
  bool carry = false;
  for (int j : jumps_at(e.cur_pos))
    if (e.jump_from.get(j) == -e.cur_pos) carry = true;
  int end = std::min(target, e.last_pos + 1);
  for (int p = e.cur_pos; p < end; ++p) {
    // Each position is made current first, since the flags and question number read below are
    // those of the current position.
    goto_pos(p);
    uint16_t f = e.cur_qflags;
    if ((f & (kQAutomatic | kQComputed)) != (kQAutomatic | kQComputed)) {
      std::string item(1, blank_mark());
      if (carry && e.cur_qn > 0) {
        std::string_view last = last_item(e.q_answer[static_cast<size_t>(e.cur_qn)]);
        if (!last.empty()) item = std::string(last);
      }
      if (!stack_empty()) shrink("Jumping", 1, p);
      answer_append(e.cur_qn, item);
    }
    loops_passed(p, target);
  }
  w.walk_state = kWalkNone;
  w.jumping = false;
  if (target > e.last_pos) {
    goto_pos(e.last_pos);
    return false;
  }
  goto_pos(target - 1);
  return true;
}

// ---- Ask sequence ----

int pos_remap(int pos, int last, const std::vector<int>& table) {
  const EngineState& e = engine_state();
  int a = std::abs(pos);
  // Positions up to the current one, and those behind the reordered stretch, stay as they are; so
  // does a target of 0. The sign is put back because it carries meaning in the jump tables.
  if (a <= e.cur_pos || a > last || static_cast<size_t>(a) >= table.size()) return pos;
  return pos < 0 ? -table[static_cast<size_t>(a)] : table[static_cast<size_t>(a)];
}

namespace {

// The questions of an ask-sequence answer, or why it is refused.
std::string sequence_numbers(std::string_view answer, std::vector<int>& out) {
  // "3/5,9/8" gives 3, 4, 5, 9, 8: a range may run downward. An empty item between two commas is
  // refused, a comma at the very end is not.
  const EngineState& e = engine_state();
  std::string text(answer);
  size_t from = 0;
  while (from < text.size()) {
    size_t comma = text.find(',', from);
    std::string part = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    size_t slash = part.find('/');
    auto number = [](const std::string& s, int& v) {
      // Six digits at most, so the conversion cannot overflow.
      if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
      v = std::atoi(s.c_str());
      return true;
    };
    int a = 0, b = 0;
    if (!number(part.substr(0, slash), a) || (slash != std::string::npos && !number(part.substr(slash + 1), b)))
      return "\"" + part + "\" is not a question number or a range";
    if (slash == std::string::npos) b = a;
    int step = a <= b ? 1 : -1;
    for (int q = a;; q += step) {
      // Tested before each number is added, so a range such as 1/999999 is given up soon after the
      // count of questions is passed.
      if (out.size() > static_cast<size_t>(e.ques)) return "the list names more questions than there are";
      out.push_back(q);
      if (q == b) break;
    }
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return {};
}

// True when the loops still nest or stand apart after a reorder.
bool loops_sound() {
  const EngineState& e = engine_state();
  for (int k = 1; k < e.loop_count; ++k) {
    int s = e.loop_start.get(k), t = e.loop_end.get(k);
    if (s > t) return false;
    for (int j = 1; j < e.loop_count; ++j) {
      int s2 = e.loop_start.get(j), t2 = e.loop_end.get(j);
      // Loops 3 to 6 and 5 to 8 cross; 3 to 8 and 5 to 6 nest. One direction is enough to test,
      // because the two counters meet each pair both ways round.
      bool crossing = s < s2 && s2 <= t && t < t2;
      if (crossing) return false;
    }
  }
  return true;
}

// A selection sort by start position, entry 0 left alone; moving positions can put a later loop in
// front of an earlier one.
void sort_loops() {
  EngineState& e = engine_state();
  for (int a = 1; a < e.loop_count - 1; ++a) {
    int best = a;
    for (int b = a + 1; b < e.loop_count; ++b)
      if (e.loop_start.get(b) < e.loop_start.get(best)) best = b;
    if (best == a) continue;
    for (auto* t : {&e.loop_start, &e.loop_end, &e.loop_iter}) {
      uint16_t v = t->get(a);
      t->set(a, t->get(best));
      t->set(best, v);
    }
    std::swap(e.loop_text[static_cast<size_t>(a)], e.loop_text[static_cast<size_t>(best)]);
  }
}

}  // namespace

// Refusals leave the tables as they were. The list must name exactly the questions at the
// positions right after the current one, as many as it has entries, in the order wanted.
std::string ask_sequence(std::string_view answer) {
  EngineState& e = engine_state();
  std::vector<int> list;
  std::string why = sequence_numbers(answer, list);
  if (!why.empty()) return why;
  int first = e.cur_pos + 1, last = e.cur_pos + static_cast<int>(list.size());
  if (last > e.last_pos) return "the list names more questions than follow this one";
  std::vector<int> before, sorted_list(list);
  for (int p = first; p <= last; ++p) before.push_back(e.ask_order.get(p));
  std::vector<int> sorted_before(before);
  std::sort(sorted_before.begin(), sorted_before.end());
  std::sort(sorted_list.begin(), sorted_list.end());
  if (sorted_before != sorted_list) {
    // In the sorted list a question named twice stands next to itself, which gives the more exact
    // reason.
    for (size_t i = 1; i < sorted_list.size(); ++i)
      if (sorted_list[i] == sorted_list[i - 1]) return "question " + std::to_string(sorted_list[i]) + " is named twice";
    return "the questions that follow must each be named once, in the order wanted";
  }
  // Where each position's question goes, then the tables through it.
  std::vector<int> table(static_cast<size_t>(last) + 1, 0);
  for (int p = first; p <= last; ++p) {
    int q = e.ask_order.get(p);
    // If positions 5, 6 and 7 hold questions 11, 12 and 13 and the answer is "13,11/12", the table
    // sends 5 to 6, 6 to 7 and 7 to 5.
    table[static_cast<size_t>(p)] = first + static_cast<int>(std::find(list.begin(), list.end(), q) - list.begin());
  }
  // The loops are changed first and checked before the jumps and the order are touched, so these
  // two columns are all that a refusal has to put back.
  std::vector<uint16_t> saved_start, saved_end;
  for (int k = 0; k < e.loop_count; ++k) saved_start.push_back(e.loop_start.get(k)), saved_end.push_back(e.loop_end.get(k));
  for (int k = 1; k < e.loop_count; ++k) {
    e.loop_start.set(k, static_cast<uint16_t>(pos_remap(e.loop_start.get(k), last, table)));
    e.loop_end.set(k, static_cast<uint16_t>(pos_remap(e.loop_end.get(k), last, table)));
  }
  if (!loops_sound()) {
    for (int k = 0; k < e.loop_count; ++k)
      e.loop_start.set(k, saved_start[static_cast<size_t>(k)]), e.loop_end.set(k, saved_end[static_cast<size_t>(k)]);
    return "the order would split a loop";
  }
  for (int j = 1; j < e.jump_from.size() && e.jump_from.get(j) != kJumpEnd; ++j) {
    // Setting the source gives the table a new stamp, so the next jumps_at makes its index again.
    e.jump_from.set(j, static_cast<int16_t>(pos_remap(e.jump_from.get(j), last, table)));
    int to = e.jump_to.get(j), alt = e.jump_alt.get(j);
    if (!target_missing(to)) e.jump_to.set(j, static_cast<int16_t>(pos_remap(to, last, table)));
    if (alt != kJumpEnd && !target_missing(alt)) e.jump_alt.set(j, static_cast<int16_t>(pos_remap(alt, last, table)));
  }
  sort_loops();
  for (size_t i = 0; i < list.size(); ++i) e.ask_order.set(first + static_cast<int>(i), static_cast<uint16_t>(list[i]));
  positions_refresh();
  return {};
}

// ---- Named question lists ----

bool qlist_has(int qn, int list) {
  const EngineState& e = engine_state();
  if (list < 10 || list > 79) return false;
  std::string t = e.line_text[static_cast<size_t>(list - 10)];
  // Only the part before the equals sign lists questions.
  if (size_t eq = t.find('='); eq != std::string::npos) t.erase(eq);
  size_t from = 0;
  while (from < t.size()) {
    size_t end = t.find_first_of(", ", from);
    std::string part = t.substr(from, end == std::string::npos ? std::string::npos : end - from);
    size_t slash = part.find('/');
    int a = std::atoi(part.c_str());
    int b = slash == std::string::npos ? a : std::atoi(part.c_str() + slash + 1);
    // Ranges hold either way round: "3, 7/9" has question 8, and so has "3, 9/7". The empty part
    // between a comma and a space is skipped, or it would count as question 0.
    if (!part.empty() && qn >= std::min(a, b) && qn <= std::max(a, b)) return true;
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return false;
}

// Tries ten lists from the first and returns the lowest that names the current question. 0 can
// stand for none because lists begin at 10.
int qlist_find(int first) {
  const EngineState& e = engine_state();
  for (int list = first; list <= first + 9 && list <= 79; ++list)
    if (qlist_has(e.cur_qn, list)) return list;
  return 0;
}

// ---- Reasons ----

const char* reason_text(int n) {
  static const char* const kReasons[] = {"Unexpected Loop end",  "Dependency failure", "Prior data needs removal",
                                         "Stack discarded ?",    "Missing data",       "Illegal code",
                                         "Illegal data",         "Backwards Jump",     "Missing Loop Head Data"};
  return n >= 0 && n <= 8 ? kReasons[n] : "";
}

// From 0 up the number picks a built-in reason, below 0 an entry of the questionnaire's text list:
// -1 is its first. A number outside both still raises the notice, with an empty text.
void walker_reason(int n) {
  const EngineState& e = engine_state();
  std::string text;
  if (n >= 0) text = reason_text(n);
  else if (-n <= e.text_list_count) text = e.text_list[static_cast<size_t>(-n - 1)];
  engine_notice(kPanelWalkerReason, {text});
}

}  // namespace zq
