/*
 * Records keys as they reach the key reader and feeds stored ones back, from a file chosen by hot
 * key or from a menu's macro block. The code shares one state, g_macro, and macros_install must
 * hand its functions to the event loop and the shell hooks before either can call them. Hot keys
 * enter through record_command, menu lines through menu_macro_line, and both end in a
 * ReplayChannel that replay_read empties one key per call. A file is read whole into its channel
 * before the first key is given.
 */
#include "shell/modules/macros.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/install_open.h"
#include "runtime/files/paths.h"
#include "runtime/platform/fd.h"
#include "runtime/strings/nocase.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/hooks.h"
#include "shell/core/jobs.h"
#include "shell/input/eventloop.h"
#include "shell/input/kbd.h"
#include "shell/input/keys.h"
#include "shell/modules/small.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

MacroState g_macro;

constexpr int kMsgRecordWindow = 267, kMsgReplayWindow = 268;
constexpr int kMostNameLength = 8;

std::string macro_dir() { return job_state().data_path[6]; }

// Two bytes go out for each key, low byte first: 658 (0x0292) becomes 92 02. The cast would turn
// -1 into 0xFFFF, which is why record drops negative keys beforehand.
bool write_key(Fd& fd, int key) {
  std::string rec;
  le_append_u16(rec, static_cast<uint16_t>(key));
  return fd_write_all(fd, rec.data(), rec.size()) == 0;
}

// A new, empty keystroke file (an old one is replaced).
Fd create_keystroke_file(const std::string& path) {
  return install_open(path, O_WRONLY | O_CREAT | O_TRUNC, 0660);
}

bool recording() { return g_macro.recording.valid(); }

void record(int key) {
  if (!recording() || event_loop_state().unseen || key < 0) return;
  if (!write_key(g_macro.recording, key)) {
    // A full disk or a lost file: recording stops rather than dropping keys unseen.
    (void)g_macro.recording.close();
    alarm_beep();
  }
}

int hot_replay_key() { return replay_read(g_macro.replay); }
int menu_replay_key() { return replay_read(g_macro.menu); }

// The letter of a letter file: a digit 1 to 9 or a letter (upper case); 0
// for any other key.
char letter_of(int key) {
  if (key >= '1' && key <= '9') return static_cast<char>(key);
  // The test against 256 comes first because isalpha takes only byte values, and function key
  // codes lie above them.
  if (key < 256 && std::isalpha(key)) return static_cast<char>(std::toupper(key));
  return 0;
}

// The file a record or replay key chooses: asked in the window of its
// message; "" when none was chosen.
std::string chosen_file(int window, const PanelCall& letter_prompt, bool named, bool replaying) {
  OpenWindow w(form_window_open(window));
  if (named) {
    StrVar name;
    if (form(kPanelMacroName, {name}) == 0 || name.view().empty()) return "";
    if (!macro_name_valid(name.view())) {
      alarm_beep();
      return "";
    }
    return macro_named_path(name.view());
  }
  form(letter_prompt);
  char c = letter_of(get_key_nomouse(0));
  if (c == 0) {
    alarm_beep();
    return "";
  }
  std::string path = macro_letter_path(c, true);
  // Only a replay falls back to the file without the job name; a recording keeps the job's own.
  // When neither file is there the job's path is returned, and start_replay beeps over it.
  if (replaying && !file_present(path) && file_present(macro_letter_path(c, false)))
    path = macro_letter_path(c, false);
  return path;
}

void start_recording(bool named) {
  std::string path = chosen_file(kMsgRecordWindow, kPanelRecordLetter, named, false);
  if (path.empty()) return;
  Fd fd = create_keystroke_file(path);
  StrVar file(vec_copy(path));
  if (!fd) {
    alarm_beep();
    StrVar reason(vec_copy(install_open_reason(errno)));
    form_window(kPanelKeystrokeFileUnusable, {file, reason});
    return;
  }
  // Said before the recording starts, so that the notice's own key is not recorded.
  form_window(kPanelRecordingStarts, {file});
  // From this assignment on recording() is true and record begins to write; the name is kept for
  // the closing notice.
  g_macro.recording = std::move(fd);
  g_macro.recording_name = path;
}

