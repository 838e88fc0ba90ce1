// Entries of shell layers that come later (key maps, keystroke macros), by
// which the shell core calls them. A null entry is a layer not built yet: the
// caller does without it as each entry says.
#pragma once

#include <string>
#include <string_view>

namespace zq {

struct ShellHooks {
  // Key-map context stack: the dispatcher pushes the module's context.
  void (*keymap_context_push)(int context) = nullptr;
  void (*keymap_context_pop)() = nullptr;
  // Checks (and loads) the key map of that name; settings_apply asks it.
  void (*keymap_check)(std::string_view name) = nullptr;
  // The keystroke-macro recorder of menu blocks: a line of an open block
  // (null: the menu's lines are done); 1 while the block goes on.
  int (*menu_macro_line)(const std::string* line) = nullptr;
  // Closes and deletes an open temporary macro file before a new block.
  void (*macro_temp_close)() = nullptr;
  // Clears the re-entry guard of the keystroke-recording commands.
  void (*record_guard_clear)() = nullptr;
  // The user register (shell/users): sign-on, which builds the signed-on
  // user's module rights into the dispatcher's state (mode 0 at start-up, 1
  // after a job change; 0 when sign-on was abandoned, or the user may not
  // use the job); the register opened at start-up and closed at shutdown.
  // Without them there is no register: every job and module is allowed.
  int (*UserRightsBuild)(int mode) = nullptr;
  void (*bnd_open)() = nullptr;
  void (*bnd_close)() = nullptr;
};

ShellHooks& shell_hooks();
void shell_hooks_reset();

}  // namespace zq
