// The run's files and the panes: the text area split into two panes and
// joined again, the other pane made current, the next open file shown in a
// pane (the ring of the buffer slots, the update buffer passed over), and
// another file opened into a free slot.
#include <sys/stat.h>

#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/editor/edfile.h"
#include "shell/editor/editor_detail.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/window.h"

namespace zq::editor_detail {

namespace {

constexpr int kAutosaveNever = 120;
constexpr int kOpenLabel = 20;     // line 20 of the one-line prompts' labels

EditorState& ed() { return editor_state(); }

// A command that leaves the current buffer cannot run while a line that
// the work file could not take is held for the save.
bool may_leave_buffer() {
  if (!ed().held) return true;
  alarm();
  return false;
}

// A block being marked belongs to the buffer it was begun in.
void drop_marking() {
  if (!block_marked()) return;
  block_clear();
  highlight_block();
}

// The file name as typed, without blanks around it.
std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' '), z = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, z - a + 1);
}

bool has_extension(const std::string& name) {
  size_t dot = name.rfind('.'), sep = name.find_last_of("/\\:");
  return dot != std::string::npos && (sep == std::string::npos || dot > sep);
}

// The path a typed name opens: a name without a directory is the job's; one
// without an extension is a specification.
std::string path_of(const std::string& name) {
  return qualify_path_text(has_extension(name) ? name : name + ".SPC", -1);
}

// The type a specification is opened with: a plain text file cannot say
// whether it holds a questionnaire, tables or a sample, so the user says
// (a new file's type is asked when it is opened; a work file has its own).
int specification_type(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || file_type_of(path) != kFileText) return -1;
  StrVar name(vec_copy(path.substr(path.find_last_of("/\\") + 1))), answer;
  form_window(kPanelEditorTextType, {name, answer});
  int t = answer.empty() ? kFileQuestionnaire : answer.view()[0] - '0';
  return t >= kFileQuestionnaire && t <= kFileSample ? t : kFileQuestionnaire;
}

}  // namespace

int editor_open_flags() {
  int minutes = setting_number(kSettingAutosaveMinutes);
  return minutes > 0 && minutes < kAutosaveNever ? kOpenCopy | kOpenProgress : 0;
}

EditBuffer* ring_next(EditBuffer* b, EditBuffer* skip) {
  EditBuffersState& s = edbuf_state();
  int at = 0;
  for (int k = 0; k < kBufferSlots; ++k)
    if (s.slot[k] == b) at = k;
  for (int step = 1; step < kBufferSlots; ++step) {
    EditBuffer* n = s.slot[(at + step) % kBufferSlots];
    if (n && n != b && n != skip && n->open && !(n->flags & kBufUpdate)) return n;
  }
  return nullptr;
}

void panes_forget(EditBuffer* closed, EditBuffer* next) {
  for (EditBuffer*& p : ed().pane_buffer)
    if (p == closed) p = next;
}

void pane_show(int pane) {
  EditorState& e = ed();
  EditBuffer* b = e.pane_buffer[pane] ? e.pane_buffer[pane] : edbuf_current();
  e.pane_buffer[pane] = b;
  e.pane = pane;
  pane_place(pane);
  if (!b) return;
  b->window = static_cast<int16_t>(e.text_window);
  edbuf_select(b);
  redraw_window();
}

void split_command() {
  EditorState& e = ed();
  drop_marking();
  if (e.pane == 0) {
    e.pane_buffer[0] = &buf();
    e.pane_buffer[1] = &buf();
    pane_show(1);
    pane_show(2);
  } else {
    pane_show(0);
  }
  draw_title();
}

void other_pane_command() {
  EditorState& e = ed();
  if (e.pane == 0) {
    alarm();
    return;
  }
  drop_marking();
  pane_show(3 - e.pane);
  draw_title();
}

void next_buffer_command() {
  EditorState& e = ed();
  EditBuffer* from = e.pane_buffer[e.pane] ? e.pane_buffer[e.pane] : &buf();
  EditBuffer* next = ring_next(from);
  if (!next) {
    alarm();
    return;
  }
  if (!may_leave_buffer()) return;
  drop_marking();
  e.pane_buffer[e.pane] = next;
  pane_show(e.pane);
  // A read-only file's prompt row shows the help for it (drawn with the key read).
  draw_title();
}

void open_other_command() {
  EditorState& e = ed();
  if (!may_leave_buffer()) return;
  std::string name;
  for (;;) {
    if (!prompt_line(name, kOpenLabel, !name.empty())) return;
    name = trimmed(name);
    if (name.empty()) return;
    if (file_name_valid_text(path_of(name))) break;
    StrVar shown(vec_copy(name));
    form_window(kPanelEditorBadFileName, {shown});
  }
  int slot = free_handle_slot();
  if (slot == 0) {
    alarm();
    return;
  }
  EditBuffer* was = &buf();
  std::string path = path_of(name);
  int flags = editor_open_flags();
  bool opened = has_extension(name) ? edbuf_load(path, slot, -1, flags)
                                    : edbuf_open(name, slot, specification_type(path), flags);
  if (!opened) {
    edbuf_select(was);
    redraw_window();
    return;
  }
  drop_marking();
  EditBuffer& b = buf();
  b.window = static_cast<int16_t>(e.text_window);
  e.pane_buffer[e.pane] = &b;
  draw_title();
  {
    CurrentWindow in(e.text_window);
    window_cls();
  }
  pane_show(e.pane);
}

}  // namespace zq::editor_detail
