// The call screen of telephone interviewing: the record the server handed
// out (its number, its telephone number and the other fields of CATI_,
// the sub-sample, the appointment, the note), the interviewer's outcome
// entries of the .IWS file, and the things to do with the record. The
// interviewer dials the number by hand (the dialer answers that nothing was
// dialed) and chooses what happened; the entry's number is the result.
//
// Results: an entry's number (the .IWS sections' numbers: 12 answering
// machine, 13 fax, 14 not in use, 15 call back later, 16 no answer, 17 busy,
// 8 refused, 11 not eligible, 22 an appointment made, 21 an appointment with
// the respondent, 24 refused, 25 broken off, and any number the server does
// not file, 98 in the demo, which starts the interview of the record's
// case), or kCallStop when the interviewer stops (Esc, or "stop" without a
// screen).
//
// Besides the entries the screen offers, as lines of its list: an
// appointment (when, and whether it is hard), the note, the record's case
// numbers, another record by number, a search, a change of the record's
// telephone number. Without a terminal the same lines are printed and a
// line is read: an entry's number, or the text of one of the lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

constexpr int kCallStop = -1;
// What the screen asks for: the call's outcome, or the outcome after an
// interview that ended with an end code.
constexpr int kCallOutcome = 0, kCallAfterInterview = 1;

struct CallEntry {
  int number = 0;
  std::string text;
  int section = 0;  // the .IWS section it is in, from 1
};
// The .IWS entries of the sections of a stage (1 and 2 the call, 3 to 5
// after an interview), and of one section.
std::vector<CallEntry> call_entries(int stage);
std::vector<CallEntry> call_section(int section);

// What the screen keeps from one call to the next: the entry chosen last
// in each section (a question's form shows it with ^F) and when the
// current record came onto the screen.
struct CallScreenState {
  std::vector<CallEntry> chosen;  // by section, from 1 (number 0: none yet)
  uint32_t call_start = 0;
  std::string voice_text;         // the voice message recorded last (SOUND(...)FILE(...))
  // The record and the call automatic dialing dialed for: the screen shown
  // again for the same call (after a redial, a hang-up or a voice message)
  // dials nothing more.
  uint32_t dialed_record = 0, dialed_start = 0;
};
CallScreenState& call_screen_state();
void call_screen_reset();
// The text of the entry chosen last in a section (empty: none), and the
// section's entries on one line ("12 Answering machine  13 Fax ..."), for
// a question's form.
std::string call_chosen_text(int section);
std::string call_menu_inline(int section);

// The record's lines as the screen shows them.
std::vector<std::string> call_record_lines();

// Shows the call screen until the interviewer chooses: the result. Before
// a call (stage kCallOutcome) the number is dialed first when the dialing
// switch word (setting 106) asks for automatic dialing, once for each
// record that comes onto the screen.
int CallScreen(int stage);
int call_screen_run(int stage);

// The dialer's results of the screen: hang up and dial again, hang up and
// clear the dialer, record a voice message, play it (the screen offers the
// last two when the dial setting dials with voice messages); the dial key
// dials the number, and automatic dialing dials it when the record comes
// onto the screen (Escape there: kDialAbandoned, 27).
constexpr int kCallRedial = 2, kCallRecordMessage = 85, kCallClearDialer = 87, kCallPlayMessage = 91;
void call_dial_request(int result);

// The appointment of the record (strings 3): asked, "+minutes" or a date
// and time, soft or hard; false when the interviewer gave none.
bool call_appointment();

}  // namespace zq
