// Telephone interviewing: the station joins its job at the sample server,
// takes one record after another and shows each on the call screen; the
// interviewer dials by hand and reports what happened, or interviews the
// record's case, whose end is reported as its outcome; at the end the
// station leaves the job.
#include "interview/phone/telephone.h"

#include <chrono>
#include <thread>

#include "comms/server/server.h"
#include "comms/station/station.h"
#include "interview/cases/case_control.h"
#include "interview/cases/quota_counting.h"
#include "interview/engine/state.h"
#include "interview/phone/call_screen.h"
#include "interview/qlog/qlog.h"
#include "interview/qlog/timed_codes.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/clock.h"
#include "runtime/strings/taglist.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/station_strings.h"

namespace zq {

namespace {

constexpr int kEventCase = 128;   // a call history event that holds the record's case number
constexpr int kLeaveTries = 600;  // a second apart: ten minutes for the server to answer
constexpr int kAppointmentOther = 92;

std::string& strings(int n) { return station_strings_state().strings[n]; }

// The record's case number: the last case event of its call history.
int32_t record_case() {
  std::string history = vec_take(taglist_get(3, vec_copy(strings(7))));
  int32_t n = 0;
  for (size_t at = 0; at + 8 <= history.size(); at += 8)
    if (static_cast<unsigned char>(history[at]) == kEventCase) n = le_u16(history.data(), at + 6);
  return n;
}

void note_case(int32_t n) {
  std::string history = vec_take(taglist_get(3, vec_copy(strings(7))));
  std::string e(8, '\0');
  e[0] = static_cast<char>(kEventCase);
  le_put_u32(e.data(), 2, time_now());
  le_put_u16(e.data(), 6, static_cast<uint16_t>(n));
  strings(7) = vec_take(taglist_put(vec_copy(strings(7)), taglist_item(3, vec_copy(history + e))));
}

// The outcome after an interview that did not end complete: an
// appointment, a refusal or a break-off (the stop key gives the record
// back).
int after_interview() {
  for (;;) {
    int r = call_screen_run(kCallAfterInterview);
    if (r == kCallStop) return kTaskAbandoned;
    // An appointment with someone else is an appointment all the same.
    if (r == kAppointmentOther) r = kTaskAppointment;
    if (r != kTaskAppointment || call_appointment()) return r;
  }
}

// The record's case interviewed and its end reported.
void interview_record() {
  StationState& s = station_state();
  int32_t n = record_case();
  int result = telephone_case(n);
  if (result == kCaseUnavailable) {
    call_end_report(kTaskAbandoned, true);
    return;
  }
  if (n == 0) note_case(case_control().case_number);
  if (result == -1) {
    call_end_report(kTaskComplete, false);
    return;
  }
  int outcome = after_interview();
  if (outcome == kTaskAppointment) s.code = 21;
  call_end_report(outcome, false);
}

// What a result of the call screen leads to.
enum class CallStep { kAgain, kReport, kAppointment, kStop, kInterview };

CallStep call_step(int r) {
  switch (r) {
    // Redial, the dialer's own requests and a hang-up: nothing was dialed,
    // the screen is shown again (as it is for 9).
    case 2: case 9: case 85: case 87: case 91: return CallStep::kAgain;
    case kTaskAppointment: case kTaskAppointmentSet: return CallStep::kAppointment;
    // Stopping gives the record back (as 27 does) and leaves the job.
    case kCallStop: case kTaskAbandoned: case 94: case 95: case 99: return CallStep::kStop;
    default: break;
  }
  // An outcome the server files is reported; any other entry interviews.
  return task_is_call_outcome(r) ? CallStep::kReport : CallStep::kInterview;
}

// One call: false when the interviewer stops.
bool one_call() {
  StationState& s = station_state();
  for (;;) {
    int r = call_screen_run(kCallOutcome);
    switch (call_step(r)) {
      case CallStep::kAgain: continue;
      case CallStep::kAppointment:
        if (!call_appointment()) continue;
        if (r == kTaskAppointment) s.code = 21;
        break;
      case CallStep::kInterview: interview_record(); return true;
      case CallStep::kStop: call_end_report(kTaskAbandoned, true); return false;
      case CallStep::kReport: break;
    }
    s.value = static_cast<uint8_t>(r);
    call_end_report(r, false);
    return true;
  }
}

}  // namespace

void telephone_loop() {
  EngineState& e = engine_state();
  if (client_logon() != kAnswerDone) {
    e.module_quit = true;
    return;
  }
  timed_codes_load();
  while (!e.module_quit) {
    if (request_next_call() != kAnswerDone) break;
    if (!one_call()) break;
  }
  for (int tries = 0; request_time_report() == -1 && tries < kLeaveTries; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  timed_codes_free();
  client_close();
}

void telephone_install() {
  station_interview() = StationInterviewService{.qlog_open = qlog_open, .quota_after_interview = quota_after_interview};
}

}  // namespace zq
