// MACRO: a keystroke file (.MAC) and its text form (.MTX beside it). To
// text writes the text of the keys, for a person to edit; From text
// compiles the text back and replaces the keystroke file whole. The
// keystroke file itself never holds the text, not even for a while: a
// station that stops midway leaves the old keys or the new ones, and a
// text with errors replaces nothing. A new name starts with an empty text.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/editor/editor.h"
#include "shell/modules/macro_text.h"
#include "shell/modules/macros.h"
#include "shell/modules/small.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

constexpr int kMsgWorkingWindow = 273;
constexpr int kAnswerToText = 1, kAnswerEdit = 2, kAnswerFromText = 3;
constexpr const char* kKeysExtension = ".MAC";
constexpr const char* kTextExtension = ".MTX";

struct ScriptFiles {
  std::string keys;  // the keystroke file
  std::string text;  // its text form
};

// The dot of the name's extension in its last part; npos for none.
size_t extension_dot(const std::string& name) {
  size_t dot = name.rfind('.');
  size_t part = name.find_last_of("\\/:");
  return dot != std::string::npos && (part == std::string::npos || dot > part) ? dot : std::string::npos;
}

// The files of a script name: without an extension it is a keystroke file
// (.MAC); without a backslash or colon it lies in data path 6. False for a
// name that cannot be one (the text form's own extension).
bool script_files(const std::string& name, ScriptFiles& f) {
  std::string n = name;
  size_t dot = extension_dot(n);
  if (dot == std::string::npos) n += kKeysExtension;
  else if (same_name(n.substr(dot), kTextExtension) || dot + 1 == n.size()) return false;
  bool placed = n.find_first_of("\\:") != std::string::npos;
  f.keys = placed ? full_path_text(n) : job_host_path(job_state().data_path[6], n);
  f.text = f.keys.substr(0, extension_dot(f.keys)) + kTextExtension;
  return true;
}

// A file's name as the user reads it: from the installation's root when it
// lies there.
StrVar shown_name(const std::string& path) { return StrVar(vec_copy(installation_relative(path))); }

// Writes a file of keys (the keystroke file or its text) beside the old one
// and puts it in place whole: 0 or the errno. A new one is the
// installation's users' only, as recorded keystroke files are: keys typed
// are nobody else's to read.
int replace_keys_file(const std::string& path, std::string_view bytes) {
  bool is_new = !file_present(path);
  FileReplacement r(path);
  if (r.error() != 0) return r.error();
  if (is_new && ::fchmod(r.fd(), 0660) != 0) return errno;
  if (int err = r.write(bytes); err != 0) return err;
  return r.commit();
}

int count_lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Writes the text form of the keystroke file (an empty one for a new name).
void to_text(const ScriptFiles& f) {
  StrVar keys_name = shown_name(f.keys), text_name = shown_name(f.text);
  std::vector<uint16_t> keys;
  if (!file_present(f.keys)) {
    if (file_present(f.text)) return (void)form_window(kPanelMacroTextOnly, {keys_name, text_name});
  } else if (std::string why = keystroke_file_read(f.keys, keys); !why.empty()) {
    StrVar reason(vec_copy(why));
    return (void)form_window(kPanelMacroUnreadable, {keys_name, reason});
  } else if (file_present(f.text) && form_window(kPanelMacroTextThere, {text_name}) != 1) {
    return;
  }
  std::string text = macro_text_form(keys);
  if (int err = replace_keys_file(f.text, text); err != 0) {
    StrVar reason(vec_copy(std::strerror(err)));
    return (void)form_window(kPanelMacroNotWritten, {text_name, reason});
  }
  int16_t lines = static_cast<int16_t>(std::min(count_lines(text), 32767));
  form_window(kPanelMacroTextWritten, {keys_name, text_name, lines});
}

// Compiles the text form into the keystroke file, which it replaces whole
// when the text has no error.
void from_text(const ScriptFiles& f) {
  StrVar keys_name = shown_name(f.keys), text_name = shown_name(f.text);
  std::string text;
  if (!read_whole_file(f.text, text)) return (void)form_window(kPanelMacroTextMissing, {text_name});
  MacroCompiled c;
  {
    OpenWindow w(form_window_open(kMsgWorkingWindow));
    c = macro_text_compile(text);
  }
  if (!c.errors.empty()) return say_source_errors(installation_relative(f.text), c.errors, kPanelMacroTextError, kPanelMacroMoreErrors);
  if (int err = replace_keys_file(f.keys, keystroke_file_bytes(c.keys)); err != 0) {
    StrVar reason(vec_copy(std::strerror(err)));
    return (void)form_window(kPanelMacroNotWritten, {keys_name, reason});
  }
  form_window(kPanelMacroCompiled, {text_name, keys_name});
}

}  // namespace

int MACRO(ModuleCall&) {
  StrVar name;
  int r;
  {
    OpenWindow dialog(form_dialog_open());
    r = form_or_input_end(kPanelMacroScriptName, {name});
  }
  if (r == 0 || r == kFormInputEnded || name.view().empty()) return 0;
  ScriptFiles f;
  if (!script_files(std::string(name.view()), f)) return form_window(kPanelMacroBadName, {name}), 0;
  StrVar shown = shown_name(f.keys);
  switch (form_window(kPanelMacroAction, {shown})) {
    case kAnswerToText: to_text(f); break;
    case kAnswerEdit: text_editor(kFileText, f.text, 0); break;
    case kAnswerFromText: from_text(f); break;
    default: break;
  }
  return 0;
}

}  // namespace zq