void start_replay(bool named) {
  std::string path = chosen_file(kMsgReplayWindow, kPanelReplayLetter, named, true);
  if (path.empty()) return;
  // The channel is filled apart, so a file that fails to read leaves a replay already under way
  // untouched, while a good one replaces it and starts at its first key.
  ReplayChannel c;
  if (std::string why = keystroke_file_read(path, c.keys); !why.empty()) {
    if (!file_present(path)) return alarm_beep();
    StrVar file(vec_copy(path)), reason(vec_copy(why));
    form_window(kPanelKeystrokeFileUnusable, {file, reason});
    return;
  }
  c.open = true;
  c.name = path;
  g_macro.replay = std::move(c);
}

// Clears the flag on every way out of the scope. It doesn't test the flag, so the caller must do
// that first: a nested Guard would clear it while the outer one still needs it.
class Guard {
 public:
  explicit Guard(bool& flag) : flag_(flag) { flag_ = true; }
  ~Guard() { flag_ = false; }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  bool& flag_;
};

// "[!c]" in a macro line is menu parameter c (1 to 9, 0 the tenth); a
// backslash before the bracket keeps it as it stands.
std::string with_parameters(const std::string& line) {
  const ChooserState& c = chooser_state();
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line.compare(i, 2, "[!") == 0 && i + 3 < line.size() && line[i + 3] == ']' &&
        (i == 0 || line[i - 1] != '\\')) {
      char p = line[i + 2];
      // For "[!3]" n is 3, and i moves by 3 here and by 1 in the loop, past the bracket. "[!0]"
      // takes params[10]; "[!x]" gives -1 and is copied as it stands. Inserted text isn't searched
      // for further parameters.
      int n = p == '0' ? 10 : p >= '1' && p <= '9' ? p - '0' : -1;
      if (n > 0) {
        out += c.params[n];
        i += 3;
        continue;
      }
    }
    out += line[i];
  }
  return out;
}

void close_replay(ReplayChannel& channel) { channel = ReplayChannel{}; }

}  // namespace

MacroState& macro_state() { return g_macro; }
void macro_reset() { g_macro = MacroState{}; }

void macros_install() {
  EventLoopState& l = event_loop_state();
  l.record_command = record_command;
  l.hotkey_recording = recording;
  l.hotkey_record = record;
  l.hotkey_replay_key = hot_replay_key;
  l.menu_macro_key = menu_replay_key;
  ShellHooks& h = shell_hooks();
  h.menu_macro_line = menu_macro_line;
  h.macro_temp_close = macro_temp_close;
  h.record_guard_clear = [] { g_macro.in_command = false; };
}

bool macro_name_valid(std::string_view name) {
  if (name.empty() || name.size() > kMostNameLength) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

std::string macro_letter_path(char letter, bool with_job) {
  return job_host_path(macro_dir(), (with_job ? job_state().job_name : std::string()) + letter + ".MAC");
}

std::string macro_named_path(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return job_host_path(macro_dir(), upper + ".MAC");
}

// The station number keeps stations from writing over each other's block, and macro_name_valid
// refuses "$", so no named recording can land on this file.
std::string macro_menu_path() { return job_host_path(macro_dir(), std::to_string(rt_config().station) + "$$$.MAC"); }

std::string keystroke_file_read(const std::string& path, std::vector<uint16_t>& keys) {
  std::string bytes;
  if (!read_whole_file(path, bytes)) return std::string("it cannot be read (") + std::strerror(errno) + ")";
  if (bytes.size() % 2 != 0) return "its length is odd, so it is damaged";
  // Cleared only after both checks, so a failed read leaves the caller's keys as they were. An
  // empty file passes and gives no keys.
  keys.clear();
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) keys.push_back(le_u16(bytes.data(), at));
  return "";
}

