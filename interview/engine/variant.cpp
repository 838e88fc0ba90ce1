// Questionnaire variants: a question with the letters P and C (and not M)
// switches the interview to the variant its answer names, the job's
// questionnaire with "_" and the variant's character (1 to 9, then A
// upward). The variant's tables replace the present ones only when the case
// as it stands fits them: every question answered so far is a question of
// the variant, the positions walked so far hold the same questions, and the
// loops open now are the variant's loops at the same places. A variant that
// does not fit is refused, and the interview goes on with the questionnaire
// it had.
#include <string>
#include <vector>

#include "interview/engine/load.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "shell/core/jobs.h"
#include "spec/questionnaire/loader.h"

namespace zq {

namespace {

// What the case holds of the questionnaire in use.
struct CaseHold {
  std::vector<std::string> answers;
  std::vector<uint16_t> walked;  // the questions at positions 1 .. cur_pos
  struct OpenLoop {
    int k, start, end, flag, iter;
  };
  std::vector<OpenLoop> loops;
  int cur_pos = 0, depth = 0, loop_field = 64, cur_loop = 0;
};

CaseHold hold_case() {
  const EngineState& e = engine_state();
  CaseHold h;
  h.answers = e.q_answer;
  for (int p = 1; p <= e.cur_pos; ++p) h.walked.push_back(e.ask_order.get(p));
  for (int k = 1; k < e.loop_count; ++k)
    if (e.loop_flag.get(k) != kLoopOut)
      h.loops.push_back({k, e.loop_start.get(k), e.loop_end.get(k), e.loop_flag.get(k), e.loop_iter.get(k)});
  h.cur_pos = e.cur_pos;
  h.depth = e.loop_depth;
  h.loop_field = e.loop_field;
  h.cur_loop = e.cur_loop;
  return h;
}

// Why the case does not fit the questionnaire now loaded (empty: it does).
std::string misfit(const CaseHold& h) {
  const EngineState& e = engine_state();
  for (size_t qn = 1; qn < h.answers.size(); ++qn)
    if (!h.answers[qn].empty() && (static_cast<int>(qn) >= e.ques - 1 || e.q_recno.get(static_cast<int>(qn)) == 0))
      return "it has no question " + std::to_string(qn);
  if (h.cur_pos > e.last_pos) return "it has fewer questions than the interview has passed";
  for (size_t p = 0; p < h.walked.size(); ++p)
    if (e.ask_order.get(static_cast<int>(p) + 1) != h.walked[p]) return "its questions stand in another order";
  for (const CaseHold::OpenLoop& l : h.loops)
    if (l.k >= e.loop_count || e.loop_start.get(l.k) != l.start || e.loop_end.get(l.k) != l.end)
      return "its loops differ from those the interview is in";
  return {};
}

void restore_case(const CaseHold& h) {
  EngineState& e = engine_state();
  for (size_t qn = 1; qn < h.answers.size() && qn < e.q_answer.size(); ++qn) e.q_answer[qn] = h.answers[qn];
  for (const CaseHold::OpenLoop& l : h.loops) {
    e.loop_flag.set(l.k, static_cast<uint16_t>(l.flag));
    e.loop_iter.set(l.k, static_cast<uint16_t>(l.iter));
  }
  e.loop_depth = h.depth;
  e.loop_field = h.loop_field;
  e.cur_loop = h.cur_loop;
  goto_pos(h.cur_pos);
}

// Opens variant n (0 the base) as job file kind 7: false (the file in use
// opened again) when its file is missing.
bool open_variant(int n) {
  LoadedQuestionnaire& q = loaded_questionnaire();
  int was = q.sub_questionnaire;
  q.sub_questionnaire = n;
  if (job_file_open(kKindVQ, 0, 0, questionnaire_file_name(' '))) return true;
  q.sub_questionnaire = was;
  job_file_open(kKindVQ, 0, 0, questionnaire_file_name(' '));
  return false;
}

bool load_into_engine() {
  engine_questionnaire_close();
  return engine_questionnaire_open(kTblReopen) == 0;
}

}  // namespace

std::string questionnaire_variant(int n) {
  LoadedQuestionnaire& q = loaded_questionnaire();
  int was = q.sub_questionnaire;
  if (n < 0 || n > 35) n = 0;
  if (n == was) return {};
  CaseHold h = hold_case();
  if (!open_variant(n)) {
    // No such variant: a variant in use gives way to the base; the base stays.
    if (was == 0 || !open_variant(0)) return {};
    n = 0;
  }
  std::string why;
  if (!load_into_engine()) why = "its tables cannot be read";
  else why = misfit(h);
  if (why.empty()) {
    restore_case(h);
    return {};
  }
  // Back to the questionnaire the case was interviewed with.
  open_variant(was);
  load_into_engine();
  restore_case(h);
  return why;
}

}  // namespace zq
