#include "shell/core/rtscreens.h"

#include <string>
#include <string_view>

#include "runtime/files/channels.h"
#include "runtime/files/console.h"
#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "runtime/net/print.h"
#include "runtime/platform/faults.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/startup.h"
#include "shell/input/keyboard.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

RuntimeScreensState g_screens;

constexpr int kMsgLockWindow = 281;
constexpr int kMsgBreakWindow = 274;
constexpr int kMsgSpoolWindow = 278;
constexpr int kAlertColours = 2;   // the colour set of the lock-failure alert
constexpr int kAlertLastRow = 23;  // less the rows kept free at the bottom

StrVar text_var(std::string_view text) { return StrVar(vec_copy(text)); }

// The holder text has a line for each station that holds the lock: each
// line starts one column in, as the form's own lines do.
StrVar lines_var(std::string_view text) {
  std::string shown;
  for (char c : text) {
    shown += c;
    if (c == '\n') shown += ' ';
  }
  return text_var(shown);
}

// ---- Record locks ----

void lock_wait_window(bool open) {
  if (open) {
    g_screens.lock_window = form_window_open(kMsgLockWindow);
    return;
  }
  form_window_close(g_screens.lock_window);
  g_screens.lock_window = -1;
}

// Each pass's notice takes the place of the one before it.
void lock_notice(const std::string& error, const std::string& name, const std::string& holder, int retry) {
  if (g_screens.lock_window > 0 && windows_state().current == g_screens.lock_window) window_cls();
  StrVar e = text_var(error), n = text_var(name), h = lines_var(holder);
  int16_t pass = static_cast<int16_t>(retry);
  form(kPanelLockNotice, {e, n, h, pass});
}

void lock_failure(const std::string& error, const std::string& holder, const std::string& name) {
  OpenWindow w;
  if (ui_screen())
    w = OpenWindow(window_open(1, 1, kAlertLastRow - startup_state().reserved_rows, 78, kWinSingle, kAlertColours, 0));
  StrVar e = text_var(error), h = lines_var(holder), n = text_var(name);
  form(kPanelLockFailure, {e, h, n});
}

// A person can answer at the station while a screen is shown and no
// start-up command file drives it (one reached by "^" from a menu has the
// person who chose it).
bool lock_person_present() {
  const ChooserState& c = chooser_state();
  return ui_screen() && !(c.command_file && !c.via_caret);
}

// ---- File channels ----

void record_wait_notice(const char* operation, std::string_view name, uint32_t record, int retries) {
  g_screens.record_window = form_message_open(kPanelRecordLocked.msg);
  StrVar op = text_var(operation), file = text_var(name);
  int32_t rec = static_cast<int32_t>(record);
  int16_t attempt = static_cast<int16_t>(retries + 1);
  form(kPanelRecordLocked, {op, file, rec, attempt});
}

void record_wait_done() {
  form_window_close(g_screens.record_window);
  g_screens.record_window = -1;
}

void far_record(const char* routine, long record, std::string_view name) {
  StrVar r = text_var(routine), file = text_var(name);
  int32_t rec = static_cast<int32_t>(record);
  form_window(kPanelRecordFarOut, {r, rec, file});
}

// ---- Paths ----

// The caller's message takes the name; the window waits for a key. The
// message is the panel catalogue's when declared there (and so checked).
void missing_file(int message, std::string_view name) {
  const PanelCall undeclared{static_cast<uint16_t>(message), "s", "file test"};
  const PanelCall* declared = panel_call_of(message, "s");
  const PanelCall& call = declared ? *declared : undeclared;
  OpenWindow w(form_message_open(message));
  StrVar file = text_var(name);
  form(call, {file});
  form_then_key(kPanelPressKey);
}

void rename_failed(std::string_view old_name, std::string_view new_name) {
  StrVar from = text_var(old_name), to = text_var(new_name);
  form_window(kPanelRenameFailed, {from, to});
}

// ---- The console ----

// The break key of the terminal (Ctrl-C, Ctrl-Break) stands for Scroll Lock:
// the input waiting is taken in first, so that a break typed during a long
// operation is seen.
bool break_key_down() {
  if (ui_screen()) input_pump(0);
  return break_flag_take();
}

// Non-zero to break off: Yes, or the question accepted.
int ask_break() {
  OpenWindow w(form_window_open(kMsgBreakWindow));
  return form(kPanelBreakOff);
}

// ---- Print destinations ----

void print_message(int number, std::string_view a, std::string_view b) {
  const PanelCall* call = panel_call_of(number, "ss");
  if (!call) return;
  StrVar first = text_var(a), second = text_var(b);
  form_window(*call, {first, second});
}

// An empty or cancelled answer gives the job's own print file.
std::string ask_spool_name() {
  OpenWindow w(form_window_open(kMsgSpoolWindow));
  StrVar name;
  int r = form(kPanelSpoolName, {name});
  return r == kPanelCancelled ? std::string() : std::string(name.view());
}

}  // namespace

RuntimeScreensState& runtime_screens_state() { return g_screens; }

namespace {

// Every hook set to its screen, or (on false) back to null.
void hooks_set(bool on) {
  auto put = [on](auto& slot, auto fn) { slot = on ? fn : nullptr; };
  LockHooks& l = locks_state().hooks;
  put(l.wait_window, lock_wait_window);
  put(l.notice, lock_notice);
  put(l.failure_alert, lock_failure);
  put(l.person_present, lock_person_present);
  ChannelHooks& c = channels_state().hooks;
  put(c.lock_wait_notice, record_wait_notice);
  put(c.lock_wait_done, record_wait_done);
  put(c.far_record_notice, far_record);
  put(paths_state().missing_file_notice, missing_file);
  put(paths_state().rename_failed_prompt, rename_failed);
  put(console_state().hooks.break_key_down, break_key_down);
  put(console_state().hooks.ask_break, ask_break);
  // The printer choice dialog belongs to the printer installation, which
  // fills choose_printer when it exists.
  put(print_dest_state().hooks.message, print_message);
  put(print_dest_state().hooks.ask_spool_name, ask_spool_name);
}

}  // namespace

void runtime_screens_install() { hooks_set(true); }

void runtime_screens_remove() {
  hooks_set(false);
  g_screens = RuntimeScreensState{};
}

}  // namespace zq
