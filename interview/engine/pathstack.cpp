#include "interview/engine/pathstack.h"

#include <cstdio>

#include "casedata/answers/codechars.h"
#include "interview/engine/driver.h"
#include "shell/panels/panel_calls.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/trace.h"

namespace zq {

namespace {

PathStackState g_stack;

char item_sep() { return static_cast<char>(code_chars().end); }
char field_mark() { return static_cast<char>(code_chars().field); }
char loop_mark() { return static_cast<char>(code_chars().loop); }
char list_sep() { return static_cast<char>(code_chars().list); }
char loop_separator() { return static_cast<char>(code_chars().blank); }

uint16_t options() { return engine_state().q_flags.get(0); }

// The current item of the head question of loop k.
std::string head_item(int k) {
  const EngineState& e = engine_state();
  int head = e.ask_order.get(e.loop_start.get(k));
  if (head < 1 || static_cast<size_t>(head) >= e.q_answer.size()) return {};
  return std::string(last_item(e.q_answer[static_cast<size_t>(head)]));
}

// The loops that hold a position, innermost (highest number) first.
std::vector<int> loops_holding(int pos) {
  const EngineState& e = engine_state();
  std::vector<int> out;
  for (int k = e.loop_count - 1; k >= 1; --k)
    if (e.loop_start.get(k) <= pos && pos <= e.loop_end.get(k)) out.push_back(k);
  return out;
}

// The question a label names as its dependency ("[D" and a number), 0 none.
int dependency_of(int qn) {
  const EngineState& e = engine_state();
  if (qn < 1 || static_cast<size_t>(qn) >= e.q_label.size()) return 0;
  const std::string& l = e.q_label[static_cast<size_t>(qn)];
  size_t at = l.find("[D");
  if (at == std::string::npos) return 0;
  int n = 0;
  for (size_t i = at + 2; i < l.size() && l[i] >= '0' && l[i] <= '9' && n < 100000; ++i) n = n * 10 + (l[i] - '0');
  return n;
}

std::string current_item(int qn) {
  const EngineState& e = engine_state();
  if (qn < 1 || static_cast<size_t>(qn) >= e.q_answer.size()) return {};
  return std::string(last_item(e.q_answer[static_cast<size_t>(qn)]));
}

// The first item of a text and the rest after its separator.
std::string_view first_item(std::string_view text, std::string_view* rest = nullptr) {
  size_t at = text.find(item_sep());
  if (rest) *rest = at == std::string_view::npos ? std::string_view{} : text.substr(at + 1);
  return text.substr(0, at);
}

// The position of the question an item names (ques when none).
int item_position(const StackItem& it) { return it.marked ? position_of(it.qn) : engine_state().cur_pos; }

void clear_with_notice() {
  engine_notice(kPanelStackCleared);
  stack_clear();
}

}  // namespace

PathStackState& path_stack() { return g_stack; }
void path_stack_reset() { g_stack = PathStackState{}; }

bool stack_empty() { return g_stack.text.empty() && g_stack.segments.empty(); }

std::string_view stack_top() { return first_item(g_stack.text); }

bool stack_spill() {
  if (g_stack.text.size() <= g_stack.threshold) return true;
  if (g_stack.segments.size() >= static_cast<size_t>(kStackSegments)) return false;
  g_stack.segments.push_back(std::move(g_stack.text));
  g_stack.text.clear();
  return true;
}

void stack_unspill() {
  if (!g_stack.text.empty() || g_stack.no_unspill || g_stack.segments.empty()) return;
  g_stack.text = std::move(g_stack.segments.back());
  g_stack.segments.pop_back();
}

void stack_join() {
  if (g_stack.segments.empty()) return;
  g_stack.text += g_stack.segments.back();
  g_stack.segments.pop_back();
}

void stack_clear() {
  g_stack.text.clear();
  g_stack.segments.clear();
}

bool stack_push_item(std::string_view item) {
  if (!stack_spill()) return false;
  std::string t(item);
  t += item_sep();
  g_stack.text.insert(0, t);
  return true;
}

std::string stack_item_text(std::string_view answer) {
  const EngineState& e = engine_state();
  std::string item(answer);
  if (!(options() & kOptionStackLoopData)) return item;
  item += field_mark();
  item += std::to_string(e.walk_qn);
  for (int k : loops_holding(e.walk_pos)) {
    item += list_sep();
    item += head_item(k);
  }
  if (int d = dependency_of(e.walk_qn)) item += ':' + current_item(d);
  return item;
}

namespace {

// Whether an answer item pushed for the question at the walker position is
// covered by an empty one, so that going forward the question is offered
// nothing and asked afresh, its kept answer dropped behind it: a question
// that keeps its quoted part (and may repeat codes) in telephone
// interviewing, and a looped-data question while the replay state is
// negative. The empty item names its question, as every item does when the
// stack carries loop data; without that, items are taken in order and an
// extra one would hand every later question the answer of the one before.
bool covered_by_empty(const EngineState& e) {
  if (!(options() & kOptionStackLoopData)) return false;
  if (e.cati_flag && (e.walk_qflags & (kQKeepQuoted | kQNoDups)) == kQKeepQuoted) return true;
  return walker_state().replay_state < 0 && (e.walk_qflags & kQAutomatic);
}

}  // namespace

bool stack_push_answer(int flag) {
  const EngineState& e = engine_state();
  std::string answer;
  if (flag == 0 && e.walk_qn > 0 && static_cast<size_t>(e.walk_qn) < e.q_answer.size())
    answer = std::string(last_item(e.q_answer[static_cast<size_t>(e.walk_qn)]));
  if (!stack_push_item(stack_item_text(answer))) return false;
  if (flag != 0 || !covered_by_empty(e)) return true;
  if (stack_push_item(stack_item_text(""))) return true;
  stack_pop();  // full: nothing pushed, as for the answer alone
  return false;
}

bool stack_marked(int n) {
  std::string m(1, loop_mark());
  if (n) m += std::to_string(n);
  if (rt_config().trace_level == 4) std::fprintf(stderr, "\nmarked=%s", m.c_str());
  return stack_push_item(m);
}

void stack_pop() {
  std::string_view rest;
  first_item(g_stack.text, &rest);
  g_stack.text = std::string(rest);
  stack_unspill();
}

StackItem stack_item_parse(std::string_view item) {
  StackItem it;
  if (!item.empty() && item[0] == loop_mark()) {
    it.loop_mark = true;
    for (size_t i = 1; i < item.size() && item[i] >= '0' && item[i] <= '9' && it.mark_number < 100000; ++i)
      it.mark_number = it.mark_number * 10 + (item[i] - '0');
    it.answer = std::string(item);
    return it;
  }
  size_t fm = item.find(field_mark());
  it.answer = std::string(item.substr(0, fm));
  if (fm == std::string_view::npos) return it;
  it.marked = true;
  std::string_view rest = item.substr(fm + 1);
  size_t colon = rest.find(':');
  if (colon != std::string_view::npos) {
    it.has_dependency = true;
    it.dependency = std::string(rest.substr(colon + 1));
    rest = rest.substr(0, colon);
  }
  size_t at = 0;
  while (at < rest.size() && rest[at] >= '0' && rest[at] <= '9' && it.qn < 100000) it.qn = it.qn * 10 + (rest[at++] - '0');
  rest = rest.substr(at);
  while (!rest.empty() && rest[0] == list_sep()) {
    rest.remove_prefix(1);
    size_t next = rest.find(list_sep());
    it.loops.emplace_back(rest.substr(0, next));
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next);
  }
  return it;
}

