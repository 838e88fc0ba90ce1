#include "shell/modules/hotkeys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/core/rtconfig.h"
#include "runtime/files/install_open.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/fd.h"
#include "runtime/platform/timers.h"
#include "runtime/strings/nocase.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/menu.h"
#include "shell/core/modules.h"
#include "shell/core/program.h"
#include "shell/core/settings.h"
#include "shell/input/dbcs.h"
#include "shell/input/eventloop.h"
#include "shell/input/keyboard.h"
#include "shell/input/keycodes.h"
#include "shell/input/keymap.h"
#include "shell/input/listbox.h"
#include "shell/modules/help.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

HotkeysState g_hot;

constexpr int kMsgKeyPopup = 1962, kMsgKeyPopupAlternative = 1961;
constexpr int kMsgStopwatchWindow = 2054;
constexpr int kPopupRows = 22;
constexpr int kPopupFrame = 3;  // a single frame all round (1 is double, 2 open at the top)
constexpr int kTitleRoom = 10;  // " Message " and the frame's corners  // the most entries the pop-up shows at once (rows 1 to 24)

// A flag that stays set while its owner runs; a second entry finds it set.
class Guard {
 public:
  explicit Guard(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
  ~Guard() {
    if (entered_) flag_ = false;
  }
  bool entered() const { return entered_; }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  bool& flag_;
  bool entered_;
};

class Busy {
 public:
  Busy() { busy_enter(); }
  ~Busy() { busy_leave(); }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
};

int& message_window() { return windows_state().hotkey_message_window; }

void outside_shell() {
  if (!outside_shell_allowed()) {
    alarm_beep();
    form_window(kPanelOutsideShellRefused);
    return;
  }
  run_command("");
}

// The built-in keys: true when key is one, with what it comes to in out
// (0 consumed).
bool built_in(int key, int& out) {
  out = 0;
  switch (key) {
    case kKeyHelp: case kKeyModuleHelp:
      if (help_state().running) return false;  // inside help the keys are the viewer's own
      out = help_viewer(key);
      return true;
    case kKeyDos: outside_shell(); return true;
    case kKeyLeave: out = hotkey_exit(); return true;
    case kKeyScreenDump: {
      // Said either way, with the file's name: the dump is appended to it.
      StrVar file(vec_copy(screen_dump_path()));
      if (int err = hotkey_screen_dump(); err != 0) {
        StrVar reason(vec_copy(install_open_reason(err)));
        form_window(kPanelScreenDumpFailed, {file, reason});
      } else {
        form_window(kPanelScreenDumpWritten, {file});
      }
      return true;
    }
    case kKeyMessageOpen: out = hotkey_message() ? key : 0; return true;
    case kKeyMessageClose: hotkey_message_close(); return true;
    case kKeyMessageKey:
      kbd_key_read();
      hotkey_message_close();
      return true;
    default: return false;
  }
}

constexpr int kHandedOnMost = 4;

// A key the dispatcher acts on itself: built in, or in the table.
bool is_hot_key(int key) {
  switch (key) {
    case kKeyHelp: case kKeyModuleHelp: case kKeyDos: case kKeyLeave: case kKeyScreenDump:
    case kKeyMessageOpen: case kKeyMessageClose: case kKeyMessageKey:
      return true;
    default:
      return hotkey_find(key) != nullptr;
  }
}

// ---- The message window ----

struct Composed {
  std::string text;
  int lines = 1, longest = 0;
};

constexpr int kMsgComposeWindow = 7650;

// The lines and the longest line (in display columns) of a message text.
void measure(Composed& c) {
  c.lines = 1;
  c.longest = 0;
  int column = 0;
  for (size_t i = 0; i < c.text.size(); ++i) {
    if (c.text[i] == '\n') {
      ++c.lines;
      column = 0;
      continue;
    }
    c.longest = std::max(c.longest, ++column);
  }
}

// The message as it is typed: its last lines in the window, the cursor after
// the last character, the keys on the window's last row.
void show_typed(int window, const std::string& text) {
  if (window < 0) return;
  windows_state().current = window;
  window_cls();
  int rows = std::max(window_height(window) - 1, 1);
  std::vector<std::string> lines(1);
  for (char ch : text) {
    if (ch == '\n') lines.emplace_back();
    else lines.back() += ch;
  }
  size_t first = lines.size() > static_cast<size_t>(rows) ? lines.size() - static_cast<size_t>(rows) : 0;
  int width = window_width(window);
  locate(rows, 0);
  prompt(kPanelScreen, kPanelMessageComposeKeys);
  for (size_t i = first; i < lines.size(); ++i) {
    std::string_view shown = lines[i];
    if (static_cast<int>(shown.size()) >= width) shown = shown.substr(shown.size() - static_cast<size_t>(width - 1));
    locate(static_cast<int>(i - first), 0);
    window_write(shown.data(), static_cast<int>(shown.size()));
  }
}

// Removes the last character typed (both bytes of a double-byte one).
void drop_last(std::string& text) {
  if (text.empty()) return;
  size_t at = text.size() - 1;
  if (at > 0 && text[at] != '\n' && trail_byte_at(text, at)) --at;
  text.resize(at);
}

// The message typed until the message key comes again; the cancel key drops
// it. On the screen the text shows in a window of its own as it is typed, so
// that the keys never go anywhere unseen.
Composed compose() {
  Composed c;
  OpenWindow w(ui_screen() ? panel_message_window(kMsgComposeWindow, {}, 3) : -1);
  for (;;) {
    show_typed(w.get(), c.text);
    int k = get_key_nomouse(0);
    if (k == kKeyMessageOpen) break;
    if (k == kKeyEsc || k == kKeyCancel || k < 0) {
      c.text.clear();
      break;
    }
    if (k == kKeyEnter) c.text += '\n';
    else if (k == kKeyBs) drop_last(c.text);
    else if (k >= kKeySpace && k <= 255) c.text += static_cast<char>(k);
    else if (k >= kKeyDoubleByte) c.text += {static_cast<char>(k & 0xFF), static_cast<char>(k >> 8)};
  }
  measure(c);
  return c;
}

// "?" + row + "," + column at the start of a text places it; the number read
// from at, or 0.
int number_at(const std::string& t, size_t& at) {
  int n = 0;
  while (at < t.size() && t[at] >= '0' && t[at] <= '9' && n < 1000) n = n * 10 + (t[at++] - '0');
  return n;
}

void show_message(const Composed& c) {
  std::string text = c.text;
  int row = 23, col = 1;
  if (!text.empty() && text[0] == '?') {
    size_t at = 1;
    row = std::max(1, number_at(text, at));
    if (at < text.size() && text[at] == ',') ++at;
    col = std::max(1, number_at(text, at));
    text.erase(0, at);
  }
  int bottom = row + c.lines;
  if (bottom > 23) {
    row = std::max(1, row - (bottom - 23));
    bottom = 23;
  }
  int right = col + c.longest + 1;
  if (right > 78) {
    col = std::max(1, 77 - c.longest);
    right = 78;
  }
  right = std::max(right, col + kTitleRoom);  // room for the title in the frame
  int before = windows_state().current;
  message_window() = window_open(row, col, bottom, right, kWinSingle, 3, vec_copy("Message"));
  size_t at = 0;
  for (int line = 0; line <= bottom - row && at <= text.size(); ++line) {
    size_t end = text.find('\n', at);
    std::string piece = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    locate(line, 0);
    window_write(piece.data(), static_cast<int>(std::min<size_t>(piece.size(), static_cast<size_t>(right - col + 1))));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  windows_state().current = before;
}

// ---- The key pop-up ----

struct PopupEntry {
  std::string text;
  int code;
  std::string key;  // the key as the key map names it, without its brackets
};

// Each entry's text after its key, the keys in a column as wide as the widest.
void popup_keys_named(std::vector<PopupEntry>& entries) {
  size_t widest = 0;
  for (const PopupEntry& e : entries) widest = std::max(widest, e.key.size());
  for (PopupEntry& e : entries) e.text = e.key + std::string(widest - e.key.size() + 2, ' ') + e.text;
}

std::vector<PopupEntry> popup_entries() {
  std::vector<PopupEntry> out;
  std::string lines = panel_message(g_hot.popup.alternative ? kMsgKeyPopupAlternative : kMsgKeyPopup);
  for (size_t at = 0; at < lines.size();) {
    size_t end = lines.find('\n', at);
    std::string line = lines.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? lines.size() : end + 1;
    size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    std::string name = line.substr(0, blank);
    int code = key_code_of(name);
    std::string shown = keymap_key_text_of(code);
    bool bound = code != 0 && shown.size() > 2 && shown.front() == '[' && shown.back() == ']' &&
                 !equal_nocase(shown.substr(1, shown.size() - 2), name);
    if (bound) out.push_back({line.substr(blank + 1), code, shown.substr(1, shown.size() - 2)});
  }
  const KeyPopupExtra& x = g_hot.popup;
  for (size_t i = 0; i < x.allowed.size(); ++i)
    out.push_back({i < x.texts.size() ? x.texts[i] : std::string(), static_cast<uint8_t>(x.allowed[i]), std::string(1, x.allowed[i])});
  popup_keys_named(out);
  return out;
}

StringVector popup_text(int index, const void* items) {
  const auto& e = *static_cast<const std::vector<PopupEntry>*>(items);
  return vec_copy(e[static_cast<size_t>(index)].text);
}

int run_popup(const std::vector<PopupEntry>& entries) {
  int longest = 1;
  for (const PopupEntry& e : entries) longest = std::max(longest, static_cast<int>(e.text.size()));
  longest = std::min(longest, 70);
  int rows = std::min(static_cast<int>(entries.size()), kPopupRows);
  // The frame's left side and the item column take the window's first two
  // columns: the longest entry fits whole.
  OpenWindow w(window_open(1, 76 - longest, rows + 2, 77, kWinPlain, 3, 0));
  ListWindow l;
  l.text = popup_text;
  l.items = &entries;
  l.count = static_cast<int>(entries.size());
  l.no_search = true;
  list_window_setup(l, 1, 1, -rows, 0, 1, kPopupFrame);
  list_window_keys(0, l);
  for (;;) {
    int k = get_key_list(0, l);
    if (k == kKeyEnter || k == kKeyAccept) return entries[static_cast<size_t>(l.current)].code;
    if (k == kKeyEsc || k == kKeyCancel) return 0;
    list_window_keys(k, l);
  }
}

// ---- The stopwatch ----

bool stopwatch_round() {
  OpenWindow w(form_window_open(kMsgStopwatchWindow));
  if (g_hot.timer.state == 2) {
    // A live field: the time shown goes on while the question waits. It
    // shows the time value now + offset, which is the elapsed time.
    int32_t offset = interview_timer(4) - static_cast<int32_t>(time_now());
    if (form(kPanelStopwatchRunning, {offset}) == 1) interview_timer(3);
    return false;
  }
  if (form(kPanelStopwatchStart) != 1) return false;
  interview_timer(2);
  return true;
}

}  // namespace

HotkeysState& hotkeys_state() { return g_hot; }
void hotkeys_reset() { g_hot = HotkeysState{}; }

void hotkeys_install() { event_loop_state().hotkey_dispatch = hotkey_dispatch; }

void hotkey_register(int key, HotkeyCallback callback) {
  if (!callback) {
    if (HotkeyEntry* e = hotkey_find(key)) *e = HotkeyEntry{};
    return;
  }
  for (HotkeyEntry& e : g_hot.entries)
    if (!e.callback) {
      e = {.busy = 0, .key = key, .callback = callback};
      return;
    }
}

HotkeyEntry* hotkey_find(int key) {
  for (HotkeyEntry& e : g_hot.entries)
    if (e.callback && e.key == key) return &e;
  return nullptr;
}

int hotkey_dispatch(int* key) {
  Busy busy;
  int out = 0;
  if (built_in(*key, out)) {
    if (out == 0) return 0;
    *key = out;
    return 1;
  }
  HotkeyEntry* e = hotkey_find(*key);
  if (!e || e->busy) return 1;
  e->busy = 1;
  int r = e->callback();
  // The entry may have been removed or reused meanwhile.
  for (HotkeyEntry& x : g_hot.entries)
    if (&x == e) x.busy = 0;
  if (r == 0) return 0;
  int pressed = *key;
  *key = r;
  // A key that a hot key hands back (the one chosen in the key pop-up) acts
  // as if it had been pressed when it is a hot key itself: the pop-up's
  // question log opens the log. A few levels at most, so that two keys
  // that name each other never go round for ever.
  if (r == pressed || !is_hot_key(r) || g_hot.handed_on >= kHandedOnMost) return 1;
  ++g_hot.handed_on;
  int again = hotkey_dispatch(key);
  --g_hot.handed_on;
  return again;
}

int hotkey_message() {
  Guard g(g_hot.composing);
  if (!g.entered()) return 1;
  Composed c = compose();
  hotkey_message_close();
  if (!c.text.empty() && ui_screen()) show_message(c);
  return 0;
}

void hotkey_message_close() {
  int& w = message_window();
  if (w >= 0 && windows_state().win[w].open) window_close(w, true);
  w = -1;
}

std::string screen_dump_path() {
  return job_host_path(job_state().data_path[8], "ZQ" + std::to_string(rt_config().station) + ".SDP");
}

int hotkey_screen_dump() {
  std::string dump = "\f";
  const VideoState& v = video_state();
  for (int r = 0; r < v.rows; ++r) {
    std::string row;
    for (int c = 0; c < v.cols; ++c) row += static_cast<char>(vid_char(r, c));
    row.erase(row.find_last_not_of(' ') + 1);
    dump += row + "\n";
  }
  Fd fd = install_open(screen_dump_path(), O_WRONLY | O_CREAT | O_APPEND, 0660);
  if (!fd) return errno;
  // A file made earlier with wider rights is narrowed to the installation's users.
  struct stat st;
  if (fstat(fd.get(), &st) == 0 && (st.st_mode & 0007) && fchmod(fd.get(), st.st_mode & 0770) != 0) return errno;
  if (int err = fd_write_all(fd, dump.data(), dump.size()); err != 0) return err;
  return fd.close() ? 0 : errno;
}

int hotkey_exit() {
  Guard g(g_hot.leaving);
  if (!g.entered() || !leave_confirmed()) return 0;
  program_state().exit_status = 3;
  if (g_hot.leave_kept) {
    // The module winds down keeping its work; the chooser then ends the
    // program, whose shutdown releases what is left.
    program_state().leave_requested = true;
    return g_hot.leave_kept();
  }
  shutdown();
  std::exit(3);
}

bool outside_shell_allowed() { return setting_flag(kSettingOutsideShellKey) && outside_command_right(); }

int key_popup() {
  Guard g(g_hot.popup_open);
  if (!g.entered() || !ui_screen()) return kKeyKeyPopup;
  std::vector<PopupEntry> entries = popup_entries();
  if (entries.empty()) {
    alarm_beep();
    return 0;
  }
  return run_popup(entries);
}

int stopwatch_key() {
  while (stopwatch_round()) {
  }
  return 0;
}

int32_t interview_timer(int mode) {
  InterviewTimer& t = g_hot.timer;
  uint32_t now = time_now();
  int64_t ms = monotonic_ms();
  switch (mode) {
    case 1: t = InterviewTimer{}; return 0;
    case 2: t.start = now, t.start_ms = ms, t.state = 2; return 0;
    case 3:
      if (t.state == 2) t.end = now, t.end_ms = ms, t.state = 3;
      return 0;
    case 4: return static_cast<int32_t>(((t.state == 2 ? ms : t.end_ms) - t.start_ms) / 1000);
    case 5: return static_cast<int32_t>(t.start);
    case 6: return t.state;
    default: return 0;
  }
}

}  // namespace zq
