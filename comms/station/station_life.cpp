// The station's life at the server: connecting (or serving itself),
// joining with its sub-sample, taking a record up again after a restart,
// and leaving.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comms/dialer/dialer.h"
#include "comms/schedule/schedule.h"
#include "comms/station/station_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/strings/taglist.h"
#include "sample/comms/commsfile.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/settings.h"
#include "shell/journal/localserver.h"
#include "shell/modules/hotkeys.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/station_strings.h"
#include "shell/users/bnd.h"
#include "shell/users/signon.h"

namespace zq {

namespace {

constexpr int kNameWidth = 20, kOffsetWidth = 5;
constexpr int kTimerReset = 1;

std::string& strings(int n) { return station_strings_state().strings[n]; }

// The job's name as the station's requests give it (the test data name in
// test mode).
std::string station_job() {
  const JobState& j = job_state();
  return j.data_name.empty() ? j.job_name : j.data_name;
}

int interviewer_number() {
  int n = sign_on_state().number;
  return n > 0 ? n : 1;
}

std::string state_file() {
  return job_state().data_path[8] + "COMSTR_." + std::to_string(rt_config().station);
}

// Connecting: the queue file opened, or the local server.
bool connect() {
  StationState& s = station_state();
  s.station = rt_config().station;
  if (s.station < 1) {
    // A station without a number would take another station's entries.
    form_window(kPanelStationNumberNeeded);
    return false;
  }
  s.job = station_job();
  s.mode = static_cast<int>(setting_number(kSettingLocalServing));
  if (s.mode < 0 || s.mode > 2) s.mode = 0;
  ServerContext& c = s.server;
  if (job_state().test_mode || (s.mode == 1 && !job_served())) {
    s.mode = 1;
  } else {
    while (!job_served()) {
      if (s.keep_waiting ? !s.keep_waiting() : [&] {
            StrVar job(vec_copy(s.job));
            return form_window(kPanelStationNoServer, {job}) != kPanelAccepted;
          }())
        return false;
    }
    if (s.mode != 2) s.mode = 0;
  }
  c.local_mode = s.mode;
  if (s.mode != 0) {
    if (LocalServerOpen(c) <= 0) return false;
  } else if (!comms_open(c.comms, kCommsStationMode)) {
    return false;
  }
  station_strings_state().hooks.file = [] { return state_file(); };
  s.connected = true;
  return true;
}

// What string 0 holds: the job, the second name, the interviewer, the task.
struct StateString {
  std::string job, second;
  int interviewer = 0, task = 0;
};
StateString state_string() {
  const std::string& s0 = strings(0);
  StateString st;
  if (s0.size() < 16) return st;
  st.job = s0.substr(0, 8);
  st.job.erase(st.job.find_last_not_of(' ') + 1);
  st.second = s0.substr(8, 8);
  st.interviewer = std::atoi(s0.c_str() + 16);
  size_t sep = s0.find(station_strings_state().separator, 16);
  st.task = sep == std::string::npos ? 0 : std::atoi(s0.c_str() + sep + 1);
  return st;
}

// The call-end reports the station left before a restart: those still on
// their way to the server, and those written and never posted (the
// station ended between a call's end and its next request, which posts a
// deferred report). The records of both are not the station's to take up
// again; the reports never posted are posted once the station has joined.
struct LeftReports {
  std::vector<int> unposted;      // their tasks
  std::vector<uint32_t> records;  // the records of all of them
};

// True when the station has ever written a request of the task (a look
// that makes no request record).
bool request_made(SMSDesc& d, int station, int task) {
  uint32_t directory = kCommsTaskDirectory + static_cast<uint32_t>(task);
  SMSRawShare(d, directory);
  bool made = sms_raw_read(d, directory) && le_u32(d.buffer(), static_cast<size_t>(4 * station)) != 0;
  SMSRawUnlock(d, directory);
  return made;
}

LeftReports left_reports() {
  StationState& s = station_state();
  SMSDesc& d = comms_desc();
  LeftReports left;
  if (s.mode != 0) return left;
  uint32_t pending = 0;
  {
    CommsLook look(d);
    if (sms_raw_read(d, kCommsPending)) pending = le_u32(d.buffer(), static_cast<size_t>(4 * s.station));
  }
  for (int task = 1; task <= kCommsTasks; ++task) {
    bool on_its_way = pending & (1u << (task - 1));
    if (!task_is_call_outcome(task) || (!on_its_way && !request_made(d, s.station, task))) continue;
    acess_q(d, 0, 2, s.station, task, 0, 0);
    uint32_t r = rec_u32(d, kReqRecord);
    // The station writes its value byte as the result, the server its
    // answer (negative) before it clears the bit.
    bool answered = static_cast<int16_t>(rec_u16(d, kReqResult)) < 0;
    if (r < 10 || (!on_its_way && answered)) continue;
    if (!on_its_way) left.unposted.push_back(task);
    left.records.push_back(r);
  }
  return left;
}

// The record the station worked on before a restart, when the same
// interviewer comes back to the same job: its task, or 0.
int task_to_resume(const LeftReports& left) {
  StationState& s = station_state();
  SMSDesc& d = comms_desc();
  if (!station_strings_load()) return 0;
  StateString st = state_string();
  uint16_t occupant = 0;
  {
    CommsLook look(d);
    sms_raw_read(d, kCommsStationTable);
    occupant = le_u16(d.buffer(), static_cast<size_t>(4 * s.station));
  }
  if (occupant != s.interviewer || st.interviewer != s.interviewer || st.task < 1 || st.task > 30) return 0;
  if (st.job != s.job.substr(0, 8)) {
    StrVar job(vec_copy(st.job));
    form_window(kPanelStationOtherJob, {job});
    return -1;
  }
  // The request the run before the restart made may still be on its way:
  // a server takes it up as soon as the station is there again, as it is
  // now, and the record it hands out is this station's. Its answer is
  // waited for, so that the record is not left handed out to nobody.
  if (comms_wait_free(d, s.station, st.task) != kAnswerDone) return 0;
  acess_q(d, 0, 2, s.station, st.task, 0, 0);
  if (static_cast<int16_t>(rec_u16(d, kReqResult)) != kAnswerDone) return 0;
  uint32_t r = rec_u32(d, kReqRecord);
  if (r >= 1 && r <= 9) fatal_error(kErrResumedRecordBelow10);
  // A report of the record left behind: it is not this station's any
  // more. A report of an earlier record (a deferred one) leaves it so.
  for (uint32_t reported : left.records)
    if (reported == r) return 0;
  return r >= 10 ? st.task : 0;
}

void join_refused() {
  SMSDesc& d = comms_desc();
  int code = static_cast<unsigned char>(d.rec[kReqCode]);
  int32_t other = static_cast<int32_t>(rec_u32(d, kReqRecord));
  StrVar job(vec_copy(station_state().job));
  switch (code) {
    case 1: form_window(kPanelJoinNoJob, {job}); break;
    case 2: form_window(kPanelJoinElsewhere, {other}); break;
    case 3: form_window(kPanelJoinNotSignedOn); break;
    default: form_window(kPanelJoinRefused); break;
  }
  form_window(kPanelPressKey);
}

// The record's sections and the station's state are written with the
// sample's own separator, the one the server reads and writes them with
// (the job's compiled sample specification); without one it stays.
void take_sample_separator() {
  JobSchedule js;
  const JobState& j = job_state();
  if (!schedule_load(js, j.kind_dir[kKindVSM] + j.job_name + ".VSM", true).empty()) return;
  if (js.spec.separator > 0 && js.spec.separator < 256) station_strings_state().separator = static_cast<char>(js.spec.separator);
}

}  // namespace

int client_logon() {
  StationState& s = station_state();
  s.interviewer = interviewer_number();
  if (!connect()) return -1;
  take_sample_separator();
  LeftReports left = left_reports();
  int resume = task_to_resume(left);
  if (resume < 0) {
    client_close();
    return -1;
  }
  SMSDesc& d = comms_desc();
  int station = s.station;
  acess_q(d, 0, 2, station, kTaskJoin, 0, 0);
  SMSBlankRec(d);
  sms_section_put(d, 1, std::to_string(s.interviewer));
  sms_section_put(d, 2, s.job);
  int answer = post_and_wait(kTaskJoin, 0, false);
  if (answer != kAnswerDone) {
    join_refused();
    client_close();
    return -1;
  }
  SMSFileRec(d, 1, s.names);
  SMSFileRec(d, 6, s.codes);
  SMSFileRec(d, 4, s.offsets);
  for (int task : left.unposted) comms_post(d, station, task, true);
  int previous = resume ? static_cast<int16_t>(s.chosen) : 0;
  if (resume) {
    StrVar name(vec_copy(sign_on_state().name));
    form_window(kPanelStationResumed, {name});
    acess_q(d, 0, 2, station, resume, 0, 0);
    take_answer(resume);
    s.resume_task = resume;
    s.resumed = true;
    CommsLook look(d);
    sms_raw_read(d, kCommsServiceTable);
    previous = static_cast<int16_t>(le_u16(d.buffer(), static_cast<size_t>(4 * station)));
  }
  client_choose_subsample(resume != 0, previous);
  if (station_interview().qlog_open) station_interview().qlog_open(1);
  interview_timer(kTimerReset);
  return kAnswerDone;
}

int client_choose_subsample(bool resume, int previous) {
  StationState& s = station_state();
  std::string names = s.names, codes = s.codes, offsets = s.offsets;
  auto code_at = [&](size_t i) { return static_cast<int16_t>(le_u16(codes.data(), 2 * i)); };
  if (codes.size() >= 2 && code_at(0) == -1 && setting_flag(kSettingDropAnySubsample)) {
    names.erase(0, kNameWidth);
    codes.erase(0, 2);
    offsets.erase(0, std::min<size_t>(kOffsetWidth, offsets.size()));
  }
  size_t count = codes.size() / 2;
  int chosen = -1;
  if (resume) {
    for (size_t i = 0; i < count; ++i)
      if (code_at(i) == previous) chosen = static_cast<int>(i);
  } else if (names.size() >= kNameWidth && count > 0 && code_at(0) != -1) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i) lines.push_back(names.substr(i * kNameWidth, kNameWidth));
    int selected = 0;
    form(kPanelStationSubsamples);
    if (form_pick(lines, &selected, 0) == 13) chosen = selected;
  }
  s.chosen = chosen >= 0 ? code_at(static_cast<size_t>(chosen)) : 0;
  if (s.chosen == -1) s.chosen = 0;
  s.offset_text = chosen >= 0 && offsets.size() >= (static_cast<size_t>(chosen) + 1) * kOffsetWidth
                      ? offsets.substr(static_cast<size_t>(chosen) * kOffsetWidth, kOffsetWidth)
                      : std::string();
  SMSDesc& d = comms_desc();
  SMSRawLock(d, 0);
  {
    SmsTransaction t(d);
    sms_raw_read(d, kCommsServiceTable);
    le_put_u16(d.buffer(), static_cast<size_t>(4 * s.station), static_cast<uint16_t>(s.chosen));
    sms_raw_write(d, kCommsServiceTable);
  }
  SMSRawUnlock(d, 0);
  return chosen >= 0 ? 1 : 0;
}