int record_command(int key) {
  // The range test and the switch's default rely on the four key codes being consecutive. While a
  // command is running, its own forms get 1 back and treat such a key as any other.
  if (key < kKeyRecord || key > kKeyReplayNamed || g_macro.in_command) return 1;
  Guard g(g_macro.in_command);
  if ((key == kKeyRecord || key == kKeyRecordNamed) && recording()) {
    // Either record key stops the recording, whichever started it. Closing comes before the
    // notice, so the key that answers it isn't recorded, and the result of the close picks the
    // notice.
    bool written = g_macro.recording.close();
    StrVar file(vec_copy(g_macro.recording_name));
    g_macro.recording_name.clear();
    if (ui_screen()) form_window(written ? kPanelRecordingEnds : kPanelRecordingLost, {file});
    return 0;
  }
  if (!ui_screen()) return 0;
  switch (key) {
    case kKeyRecord: start_recording(false); break;
    case kKeyRecordNamed: start_recording(true); break;
    case kKeyReplay: start_replay(false); break;
    default: start_replay(true); break;
  }
  return 0;
}

int replay_read(ReplayChannel& c) {
  if (!c.open || windows_state().replay_hold != 0) return -1;
  while (c.at < c.keys.size()) {
    uint16_t k = c.keys[c.at++];
    if (k == 0) break;
    if (k == kKeyQuestion) {
      // With 658, 5, 65 the 5 is stepped over and 65 is the next key. A question as the last
      // record pushes at beyond the end, which the loop's test catches.
      ++c.at;
      continue;
    }
    if (k == kKeyQtime || k == kKeyQloop) {
      while (c.at < c.keys.size() && (c.keys[c.at++] >> 8) != 0) {
      }
      continue;
    }
    if (k == kKeyHoldFields || k == kKeyHoldModule || k == kKeyHoldPanel) {
      // The rest of the hold's line is dropped; the user types until the hold ends.
      while (c.at < c.keys.size() && c.keys[c.at] != kKeyEnter) {
        uint16_t next = c.keys[c.at++];
        // The last hold on the line wins: 636, 120, 637, Enter, 65 sets replay_hold to 637, and 65
        // comes once the hold is over.
        if (next == kKeyHoldFields || next == kKeyHoldModule || next == kKeyHoldPanel) k = next;
      }
      if (c.at < c.keys.size()) ++c.at;
      windows_state().replay_hold = k;
      return -1;
    }
    return k;
  }
  close_replay(c);
  return -1;
}

int menu_macro_line(const std::string* line) {
  if (!line || line->empty() || equal_nocase(*line, "[K_MACRO_DEF]")) {
    // The writing channel is closed before the file is read back, so the replay gets the complete
    // block.
    if (g_macro.menu_writing.valid()) {
      (void)g_macro.menu_writing.close();
      ReplayChannel c;
      if (keystroke_file_read(macro_menu_path(), c.keys).empty()) {
        c.open = true;
        c.name = macro_menu_path();
        g_macro.menu = std::move(c);
      }
    }
    return 0;
  }
  if (!g_macro.menu_writing.valid()) {
    g_macro.menu_writing = create_keystroke_file(macro_menu_path());
    g_macro.menu_first_line = true;
    if (!g_macro.menu_writing.valid()) return 1;
  }
  std::string text = with_parameters(*line);
  size_t pos = 0;
  KeySequence s = key_sequence_parse(text, pos, true, false);
  if (!s.error.empty() || s.keys.empty()) return 1;
  // Enter is written before each line but the first, so lines A, B, C give A Enter B Enter C with
  // none at the end. Lines without keys have returned already and leave no Enter behind.
  bool ok = g_macro.menu_first_line || write_key(g_macro.menu_writing, kKeyEnter);
  g_macro.menu_first_line = false;
  for (uint16_t k : s.keys) ok = ok && write_key(g_macro.menu_writing, k);
  if (!ok) {
    // The file cannot take the block: nothing of it is replayed.
    (void)g_macro.menu_writing.close();
    ::unlink(macro_menu_path().c_str());
    alarm_beep();
  }
  return 1;
}

// Menu keys not yet replayed are dropped too; the hot-key channels stay as they are.
void macro_temp_close() {
  if (g_macro.menu_writing.valid()) (void)g_macro.menu_writing.close();
  close_replay(g_macro.menu);
  ::unlink(macro_menu_path().c_str());
}

}  // namespace zq
