// The station side of the request queue: an interviewing station joins its
// job at a server, asks for its next sample record, reports each call's end
// and leaves, all through its request records of ZQ$COMMS.SYS (or, when it
// serves itself, through the server's own handlers in this program).
//
// Local serving (setting 141, forced to 1 in test mode and when no server
// serves the job in mode 1): 0 every request goes to a server; 1 the station
// serves all its requests itself; 2 it serves tasks 1, 2, 31 and 32 itself
// and posts the others (the call outcomes) to a server.
//
// A request: the station waits until its previous request of the task is
// free (its pending bit clear), writes the record with the next request
// number at 44-47, sets its pending bit under the lock of record 0 (or its
// repeat bit while that is still set) and rings the servers' doorbell; it
// then waits on its own doorbell and looks at its bit under a shareable
// lock of record 0 every time it is rung and at least every half second,
// asking the interviewer every tenth look whether to go on waiting when no
// server serves the job. The answer counts only when it carries the
// request's number.
//
// The station strings (shell/panels/station_strings.h) hold the record
// worked on: string 0 the station's state (job name and second name in 8
// characters each, the interviewer number, the separator, the task that
// handed the record out), strings 1 to 7 the record's sections. They are
// saved in the station-string file whenever a record is handed out, so
// that a station started again after a failure takes its record up again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "comms/server/server.h"
#include "sample/files/smsfile.h"

namespace zq {

// What the station side asks of the interview, filled by its install call.
struct StationInterviewService {
  // Opens (1) or closes (0) the station's question log.
  bool (*qlog_open)(int mode) = nullptr;
  // The quota counting after an interview (its flag as the interview's).
  void (*quota_after_interview)(int flag) = nullptr;
};
StationInterviewService& station_interview();

struct StationState {
  ServerContext server;     // the request file (station mode) and, when serving itself, the server
  bool connected = false;
  int mode = 0;             // local serving 0, 1 or 2
  int station = 0;
  std::string job;          // the job joined (the test data name in test mode)
  int interviewer = 0;
  // The join's answer: names (20 characters each), codes, time offsets.
  std::string names, codes, offsets;
  int16_t chosen = 0;       // the sub-sample chosen, 0 none
  std::string offset_text;
  // From the answer that handed the record out.
  uint8_t code = 0, value = 0;
  uint32_t record = 0;
  uint16_t word38 = 0;
  uint32_t long40 = 0, long32 = 0;
  std::string zone_code, history, zone_id, parm14;
  int count17 = 0;
  int extra = 0;            // the station's extra value for item 20 (0 none)
  int deferred = 0;         // a call-end report written and not yet posted
  int resume_task = 0;      // the task of a record taken up again at log-on
  bool resumed = false;     // the next record is that one
  // The numbers of the requests posted, by task.
  std::array<uint32_t, 33> posted{};
  std::string status_text;  // the prepared status text of call_end_report
  bool leave_written = false, leave_posted = false;
  // The interviewer is asked whether to keep waiting (message 2008): true
  // to go on. Null: the question is asked on the screen (or read).
  bool (*keep_waiting)() = nullptr;
};
StationState& station_state();
void station_reset();

// ---- The station's life ----
// -2 joined, -1 not (the connection closed again).
int client_logon();
// The leave (task 31): -1 while the server has not answered.
int request_time_report();
void client_close();
// -2 a record handed out, -1 none (the interviewer gave up), 254 or 255 the
// dial script's search, 0 any other way.
int request_next_call();
int client_choose_subsample(bool resume, int previous);
// Task 2: a record by number (kind 0), a change of key (kind 1: new key in
// section 1, old in 4), a search (kind 2), a listing by setting 41 (3) or
// a given text (4).
int request_value(uint32_t record);
// A record found by a search text and number the interviewer gives: -2
// when one was handed out.
int request_search();
// Another record asked for (by number, or by a search) while one is in
// hand: once the other is handed out, the one in hand is given back (task
// 27, posted once the station's state names the new record); refused, the
// one in hand stays. The result of ask.
int request_in_place(const std::function<int()>& ask);
int request_two_sections(std::string_view first, std::string_view fourth);
int client_request_wait(std::string_view text);
int server_request_loop(std::string& key);
// The end of a call reported as task t: -2, or the answer of task 10.
int call_end_report(int task, bool post_now);
int request_end_code(int key);
// The sub-sample name of the record (item 5 of its PARM_): the number of
// sub-samples.
int subsample_name(std::string& out);
TraFile& station_journal();
void station_journal_close();
void request_set_code(int code);
int request_get_code();
SMSDesc& comms_desc();

// ---- The queue, low level ----
int request_access(int mode, int station, int task, int server, int result);
bool task_is_local(int task);
void comms_post(SMSDesc& d, int station, int task, bool set);
bool comms_pending(SMSDesc& d, int station, int task);
int comms_wait_free(SMSDesc& d, int station, int task);
int comms_wait(SMSDesc& d, int station, int task);
// One wait between looks; -1 when the interviewer gives up.
int comms_poll(int& counter, int task);

// The record handed out, taken as the current one (strings 1 to 7 and 0).
void take_answer(int task);

}  // namespace zq
