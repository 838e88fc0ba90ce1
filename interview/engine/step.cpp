#include "interview/entry/rerun.h"
#include "interview/engine/step.h"

#include <cstdlib>
#include <string>

#include "casedata/answers/codechars.h"
#include "interview/engine/backup.h"
#include "interview/engine/driver.h"
#include "interview/engine/navigate.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/positions.h"
#include "interview/engine/replay_walk.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kAskAgain = 100;  // a command's result: the question is asked again

char separator_char() { return static_cast<char>(code_chars().blank); }

// A loop's head question says so: the loop waits for an answer it takes.
void refuse(const std::string& why) {
  const EngineState& e = engine_state();
  walker_state().refusal = why;
  const PanelCall& notice = (e.cur_qflags & kQLoopLevel) ? kPanelLoopAnswerRefused : kPanelAnswerRefused;
  engine_notice(notice, {question_named(e.cur_qn), why});
}

// A key that cannot do here what it does: said by what it does, not as an
// answer refused (nothing was answered).
void refuse_key(const char* what, const std::string& why) {
  walker_state().refusal = why;
  engine_notice(kPanelCommandRefused, {what, why});
}

// The question is not asked: questions the engine fills at the end.
bool not_asked(uint16_t f) {
  const EngineState& e = engine_state();
  if ((f & (kQAutomatic | kQComputed)) == (kQAutomatic | kQComputed)) return true;
  return !e.rerun_mode && !e.auto_flag && (f & (kQOpen | kQVariant)) == (kQOpen | kQVariant);
}

// Stands one position before the current one: the driver steps onto it.
int stay() {
  goto_pos(engine_state().cur_pos - 1);
  return kStepMoved;
}

// In telephone interviewing the interviewer says on the call screen what
// became of the call; the end code is then that outcome's, negated.
int telephone_end(int code) {
  int choice = walker_telephone().end_choice(code);
  if (choice == kEndChoiceAgain || choice == kEndChoiceCleared) return 0;
  return -choice;
}

int end_command(int code) {
  EngineState& e = engine_state();
  WalkerState& w = walker_state();
  if (stack_confirm_discard()) return kAskAgain;
  int pressed = code;
  if (e.cati_flag && walker_telephone().end_choice) {
    int chosen = telephone_end(code);
    if (chosen == 0) return kAskAgain;
    code = chosen;
  }
  stack_clear();
  w.end_code = code;
  w.result_type = end_code_result(code, pressed);
  w.ended_at = e.cur_qn;
  return kStepMoved;
}

int back_command() {
  const EngineState& e = engine_state();
  int prev = e.cur_pos - 1;
  if (prev >= 1 && label_ends_with(e.ask_order.get(prev), 'H')) {
    refuse_key("Back one question", "the question before this one may not be answered again");
    return kAskAgain;
  }
  // Nothing was asked before: said, so that the key does not pass for one
  // that does nothing (an overlay questionnaire's first question too: its
  // interview cannot be backed out of into the one that runs it).
  if (back_one_question() == 1) refuse_key("Back one question", "there is no question before question " + question_named(e.cur_qn));
  return stay();
}

int back_marked_command(std::string_view rest) {
  const EngineState& e = engine_state();
  WalkerState& w = walker_state();
  int qn = back_mark_pick(std::atoi(std::string(rest).c_str()));
  if (qn <= 0) return kAskAgain;
  w.return_pos = position_of(qn);
  if (w.return_pos >= e.cur_pos) return kAskAgain;
  back_to(kBackMessage);
  return stay();
}

int jump_command(std::string_view rest) {
  const EngineState& e = engine_state();
  WalkerState& w = walker_state();
  int qn = rest.empty() ? jump_to_question(0, {}) : std::atoi(std::string(rest).c_str());
  if (qn <= 0) return kAskAgain;
  int pos = position_of(qn);
  if (pos >= e.ques) {
    refuse_key("Jump to a question", "there is no question " + std::to_string(qn));
    return kAskAgain;
  }
  if (pos > e.cur_pos) {
    w.return_pos = pos;
    return kStepForward;
  }
  if (pos == e.cur_pos) return kAskAgain;
  w.return_pos = pos;
  back_to(kBackMessage);
  return stay();
}

