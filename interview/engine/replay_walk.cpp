// The walk of a replayed case: which answers come from the stored case,
// which are asked again, and what the end of the walk keeps.
#include "interview/engine/replay_walk.h"

#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "interview/engine/computed.h"
#include "interview/engine/driver.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

ReplayWalkState g_walk;
ReplayWalkHooks g_hooks;

constexpr int kReasonIllegalCode = 5, kReasonIllegalData = 6, kReasonMissing = 4, kReasonPrior = 2;

// An item that holds no answer: the mark of a question passed over, or
// nothing.
bool no_answer(std::string_view item) {
  return item.empty() || (item.size() == 1 && static_cast<uint8_t>(item[0]) == code_chars().blank);
}

bool in_table(int qn) { return qn > 0 && static_cast<size_t>(qn) < g_walk.items.size(); }

void fail(int reason, const std::string& why) {
  walker_reason(reason);
  g_walk.failed = true;
  g_walk.failure = why;
}

std::string question_word(int qn) { return "question " + std::to_string(qn); }

}  // namespace

ReplayWalkState& replay_walk() { return g_walk; }
ReplayWalkHooks& replay_walk_hooks() { return g_hooks; }
void replay_walk_reset() { g_walk = ReplayWalkState{}; }

bool replay_question_chosen(int qn) {
  const EngineState& e = engine_state();
  return qn > 0 && static_cast<size_t>(qn) < e.replay_chosen.size() && e.replay_chosen[static_cast<size_t>(qn)];
}

void replay_walk_begin() {
  EngineState& e = engine_state();
  g_walk = ReplayWalkState{};
  g_walk.on = true;
  g_walk.stored = e.q_answer;
  g_walk.items.resize(e.q_answer.size());
  g_walk.used.assign(e.q_answer.size(), 0);
  for (size_t q = 1; q < e.q_answer.size(); ++q) g_walk.items[q] = answer_items(e.q_answer[q]);
  for (std::string& a : e.q_answer) a.clear();
}

void replay_walk_question() {
  g_walk.asking = false;
  g_walk.offered.clear();
  g_walk.taken = kReplayAsked;
}

int replay_walk_answer() {
  EngineState& e = engine_state();
  if (!g_walk.on) return 1;
  if (g_walk.asking) return 1;
  int qn = e.cur_qn;
  if (g_hooks.form_passes_over && g_hooks.form_passes_over(qn)) {
    // Passed over as the interview's form passes it over: the mark of a
    // question passed over it kept is used up, an answer it kept is not.
    if (in_table(qn)) {
      size_t& used = g_walk.used[static_cast<size_t>(qn)];
      const std::vector<std::string>& its = g_walk.items[static_cast<size_t>(qn)];
      if (used < its.size() && no_answer(its[used])) ++used;
    }
    e.line = command_answer(kCmdSeparator);
    g_walk.taken = kReplayUnchecked;
    return 0;
  }
  std::string item;
  bool have = false;
  if (in_table(qn) && g_walk.used[static_cast<size_t>(qn)] < g_walk.items[static_cast<size_t>(qn)].size()) {
    item = g_walk.items[static_cast<size_t>(qn)][g_walk.used[static_cast<size_t>(qn)]++];
    have = !no_answer(item);
  }
  bool chosen = g_walk.rerun ? e.cur_pos >= e.rerun_start && e.cur_pos <= e.rerun_end
                             : e.replay_variant == 2 && replay_question_chosen(qn);
  if (!have || chosen) {
    if (!have && !e.force_answers && !g_walk.rerun) {
      fail(kReasonMissing, question_word(qn) + " has no stored answer");
      return -1;
    }
    g_walk.asking = true;
    g_walk.offered = have ? item : std::string();
    g_walk.taken = kReplayAsked;
    return 1;
  }
  e.line = item;
  bool unchecked = g_walk.rerun || e.replay_variant == 2 || !e.replay_check;
  g_walk.taken = unchecked ? kReplayUnchecked : kReplayChecked;
  return 0;
}

bool replay_walk_overlay_kept() {
  EngineState& e = engine_state();
  int qn = e.cur_qn;
  if (!g_walk.on || !in_table(qn) || !computed_is_overlay(qn)) return false;
  size_t& used = g_walk.used[static_cast<size_t>(qn)];
  const std::vector<std::string>& its = g_walk.items[static_cast<size_t>(qn)];
  if (used >= its.size() || no_answer(its[used])) return false;
  e.line = its[used++];
  g_walk.taken = kReplayUnchecked;
  return true;
}

int replay_walk_refused(const std::string& why) {
  const EngineState& e = engine_state();
  if (!g_walk.on || g_walk.taken == kReplayAsked) return 1;
  if (g_walk.taken == kReplayUnchecked) return 0;
  bool coded = !(e.cur_qflags & (kQOpen | kQComputed)) && e.cur_maxcode > 0;
  fail(coded ? kReasonIllegalCode : kReasonIllegalData, question_word(e.cur_qn) + ": " + why);
  return -1;
}

namespace {

// What a command does, as its key is named where it is refused.
const char* command_named(int cmd) {
  switch (cmd) {
    case kCmdBackOne: return "Back one question";
    case kCmdBackMarked: return "Back to a marked question";
    case kCmdEdit: return "Edit an answer";
    case kCmdJump: return "Jump to a question";
    case kCmdListForm: return "The list form";
    case kCmdReplay:
    case kCmdReplayTo: return "Take the kept answers";
    default: return "The key";
  }
}

}  // namespace

bool replay_walk_command_refused(std::string_view answer) {
  if (!g_walk.on) return false;
  int cmd = answer_command(answer);
  if (cmd == 0 || cmd == kCmdHelp || cmd == kCmdEnd1 || cmd == kCmdEnd2 || cmd == kCmdSeparator) return false;
  // Said as a key refused, by what the key does: nothing was answered.
  walker_state().refusal = "a replay takes no back-up, jump or edit";
  engine_notice(kPanelCommandRefused, {command_named(cmd), walker_state().refusal});
  return true;
}

std::string replay_walk_end() {
  EngineState& e = engine_state();
  if (g_walk.failed) return g_walk.failure;
  std::string left;
  for (size_t q = 1; q < g_walk.items.size() && q < e.q_answer.size(); ++q) {
    int pos = position_of(static_cast<int>(q));
    bool outside = g_walk.rerun ? pos < e.rerun_start || pos > e.rerun_end : pos < 1 || pos > e.last_pos;
    if (outside) {
      // Not walked (outside the main sequence): the stored answer stays,
      // unless the walk gave the question an answer of its own.
      bool walked = !e.q_answer[q].empty() && !no_answer(e.q_answer[q]);
      if (!walked) e.q_answer[q] = g_walk.stored[q];
      continue;
    }
    // The range's answers are the re-run's; a computed answer is the walk's.
    if (g_walk.rerun || (e.q_flags.get(static_cast<int>(q)) & kQComputed)) continue;
    const std::vector<std::string>& its = g_walk.items[q];
    for (size_t i = g_walk.used[q]; i < its.size(); ++i) {
      if (no_answer(its[i])) continue;
      left += (left.empty() ? "" : " ") + std::to_string(q);
      break;
    }
  }
  if (left.empty()) return {};
  if (e.force_answers) {
    engine_notice(kPanelReplayDropped, {std::to_string(e.case_number), left});
    return {};
  }
  walker_reason(kReasonPrior);
  return "the walk no longer reaches the stored answers of questions " + left;
}

void replay_walk_stop() { g_walk = ReplayWalkState{}; }

}  // namespace zq
