// Quota counting at the end of an interview, and the journal's case events.
#include "interview/cases/quota_counting.h"

#include "interview/engine/state.h"
#include "shell/core/settings.h"
#include "shell/core/setting_names.h"
#include "shell/journal/journal.h"

namespace zq {

namespace {

std::string g_list;

int interview_kind() {
  const EngineState& e = engine_state();
  return e.replay_check ? 4 : e.engine_mode;
}

}  // namespace

const std::string& quota_case_list() { return g_list; }
void quota_counting_reset() { g_list.clear(); }

void quota_after_interview(int flag) {
  (void)flag;
}

void case_journal_event(int32_t case_number, int result, int subtype) {
  if (setting_flag(kSettingNoCaseJournal)) return;
  int stored = result < 0 ? (subtype == kCaseEventWritten ? 0 : 3) : result;
  const int32_t values[6] = {interview_kind(), stored, case_number, 0, 0, 0};
  tra_job_event(kTraCase, subtype, values);
}

}  // namespace zq