int stack_loop_test(const StackItem& it) {
  const EngineState& e = engine_state();
  int bits = 1;
  if (!it.marked) return bits;
  std::vector<int> loops = loops_holding(e.cur_pos);
  for (size_t i = 0; i < loops.size(); ++i)
    if (i >= it.loops.size() || it.loops[i] != head_item(loops[i])) bits &= ~1;
  if (it.has_dependency) {
    int d = dependency_of(e.cur_qn);
    if (d && current_item(d) != it.dependency) bits |= 2;
  }
  return bits;
}

namespace {

// The kept answer of an item found for the current question.
std::string taken_answer(const StackItem& it) {
  const EngineState& e = engine_state();
  if (it.loop_mark && it.mark_number == 0) return ".";
  if (!it.answer.empty()) return it.answer;
  if (options() & kOptionStackSeparator) return std::string(1, loop_separator());
  if (engine_person()) engine_notice(kPanelEmptyAnswer);
  return e.cur_qflags & kQOpen ? "0" : " ";
}

// Drops the items of the stack's text above the first one that is wanted,
// which then stands on top; false, and nothing dropped, when none is.
template <typename Wanted>
bool drop_above(Wanted wanted) {
  std::string_view rest = g_stack.text;
  size_t offset = 0;
  while (!rest.empty()) {
    std::string_view next;
    std::string_view item = first_item(rest, &next);
    if (wanted(stack_item_parse(item))) {
      g_stack.text.erase(0, offset);
      return true;
    }
    offset += item.size() + 1;
    rest = next;
  }
  return false;
}

// Searches the stack for an item of the current question with the current
// loop data, joining segments while the text is short; true when it now
// stands on top.
bool search_item() {
  const EngineState& e = engine_state();
  for (;;) {
    if (drop_above([&](const StackItem& it) { return it.marked && it.qn == e.cur_qn && (stack_loop_test(it) & 1); }))
      return true;
    if (g_stack.segments.empty() || g_stack.text.size() >= kStackJoinLimit) return false;
    stack_join();
  }
}

}  // namespace

