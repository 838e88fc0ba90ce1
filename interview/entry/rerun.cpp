// The partial re-run of stored cases: the range of questions it re-runs,
// asked at set-up, the marks of what lies outside it, the marks the walk
// leaves on what it reached, and close-down's report of what it never
// reached (questions, generated lists, jump branches).
#include "interview/entry/rerun.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "interview/engine/driver.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "interview/forms/question_form.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Flags of a question that the re-run never asks (loop heads, automatic,
// computed and the like).
constexpr uint16_t kRerunNotAsked = 0x0a60;

int qn_at(int pos) { return engine_state().ask_order.get(pos); }

bool yes(const std::string& v) { return !v.empty() && (v[0] == 'Y' || v[0] == 'y' || v[0] == 'J' || v[0] == 'j'); }

// The positions of a question typed into the prompt: 0 when it is no
// question of the main sequence.
int typed_position(const std::string& text) {
  const EngineState& e = engine_state();
  int qn = std::atoi(text.c_str());
  if (qn < 1) return 0;
  int p = position_of(qn);
  return p >= 1 && p <= e.last_pos ? p : 0;
}

// Positions first .. last are outside the re-run: their questions, their
// generated lists and the jumps that leave them count as reached.
void mark_outside(int first, int last) {
  EngineState& e = engine_state();
  for (int p = first; p <= last; ++p) rerun_mark(qn_at(p));
  for (int j = 1; j <= e.jump_count && static_cast<size_t>(j) < e.jump_mark.size(); ++j) {
    int from = std::abs(e.jump_from.get(j));
    if (from >= first && from <= last) e.jump_mark[static_cast<size_t>(j)] = 3;
  }
}

// The jump from the re-run's end back to its start: no condition, marked.
// It leaves from the position after the range, so that the range's last
// question is asked before the walk goes back (jumps are taken before the
// question of their position).
void jump_back(int start, int end) {
  EngineState& e = engine_state();
  int j = e.jump_count + 1;
  if (j + 1 >= e.jump_from.size()) return;
  e.jump_from.set(j, static_cast<int16_t>(end + 1));
  e.jump_to.set(j, static_cast<int16_t>(-start));
  e.jump_alt.set(j, 0);
  e.jump_cond[static_cast<size_t>(j)].clear();
  e.jump_from.set(j + 1, kJumpEnd);
  e.jump_count = j;
  if (static_cast<size_t>(j) >= e.jump_mark.size()) e.jump_mark.resize(static_cast<size_t>(j) + 1, 0);
  e.jump_mark[static_cast<size_t>(j)] = 1;
  e.rerun_back_jump = j;
}

// The first 9 characters of the question's label (its summary's text, not
// the number and marks the summary begins with).
std::string label9(int qn) {
  const EngineState& e = engine_state();
  std::string l = static_cast<size_t>(qn) < e.q_label.size() ? e.q_label[static_cast<size_t>(qn)] : std::string();
  return summary_label(l).substr(0, 9);
}

std::string joined(const std::vector<std::string>& items) {
  std::string s;
  for (size_t i = 0; i < items.size(); ++i) s += (i ? "; " : "") + items[i];
  return s;
}

}  // namespace

void rerun_mark(int qn) {
  EngineState& e = engine_state();
  if (!e.rerun_mode || qn < 1) return;
  if (static_cast<size_t>(qn) < e.rerun_flags.size()) e.rerun_flags[static_cast<size_t>(qn)] |= kRerunReached;
  int g = e.q_gspec.get(qn);
  if (g > 0 && static_cast<size_t>(g) < e.rerun_qmark.size()) e.rerun_qmark[static_cast<size_t>(g)] = 1;
}

bool rerun_ask() {
  EngineState& e = engine_state();
  if (!e.rerun_mode) return true;
  // The main sequence's first and last question, the range offered (the
  // whole of it), and the choices: the stored cases kept unless the user
  // chooses to write the answers drawn over them.
  std::string first = std::to_string(qn_at(1)), last = std::to_string(qn_at(e.last_pos));
  std::vector<std::string> v = {first, last, first, last, "Y", "N"};
  for (;;) {
    std::vector<std::string> out;
    int r = engine_question_to_run(kPanelRerunRange, v, kPanelAccepted, &out);
    if (r == kPanelCancelled) {
      e.rerun_mode |= kRerunCancelled;
      return false;
    }
    if (out.size() == v.size()) v = out;
    int start = typed_position(v[2]), end = typed_position(v[3]);
    if (start && end && start <= end) return rerun_take(start, end, yes(v[4]), yes(v[5]));
    engine_notice(kPanelRerunRangeBad, {v[2], v[3]});
    if (!engine_person()) {
      e.rerun_mode |= kRerunCancelled;
      return false;
    }
  }
}

bool rerun_take(int start, int end, bool keep_cases, bool calls) {
  EngineState& e = engine_state();
  e.rerun_start = start;
  e.rerun_end = end;
  if (start > 1) mark_outside(1, start - 1);
  if (end < e.last_pos) {
    mark_outside(end + 1, e.last_pos);
    jump_back(start, end);
  }
  if (keep_cases) e.rerun_mode |= kRerunKeepCases;
  if (calls) e.entry_kind = 4;
  return true;
}

RerunReport rerun_report() {
  const EngineState& e = engine_state();
  RerunReport r;
  for (int p = 1; p <= e.last_pos; ++p) {
    int qn = qn_at(p);
    bool reached = static_cast<size_t>(qn) < e.rerun_flags.size() && (e.rerun_flags[static_cast<size_t>(qn)] & kRerunReached);
    if (!(e.q_flags.get(qn) & kRerunNotAsked) && !reached) r.questions.push_back(std::to_string(qn) + " " + label9(qn));
  }
  for (size_t g = 1; g + 1 < e.rerun_qmark.size(); ++g)
    if (!e.rerun_qmark[g]) r.lists.push_back(std::to_string(g));
  for (int j = 1; j <= e.jump_count && static_cast<size_t>(j) < e.jump_mark.size(); ++j) {
    if (e.jump_mark[static_cast<size_t>(j)] == 3) continue;
    auto q = [&](int pos) { return pos == 0 || std::abs(pos) == kJumpEnd ? std::string("-") : std::to_string(qn_at(std::abs(pos))); };
    r.jumps.push_back(q(e.jump_from.get(j)) + " to " + q(e.jump_to.get(j)) + " else " + q(e.jump_alt.get(j)) + " \"" +
                      e.jump_cond[static_cast<size_t>(j)] + "\"");
  }
  return r;
}

void rerun_close_report() {
  const EngineState& e = engine_state();
  if (!e.rerun_mode || (e.rerun_mode & kRerunCancelled)) return;
  RerunReport r = rerun_report();
  if (!r.questions.empty()) engine_notice(kPanelRerunQuestions, {joined(r.questions)});
  if (!r.lists.empty()) engine_notice(kPanelRerunLists, {joined(r.lists)});
  if (!r.jumps.empty()) engine_notice(kPanelRerunJumps, {joined(r.jumps)});
}

}  // namespace zq
