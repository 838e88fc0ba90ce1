// Quota counting at the end of an interview, and the journal's case events.
#include "interview/cases/quota_counting.h"

#include "comms/station/station.h"
#include "interview/cases/case_control.h"
#include "interview/engine/state.h"
#include "sample/quota/quota.h"
#include "shell/core/settings.h"
#include "shell/core/setting_names.h"
#include "shell/journal/journal.h"

namespace zq {

namespace {

struct QuotaCounting {
  std::string list;      // the cells the case counts in now
  std::string previous;  // the cells the stored case counts in (read back or counted last)
  int previous_result = 0;  // how it counts there: -1 complete, 1 pending, 0 nothing
  int32_t case_number = 0;  // the case those are of, 0 none
};
QuotaCounting g_counting;

int interview_kind() {
  const EngineState& e = engine_state();
  return e.replay_check ? 4 : e.engine_mode;
}

bool counting() {
  const EngineState& e = engine_state();
  return e.engine_mode == kModeInterview && !e.replay_check && e.case_handle;
}

// The counts a result takes: complete for -1, pending for 1, none else.
void count(QdtHandle& h, const std::string& list, int result, int sign) {
  if (list.empty()) return;
  if (result == -1) (void)quota_count(h, list, 0, sign);
  else if (result == 1) (void)quota_count(h, list, sign, 0);
}

}  // namespace

const std::string& quota_case_list() { return g_counting.list; }
void quota_counting_reset() { g_counting = QuotaCounting{}; }

void quota_after_interview(int flag) {
  QuotaCounting& q = g_counting;
  if (!counting()) {
    q = QuotaCounting{};
    return;
  }
  QdtHandle& h = *engine_state().case_handle;
  std::string cells = quota_case_cells(h);
  int32_t case_number = case_control().case_number;
  if (flag) {
    // Read back: what the stored case counts in, given back when it is
    // written again, so that a case never counts twice.
    int status = case_control().stored;
    q.previous = cells;
    q.previous_result = status == kCaseComplete ? -1 : status == 1 ? 1 : 0;
    q.case_number = case_number;
    q.list = cells;
    return;
  }
  // A case not read back nor counted yet counts nowhere so far.
  if (case_number == 0 || q.case_number != case_number) {
    q.previous.clear();
    q.previous_result = 0;
  }
  int result = case_control().result_type;
  int counts_as = result == -1 || result == 1 ? result : 0;
  // Counted again where it already counts (a second count of the same
  // case, as at a call's end after its write): nothing changes.
  if (cells != q.previous || counts_as != q.previous_result) {
    count(h, q.previous, q.previous_result, -1);
    count(h, cells, result, 1);
  }
  q.list = cells;
  q.previous = cells;
  q.previous_result = counts_as;
  q.case_number = case_number;
}

void case_journal_event(int32_t case_number, int result, int subtype) {
  if (setting_flag(kSettingNoCaseJournal)) return;
  int stored = result < 0 ? (subtype == kCaseEventWritten ? 0 : 3) : result;
  int32_t record = engine_state().cati_flag ? static_cast<int32_t>(station_state().record) : 0;
  const int32_t values[6] = {interview_kind(), stored, case_number, record, 0, 0};
  tra_job_event(kTraCase, subtype, values);
}

uint32_t call_digits(std::string_view number) {
  uint32_t packed = 0;
  int shift = 28;
  for (char ch : number) {
    if (ch < '0' || ch > '9') continue;
    packed |= static_cast<uint32_t>(ch - '0') << shift;
    if ((shift -= 4) < 0) break;
  }
  return packed;
}

void call_journal_event(const CallRecord& call) {
  // The 16-bit and 8-bit items lie in the value words as their bytes do in
  // the event (little-endian).
  const int32_t values[6] = {static_cast<int32_t>(call.digits), static_cast<int32_t>(call.seconds),
                             static_cast<int32_t>(call.entry | static_cast<uint32_t>(call.user) << 16),
                             static_cast<int32_t>(call.outcome | static_cast<uint32_t>(call.code) << 8), 0, 0};
  tra_job_event(kTraCall, kCallEventEnd, values);
}

}  // namespace zq
