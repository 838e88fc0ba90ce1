// Telephone interviewing: the station joins its job at the sample server,
// takes one record after another and shows each on the call screen; the
// interviewer dials by hand and reports what happened, or interviews the
// record's case, whose end is reported as its outcome; at the end the
// station leaves the job.
#include "interview/phone/telephone.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "comms/server/server.h"
#include "comms/station/station.h"
#include "interview/cases/case_control.h"
#include "interview/cases/quota_counting.h"
#include "interview/engine/computed.h"
#include "interview/engine/driver.h"
#include "interview/engine/navigate.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/overlay/overlay_state.h"
#include "interview/phone/call_screen.h"
#include "interview/qlog/qlog.h"
#include "interview/qlog/timed_codes.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/clock.h"
#include "runtime/strings/nocase.h"
#include "runtime/strings/taglist.h"
#include "shell/core/forms.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/station_strings.h"

namespace zq {

namespace {

constexpr int kEventCase = 128;   // a call history event that holds the record's case number
constexpr int kLeaveTries = 600;  // a second apart: ten minutes for the server to answer
constexpr int kAppointmentOther = 92;
// Call outcomes 998 and 999 of a jump are none.
constexpr int kOutcomeNone = 998;
// The record's PARM_ items of its interview.
constexpr uint16_t kItemQuotaCells = 16, kItemEndedAt = 21;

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
// appointment (its time asked), a refusal or a break-off; `stopped` when
// the interviewer leaves the screen.
int after_interview(int stopped) {
  for (;;) {
    int r = call_screen_run(kCallAfterInterview);
    if (r == kCallStop) return stopped;
    // An appointment with someone else is an appointment all the same.
    if (r == kAppointmentOther) r = kTaskAppointment;
    if (r != kTaskAppointment || call_appointment()) return r;
  }
}

// An end code given during the interview: the call screen's outcome, or
// back to the question when the interviewer leaves the screen.
int end_choice(int) { return after_interview(kEndChoiceAgain); }

std::string parm_item_put(const std::string& parm, uint16_t tag, const std::string& data) {
  return vec_take(taglist_put(vec_copy(parm), taglist_item(tag, vec_copy(data))));
}

// What the record keeps of its interview for the server and the
// supervisors: the quota cells the case counts in (item 16, when the
// station interviews the sample's own job) and the label of the question
// the interview ended at (item 21).
void note_interview() {
  const EngineState& e = engine_state();
  const WalkerState& w = walker_state();
  std::string& parm = strings(7);
  if (equal_nocase(station_state().job, e.job_name)) parm = parm_item_put(parm, kItemQuotaCells, quota_case_list());
  if (w.ended_at > 0 && static_cast<size_t>(w.ended_at) < e.q_label.size()) {
    // The label as the question lists show it, without its number.
    std::string label = question_item_text(w.ended_at);
    parm = parm_item_put(parm, kItemEndedAt, label.substr(label.find(' ') + 1));
  }
}

// The outcome of an interview that did not end complete: the one chosen
// when the interviewer ended it (its end code), the one a question set
// (overlay field 28), a jump's call outcome, or the one chosen now.
int interview_outcome() {
  const WalkerState& w = walker_state();
  if (w.end_code < 0) return -w.end_code;
  if (int set = overlay_state().call_outcome; set > 0 && set < kOutcomeNone) return set;
  if (w.outcome_code > 0 && w.outcome_code < kOutcomeNone) return w.outcome_code;
  return after_interview(kTaskAbandoned);
}

// The entry chosen last on the call screen during the call in hand.
int g_entry = 0;

// The call's end counted (timed codes), journalled as a call record when
// the timing setting asks for call records (4), then reported.
void call_end(int outcome, bool post_now) {
  CallScreenState& screen = call_screen_state();
  StationState& s = station_state();
  uint32_t now = time_now();
  uint32_t seconds = screen.call_start && now > screen.call_start ? now - screen.call_start : 0;
  timed_code_count(kTimedKeyCall, 0, static_cast<int32_t>(seconds));
  timed_code_count(kTimedKeyOutcome, outcome, static_cast<int32_t>(seconds));
  const std::string& cati = strings(1);
  // The interviewer as the station joined with (1 when nobody signed on).
  CallRecord call{call_digits(std::string_view(cati).substr(0, cati.find(';'))), seconds,
                  static_cast<uint16_t>(std::max(g_entry, 0)), static_cast<uint16_t>(s.interviewer),
                  static_cast<uint8_t>(outcome), s.value};
  if (setting_number(kSettingTimingMode) == 4) call_journal_event(call);
  call_end_report(outcome, post_now);
}

bool g_call_reported = false;

// The record's case interviewed and its end reported (unless the interview
// ended the call itself).
void interview_record() {
  StationState& s = station_state();
  int32_t n = record_case();
  int result = telephone_case(n);
  if (g_call_reported) return;
  if (result == kCaseUnavailable) {
    call_end(kTaskAbandoned, true);
    return;
  }
  int32_t case_number = case_control().case_number;
  if (n == 0) note_case(case_number);
  note_interview();
  if (result == -1) {
    call_end(kTaskComplete, false);
    return;
  }
  int outcome = interview_outcome();
  if (outcome == kTaskAppointment) s.code = 21;
  call_end(outcome, false);
}

// What a result of the call screen leads to.
enum class CallStep { kAgain, kReport, kAppointment, kStop, kInterview };

CallStep call_step(int r) {
  switch (r) {
    // Redial, the dialer's own requests and a hang-up (call_dial_request
    // did them): the screen is shown again (as it is for 9).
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
  call_screen_state().call_start = time_now();
  overlay_state().call_outcome = 0;
  g_call_reported = false;
  g_entry = 0;
  // No question is being asked while the record is on the call screen.
  qlog_slot_update(0, call_screen_state().call_start);
  for (;;) {
    int r = call_screen_run(kCallOutcome);
    g_entry = r;
    call_dial_request(r);
    switch (call_step(r)) {
      case CallStep::kAgain: continue;
      case CallStep::kAppointment:
        if (!call_appointment()) continue;
        if (r == kTaskAppointment) s.code = 21;
        break;
      case CallStep::kInterview: interview_record(); return true;
      case CallStep::kStop: call_end(kTaskAbandoned, true); return false;
      case CallStep::kReport: break;
    }
    s.value = static_cast<uint8_t>(r);
    call_end(r, false);
    return true;
  }
}

// The items of the argument, "^q" each replaced by question q's answer,
// joined by commas.
std::string request_text(const std::string& argument) {
  std::string out;
  size_t at = 0;
  for (bool first = true;; first = false) {
    size_t comma = argument.find(',', at);
    std::string item = argument.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (!item.empty() && item[0] == '^') item = answer_value_text(std::atoi(item.c_str() + 1), false);
    out += (first ? "" : ",") + item;
    if (comma == std::string::npos) return out;
    at = comma + 1;
  }
}

}  // namespace

std::string telephone_added_record(int n, const std::string& argument) {
  StationState& s = station_state();
  std::string text = request_text(argument);
  // Only a call that ends first may take a record of its own: a record
  // handed over in the middle of another call would leave one of the two
  // without its outcome.
  if (n != 2 || g_call_reported) return "1";
  int task = s.code == kTaskAppointment ? kTaskAppointment : kTaskAbandoned;
  if (task == kTaskAppointment) s.code = kTaskAbandoned;
  call_end(task, true);
  g_call_reported = true;
  if (client_request_wait(text) != kAnswerDone) return "2";
  call_screen_state().call_start = time_now();
  g_entry = 0;
  bool appointment = text.substr(0, text.find(',')) == "22";
  if (appointment) {
    while (!call_appointment())
      if (!engine_person()) {
        appointment = false;
        break;
      }
  }
  s.value = static_cast<uint8_t>(appointment ? kTaskAppointmentSet : kTaskAbandoned);
  call_end(appointment ? kTaskAppointmentSet : kTaskAbandoned, true);
  return "1";
}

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
  qlog_slot_cancel();
  timed_codes_free();
  client_close();
}

void telephone_install() {
  station_interview() = StationInterviewService{.qlog_open = qlog_open, .quota_after_interview = quota_after_interview};
  walker_telephone() = WalkerTelephone{.end_choice = end_choice};
}

}  // namespace zq