int edit_command(std::string_view rest) {
  if (rest.empty()) {
    edit_answer(-1);
    return kAskAgain;
  }
  std::string text(rest);
  size_t blank = text.find(' ');
  int qn = std::atoi(text.substr(0, blank).c_str());
  std::string answer = blank == std::string::npos ? std::string() : text.substr(blank + 1);
  std::string why = edit_answer_of(qn, answer);
  if (!why.empty()) refuse(why);
  return kAskAgain;
}

int replay_command(int command, std::string_view rest) {
  const EngineState& e = engine_state();
  WalkerState& w = walker_state();
  if (stack_empty()) return kAskAgain;
  if (command == kCmdReplayTo) {
    int qn = rest.empty() ? forward_mark_pick() : std::atoi(std::string(rest).c_str());
    int pos = position_of(qn);
    if (qn <= 0 || pos <= e.cur_pos || pos >= e.ques) return kAskAgain;
    w.forward_target = pos;
  }
  if (w.replay_state >= 0) w.replay_state = 2;
  return kAskAgain;
}

// The commands an answer carries: a step result, or kAskAgain.
int run_command(int command, std::string_view rest) {
  EngineState& e = engine_state();
  switch (command) {
    case kCmdEnd1: return end_command(1);
    case kCmdEnd2: return end_command(2);
    case kCmdBackOne: return back_command();
    case kCmdBackMarked: return back_marked_command(rest);
    case kCmdEdit: return edit_command(rest);
    case kCmdListForm:
      if (e.auto_flag) list_form_show();
      else e.auto_flag = true;
      return kAskAgain;
    case kCmdJump: return jump_command(rest);
    case kCmdReplay:
    case kCmdReplayTo: return replay_command(command, rest);
    case kCmdSpawn:
      // The spawning trace is shown and the question asked again; nothing
      // waits for a key, so an unattended station goes on.
      engine_notice(kPanelSpawning);
      return kAskAgain;
    default: return kAskAgain;
  }
}

// The innermost loop the current question stands in (entered, or starting here).
int loop_here() {
  const EngineState& e = engine_state();
  int best = 0;
  for (int k = 1; k < e.loop_count; ++k) {
    int s = e.loop_start.get(k), t = e.loop_end.get(k);
    if (s > e.cur_pos || e.cur_pos > t) continue;
    if (e.loop_flag.get(k) == kLoopOut && s != e.cur_pos) continue;
    if (best == 0 || t - s < e.loop_end.get(best) - e.loop_start.get(best)) best = k;
  }
  return best;
}

// "." alone ends the loop: the rest of its iteration is passed over.
int loop_end_answer() {
  EngineState& e = engine_state();
  WalkerState& w = walker_state();
  int k = loop_here();
  if (k == 0) {
    refuse_key("\".\" ends a loop", "this question is in none");
    return kAskAgain;
  }
  w.walk_state = kWalkLoopEnd;
  store_answer(".");
  if (e.loop_flag.get(k) == kLoopOut) {
    e.loop_flag.set(k, kLoopIn);
    e.loop_iter.set(k, 1);
    ++e.loop_depth;
  }
  int end = e.loop_end.get(k);
  if (!e.auto_flag) engine_notice(kPanelLoopEnded);
  goto_pos(e.cur_pos + 1);
  run_forward(end + 1);
  if (e.loop_flag.get(k) != kLoopOut) loops_passed(end, end + 2);
  w.walk_state = kWalkNone;
  return kStepMoved;
}

// The checks of a taken answer: empty when it may be stored.
std::string check(std::string& answer) {
  const EngineState& e = engine_state();
  std::string why = answer_refusal(answer);
  if (!why.empty()) return why;
  int highest = code_chars().highest_loop_code;
  bool has_old = e.cur_qn > 0 && !e.q_answer[static_cast<size_t>(e.cur_qn)].empty();
  if (has_old && (e.loop_field < 64 || e.loop_field > highest))
    return "the loops here nest deeper than the loop field codes reach";
  if (e.cur_qflags & kQAskSequence) return ask_sequence(answer);
  return {};
}

