// Dialing: the way the dial setting chooses, hanging up, logging off, the
// script's search for the next record.
#include "comms/dialer/dialer.h"

#include <poll.h>

#include <cstring>

#include "comms/dialer/dialer_internal.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/modules/hotkeys.h"

namespace zq {

namespace {

// Set by Escape in automatic dialing, for the rest of the call.
bool g_abandoned = false;

// The low two bits must be exactly 2: a mode of 6 (2 + 4) is automatic, a mode of 3 is not.
bool automatic() { return (setting_number(kSettingDialingMode) & 3) == kDialAutomatic; }
// Any mode but 0 turns dialing on, so 4 dials without being automatic. The disabled flag overrides
// the mode until modem_logoff clears it.
bool dialing_on() { return !dialer_state().disabled && setting_number(kSettingDialingMode) != 0; }

std::string rest_trimmed(std::string_view s) {
  std::string t(s);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\r')) t.pop_back();
  return t;
}

// The dial file of another dialer: "D<text>^<file>|<line>|...".
void dial_file(const std::string& setting, std::string_view number) {
  // The first caret splits the setting, so the text before it cannot hold one, while the lines
  // after it can.
  size_t caret = setting.find('^');
  if (caret == std::string::npos) {
    dial_tell("The dial setting \"" + setting + "\" names no dial file after '^'.");
    return;
  }
  std::string rest = setting.substr(caret + 1);
  size_t bar = rest.find('|');
  std::string path = dial_data_file(rest.substr(0, bar));
  if (path.empty()) {
    dial_tell("The dial file \"" + rest.substr(0, bar) + "\" is no name inside the job's directories.");
    return;
  }
  // "D,9^out.txt|A|B" with the number "555-12;7" writes the lines A and B, each ended by CR LF,
  // then "55512,9" with no line end. The number counts up to its ';' and for its digits alone.
  std::string text;
  while (bar != std::string::npos) {
    size_t next = rest.find('|', bar + 1);
    text += rest.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1) + "\r\n";
    bar = next;
  }
  for (char c : number.substr(0, number.find(';')))
    if (c >= '0' && c <= '9') text += c;
  text += setting.substr(1, caret - 1);
  int err = replace_file(path, text);
  if (err != 0) dial_tell("The dial file " + path + " cannot be written: " + std::strerror(err));
  else show_dialer_message(1881);
}

// Simple dialing: the prefix and the number, setting 142's text after it.
int dial_modem(std::string_view description, std::string_view prefix, std::string_view number) {
  dial_trace("DialModem");
  if (!modem_open(description)) return 0;
  std::string clean;
  // The check comes before anything is sent, so a refused number reaches the modem not even in
  // part. What follows a ';' is cut off first, because the check itself refuses that character.
  if (!dial_digits_clean(number.substr(0, number.find(';')), clean)) {
    dial_tell("The number \"" + std::string(number) + "\" holds characters that are not dialed: dial it by hand.");
    if (dialer_state().hooks.journal_refusal) dialer_state().hooks.journal_refusal(dialer_state().record);
    modem_close();
    return 0;
  }
  DialerState& d = dialer_state();
  d.port->flush_input();
  modem_send(prefix);
  modem_send(clean);
  std::string extra = rest_trimmed(setting_text_view(kSettingModemCommand));
  if (!extra.empty()) {
    modem_send(";\r");
    show_dialer_message(1963);
    // modem_send traces its text through a mask that looks for d.secret, so this must be set
    // before the send and cleared only after it.
    d.secret = extra;
    modem_send(extra);
    d.secret.clear();
  }
  modem_send("\r");
  std::string got;
  // The line received is not examined. The wait, about five seconds at most and cut short by
  // Escape in automatic dialing, comes before the port is closed.
  modem_receive(5000, kLineEndSimple, got);
  modem_close();
  return 0;
}

int dial_partitions(std::string_view description, const std::string& script, std::string_view number) {
  DialerState& d = dialer_state();
  // Section 1 runs only when this call opens the port; with the port already open, control goes
  // straight to section 2.
  if (!d.open) {
    if (!modem_open(description)) return 0;
    d.script = script;
    dial_section(script, number, 1);
  }
  // Section 1 may have closed the port, turned dialing off or been stopped by Escape, so all three
  // are tested again before dialing.
  if (!d.open || !dialing_on() || g_abandoned) return 0;
  int result = dial_section(script, number, 2);
  // modem_hangup runs section 3 only while in_call is set, and takes the script from d.script.
  d.in_call = true;
  d.script = script;
  return result;
}

int dial_advanced(std::string_view description, const std::string& script, std::string_view number) {
  DialerState& d = dialer_state();
  if (!d.open && !modem_open(description)) return 0;
  int result = dial_section(script, number, 0);
  // A result of 0 does not close the port here, and the next call then goes on without opening it
  // again.
  if (result != 0) modem_close();
  return result;
}

}  // namespace

bool dial_escape() {
  if (g_abandoned) return true;
  DialerState& d = dialer_state();
  if (!automatic() || !d.hooks.escape_waiting || !d.hooks.escape_waiting()) return false;
  // The hook takes the key from the keyboard, so the answer is latched: modem_receive polls here,
  // and dial_number must still learn of the Escape afterwards.
  g_abandoned = true;
  return true;
}