int next_stack(std::string& out) {
  const EngineState& e = engine_state();
  out.clear();
  if (rt_config().trace_level == 4) std::fprintf(stderr, "\nnext_stack, lques=%d", e.cur_qn);
  for (int guard = 0; !stack_empty() && guard < 1000000; ++guard) {
    stack_unspill();
    StackItem it = stack_item_parse(stack_top());
    if (it.loop_mark && it.mark_number) {
      if (walker_state().looped_mode && (e.cur_qflags & kQAutomatic)) return kStackFound;
      out = std::string(1, loop_separator());
      return kStackLoopMark;
    }
    if (!it.marked) {
      out = taken_answer(it);
      return kStackFound;
    }
    int test = stack_loop_test(it);
    if (test & 2) {
      out = std::string(2, loop_separator());
      return kStackDependency;
    }
    if (it.qn == e.cur_qn && (test & 1)) {
      out = taken_answer(it);
      if (rt_config().trace_level == 4) std::fprintf(stderr, "\nexit normal = %d, result=%s", 0, out.c_str());
      return kStackFound;
    }
    if ((test & 1) && item_position(it) < e.cur_pos) {
      stack_pop();
      while (!stack_empty() && stack_item_parse(stack_top()).loop_mark) stack_pop();
      continue;
    }
    if (search_item()) continue;
    break;
  }
  out = std::string(1, loop_separator());
  return kStackNone;
}

std::string stack_offer() {
  const EngineState& e = engine_state();
  if (g_stack.text.empty()) return {};
  StackItem it = stack_item_parse(stack_top());
  if (it.loop_mark) return {};
  if (it.marked && (it.qn != e.cur_qn || !(stack_loop_test(it) & 1))) return {};
  // The mark of a question passed over is no answer to offer.
  if (stack_item_no_answer(it.answer)) return {};
  return it.answer;
}

bool stack_item_no_answer(std::string_view answer) {
  return answer.size() == 1 && answer[0] == loop_separator();
}

std::vector<std::string> stack_offers_ahead(int count) {
  const EngineState& e = engine_state();
  std::vector<std::string> out;
  std::string_view rest;
  first_item(g_stack.text, &rest);
  for (int k = 1; k <= count && !rest.empty(); ++k) {
    StackItem it = stack_item_parse(first_item(rest, &rest));
    if (it.loop_mark || e.cur_pos + k >= e.ques) break;
    if (it.marked && it.qn != e.ask_order.get(e.cur_pos + k)) break;
    out.push_back(it.answer);
  }
  return out;
}

// ---- Shrinking ----