// A value the engine computed may hold loop field characters (a summary
// separates its items with one); the rest is checked as an answer is.
std::string computed_check(const std::string& value) {
  const CodeChars& cc = code_chars();
  std::string v = value;
  for (char& ch : v) {
    int code = static_cast<uint8_t>(ch) - cc.code_base;
    if (code >= 64 && code <= cc.highest_loop_code) ch = static_cast<char>(cc.list);
  }
  return check(v);
}

}  // namespace

void store_answer(std::string_view answer) {
  EngineState& e = engine_state();
  WalkerState& w = walker_state();
  std::string a(answer);
  bool lone_separator = a.size() == 1 && a[0] == separator_char();
  // Every answer backed over is kept on the stack, a loop head's too: each
  // answer given takes its own off, or the questions after it would be
  // offered the answers of the questions before them.
  if (!stack_empty() && !lone_separator) {
    shrink("Data", 1, e.cur_pos);
    if (stack_empty() && w.replay_state > 0) w.replay_state = 0;
  }
  if (a.empty()) {
    if (engine_person()) engine_notice(kPanelEmptyAnswer);
    a = e.cur_qflags & kQOpen ? "0" : " ";
  }
  answer_append(e.cur_qn, a);
  if (InterviewDriver* d = interview_driver()) d->passed(e.cur_qn, a);
}

int per_question_step() {
  EngineState& e = engine_state();
  WalkerState& w = walker_state();
  if (not_asked(e.cur_qflags)) {
    shrink("ET", 1, e.cur_pos);
    return kStepMoved;
  }
  if (w.subroute_q) {
    int q = w.subroute_q;
    w.subroute_q = 0;
    goto_pos(position_of(q) - 1);
    return kStepMoved;
  }
  if (loop_innermost() == 1 && e.loop_iter.get(e.cur_loop) == 0) shrink("Newloop", 2, e.cur_pos);
  w.refusal.clear();
  replay_walk_question();
  for (;;) {
    int r = stack_answer();
    if (r == -1) return kStepFailed;
    if (r == 1) return kStepEnd;
    if (int cmd = answer_command(e.line)) {
      if (cmd == kCmdSeparator) {
        e.line = std::string(1, separator_char());
        break;
      }
      int result = run_command(cmd, command_rest(e.line));
      if (result != kAskAgain) return result;
      continue;
    }
    if (e.line == ".") return loop_end_answer();
    if (e.line.size() > 1 && e.line.back() == '.' && !(e.cur_qflags & kQOpen)) {
      e.line.pop_back();
      w.walk_state = kWalkForward;
      if (loop_innermost() == 1) shrink("dot point", 0, e.cur_pos);
      w.walk_state = kWalkNone;
    }
    std::string why = (e.cur_qflags & kQComputed) ? computed_check(e.line) : check(e.line);
    if (why.empty()) break;
    if (int kept = replay_walk_refused(why); kept != 1) {
      if (kept < 0) return kStepFailed;
      break;
    }
    refuse(why);
    // A kept answer taken forward that is refused would be taken again for
    // ever: the replay modes fail on it, the forward replay stops there and
    // the question is asked.
    if (w.replay_state == 3 || w.replay_state == 9) return kStepFailed;
    if (w.replay_state != 0) end_replay();
    // A computed value would come out the same however often it was asked
    // for: it is said once and the question is left passed over.
    if (e.cur_qflags & kQComputed) {
      e.line.assign(1, separator_char());
      break;
    }
  }
  store_answer(e.line);
  rerun_mark(e.cur_qn);
  w.refusal.clear();
  uint16_t f = e.cur_qflags;
  if ((f & (kQVariant | kQNoDups)) == (kQVariant | kQNoDups) && !(f & kQMulti)) {
    std::string why = questionnaire_variant(std::atoi(e.line.c_str()));
    if (!why.empty()) engine_notice(kPanelVariantRefused, {std::to_string(e.cur_qn), why});
  }
  return kStepAnswered;
}

}  // namespace zq
