/*
 * Shows the current record with numbered call entries and a list of actions, and returns what the
 * interviewer picked. Control enters at call_screen_run, which may dial first; CallScreen then
 * loops, rebuilding the record's lines, taking a choice from a window or from printed lines and
 * carrying out actions, until an entry, a stop or an abandoned dial ends it. Entries are parsed
 * from the engine's section lines, while the record's texts are station strings that the actions
 * change in place. The choices, the voice message and the last automatic dial share one state that
 * lasts until it is reset.
 */
#include "interview/phone/call_screen.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "comms/dialer/dialer.h"
#include "comms/station/station.h"
#include "interview/engine/state.h"
#include "interview/qlog/windows.h"
#include "runtime/core/output.h"
#include "runtime/strings/nocase.h"
#include "runtime/strings/taglist.h"
#include "shell/core/forms.h"
#include "shell/core/settings.h"
#include "shell/input/keys.h"
#include "shell/modules/winset.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/station_strings.h"
#include "shell/screen/open_window.h"
#include "shell/users/signon.h"

namespace zq {

namespace {

constexpr int kMsgCallWindow = 5830, kMsgCallActions = 5832, kMsgCallVoice = 6601;
// The actions' lines, after the entries (their order in message 5832).
enum Action { kAppointment, kNote, kCaseNumbers, kByNumber, kSearch, kNewNumber, kStop, kActions };

// Gives a reference, so assigning to strings(3) or passing strings(5) to the note editor changes
// the station's own copy. Used here are 1 (the CATI_ fields), 3 (the appointment), 5 (the note)
// and 7 (the tagged items).
std::string& strings(int n) { return station_strings_state().strings[n]; }

// Field n (from 0) of CATI_, whose fields are separated by the sample's
// separator.
std::string field(const std::string& cati, int n) { return cati_field(cati, n + 1, station_strings_state().separator); }

std::string item(const std::string& parm, uint16_t tag) { return vec_take(taglist_get(tag, vec_copy(parm))); }

CallScreenState g_call;


// An entry as the screen lists it: its number in two digits, its text.
std::string entry_line(const CallEntry& entry) {
  // Eight bytes hold up to six digits, the blank and the end mark; 7 becomes "07 " and 85 becomes
  // "85 ".
  char head[8];
  std::snprintf(head, sizeof head, "%02d ", entry.number);
  return head + entry.text;
}

}  // namespace

CallScreenState& call_screen_state() { return g_call; }
// Also forgets the voice message and the last automatic dial, not just the choices.
void call_screen_reset() { g_call = CallScreenState{}; }

std::vector<CallEntry> call_section(int section) {
  const EngineState& e = engine_state();
  std::vector<CallEntry> out;
  // Sections count from 1 and iws_groups from 0; a section that does not exist gives an empty
  // list.
  int g = section - 1;
  if (g < 0 || g >= static_cast<int>(e.iws_groups.size())) return out;
  size_t from = static_cast<size_t>(e.iws_groups[static_cast<size_t>(g)]) + 2;  // the '/' line, the window
  size_t to = g + 1 < static_cast<int>(e.iws_groups.size()) ? static_cast<size_t>(e.iws_groups[static_cast<size_t>(g) + 1])
                                                             : e.iws_lines.size();
  for (size_t i = from; i < to && i < e.iws_lines.size(); ++i) {
    IwsEntry entry;
    // Lines that do not parse as an entry are left out.
    if (iws_entry_parse(e.iws_lines[i], entry)) out.push_back({entry.number, entry.text, section});
  }
  return out;
}

std::vector<CallEntry> call_entries(int stage) {
  std::vector<CallEntry> out;
  // The outcome stage lists sections 1 and 2, any other stage 3 to 5.
  int first = stage == kCallOutcome ? 1 : 3, last = stage == kCallOutcome ? 2 : 5;
  for (int section = first; section <= last; ++section)
    for (CallEntry& entry : call_section(section)) out.push_back(std::move(entry));
  return out;
}

std::string call_chosen_text(int section) {
  const CallScreenState& c = g_call;
  // The choices are indexed by section number itself, so slot 0 belongs to the voice entries and
  // is refused here. The vector grows as choices are made, hence the test against its size.
  if (section < 1 || static_cast<size_t>(section) >= c.chosen.size()) return {};
  return c.chosen[static_cast<size_t>(section)].text;
}

std::string call_menu_inline(int section) {
  std::string out;
  for (const CallEntry& entry : call_section(section)) out += (out.empty() ? "" : "  ") + entry_line(entry);
  return out;
}

std::vector<std::string> call_record_lines() {
  StationState& s = station_state();
  std::vector<std::string> lines;
  std::string sub;
  subsample_name(sub);
  while (!sub.empty() && sub.back() == ' ') sub.pop_back();
  const std::string& cati = strings(1);
  lines.push_back("Record " + std::to_string(s.record) + (sub.empty() ? std::string() : "   Sub-sample " + sub));
  lines.push_back("Telephone " + field(cati, 0));
  std::string more;
  // Field 0, the telephone number, has its own line above; the next seven share one line, empty
  // ones skipped, and there is no line if all are empty.
  for (int n = 1; n < 8; ++n) {
    std::string f = field(cati, n);
    if (!f.empty()) more += (more.empty() ? "" : "  ") + f;
  }
  if (!more.empty()) lines.push_back("          " + more);
  std::string appt = strings(3);
  size_t when = appt.find(station_strings_state().separator);
  // The text begins with the operator's number and a separator, as call_appointment writes it;
  // just what follows is shown, or the whole text when it has no separator.
  if (!appt.empty()) lines.push_back("Appointment " + appt.substr(when == std::string::npos ? 0 : when + 1));
  std::string note = strings(5);
  if (!note.empty()) lines.push_back("Note " + note.substr(0, 60));
  return lines;
}

namespace {

// The list of the screen: the entries, then the actions.
std::vector<std::string> list_lines(const std::vector<CallEntry>& entries) {
  std::vector<std::string> lines;
  for (const CallEntry& e : entries) lines.push_back(entry_line(e));
  for (int a = 0; a < kActions; ++a) lines.push_back(msg_line(kMsgCallActions, a));
  return lines;
}

void show_record(const std::vector<std::string>& record) {
  if (ui_screen()) {
    for (size_t i = 0; i < record.size(); ++i) {
      locate(static_cast<int>(i), 1);
      window_write(record[i].data(), static_cast<int>(record[i].size()));
    }
    return;
  }
  for (const std::string& l : record) out_printf("%s\n", l.c_str());
}

// Another record by number, a search or a new telephone number: the
// station side asks the server.
void by_number() {
  StrVar n;
  if (form_window(kPanelCallRecordNumber, {n}) == kPanelCancelled) return;
  long r = std::atol(std::string(n.view()).c_str());
  // Numbers below 10 are ignored without a request, which covers text that is no number, since
  // atol gives 0 for it.
  if (r >= 10) request_in_place([r] { return request_value(static_cast<uint32_t>(r)); });
}

void new_number() {
  std::string key = field(strings(1), 0);
  server_request_loop(key);
}

}  // namespace

bool call_appointment() {
  StrVar when, hard;
  if (form_window(kPanelCallAppointment, {when, hard}) == kPanelCancelled) return false;
  std::string w(when.view());
  while (!w.empty() && w.back() == ' ') w.pop_back();
  // A blank time counts as a cancel and leaves an earlier appointment standing.
  if (w.empty()) return false;
  std::string h(hard.view());
  bool is_hard = !h.empty() && (h[0] == 'H' || h[0] == 'h' || h[0] == 'Y' || h[0] == 'y');
  int op = sign_on_state().number > 0 ? sign_on_state().number : 1;
  // Operator 4 entering "10:30" with "Y" stores "4", the separator, then "10:30|H". Operator 1
  // stands in when nobody has signed on.
  strings(3) = std::to_string(op) + station_strings_state().separator + w + (is_hard ? "|H" : "");
  return true;
}

namespace {

// Without a screen: the lines printed, then a line read: an entry's number,
// or the first word of one of the other lines (any case). The line chosen,
// -1 none.
int plain_choice(const std::vector<CallEntry>& entries, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) out_printf("  %s\n", l.c_str());
  StrVar answer;
  if (form(kPanelCallChoice, {answer}) == kPanelCancelled) return -1;
  std::string a(answer.view());
  while (!a.empty() && a.back() == ' ') a.pop_back();
  if (a.empty()) return -1;
  if (std::isdigit(static_cast<unsigned char>(a[0]))) {
    int n = std::atoi(a.c_str());
    // The number is matched against the entries' own numbers, not their place in the list, so "7"
    // and "07" both find entry 7. The result is still a list position, as a window choice would
    // be.
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].number == n) return static_cast<int>(i);
    // -2 makes CallScreen ask again, whereas -1 (cancelled or blank) ends the screen as a stop.
    return -2;
  }
  std::string word = a.substr(0, a.find(' '));
  for (size_t i = entries.size(); i < lines.size(); ++i) {
    // The line's first word ends at a blank or a full stop, so a full stop after the word need not
    // be typed.
    std::string first = lines[i].substr(0, lines[i].find_first_of(" ."));
    if (equal_nocase(first, word)) return static_cast<int>(i);
  }
  return -2;
}

}  // namespace

