// The dialer: the modem on a serial port and the dial scripts that drive it.
//
// The dial setting (setting 10) is a port description ("port,baud,parity,
// data bits,stop bits"), one separator character and the rest. The first
// of "|=%:" in it is the separator and chooses the way of dialing:
//   |  simple dialing: the rest is sent before the number (a modem prefix);
//   =  the whole dial script, the port opened and closed for each call;
//   %  the script's dial section, the port kept open from call to call;
//   :  as %, with voice messages (the job's voice directory made first).
// A setting that begins with "D" writes a dial file for another dialer
// instead: "D<text>^<file>|<line>|<line>...".
//
// A dial script is a text file of the installation's configuration
// directory, read line by line: "*" lines and blank lines are comments, a
// line ending in "\" goes on on the next, "[NAME]" begins a section (the
// names in message 1974, any case), and every other line is a command word
// (message 1967) with its arguments in parentheses. Section numbers: 1 set
// up the modem, 2 dial, 3 hang up, 4 log off, 5 record a message, 6 play
// one, 7 find the next record's search text; 0 is the whole file.
//
// The call screen's special dialing requests: result 85 records a voice
// message (dial_action's choice 1, the record section), result 91 plays the
// SOUND(...) blocks of a long text (choice 2, the play section); choice 0
// asks which.
//
// What the installation writes (the script, setting 142) may hold any modem
// command; what comes from the sample (the number, a field of the record's
// key) is sent only when it holds dial characters alone. Files named by
// settings, scripts and answers stay inside the job's data paths.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/net/serial_port.h"

namespace zq {

// The answer of a call that did nothing.
constexpr int kNothingDialed = 255;
// dial_number's answer when the interviewer stopped automatic dialing with
// Escape.
constexpr int kDialAbandoned = 27;

// The dialing mode's bits (setting 106).
constexpr int32_t kDialAutomatic = 2;     // bits 0-1: automatic dialing
constexpr int32_t kDialAllFail = 4;       // every expected answer counts as not received
constexpr int32_t kDialAllMatch = 8;      // every expected answer counts as received

// How often one section may ask to be run again, and how deep scripts may
// call scripts, before the dialer gives up with a message.
constexpr int kDialReruns = 20;
constexpr int kDialCallDepth = 8;

// The messages of the dialer.
constexpr int kMsgDialCommands = 1967, kMsgDialLines = 1971, kMsgDialOnOff = 1972, kMsgDialSections = 1974;

// What a receive step of the modem sees as ending a line.
constexpr int kLineEndSimple = -1, kLineEndScript = -2;

struct DialerHooks {
  // Opens a port (tests put a port of their own in its place).
  std::unique_ptr<SerialPort> (*open_port)(const SerialSetup& setup, std::string& why) = serial_open;
  // Asks the interviewer (messages 2050, 2052, 2053): the number typed, -1
  // when none. Without it (no one at the station) nothing is asked.
  int (*ask_number)(int message, const std::vector<std::string>& shows) = nullptr;
  // Shows a text to the interviewer (a script's show arguments, messages
  // 1881, 1963, 2051 and the dialer's own notices).
  void (*show)(std::string_view text) = nullptr;
  // True when a key waits; Escape is taken from the keyboard when it does.
  bool (*escape_waiting)() = nullptr;
  // The key waiting, taken from the keyboard (0: none waits).
  int (*key_read)() = nullptr;
  // The job's journal: a dial refused for what the sample held.
  void (*journal_refusal)(uint32_t record) = nullptr;
};

struct DialerState {
  DialerHooks hooks;
  // The port (one for the program).
  std::unique_ptr<SerialPort> port;
  bool open = false;
  bool in_call = false;
  std::string script;        // the script that opened the call
  std::string opened_with;   // the port description it was opened with
  bool disabled = false;     // a script turned dialing off until log-off
  std::string port_told;     // the port whose fault the interviewer was told of
  int depth = 0;             // scripts calling scripts
  // The section running: its result text (RESPONSE) and the received text.
  std::string result_text;
  std::string received;
  std::string last_sent;     // its echo is skipped by the next receive
  // The record's key text and number for the dial and run commands.
  std::string key_text;
  uint32_t record = 0;
  char separator = '|';
  // Voice messages: the recording made last (blocks, 0 none) and the one to
  // play (its file and blocks).
  int32_t recorded_first = 0, recorded_last = -1;
  std::string play_file;
  int last_key = 0;          // the key that ended a recording
  int32_t play_first = 0, play_last = -1;
  // The trace's masked text (setting 142 while it is sent).
  std::string secret;
};
DialerState& dialer_state();
// Closes the port and forgets everything (tests).
void dialer_reset();

// ---- The modem's port ----
// A port description read as the modem takes it: port from 1 (0 is 1),
// baud (below 100 in hundreds), parity E, M, O or S (else N), data bits 5
// to 8 (else 8), stop bits 1 or 2 (else 1). why says what is wrong with a
// description that cannot open a port (a rate that is no number, a port
// past the COMn table).
SerialSetup modem_description_parse(std::string_view text, std::string& why);
// Opens the port of the description: the open flag. A port that cannot be
// opened is told to the interviewer once.
bool modem_open(std::string_view description);
void modem_send(std::string_view text);
// Receives one line into text within timeout_ms (one deadline for the whole
// receive): text's content less its last character is the echo to skip.
// Counts in 50-millisecond steps that end as soon as bytes arrive.
void modem_receive(int timeout_ms, int terminator, std::string& text);
// Closes the port once what was sent has gone (at most 21 waits of 10 ms).
void modem_close();

// ---- Dialing ----
// Dials a telephone number of the current record: kDialAbandoned, else the
// way's result (0 when nothing was dialed). key_text and record name the
// record for the script (its key's fields, the journal).
int dial_number(std::string_view number);
void dial_record(std::string_view key_text, uint32_t record, char separator);
// Runs section s of a script: its result (0, or the response's number).
int dial_section(std::string_view script, std::string_view number, int section);
// Hangs the modem up after a call (the hang-up section of the script).
int modem_hangup();
// Runs the script's log-off section and closes the port.
int modem_logoff();
// The dial script's search text for the next record (setting 133 = 3):
// empty when the script gives none.
std::string dial_script_search();
// The voice-message choices: 0 asks, 1 records (the record section, the key
// that ended it in key), 2 plays the SOUND(first/last) blocks of text. The
// result: "SOUND(first/last)FILE(name)" of a recording made, else empty.
std::string dial_action(int& key, int choice, std::string_view text);
// Today's voice file of this station: <YS>-<MM>-<DD>.<station> in the
// job's voice directory.
std::string vox_file_name();
std::string vox_directory();

// True when a dial string holds dial characters alone (digits, A-D, * # ,
// W P T @ !); blanks, brackets, hyphens and dots people write are dropped
// into clean.
bool dial_digits_clean(std::string_view number, std::string& clean);

}  // namespace zq
