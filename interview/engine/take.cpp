// Taking an answer: from the path stack while the kept answers are
// replayed, computed for a question the engine answers itself, or from the
// driver; and the check of an answer against the question and the job's
// code characters.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "casedata/answers/codechars.h"
#include "interview/engine/computed.h"
#include "interview/engine/driver.h"
#include "interview/engine/form_route.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/positions.h"
#include "interview/engine/replay_walk.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "shell/panels/panel_calls.h"

namespace zq {

void end_replay() {
  WalkerState& w = walker_state();
  w.replay_state = 0;
  w.pending = 0;
  w.stack_reset_q = 0;
  w.forward_target = 0;
}

namespace {

// Loop marks that stand alone at the top are dropped; a stack of nothing
// but loop marks (and no segments) is cleared.
void drop_loose_marks() {
  PathStackState& s = path_stack();
  bool only_marks = s.segments.empty();
  std::string_view rest = s.text;
  while (only_marks && !rest.empty()) {
    size_t at = rest.find(static_cast<char>(code_chars().end));
    StackItem it = stack_item_parse(rest.substr(0, at));
    if (!it.loop_mark) only_marks = false;
    rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at + 1);
  }
  if (only_marks) stack_clear();
}

bool replaying() {
  const EngineState& e = engine_state();
  const WalkerState& w = walker_state();
  if (w.replay_state > 0) return true;
  return w.replay_state < 0 && !(e.cur_qflags & kQAutomatic);
}

// The kept answers taken forward: 0 taken, -1 a failure of a replay mode,
// 1 none (the replay ended: the driver is asked).
int replay_answer() {
  EngineState& e = engine_state();
  WalkerState& w = walker_state();
  if (w.forward_target && e.cur_pos >= w.forward_target) {
    end_replay();
    return 1;
  }
  drop_loose_marks();
  std::string out;
  int r = stack_empty() ? kStackNone : next_stack(out);
  // A question the walk now reaches that was passed over before holds no
  // kept answer: the kept answers are taken no further, and it is asked.
  if (r == kStackFound && stack_item_no_answer(out) && !(e.cur_qflags & kQAutomatic)) {
    end_replay();
    return 1;
  }
  if (r == kStackFound) {
    e.line = out;
    if (stack_empty()) end_replay();
    return 0;
  }
  if (w.replay_state == 3 || w.replay_state == 9) {
    walker_reason(r / 2 - 2);
    return -1;
  }
  end_replay();
  return 1;
}

std::string label_of(int qn) {
  const EngineState& e = engine_state();
  return qn > 0 && static_cast<size_t>(qn) < e.q_label.size() ? e.q_label[static_cast<size_t>(qn)] : std::string();
}

}  // namespace

int stack_answer() {
  EngineState& e = engine_state();
  WalkerState& w = walker_state();
  e.line.clear();
  if (e.cur_qflags & kQComputed) {
    if (replay_walk_overlay_kept()) return 0;
    computed_answer(0);
    // An overlay questionnaire whose answers ran out stops the walk here,
    // the question left unanswered so that a resumed case runs it again.
    return w.stopped ? 1 : 0;
  }
  ReplayWalkState& rw = replay_walk();
  if (rw.on) {
    int r = replay_walk_answer();
    if (r <= 0) return r;
  } else if (replaying()) {
    int r = replay_answer();
    if (r <= 0) return r;
  }
  InterviewDriver* d = interview_driver();
  if (!d) return 1;
  // A key an overlay field gave is the interviewer's first key here.
  if (int command = std::exchange(w.pending_command, 0)) {
    e.line = command_answer(static_cast<AnswerCommand>(command));
    return 0;
  }
  std::string label = label_of(e.cur_qn);
  std::string offered = rw.on ? rw.offered : stack_offer();
  for (;;) {
    AskContext c;
    c.qn = e.cur_qn;
    c.pos = e.cur_pos;
    c.flags = e.cur_qflags;
    c.highest_code = e.cur_maxcode;
    c.label = label;
    c.offered = offered;
    c.refusal = w.refusal;
    c.depth = e.loop_depth;
    std::string answer;
    if (d->ask(c, answer) == kAskEnded) {
      engine_notice(kPanelAnswersRanOut, {question_named(e.cur_qn)});
      w.stopped = true;
      return 1;
    }
    w.steps_without_answer = 0;
    if (answer_command(answer) == kCmdHelp) continue;
    if (replay_walk_command_refused(answer)) continue;
    e.line = answer;
    return 0;
  }
}

// ---- Checking ----

namespace {

// A byte the job's code characters keep for themselves, or a control byte.
bool reserved(uint8_t b) {
  const CodeChars& cc = code_chars();
  if (b < 32 || b == 127) return true;
  if (is_loop_field_char(b)) return true;
  for (uint8_t m : cc.markers)
    if (b == m) return true;
  return b == cc.blank || b == cc.end || b == cc.field || b == cc.loop;
}

std::string character_fault(std::string_view a) {
  const CodeChars& cc = code_chars();
  size_t quotes = 0;
  for (unsigned char b : a) {
    if (reserved(b)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", b);
      return std::string("the character ") + hex + " (hexadecimal) cannot be part of an answer";
    }
    if (b == cc.quote) ++quotes;
  }
  if (quotes % 2) return "a text opened with a quote is not closed";
  return {};
}

// The codes of a coded answer: each item a number, perhaps with a text.
std::string code_fault(std::string_view a, uint16_t flags, int highest) {
  const CodeChars& cc = code_chars();
  std::set<long> seen;
  int items = 0;
  size_t i = 0;
  while (i <= a.size()) {
    size_t start = i;
    while (i < a.size() && a[i] >= '0' && a[i] <= '9') ++i;
    if (i == start) return "\"" + std::string(a) + "\" is not a code";
    if (i - start > 6) return "the code " + std::string(a.substr(start, i - start)) + " is too large";
    long code = std::atol(std::string(a.substr(start, i - start)).c_str());
    if (code > highest) return "the code " + std::to_string(code) + " is above the highest code, " + std::to_string(highest);
    if ((flags & kQNoDups) && !seen.insert(code).second) return "the code " + std::to_string(code) + " is given twice";
    ++items;
    if (i < a.size() && static_cast<uint8_t>(a[i]) == cc.quote) {
      size_t close = a.find(static_cast<char>(cc.quote), i + 1);
      i = close + 1;
    }
    if (i >= a.size()) break;
    if (static_cast<uint8_t>(a[i]) != cc.list) return "\"" + std::string(a) + "\" is not a list of codes";
    ++i;
  }
  if (items > 1 && !(flags & kQMulti)) return "this question takes one code";
  return {};
}

}  // namespace

std::string answer_refusal(std::string_view a, int qn) {
  const EngineState& e = engine_state();
  uint16_t flags = qn ? e.q_flags.get(qn) : e.cur_qflags;
  int highest = qn ? e.q_maxcode.get(qn) : e.cur_maxcode;
  if (special_answer_index(a) >= 0) return {};  // a special answer, its comment after it
  std::string why = character_fault(a);
  if (!why.empty()) return why;
  if (a.empty() || a == " ") return {};
  if ((flags & (kQOpen | kQAskSequence | kQComputed)) || highest <= 0) return {};
  return code_fault(a, flags, highest);
}

}  // namespace zq