namespace {

// The dialer's special requests on the call screen, when the dial setting
// dials with voice messages: record one (85), play it (91).
void voice_entries(std::vector<CallEntry>& entries) {
  std::string_view dial = setting_text_view(kSettingDial);
  // The setting must hold a ':' with none of "|=%" before it: "ab:c" passes, "a=b:c" does not.
  // When none of the three occurs, npos is greater than the colon's position and the test passes.
  if (dial.find(':') == std::string_view::npos || dial.find_first_of("|=%") < dial.find(':')) return;
  entries.push_back({kCallRecordMessage, msg_line(kMsgCallVoice, 0), 0});
  // Playing is offered once a recording has left a text in the shared state; section 0 keeps both
  // entries apart from the questionnaire's sections.
  if (!g_call.voice_text.empty()) entries.push_back({kCallPlayMessage, msg_line(kMsgCallVoice, 1), 0});
}

// Dials the record's number (its key text and record for the script).
int dial_record_number() {
  const std::string& cati = strings(1);
  // The record's details go to the dialer before the number is dialed, so that the script has them
  // during the call.
  dial_record(cati, station_state().record, station_strings_state().separator);
  return dial_number(field(cati, 0));
}

}  // namespace

void call_dial_request(int r) {
  int key = 0;
  switch (r) {
    case kCallRedial:
      // The line is hung up before the number is dialed again.
      modem_hangup();
      dial_record_number();
      break;
    case kCallClearDialer:
      modem_hangup();
      modem_logoff();
      break;
    case kCallRecordMessage: {
      std::string got = dial_action(key, 1, "");
      // An empty result keeps the message recorded earlier.
      if (!got.empty()) g_call.voice_text = got;
      break;
    }
    case kCallPlayMessage: dial_action(key, 2, g_call.voice_text); break;
    default: break;
  }
}