namespace {

// Whether the station's call reports (tasks 1 to 30) still wait at a
// server.
bool reports_on_their_way(SMSDesc& d, int station) {
  CommsLook look(d);
  return sms_raw_read(d, kCommsPending) &&
         (le_u32(d.buffer(), static_cast<size_t>(4 * station)) & ((1u << (kTaskLeave - 1)) - 1)) != 0;
}

}  // namespace

int request_time_report() {
  StationState& s = station_state();
  SMSDesc& d = comms_desc();
  if (!s.connected) return kAnswerDone;
  if (!s.leave_posted && !s.leave_written) {
    acess_q(d, 0, 2, s.station, kTaskLeave, 0, 0);
    SMSBlankRec(d);
    sms_section_put(d, kSecTime, std::to_string(interview_timer(0)));
    modem_logoff();
    if (!request_access(1, s.station, kTaskLeave, 0, 0)) return -1;
    if (s.deferred) {
      comms_post(d, s.station, s.deferred, true);
      s.deferred = 0;
    }
    s.leave_written = true;
  }
  if (!s.leave_posted) {
    // A station that serves its own leave but posts its call reports to a
    // server (local serving 2) leaves once the server has filed them, as a
    // server's leave waits for them: a leave served before would find them
    // pending, leave the station entered as joined and never be served.
    if (s.mode == 2 && reports_on_their_way(d, s.station)) return -1;
    comms_post(d, s.station, kTaskLeave, true);
    s.leave_posted = true;
  }
  if (comms_pending(d, s.station, kTaskLeave)) return -1;
  return kAnswerDone;
}

void client_close() {
  StationState& s = station_state();
  if (station_interview().qlog_open) station_interview().qlog_open(0);
  station_journal_close();
  if (s.mode != 0 && s.server.opened) LocalServerClose(s.server);
  if (s.server.comms.channel) comms_close(s.server.comms);
  s.connected = false;
  s.leave_posted = s.leave_written = false;
  s.names.clear();
  s.codes.clear();
  s.offsets.clear();
  for (int n = 1; n < kStationStrings; ++n) strings(n).clear();
}

}  // namespace zq
