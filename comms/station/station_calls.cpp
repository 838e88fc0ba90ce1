// The station's calls: the next record in one of four ways, records by
// number and by search, a change of key, and the report at a call's end.
#include <cstdlib>
#include <cstring>

#include "comms/dialer/dialer.h"
#include "comms/station/station_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/nocase.h"
#include "runtime/strings/taglist.h"
#include "sample/comms/commsfile.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/journal/journal.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/station_strings.h"
#include "shell/users/signon.h"

namespace zq {

namespace {

// Brings sample records into the station's hands and sends back the report that ends each call.
// The requests share the one record buffer of comms_desc(): it is blanked and filled,
// post_and_wait sends it and waits, and the answer comes back in the same place. An answer must
// therefore be read, by take_answer or list_answer, before the next request is made. From there
// the record lives in strings 1 to 7 and StationState, which call_end_report turns back into a
// request.
constexpr int kRecordNone = 10;
constexpr int kKindByNumber = 0, kKindKey = 1, kKindSearch = 2, kKindList = 3, kKindText = 4;

std::string& strings(int n) { return station_strings_state().strings[n]; }

std::string item(const std::string& parm, uint16_t tag) { return vec_take(taglist_get(tag, vec_copy(parm))); }
// Returns a changed copy; parm itself stays as it was, so callers must store the result.
std::string item_put(const std::string& parm, uint16_t tag, const std::string& data) {
  return vec_take(taglist_put(vec_copy(parm), taglist_item(tag, vec_copy(data))));
}

// Cuts as well as fills: at width 8, "AB" gains six blanks and a name of ten characters loses its
// last two.
std::string padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The sub-sample restriction of a request (item 5), with setting 138.
void restrict_subsample(SMSDesc& d) {
  // Called between blanking the request and posting it. Item 5 goes into the request's own parm
  // section, not into the record kept in strings(7).
  if (!setting_flag(kSettingSearchInSubsample)) return;
  std::string parm;
  SMSFileRec(d, kSecParm, parm);
  sms_section_put(d, kSecParm, item_put(parm, 5, std::to_string(station_state().chosen)));
}

void status(const PanelCall& panel) {
  if (!ui_screen()) return;
  form(panel);
}

}  // namespace

// state_string reads this back by position, so the two names must fill exactly 16 characters: the
// interviewer number starts at offset 16 and the task follows the separator. Task 0 means no
// record to take up again, since task_to_resume accepts only 1 to 30.
void station_strings_keep(int task) {
  StationState& s = station_state();
  char sep = station_strings_state().separator;
  std::string second = s.parm14.empty() ? s.job : s.parm14;
  strings(0) = padded(s.job, 8).substr(0, 8) + padded(second, 8).substr(0, 8) + std::to_string(s.interviewer) + sep +
               std::to_string(task);
  station_strings_save();
}

// Needs the answer still in the shared buffer. The parm items are taken before the state is saved,
// because station_strings_keep uses parm14 as the second name.
void take_answer(int task) {
  StationState& s = station_state();
  SMSDesc& d = comms_desc();
  for (int n = 1; n <= 7; ++n) SMSFileRec(d, n, strings(n));
  const std::string& parm = strings(7);
  s.zone_code = item(parm, 2);
  s.history = item(parm, 3);
  s.zone_id = item(parm, 4);
  // An empty item 17 gives 0, so the count then starts afresh.
  s.count17 = std::atoi(item(parm, 17).c_str());
  s.parm14 = item(parm, 14);
  s.code = static_cast<uint8_t>(d.rec[kReqCode]);
  s.value = static_cast<uint8_t>(d.rec[kReqValue]);
  s.record = rec_u32(d, kReqRecord);
  s.word38 = rec_u16(d, kReqHandWord);
  s.long40 = rec_u32(d, kReqHandLong);
  s.long32 = rec_u32(d, kReqHandOver);
  station_strings_keep(task);
}

int request_value(uint32_t record) {
  SMSDesc& d = comms_desc();
  StationState& s = station_state();
  status(kPanelStationAskingNumber);
  acess_q(d, 0, 2, s.station, kTaskRecordRequest, 0, 0);
  SMSBlankRec(d);
  rec_put_u32(d, kReqRecord, record);
  restrict_subsample(d);
  // The third argument lets a call-end report that was deferred go out after this request.
  int answer = post_and_wait(kTaskRecordRequest, kKindByNumber, true);
  if (answer == kAnswerDone) {
    take_answer(kTaskRecordRequest);
    return kAnswerDone;
  }
  int32_t r = static_cast<int32_t>(record);
  form_window(kPanelStationNumberRefused, {r});
  return answer;
}

namespace {

// The records of a list answer (section 6): the lines, then the numbers.
bool list_answer(SMSDesc& d, std::vector<std::string>& lines, std::vector<uint32_t>& numbers) {
  std::string six;
  SMSFileRec(d, kSecTime, six);
  // Section 6 holds lines of 50 characters, a zero byte, a byte 1 and then numbers of 4 bytes. Two
  // records give text at 0 to 99, the zero at 100 and, if the 1 follows at once, numbers at 102
  // and 106. Looking for the 1 only after the zero keeps the two parts apart.
  size_t zero = six.find('\0'), one = six.find('\1', zero == std::string::npos ? 0 : zero);
  if (zero == std::string::npos || one == std::string::npos) return false;
  for (size_t at = 0; at + 50 <= zero; at += 50) lines.push_back(six.substr(at, 50));
  for (size_t at = one + 1; at + 4 <= six.size(); at += 4) numbers.push_back(le_u32(six.data(), at));
  // Equal counts are required because a line's index is used to pick its number.
  return !lines.empty() && lines.size() == numbers.size();
}

// A record picked from a list answer and asked for: -2 handed out, -1 not.
int pick_and_ask(SMSDesc& d) {
  std::vector<std::string> lines;
  std::vector<uint32_t> numbers;
  if (!list_answer(d, lines, numbers)) return -1;
  int selected = 0;
  // A single record is asked for without showing a list, selected staying 0.
  if (numbers.size() > 1) {
    form(kPanelStationListHeading);
    if (form_pick(lines, &selected, 0) != 13) return -1;
  }
  // The numbers were copied out of the buffer first, as request_value blanks it for its own
  // request.
  return request_value(numbers[static_cast<size_t>(selected)]);
}

// Takes two requests: the search brings back a list, and the record picked from it is then asked
// for by number. Returns 1 or 0, not an answer code.
int search_by_text(const std::string& text, int number) {
  SMSDesc& d = comms_desc();
  StationState& s = station_state();
  status(kPanelStationSearching);
  acess_q(d, 0, 2, s.station, kTaskRecordRequest, 0, 0);
  SMSBlankRec(d);
  sms_section_put(d, kSecCati, text);
  rec_put_u16(d, kReqSearch, static_cast<uint16_t>(number));
  rec_put_u32(d, kReqRecord, kRecordNone);
  restrict_subsample(d);
  if (post_and_wait(kTaskRecordRequest, kKindSearch, true) != kAnswerDone) {
    form_window(kPanelStationSearchRefused);
    return 0;
  }
  return pick_and_ask(d) == kAnswerDone ? 1 : 0;
}

// Way 1: a search text and a number asked until a search hands a record out.
int next_by_search() {
  SMSDesc& d = comms_desc();
  // The join's answer is looked at again for its item 15, the first search text offered.
  acess_q(d, 0, 2, station_state().station, kTaskJoin, 0, 0);
  std::string parm;
  SMSFileRec(d, kSecParm, parm);
  // Kept outside the loop so that the text last typed is offered again after a failed search; the
  // number starts empty each time.
  StrVar text(vec_copy(item(parm, 15)));
  for (;;) {
    StrVar number;
    // An empty text ends the search just as cancelling does.
    if (form_window(kPanelStationSearchAsk, {text, number}) == kPanelCancelled || text.view().empty()) return -1;
    if (search_by_text(std::string(text.view()), std::atoi(std::string(number.view()).c_str()))) return kAnswerDone;
  }
}

// Way 2: the records listed by the text of setting 41, one picked.
int next_by_listing() {
  SMSDesc& d = comms_desc();
  StationState& s = station_state();
  status(kPanelStationSearching);
  acess_q(d, 0, 2, s.station, kTaskRecordRequest, 0, 0);
  SMSBlankRec(d);
  sms_section_put(d, kSecCati, std::string(setting_text_view(kSettingSearchText)));
  rec_put_u32(d, kReqRecord, kRecordNone);
  if (post_and_wait(kTaskRecordRequest, kKindList, true) != kAnswerDone) {
    form_window(kPanelStationSearchRefused);
    return -1;
  }
  return pick_and_ask(d);
}

// A task-1 request left from before (the interviewer stopped waiting, or
// the station was started again) is waited for, and its record taken.
bool earlier_hand_out(SMSDesc& d, int station) {
  // Requests the station serves itself never wait at a server, so only posted ones are looked for.
  if (task_is_local(kTaskNextRecord) || !comms_pending(d, station, kTaskNextRecord)) return false;
  if (comms_wait_free(d, station, kTaskNextRecord) != kAnswerDone) return false;
  acess_q(d, 0, 2, station, kTaskNextRecord, 0, 0);
  // The result is stored unsigned, so the answer -2 lies there as 65534 and must be read as
  // signed. A record number below 10 here only means that nothing was handed out.
  if (static_cast<int16_t>(rec_u16(d, kReqResult)) != kAnswerDone || rec_u32(d, kReqRecord) < 10) return false;
  take_answer(kTaskNextRecord);
  return true;
}

// What the interviewer does when no record came (messages 1828 and 1842).
int after_refusal(SMSDesc& d) {
  // Returns 0 to ask the server again, kAnswerDone when a record is in hand and -1 to give up.
  StationState& s = station_state();
  int16_t code = s.chosen;
  // Each code takes 2 bytes, so 4 bytes are the least that offer a choice of sub-samples.
  bool several = s.codes.size() >= 4;
  int choice = form_window(several ? kPanelStationNoRecordSubsamples : kPanelStationNoRecord, {code});
  switch (choice) {
    case 5: return 0;                                            // try again
    case 2: return client_choose_subsample(false, 0) ? 0 : -1;  // another sub-sample
    // The list comes from the refused answer itself, still in the buffer, so no request may come
    // before this. Picking nothing leads to another try, not to giving up.
    case 3: return pick_and_ask(d) == kAnswerDone ? kAnswerDone : 0;
    case 4: return next_by_search();
    default: return -1;
  }
}

int next_from_server() {
  StationState& s = station_state();
  SMSDesc& d = comms_desc();
  for (;;) {
    // Looked at on every round, so that a record already on its way is taken before another is
    // asked for.
    if (earlier_hand_out(d, s.station)) return kAnswerDone;
    status(kPanelStationAsking);
    acess_q(d, 0, 2, s.station, kTaskNextRecord, 0, 0);
    // The last argument has the request named in the state file before it is posted.
    int answer = post_and_wait(kTaskNextRecord, 0, true, true);
    if (answer == kAnswerDone) {
      uint32_t r = rec_u32(d, kReqRecord);
      if (r < 10) fatal_error(kErrServerRecordBelow10);
      take_answer(kTaskNextRecord);
      return kAnswerDone;
    }
    int then = after_refusal(d);
    // Strings 1 to 7 are cleared only on giving up; after a search or a pick they already hold the
    // new record.
    if (then != 0) {
      if (then < 0)
        for (int n = 1; n <= 7; ++n) strings(n).clear();
      return then;
    }
  }
}

}  // namespace

int request_search() { return next_by_search(); }

namespace {

// The record in hand: the station strings and what the station keeps of
// the answer that handed it out.
struct InHand {
  // Holds what take_answer sets. A field added there must be added here and in both copying
  // functions, or the report of the old record would go out with the new one's value.
  std::string strings[8];
  uint8_t code = 0, value = 0;
  uint32_t record = 0, long40 = 0, long32 = 0;
  uint16_t word38 = 0;
  std::string zone_code, history, zone_id, parm14;
  int count17 = 0;
};

InHand in_hand() {
  StationState& s = station_state();
  InHand h;
  for (int n = 0; n <= 7; ++n) h.strings[n] = strings(n);
  h.code = s.code, h.value = s.value, h.record = s.record, h.long40 = s.long40, h.long32 = s.long32;
  h.word38 = s.word38, h.zone_code = s.zone_code, h.history = s.history, h.zone_id = s.zone_id;
  h.parm14 = s.parm14, h.count17 = s.count17;
  return h;
}

void put_in_hand(const InHand& h) {
  StationState& s = station_state();
  for (int n = 0; n <= 7; ++n) strings(n) = h.strings[n];
  s.code = h.code, s.value = h.value, s.record = h.record, s.long40 = h.long40, s.long32 = h.long32;
  s.word38 = h.word38, s.zone_code = h.zone_code, s.history = h.history, s.zone_id = h.zone_id;
  s.parm14 = h.parm14, s.count17 = h.count17;
}

}  // namespace

int request_in_place(const std::function<int()>& ask) {
  StationState& s = station_state();
  InHand before = in_hand();
  int answer = ask();
  // Nothing is given back when the request was refused, when no real record was in hand, or when
  // the same record came again: that one is still being worked on.
  if (answer != kAnswerDone || before.record < 10 || s.record == before.record) return answer;
  // The report is written as a call's end is, and posted once the
  // station's state names the record now in hand: a station ended in
  // between posts the report written when it comes back, and takes up that
  // record.
  InHand now = in_hand();
  // call_end_report works from the station's state and strings, so the old record is put back for
  // it. Its changes to the strings and to count17 vanish when the new record returns.
  put_in_hand(before);
  call_end_report(kTaskAbandoned, false);
  put_in_hand(now);
  // Must follow put_in_hand, as it saves the strings. A station serving itself has just saved task
  // 0 in call_end_report, and this save replaces it.
  station_strings_keep(kTaskRecordRequest);
  // Not set when the report was already posted, as in local serving 1, or could not be written.
  if (s.deferred == kTaskAbandoned) {
    comms_post(comms_desc(), s.station, kTaskAbandoned, true);
    s.deferred = 0;
  }
  return answer;
}

int request_next_call() {
  StationState& s = station_state();
  // client_logon has already taken this record in, so it is handed over once without a request.
  if (s.resumed) {
    s.resumed = false;
    return kAnswerDone;
  }
  rec_put_u32(comms_desc(), kReqRecord, kRecordNone);
  switch (setting_number(kSettingNextRecordWay)) {
    case 0: return next_from_server();
    case 1: return next_by_search();
    case 2: return next_by_listing();
    case 3: {
      std::string text = dial_script_search();
      if (text.empty()) return kNothingDialed;
      // A refused search and an empty search text give the caller the same result.
      return search_by_text(std::string(text), 0) ? 254 : kNothingDialed;
    }
    default: return 0;
  }
}

int client_request_wait(std::string_view text) {
  SMSDesc& d = comms_desc();
  acess_q(d, 0, 2, station_state().station, kTaskRecordRequest, 0, 0);
  SMSBlankRec(d);
  sms_section_put(d, kSecCati, text);
  rec_put_u32(d, kReqRecord, kRecordNone);
  int answer = post_and_wait(kTaskRecordRequest, kKindText, true, true);
  if (answer == kAnswerDone) take_answer(kTaskRecordRequest);
  return answer;
}

int request_two_sections(std::string_view first, std::string_view fourth) {
  SMSDesc& d = comms_desc();
  // Without a connection the change counts as accepted, and server_request_loop goes on to change
  // the station's own copy.
  if (!station_state().connected) return 0;
  acess_q(d, 0, 2, station_state().station, kTaskRecordRequest, 0, 0);
  SMSBlankRec(d);
  sms_section_put(d, kSecCati, first);
  sms_section_put(d, kSecAttr, fourth);
  rec_put_u32(d, kReqRecord, station_state().record);
  return post_and_wait(kTaskRecordRequest, kKindKey, true) == kAnswerDone ? 0 : 1;
}

int server_request_loop(std::string& key) {
  StationState& s = station_state();
  // The key is section 1 up to the first separator, or the whole section when there is none.
  std::string old = strings(1).substr(0, strings(1).find(station_strings_state().separator));
  for (;;) {
    StrVar asked(vec_copy(key));
    form_window(kPanelStationNewKey, {asked});
    std::string now(asked.view());
    // An empty entry keeps the old key, but only once confirmed; otherwise the question comes
    // again.
    if (now.empty()) {
      if (form_window(kPanelStationKeepKey) == kPanelAccepted) return 1;
      continue;
    }
    if (request_two_sections(now, old) == 0) {
      key = now;
      break;
    }
    form_window(kPanelStationKeyRefused);
  }
  if (key != old) {
    strings(5) = old + msg_line(kPanelStationKeyChanged.msg, 0) + key + "|" + strings(5);
    if (s.value > 99 && !s.resumed) s.value = 0;
    std::string& cati = strings(1);
    size_t sep = cati.find(station_strings_state().separator);
    // Only the key is replaced: with separator "|", "100|Smith" and the new key 205 give
    // "205|Smith".
    cati = key + (sep == std::string::npos ? std::string() : cati.substr(sep));
    SMSDesc& d = comms_desc();
    std::string parm;
    SMSFileRec(d, kSecParm, parm);
    // Items 2 and 4 are taken from the server's answer; the other items keep the station's values.
    for (uint16_t tag : {2, 4}) strings(7) = item_put(strings(7), tag, item(parm, tag));
    station_strings_keep(kTaskNextRecord);
  }
  return 0;
}

namespace {

// The call history entry of setting 158: time, date, the task's code name,
// the value and the user.
std::string history_entry(int task, int value) {
  uint32_t now = time_now();
  // Relies on a text of at least 9 characters, as substr throws when its start lies beyond the
  // end.
  std::string t = time_text(now);
  return "|" + t.substr(0, 8) + " " + t.substr(9, 8) + " " + msg_line(kPanelStationTaskNames.msg, task) + "/" +
         std::to_string(value) + " " + sign_on_state().name;
}

}  // namespace

int call_end_report(int task, bool post_now) {
  StationState& s = station_state();
  SMSDesc& d = comms_desc();
  modem_hangup();
  if (ui_screen()) form(kPanelStationCallEnd);
  // This pair is set up by request_end_code. The mark goes at the end of section 5, while history
  // entries go in front.
  if (s.code == 27 && task == 21) strings(5) += "|H";
  if (comms_wait_free(d, s.station, task) != kAnswerDone) return 0;
  // 0 passes as a report without a record; 1 to 9 stop the program.
  if (s.record >= 1 && s.record < 10) fatal_error(kErrCallEndRecordBelow10);
  acess_q(d, 0, 2, s.station, task, 0, 0);
  SMSBlankRec(d);
  if (task == 21) d.rec[kReqCode] = static_cast<char>(s.code);
  rec_put_u32(d, kReqRecord, s.record);
  rec_put_u32(d, kReqHandOver, s.long32);
  if (setting_flag(kSettingNoteHistory) && task != 27 && !(task == 21 && s.code == 27))
    strings(5) = history_entry(task, s.value) + strings(5);
  std::string& parm = strings(7);
  parm = item_put(parm, 17, std::to_string(s.count17));
  s.count17 = 0;
  if (s.extra) parm = item_put(parm, 20, std::to_string(s.extra));
  // Item 14 keeps the name that came with the record. Failing that, the joined name is written
  // only if it differs from the job's, as in test mode with separate test data.
  std::string job = s.parm14;
  if (job.empty() && !equal_nocase(job_state().job_name, s.job)) job = s.job;
  if (!job.empty()) parm = item_put(parm, 14, job);
  // Copies the strings into the request, so every change to them has to come before this line.
  for (int n = 1; n <= 7; ++n) sms_section_put(d, n, strings(n));
  if (setting_number(kSettingTimingMode) == 4 && station_interview().quota_after_interview)
    station_interview().quota_after_interview(0);
  // The value byte goes out as the result. If the write fails nothing is posted and the caller
  // gets 0.
  if (!request_access(1, s.station, task, 0, s.value)) return 0;
  if (post_now || task == kTaskCallback || s.mode == 1) {
    // Reported at once, the record is not the station's to take up again
    // after a restart: its state says so before the report goes (a report
    // written and never posted is posted when the station comes back). A
    // deferred report needs no such step: the next request, written before
    // it is posted, already says the record is not in hand.
    if (task != kTaskCallback) station_strings_keep(0);
    comms_post(d, s.station, task, true);
    // Only this task waits for the server; the other reports return as soon as they are posted.
    if (task == kTaskCallback) return comms_wait(d, s.station, task);
    return kAnswerDone;
  }
  // The report is written but its pending bit is not set. The next request posts it, or else
  // request_in_place or the leave does.
  s.deferred = task;
  return kAnswerDone;
}

int request_end_code(int key) {
  StationState& s = station_state();
  int task = request_get_code() == 21 ? 21 : 27;
  // Set before the report is made, because call_end_report sends this code, marks section 5 for it
  // and leaves out the history entry.
  if (task == 21) s.code = 27;
  call_end_report(task, true);
  int way = setting_number(kSettingNextRecordWay);
  // If listing is already the usual way, the key needs no special step and the next request lists
  // anyway.
  if (key == 'U' && way != 2) return next_by_listing();
  if (key == '[' && way != 1) return next_by_search();
  return kAnswerDone;
}

int subsample_name(std::string& out) {
  StationState& s = station_state();
  int code = std::atoi(item(strings(7), 5).c_str());
  size_t count = s.codes.size() / 2;
  out.clear();
  // Codes and names run in parallel, 2 bytes and 20 characters each: entry 2 has its code at byte
  // 4 and its name at 40 to 59. Without a match out stays empty, while the count returned still
  // covers the whole list.
  for (size_t i = 0; i < count; ++i)
    if (static_cast<int16_t>(le_u16(s.codes.data(), 2 * i)) == code && s.names.size() >= (i + 1) * 20)
      out = s.names.substr(i * 20, 20);
  return static_cast<int>(count);
}

namespace {
TraFile g_journal;
}

TraFile& station_journal() {
  // Attached at first use under the job name held then, so connect must have set it before.
  if (!g_journal.channel) tra_attach(g_journal, station_state().job);
  return g_journal;
}

void station_journal_close() { tra_close(g_journal); }

}  // namespace zq