// The port object is destroyed here, so a caller must not touch it afterwards; modem_receive
// leaves its loop at once.
void dial_gone() {
  DialerState& d = dialer_state();
  dial_tell("The modem's port went away during the call: dial the number by hand.");
  d.port.reset();
  d.open = false;
  d.in_call = false;
}

void show_dialer_message(int n) {
  std::string text;
  for (const std::string& l : dial_msg_lines(n)) text += (text.empty() ? "" : " ") + l;
  if (dialer_state().hooks.status) dialer_state().hooks.status(text);
}

// "(030) 12-5" becomes "030125". Lower-case letters, '+' and ';' are refused, and clean then holds
// only the part read so far. An empty number passes with clean empty.
bool dial_digits_clean(std::string_view number, std::string& clean) {
  clean.clear();
  for (char c : number) {
    if (std::strchr(" ()-./", c)) continue;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'D') || std::strchr("*#,WPT@!", c)) {
      clean += c;
      continue;
    }
    return false;
  }
  return true;
}

std::string dial_data_file(std::string_view name) {
  std::string n = rest_trimmed(name);
  // Backslashes are turned first, so that the test for ".." below also sees the parts of "a\..\b".
  for (char& c : n)
    if (c == '\\') c = '/';
  if (n.empty() || n[0] == '/' || (n.size() > 1 && n[1] == ':')) return {};
  // The bound includes n.size() so that the empty part after a closing slash is seen: "a/" is
  // refused, as is "a//b".
  for (size_t at = 0; at <= n.size();) {
    size_t slash = n.find('/', at);
    std::string part = n.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (part == ".." || part.empty()) return {};
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  std::string dir = job_state().data_path[2];
  if (dir.empty()) dir = "./";
  if (dir.back() != '/') dir += '/';
  return dir + n;
}

// Must run before dial_number for each record, since the values stay until the next call and a
// refused number is journaled under this record.
void dial_record(std::string_view key_text, uint32_t record, char separator) {
  DialerState& d = dialer_state();
  d.key_text = std::string(key_text);
  d.record = record;
  d.separator = separator;
}

int dial_number(std::string_view number) {
  DialerState& d = dialer_state();
  g_abandoned = false;
  std::string setting = rest_trimmed(setting_text_view(kSettingDial));
  if (setting.empty() || !dialing_on()) return 0;
  // The first separator decides: "1,1200=x|y" is the '=' way with the rest "x|y".
  size_t sep = setting.find_first_of("|=%:");
  if (d.in_call) modem_hangup();
  // Tested before the separator is used, because a dial file setting has '|' between its own
  // lines.
  if (setting[0] == 'D') {
    dial_file(setting, number);
    return 0;
  }
  if (automatic() && dial_escape()) return kDialAbandoned;
  if (sep == std::string::npos) {
    dial_tell("The dial setting \"" + setting + "\" has none of the separators | = % : after its port.");
    return 0;
  }
  std::string description = setting.substr(0, sep), rest = setting.substr(sep + 1);
  int result = 0;
  switch (setting[sep]) {
    case '|': result = dial_modem(description, rest, number); break;
    case '=':
      dial_trace("DialAdvanced");
      result = dial_advanced(description, rest, number);
      break;
    case ':': vox_directory_make(); [[fallthrough]];
    case '%':
      dial_trace("DialPartitions");
      result = dial_partitions(description, rest, number);
      break;
  }
  // An Escape during the section, or one still waiting now, replaces the way's result.
  if (g_abandoned || (automatic() && dial_escape())) return kDialAbandoned;
  return result;
}

int modem_hangup() {
  DialerState& d = dialer_state();
  // Escape gave up the dialing only: the hang-up and the log-off after it
  // still run their sections.
  g_abandoned = false;
  interview_timer(3);
  if (d.in_call && d.open && dialing_on() && !d.script.empty()) dial_section(d.script, "", 3);
  d.in_call = false;
  return 0;
}

int modem_logoff() {
  DialerState& d = dialer_state();
  g_abandoned = false;
  if (!d.open) return 0;
  // Skipped when a script has turned dialing off, yet the port is still closed below. d.script is
  // passed to the section, so it is cleared only afterwards.
  if (dialing_on() && !d.script.empty()) dial_section(d.script, "", 4);
  modem_close();
  d.script.clear();
  d.disabled = false;
  return 0;
}

std::string dial_setting_script() {
  std::string setting = rest_trimmed(setting_text_view(kSettingDial));
  size_t sep = setting.find_first_of("|=%:");
  // After '|' the rest is a modem prefix, not a script name.
  if (sep == std::string::npos || setting[0] == 'D' || setting[sep] == '|') return {};
  return setting.substr(sep + 1);
}

std::string dial_script_search() {
  std::string setting = rest_trimmed(setting_text_view(kSettingDial));
  size_t sep = setting.find_first_of("=%:");
  if (sep == std::string::npos || setting[0] == 'D') return {};
  DialerState& d = dialer_state();
  if (!d.open && !modem_open(setting.substr(0, sep))) return {};
  // Kept so that modem_logoff has a script for its section 4 even when no number was dialed.
  if (d.script.empty()) d.script = setting.substr(sep + 1);
  // Cleared first, so that a section 7 that sets no text gives an empty answer and not an earlier
  // section's result.
  d.result_text.clear();
  dial_section(setting.substr(sep + 1), "", 7);
  return d.result_text;
}

}  // namespace zq