namespace {

// Mode 0: cut the stack back to the loop mark of a position.
int shrink_dot(int position) {
  StackItem top = stack_item_parse(stack_top());
  if (top.loop_mark && top.mark_number == 0) return 0;
  std::string key = std::string(1, item_sep()) + loop_mark() + std::to_string(position) + item_sep();
  for (;;) {
    std::string padded = std::string(1, item_sep()) + g_stack.text;
    size_t at = padded.find(key);
    if (at != std::string::npos) {
      g_stack.text.erase(0, at);
      StackItem mark = stack_item_parse(stack_top());
      if (!mark.loop_mark || mark.mark_number == position) stack_pop();
      return 5;
    }
    if (g_stack.segments.empty()) break;
    g_stack.text = std::move(g_stack.segments.back());
    g_stack.segments.pop_back();
  }
  clear_with_notice();
  return 1;
}

// Mode 1: a data change at a position.
int shrink_data(int position) {
  StackItem top = stack_item_parse(stack_top());
  if (top.loop_mark) return 0;
  if (top.marked && !(stack_loop_test(top) & 1)) return 2;
  int at = item_position(top);
  if (at > position) return 3;
  if (at == position) {
    stack_pop();
    return 4;
  }
  const EngineState& e = engine_state();
  int qn = e.ask_order.get(position);
  if (!drop_above([qn](const StackItem& it) { return it.marked && it.qn == qn; })) return 0;
  stack_pop();
  return 4;
}

// Mode 2: a loop head.
int shrink_loop(int position) {
  const EngineState& e = engine_state();
  StackItem top = stack_item_parse(stack_top());
  if (!top.loop_mark) return 0;
  if (top.mark_number == 0) {
    if (!(e.cur_qflags & kQLoopLevel)) stack_pop();
    return 1;
  }
  if (top.mark_number == position) {
    stack_pop();
    return 1;
  }
  for (int k = 1; k < e.loop_count; ++k)
    if (e.loop_start.get(k) == top.mark_number && e.loop_start.get(k) <= position && position <= e.loop_end.get(k))
      return 0;
  return shrink_dot(position);
}

}  // namespace

int shrink(const char* where, int mode, int position) {
  if (rt_config().trace_level == 4)
    std::fprintf(stderr, "\nshrink at %s, mode=%d, qnumind=%d,stack=%s", where, mode, position, g_stack.text.c_str());
  if (stack_empty()) return 0;
  stack_unspill();
  int r = mode == 0 ? shrink_dot(position) : mode == 1 ? shrink_data(position) : shrink_loop(position);
  if (rt_config().trace_level == 4) std::fprintf(stderr, "\nnormal exit = %d", r);
  return r;
}

void stack_rearrange(int loop) {
  const EngineState& e = engine_state();
  if (!(options() & kOptionStackLoopData) || !g_stack.rearrange || e.engine_mode == kModeRun || e.auto_flag) return;
  if (g_stack.text.size() > kStackRearrangeLimit) return;
  // The items of the loop's iterations in front of its mark, ordered by the
  // head's new code list: items whose loop field is each code in turn first.
  std::string key = std::string(1, loop_mark()) + std::to_string(e.loop_start.get(loop)) + item_sep();
  while (g_stack.text.find(key) == std::string::npos && !g_stack.segments.empty() &&
         g_stack.text.size() < kStackRearrangeLimit)
    stack_join();
  size_t at = g_stack.text.find(key);
  if (at == std::string::npos) return;
  std::vector<std::string> items;
  std::string_view part(g_stack.text.data(), at);
  while (!part.empty()) {
    std::string_view next;
    items.emplace_back(first_item(part, &next));
    part = next;
  }
  std::string codes = head_item(loop), out;
  std::vector<bool> used(items.size(), false);
  size_t from = 0;
  while (from <= codes.size()) {
    size_t comma = codes.find(list_sep(), from);
    std::string code = codes.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    for (size_t i = 0; i < items.size(); ++i) {
      StackItem it = stack_item_parse(items[i]);
      if (!used[i] && !it.loops.empty() && it.loops[0] == code) {
        out += items[i] + item_sep();
        used[i] = true;
      }
    }
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  for (size_t i = 0; i < items.size(); ++i)
    if (!used[i]) out += items[i] + item_sep();
  g_stack.text.replace(0, at, out);
}

void stack_save_point() {
  const EngineState& e = engine_state();
  for (int list = 40; list <= 49; ++list) {
    const std::string& t = e.line_text[static_cast<size_t>(list - 10)];
    size_t eq = t.find('=');
    if (eq == std::string::npos || !qlist_has(e.cur_qn, list)) continue;
    int n = 0;
    for (size_t i = eq + 1; i < t.size() && t[i] >= '0' && t[i] <= '9' && n < 100000; ++i) n = n * 10 + (t[i] - '0');
    if (n == 0) continue;
    g_stack.saved_point = g_stack.text;
    g_stack.text.clear();
    return;
  }
}

int stack_confirm_discard() {
  if (stack_empty()) return 0;
  return engine_question(kPanelStackDiscard, {}, 1) == 1 ? 0 : 1;
}

}  // namespace zq
