// MACRO: a keystroke file (.MAC) edited as its text. The keys are written
// as text into a file of its own claimed beside the keystroke file, the
// text goes to the text editor, and when the editor is left the text is
// compiled: keys without an error replace the keystroke file whole; errors
// are said with their lines, and the user edits again or gives up, which
// leaves the keystroke file as it was. The keystroke file never holds the
// text, not even for a while, and the text goes when the module ends. A
// new name starts with an empty text and makes a keystroke file only when
// its text was saved.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/files/paths.h"
#include "runtime/files/tempname.h"
#include "runtime/platform/fd.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/editor/edfile.h"
#include "shell/editor/editor.h"
#include "shell/editor/edmessages.h"
#include "shell/modules/macro_text.h"
#include "shell/modules/macros.h"
#include "shell/modules/small.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

constexpr const char* kKeysExtension = ".MAC";
constexpr const char* kTextExtension = ".MTX";

// The dot of the name's extension in its last part; npos for none.
size_t extension_dot(const std::string& name) {
  size_t dot = name.rfind('.');
  size_t part = name.find_last_of("\\/:");
  return dot != std::string::npos && (part == std::string::npos || dot > part) ? dot : std::string::npos;
}

// The keystroke file of a script name: without an extension it gets .MAC;
// without a backslash or colon it lies in data path 6. Empty for a name
// that cannot be one (the texts' own extension, a name ending in a dot).
std::string keys_file(const std::string& name) {
  std::string n = name;
  size_t dot = extension_dot(n);
  if (dot == std::string::npos) n += kKeysExtension;
  else if (same_name(n.substr(dot), kTextExtension) || dot + 1 == n.size()) return "";
  bool placed = n.find_first_of("\\:") != std::string::npos;
  std::string path = placed ? full_path_text(n) : job_host_path(job_state().data_path[6], n);
  // The file and the editor's work files beside it are written: a name that
  // climbs out of the installation names none.
  std::string below;
  return installation_part(path, &below) ? path : std::string();
}

// A file's name as the user reads it: from the installation's root when it
// lies there.
StrVar shown_name(const std::string& path) { return StrVar(vec_copy(installation_relative(path))); }

// Writes a file of keys beside the old one and puts it in place whole: 0
// or the errno. A new one is the installation's users' only, as recorded
// keystroke files are: keys typed are nobody else's to read.
int replace_keys_file(const std::string& path, std::string_view bytes) {
  bool is_new = !file_present(path);
  FileReplacement r(path);
  if (r.error() != 0) return r.error();
  if (is_new && ::fchmod(r.fd(), 0660) != 0) return errno;
  if (int err = r.write(bytes); err != 0) return err;
  return r.commit();
}

void say_not_written(const std::string& path, int err) {
  StrVar file = shown_name(path), reason(vec_copy(std::strerror(err)));
  form_window(kPanelMacroNotWritten, {file, reason});
}

// The line counts while the text is written and compiled, at the first
// line and every fifth.
void show_line(const PanelCall& call, int line) {
  if (line == 1 || line % 5 == 0) edit_progress(call, line);
}

// The text of the keys in a file claimed beside the keystroke file (the
// claim makes it ours alone: no other station or link stands there); it
// goes, with the editor's backup of it, when the edit ends.
class TextForm {
 public:
  explicit TextForm(const std::string& keys) {
    std::string dir = keys.substr(0, keys.find_last_of('/') + 1);
    // A directory that is not there or not ours to write in is said, not
    // tried a thousand times.
    if (::access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) != 0) {
      error_ = errno;
      return;
    }
    path_ = temp_claim_text(keys.substr(0, extension_dot(keys)), kTextExtension, fd_);
  }
  ~TextForm() {
    if (path_.empty()) return;
    (void)::unlink(path_.c_str());
    (void)::unlink(backup_file_name(path_).c_str());
  }
  TextForm(const TextForm&) = delete;
  TextForm& operator=(const TextForm&) = delete;

  int error() const { return error_; }
  const std::string& path() const { return path_; }

  // Writes the text through the claiming descriptor: 0 or the errno.
  int write(const std::string& text) {
    if (int err = fd_write_all(fd_, text.data(), text.size()); err != 0) return err;
    return fd_.close() ? 0 : errno;
  }

 private:
  std::string path_;
  Fd fd_;
  int error_ = 0;
};

// The keys of the keystroke file (none for a new name): false, said, when
// it cannot be read.
bool keys_of(const std::string& keys_path, std::vector<uint16_t>& keys) {
  if (!file_present(keys_path)) return true;
  if (std::string why = keystroke_file_read(keys_path, keys); !why.empty()) {
    StrVar file = shown_name(keys_path), reason(vec_copy(why));
    form_window(kPanelMacroUnreadable, {file, reason});
    return false;
  }
  return true;
}

enum class Compiled { kDone, kAgain, kGivenUp };

// Compiles the text into the keystroke file, which it replaces whole when
// the text has no error; errors are said and the user edits again or gives
// up.
Compiled compile(const std::string& keys_path, const TextForm& text) {
  std::string source;
  if (!read_whole_file(text.path(), source)) {
    say_not_written(keys_path, errno);
    return Compiled::kGivenUp;
  }
  MacroCompiled c;
  {
    int window = edit_working_open();
    c = macro_text_compile(source, [](int line) { show_line(kPanelMacroCompileProgress, line); });
    edit_working_close(window);
  }
  if (!c.errors.empty()) {
    say_source_errors(installation_relative(keys_path), c.errors, kPanelMacroTextError, kPanelMacroMoreErrors);
    return form_window(kPanelMacroEditAgain) == kPanelAccepted ? Compiled::kAgain : Compiled::kGivenUp;
  }
  if (int err = replace_keys_file(keys_path, keystroke_file_bytes(c.keys)); err != 0) {
    say_not_written(keys_path, err);
    return Compiled::kGivenUp;
  }
  StrVar file = shown_name(keys_path);
  form_window(kPanelMacroCompiled, {file});
  return Compiled::kDone;
}

void edit_keys(const std::string& keys_path) {
  std::vector<uint16_t> keys;
  if (!keys_of(keys_path, keys)) return;
  TextForm text(keys_path);
  if (text.error() != 0) return say_not_written(keys_path, text.error());
  std::string form;
  {
    int window = edit_working_open();
    form = macro_text_form(keys, [](int line) { show_line(kPanelLoadProgress, line); });
    edit_working_close(window);
  }
  if (int err = text.write(form); err != 0) return say_not_written(keys_path, err);
  // The keys are compiled again only when their text was saved: a text
  // left as it was leaves the keystroke file as it was, and a new name
  // makes no file.
  bool saved = false;
  for (;;) {
    saved = text_editor(kFileText, text.path(), 0) == 1 || saved;
    if (!saved) {
      StrVar file = shown_name(keys_path);
      form_window(kPanelMacroUnchanged, {file});
      return;
    }
    if (compile(keys_path, text) != Compiled::kAgain) return;
  }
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
  std::string keys_path = keys_file(std::string(name.view()));
  if (keys_path.empty()) return form_window(kPanelMacroBadName, {name}), 0;
  edit_keys(keys_path);
  return 0;
}

}  // namespace zq