int CallScreen(int stage) {
  std::vector<CallEntry> entries = call_entries(stage);
  if (stage == kCallOutcome) voice_entries(entries);
  for (;;) {
    // Rebuilt on every pass, because an action may have changed the record, its appointment or its
    // note.
    std::vector<std::string> record = call_record_lines();
    std::vector<std::string> lines = list_lines(entries);
    int selected = 0;
    int got = 0;
    if (ui_screen()) {
      OpenWindow w(form_window_open(kMsgCallWindow));
      show_record(record);
      FormListPlace place{static_cast<int>(record.size()) + 1, 1, 1, 2, nullptr};
      got = form_list(place, lines, &selected, {kKeyDialAction});
    } else {
      show_record(record);
      selected = plain_choice(entries, lines);
      if (selected == -2) continue;  // no such entry: asked again
      // 13 stands for a line chosen and 0 for none, so both ways of asking share the code below.
      got = selected >= 0 ? 13 : 0;
    }
    if (got == 0) return kCallStop;
    if (got == kKeyDialAction) {
      // After any other dial result the screen is shown again, so that the outcome can still be
      // chosen.
      if (dial_record_number() == kDialAbandoned) return kDialAbandoned;
      continue;
    }
    if (selected < static_cast<int>(entries.size())) {
      const CallEntry& chosen = entries[static_cast<size_t>(selected)];
      // The slots grow to reach the section: a choice in section 3 needs four of them. A later
      // choice in the same section replaces the earlier one.
      if (g_call.chosen.size() <= static_cast<size_t>(chosen.section)) g_call.chosen.resize(static_cast<size_t>(chosen.section) + 1);
      g_call.chosen[static_cast<size_t>(chosen.section)] = chosen;
      return chosen.number;
    }
    // Positions past the entries map to Action: with 5 entries, position 6 gives 1, the note. The
    // order of message 5832 must therefore match the enum. Actions return to the loop, while the
    // stop line falls to the default.
    switch (selected - static_cast<int>(entries.size())) {
      case kAppointment: call_appointment(); break;
      case kNote: note_edit(strings(5)); break;
      case kCaseNumbers: case_numbers_window(item(strings(7), 3)); break;
      case kByNumber: by_number(); break;
      case kSearch: request_in_place(request_search); break;
      case kNewNumber: new_number(); break;
      default: return kCallStop;
    }
  }
}

int call_screen_run(int stage) {
  uint32_t record = station_state().record;
  // A new record or a new call start counts as a first showing, so the same record called again
  // later is dialed again.
  bool first_showing = g_call.dialed_record != record || g_call.dialed_start != g_call.call_start;
  if (stage == kCallOutcome && (engine_state().dialing & 3) == kDialAutomatic && first_showing) {
    // Noted before dialing, so coming back to this screen within the same call does not dial a
    // second time, even after an abandoned dial.
    g_call.dialed_record = record;
    g_call.dialed_start = g_call.call_start;
    if (dial_record_number() == kDialAbandoned) return kDialAbandoned;
  }
  return CallScreen(stage);
}

}  // namespace zq
