// KEYS: compiles a key-map source (.KBD) of the configuration directory
// into its compiled map (.KMP), written beside the old one and put in its
// place whole, so that no station ever loads half a map; and loads a map
// for this station.
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/startup.h"
#include "shell/input/kbd.h"
#include "shell/input/keymap.h"
#include "shell/editor/editor.h"
#include "shell/modules/small.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

constexpr int kMsgWorkingWindow = 273, kMsgKeysTitle = 7667;
constexpr int kAnswerCompile = -1, kAnswerEdit = 2, kAnswerLoad = 3;

}  // namespace

void say_source_errors(const std::string& file, const std::vector<KbdError>& errors, const PanelCall& error,
                       const PanelCall& more) {
  constexpr size_t kMostShown = 10;
  for (size_t i = 0; i < errors.size(); ++i) {
    if (i == kMostShown) {
      int16_t rest = static_cast<int16_t>(std::min<size_t>(errors.size() - i, 32767));
      form_window(more, {rest});
      return;
    }
    const KbdError& e = errors[i];
    StrVar f(vec_copy(file)), what(vec_copy(e.text + (e.name.empty() ? "" : " " + e.name)));
    int16_t line = static_cast<int16_t>(e.line);
    form_window(error, {f, line, what});
  }
}

int keymap_compile(std::string_view name) {
  std::string source = keymap_file_path(name, ".KBD");
  std::string text;
  if (!read_whole_file(source, text)) {
    StrVar file(vec_copy(source));
    form_window(kPanelKeymapSourceMissing, {file});
    return 1;
  }
  KbdResult r;
  {
    OpenWindow w(form_window_open(kMsgWorkingWindow));
    r = kbd_compile(text);
  }
  if (!r.errors.empty()) {
    say_source_errors(source, r.errors, kPanelKeymapError, kPanelKeymapMoreErrors);
    return static_cast<int>(r.errors.size());
  }
  std::string target = keymap_file_path(name, ".KMP");
  if (int err = replace_file(target, r.kmp); err != 0) {
    StrVar file(vec_copy(target)), reason(vec_copy(std::strerror(err)));
    form_window(kPanelKeymapNotWritten, {file, reason});
    return 1;
  }
  form_window(kPanelKeymapCompiled);
  return 0;
}

int KEYS(ModuleCall&) {
  std::string name = keymap_state().name.empty() ? "DEFAULT" : keymap_state().name;
  for (;;) {
    StrVar answer(vec_copy(name));
    int r = 0;
    {
      // A dialog of its own over the screen, as the other modules' forms.
      OpenWindow w(form_dialog_open(kMsgKeysTitle));
      r = form_or_input_end(kPanelKeymapAsk, {answer});
    }
    name = std::string(answer.view());
    // No more keys can come: the loop ends rather than ask for ever.
    if (r == 0 || r == kFormInputEnded || name.empty()) return 0;
    // A key map is a file of the configuration directory by its name: a
    // name that would climb out of it, or name a path, is refused.
    if (!plain_name(name)) {
      StrVar shown(vec_copy(name));
      form_window(kPanelKeymapBadName, {shown});
      name = keymap_state().name.empty() ? "DEFAULT" : keymap_state().name;
      continue;
    }
    // Without a screen the form gives its entry alone: what to do with the
    // map is asked apart, and Cancel leaves.
    if (!ui_screen()) {
      StrVar shown(vec_copy(name));
      r = form_or_input_end(kPanelKeymapAction, {shown});
      if (r == 0 || r == kFormInputEnded) return 0;
    }
    if (r == kAnswerCompile) {
      keymap_compile(name);
    } else if (r == kAnswerEdit) {
      text_editor(kFileText, keymap_file_path(name, ".KBD"), 0);
    } else if (r == kAnswerLoad) {
      std::string source = keymap_file_path(name, ".KBD");
      if (!file_present(source)) {
        StrVar file(vec_copy(source));
        form_window(kPanelKeymapSourceMissing, {file});
        continue;
      }
      if (std::string why = keymap_check(name); !why.empty()) {
        StrVar file(vec_copy(keymap_file_path(name, ".KMP"))), reason(vec_copy(why));
        form_window(kPanelKeymapRefused, {file, reason});
        continue;
      }
      StrVar loaded(vec_copy(upper_name(name)));
      form_window(kPanelKeymapLoaded, {loaded});
      return 0;
    }
  }
}

}  // namespace zq
