// The interviewer's text windows over the interview.
#include "interview/qlog/windows.h"

#include <algorithm>
#include <cstdio>

#include "interview/engine/state.h"
#include "interview/forms/question_form.h"
#include "interview/qlog/qlog.h"
#include "interview/qlog/timed_codes.h"
#include "runtime/core/bytes.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/dates.h"
#include "sample/quota/quota.h"
#include "shell/core/forms.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/fields.h"
#include "shell/input/keys.h"
#include "shell/modules/hotkeys.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"
#include "shell/users/bnd.h"

namespace zq {

namespace {

constexpr int kMsgEscEnds = 44, kMsgEnterTwiceEnds = 46;
constexpr int kMsgTimedCodes = 1883, kMsgQuestionLog = 1884, kMsgCaseNumbers = 1885;
constexpr int kMsgQuotaHeading = 1902, kMsgQuotaCells = 1903;
constexpr int kMsgCaseNumbersEmpty = 2013, kMsgCaseNumbersHeading = 2014;
constexpr int kMsgQuestionLine = 1886;
constexpr int kMsgLinesCut = 5201, kMsgLogEmpty = 5202, kMsgLogCut = 5203, kMsgNoTimedCodes = 5204, kMsgNoCells = 5205;
constexpr int kMsgTimedSkipped = 5207;
constexpr int kWindowColours = 3;
constexpr uint8_t kCaseNumberKind = 128;

// Without a line feed, find gives npos and substr then returns the whole message.
std::string first_line(int msg) {
  std::string t = panel_message(msg);
  return t.substr(0, t.find('\n'));
}

// A message of blanks alone gives an empty string; otherwise only the blanks at both ends go,
// those inside stay.
std::string trimmed_line(int msg) {
  std::string t = first_line(msg);
  size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
}

// "Question log: Text (Esc ends)".
std::string window_title(int msg) {
  // The hint follows the input fields' current setting, so it is worked out each time a window
  // opens rather than kept with the title.
  return trimmed_line(msg) + ": " + trimmed_line(input_fields_state().lf_ends ? kMsgEnterTwiceEnds : kMsgEscEnds);
}

// Columns 1 to 78 are 78 wide; less the frame at either side that leaves the 76 of
// kTextWindowWidth. Change the columns and that constant together.
int text_window(int msg) { return window_open(12, 1, 23, 78, kWinSingle, kWindowColours, vec_copy(window_title(msg))); }

// Pads but never cuts: a number longer than width keeps all its digits and pushes the rest of its
// row to the right.
std::string right(const std::string& s, size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// Drops the weekday in front and the year behind; a text too short to hold both date and time is
// returned as it is.
std::string clock_text(uint32_t time) {
  std::string t = ctime_text(time);
  return t.size() >= 19 ? t.substr(4, 15) : t;  // "Jun 30 21:49:08"
}

}  // namespace

// Works on its own copy, so the caller's lines stay whole. A line of 76 characters passes, one of
// 77 loses its last. However many lines are cut, one notice is added.
std::vector<std::string> text_window_lines(std::vector<std::string> lines) {
  bool cut = false;
  for (std::string& l : lines) {
    if (l.size() <= kTextWindowWidth) continue;
    l.resize(kTextWindowWidth);
    cut = true;
  }
  if (cut) lines.push_back(first_line(kMsgLinesCut));
  return lines;
}

void text_window_show(int msg, const std::vector<std::string>& raw) {
  std::vector<std::string> lines = text_window_lines(raw);
  if (!ui_screen()) {
    // The title goes out without the hint on ending, since no window waits for a key here.
    out_printf("%s\n", trimmed_line(msg).c_str());
    for (const std::string& l : lines) out_printf(" %s\n", l.c_str());
    return;
  }
  OpenWindow w(text_window(msg));
  int selected = static_cast<int>(lines.size()) - 1;  // the newest at the end
  form_list(FormListPlace{.first_row = 0, .first_col = 0, .rows_below = 0, .right = 1}, lines, &selected, {});
}

std::vector<std::string> question_log_lines(const std::string& path) {
  std::vector<uint16_t> words;
  std::vector<std::string> out;
  bool truncated = false;
  std::vector<QlogEntry> entries;
  // A log that cannot be read leaves entries empty, and so ends in the same notice as a log
  // without entries.
  if (qlog_read(path, words)) entries = qlog_decode(words, truncated);
  for (const QlogEntry& e : entries) {
    // Question number 0 stands for an unknown question and shows as "?".
    std::string head = e.question ? "Question " + std::to_string(e.question) : std::string("Question ?");
    if (!e.stamp.empty()) head += "  " + e.stamp;
    out.push_back(head);
    for (const std::string& t : e.text) out.push_back("  " + t);
  }
  if (entries.empty()) out.push_back(first_line(kMsgLogEmpty));
  if (truncated) out.push_back(first_line(kMsgLogCut));
  return out;
}

int question_log_window() {
  text_window_show(kMsgQuestionLog, question_log_lines(qlog_path()));
  return 0;
}

int timed_codes_window() {
  std::vector<std::string> lines;
  if (timed_codes_report(rt_config().station, lines, 1) == 0) lines.push_back(first_line(kMsgNoTimedCodes));
  // A damaged or mistyped file is said, with how many of its lines count for nothing.
  if (int skipped = timed_codes_state().skipped; skipped > 0)
    lines.push_back(first_line(kMsgTimedSkipped) + " " + std::to_string(skipped));
  text_window_show(kMsgTimedCodes, lines);
  return 0;
}

std::vector<std::string> quota_lines(QdtHandle& h) {
  std::vector<std::string> out;
  out.push_back(first_line(kMsgQuotaHeading));
  for (const QuotaCell& c : quota_cells(h)) {
    // Three counts of 8, four blanks and 39 characters make 67, so a row fits the window unless
    // its counts outgrow their columns.
    std::string text = c.condition.size() > 39 ? c.condition.substr(0, 39) : c.condition;
    // For a text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    out.push_back(right(std::to_string(c.target), 8) + right(std::to_string(c.complete), 8) +
                  right(std::to_string(c.pending), 8) + "    " + text);
  }
  // The heading is always the first line; a size of 1 therefore means that no cell followed.
  if (out.size() == 1) out.push_back(first_line(kMsgNoCells));
  return out;
}

int quota_window() {
  text_window_show(kMsgQuotaCells, quota_lines(qdt_state().job_files[0]));
  return 0;
}

std::vector<std::string> case_number_lines(std::string_view list) {
  std::vector<std::string> out;
  // Whole entries only: 20 bytes give 2, and the 4 left over are ignored.
  size_t n = list.size() / 8;
  out.push_back(first_line(n ? kMsgCaseNumbersHeading : kMsgCaseNumbersEmpty));
  // The test comes before the decrement, so the unsigned index runs n - 1 down to 0 and an empty
  // list is never entered.
  for (size_t i = n; i-- > 0;) {
    const char* e = list.data() + 8 * i;
    uint8_t kind = static_cast<uint8_t>(e[0]);
    uint16_t number = le_u16(e, 6);
    std::string who = kind == kCaseNumberKind ? "Case No = " + std::to_string(number) : bnd_user_field(number);
    // Pads or cuts to 20 characters. A case number has at most 15 ("Case No = 65535"), so only a
    // user's text can be cut.
    who.resize(20, ' ');
    out.push_back(clock_text(le_u32(e, 2)) + "  " + who);
  }
  return out;
}

int case_numbers_window(std::string_view list) {
  text_window_show(kMsgCaseNumbers, case_number_lines(list));
  return 0;
}

// For example "a|b" becomes a line feed, "a", a line feed, "b".
std::string note_for_edit(std::string_view note) {
  std::string t = "\n" + std::string(note);
  std::replace(t.begin(), t.end(), '|', '\n');
  return t;
}

// Undoes note_for_edit, though not exactly: a '|' typed by the user is stored like a line break
// and comes back as one at the next edit.
std::string note_from_edit(std::string_view text, bool history, std::string_view today) {
  std::string t(text);
  // Removes every leading line feed, not just the one put there for editing; a text of nothing
  // else becomes empty.
  t.erase(0, t.find_first_not_of('\n') == std::string::npos ? t.size() : t.find_first_not_of('\n'));
  std::replace(t.begin(), t.end(), '\n', '|');
  // Only the length and the two slashes are tested, as in "12/05/24 called"; the digits are not. A
  // note already starting in this shape gets no second date when edited again.
  bool dated = t.size() >= 8 && t[2] == '/' && t[5] == '/';
  if (!history && !dated) t = std::string(today) + " " + t;
  return t;
}

bool note_edit(std::string& note) {
  const EngineState& e = engine_state();
  // A refusal leaves note untouched.
  if (!e.cati_flag || e.rerun_mode) {
    form_window(kPanelNoteTelephoneOnly);
    return false;
  }
  StrVar text(vec_copy(note_for_edit(note)));
  if (ui_screen()) {
    OpenWindow w(text_window(kMsgTimedCodes));
    text_area_input(text, true, false);
  }
  // Without a terminal the text arrives here unedited, yet still goes through the conversion and
  // may gain a date.
  note = note_from_edit(text.view(), setting_flag(kSettingNoteHistory), vec_take(date_text_full()));
  return true;
}

// Each earlier answer takes its length plus one byte. With answers of 3 and 0 characters before
// question 3, the position is 1 + 4 + 1 = 6. The sum stops early if fewer answers are held.
int question_data_pos() {
  const EngineState& e = engine_state();
  int pos = 1;
  for (int q = 1; q < e.cur_qn && static_cast<size_t>(q) < e.q_answer.size(); ++q)
    pos += static_cast<int>(e.q_answer[static_cast<size_t>(q)].size()) + 1;
  return pos;
}

int question_line_refresh() {
  const EngineState& e = engine_state();
  // A question number outside the table, a negative one included since the cast makes it huge,
  // gives an empty label instead of a read past the end.
  std::string label =
      summary_label(static_cast<size_t>(e.cur_qn) < e.q_label.size() ? e.q_label[static_cast<size_t>(e.cur_qn)] : "");
  std::string answer = static_cast<size_t>(e.cur_qn) < e.q_answer.size() ? e.q_answer[static_cast<size_t>(e.cur_qn)] : "";
  std::vector<std::string> lines = {"Question " + std::to_string(e.cur_qn) + ": " + label,
                                    "Data position " + std::to_string(question_data_pos())};
  if (!answer.empty()) lines.push_back("Stored answer: " + answer);
  text_window_show(kMsgQuestionLine, lines);
  return 0;
}

namespace {

InterviewWindowsState g_windows;

// Fits note_edit to the hot key's signature; its result can be dropped because note_edit itself
// tells the user of a refusal.
int note_key() {
  note_edit(g_windows.note);
  return 0;
}

}  // namespace

InterviewWindowsState& interview_windows_state() { return g_windows; }
// Also forgets which shell keys were registered here without unregistering them, so call
// interview_windows_end first or they stay registered.
void interview_windows_reset() { g_windows = InterviewWindowsState{}; }

// The word must match exactly, '@' included. True means that the word was a command, whatever the
// command itself returned.
bool interview_window_command(std::string_view word) {
  struct Command {
    const char* word;
    HotkeyCallback run;
  };
  static const Command kCommands[] = {{"@log", question_log_window},  {"@codes", timed_codes_window},
                                      {"@quota", quota_window},       {"@where", question_line_refresh},
                                      {"@note", note_key}};
  for (const Command& c : kCommands)
    if (word == c.word) {
      c.run();
      return true;
    }
  return false;
}

void interview_windows_begin() {
  // The result is not needed: if the counts file cannot be used, the interview runs on uncounted.
  timed_codes_load();
  qlog_open(1);
  interview_windows_keys(true);
}

void interview_windows_end() {
  // The keys go first, so that no window can be called up once the log is closed and the timed
  // codes are freed.
  interview_windows_keys(false);
  qlog_open(0);
  timed_codes_free();
}

void interview_windows_keys(bool on) {
  struct Key {
    int key;
    HotkeyCallback run;
  };
  static const Key kKeys[] = {{kKeyQuestionLog, question_log_window}, {kKeyTimedCodes, timed_codes_window},
                              {kKeyQuotaCells, quota_window},         {kKeyDataPosition, question_line_refresh},
                              {kKeyInterviewNote, note_key}};
  for (const Key& k : kKeys) {
    // These keys are taken over whoever held them; with on false, clearing them is all that
    // happens.
    hotkey_register(k.key, nullptr);
    if (on) hotkey_register(k.key, k.run);
  }
  // The key pop-up and, where the job times its calls with the stopwatch,
  // the stopwatch, unless the interview has them already.
  bool* ours = g_windows.shell_keys;
  // kShell, wanted and shell_keys share one index: 0 the pop-up, 1 the stopwatch. Keep their order
  // the same.
  const Key kShell[] = {{kKeyKeyPopup, key_popup}, {kKeyStopwatch, stopwatch_key}};
  bool wanted[] = {true, setting_number(kSettingTimingMode) == kTimingStopwatch};
  for (int i = 0; i < 2; ++i) {
    // A key that already has a handler is left alone and not marked as ours, so the end of the run
    // will not take it from its owner. A repeated call finds our own handler and keeps the mark.
    if (on && wanted[i] && !hotkey_find(kShell[i].key)) {
      hotkey_register(kShell[i].key, kShell[i].run);
      ours[i] = true;
    } else if (!on && ours[i]) {
      hotkey_register(kShell[i].key, nullptr);
      ours[i] = false;
    }
  }
}

}  // namespace zq
