// The editor run: entry and end, the main loop and its command table,
// leaving a file with its questions and its save, the explicit and the
// timed save, the lines joined and split, and the diagnostic display.
#include "shell/editor/editor.h"

#include <algorithm>

#include "runtime/core/bytes.h"
#include "runtime/platform/timers.h"
#include "shell/core/forms.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edit_module.h"
#include "shell/editor/editor_detail.h"
#include "shell/editor/edmessages.h"
#include "shell/editor/import.h"
#include "shell/editor/layout.h"
#include "shell/editor/linecursor.h"
#include "shell/editor/spec_hooks.h"
#include "shell/input/eventloop.h"
#include "shell/input/keymap.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

EditorState g_editor;
EditorSearchState g_search;

}  // namespace

EditorState& editor_state() { return g_editor; }
EditorSearchState& editor_search() { return g_search; }
void editor_reset() {
  g_editor = EditorState{};
  g_search = EditorSearchState{};
}

namespace editor_detail {

namespace {

// The commands a read-only buffer takes (the movement handler's too).
constexpr int kReadOnlyTake[] = {kKeyAccept, kKeyCancel, kKeySearch, kKeyCopy, kKeyDialAction, kKeyOpenOther,
                                 kKeyNextFile, kKeyShowGroups, kKeyOtherPane, kKeySplitWindow};

template <size_t N>
bool in(const int (&codes)[N], int k) {
  return std::find(std::begin(codes), std::end(codes), k) != std::end(codes);
}

std::string short_name(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

void tell_not_saved(EditBuffer& b) { edit_tell(kPanelSaveFailed, {b.file_name, b.work_path}); }

// The buffer's lines written as its file (beside, replaced, the backup kept).
bool write_buffer(EditBuffer& b) {
  if (b.autosave_timer) timer_remove(b.autosave_timer);
  b.autosave_timer = 0;
  if (!edbuf_save_views(b, lines_to_save(b).lines, true)) {
    tell_not_saved(b);
    return false;
  }
  if (&b == &buf()) editor_state().held = false;
  return true;
}

// A table specification's questionnaire, opened read-only for its question
// list, is closed with it.
void close_linked(EditBuffer& b, EditBuffer* next) {
  if (b.linked && (b.linked->flags & kBufReadOnly)) {
    panes_forget(b.linked, next);
    edbuf_close_other(b.linked, false);
  }
  b.linked = nullptr;
}

// The buffer shown after b is left: the next of the ring, b's read-only
// linked buffer passed over (it closes with b).
EditBuffer* shown_after(EditBuffer& b) {
  EditBuffer* linked = b.linked && (b.linked->flags & kBufReadOnly) ? b.linked : nullptr;
  return ring_next(&b, linked);
}

// Another buffer shown once one is left: made current in the current
// pane, its cursor on the window's first row, the title and the text drawn
// again (and the other pane, which may have shown the buffer left).
void show_next(EditBuffer* next) {
  EditorState& e = editor_state();
  e.pane_buffer[e.pane] = next;
  next->row = 0;
  if (e.pane != 0) pane_show(3 - e.pane);
  pane_show(e.pane);
  draw_title();
}

// Leaving the current buffer: true when the run ends.
bool exit_buffer() {
  EditorState& e = editor_state();
  EditBuffer& b = buf();
  StrVar name(vec_copy(short_name(b.file_name)));
  if (ask_row0(kPanelEditorLeave, {name}) == kPanelCancelled) return false;
  bool save = b.changes || b.changed2 || e.held;
  bool forget = save && (b.flags & kBufCopy || e.save_failed) && ask_row0(kPanelEditorForget, {name}) != kPanelCancelled;
  if (forget) {
    // After a failed save the edits stay in the work file, offered back when
    // the file is opened again.
    if (e.save_failed) b.own_work_file = false;
    save = false;
  }
  if (save && !write_buffer(b)) {
    e.save_failed = true;
    form_window(kPanelEditorNotSaved, {name});
    return false;
  }
  e.save_failed = false;
  EditBuffer* next = shown_after(b);
  // The clipboard outlives the file it was copied from in the update buffer.
  EditBuffer* linked = b.linked && (b.linked->flags & kBufReadOnly) ? b.linked : nullptr;
  bool clip_goes = e.clip_source && (e.clip_source == &b || e.clip_source == linked);
  if (next && clip_goes && !e.clip.empty()) clip_goes = !clip_to_update_buffer(b);
  if ((b.flags & kBufEditor) && (save || (b.flags & kBufWritten))) e.result = 1;
  block_clear();
  if (clip_goes) {
    e.clip.clear();
    e.clip_source = nullptr;
  }
  close_linked(b, next);
  edbuf_close(false);
  panes_forget(&b, next);
  if (!next) return true;
  show_next(next);
  return false;
}

// The input ended (no more keys can come): every file of the run is left
// unsaved, its work file kept, so that it is offered back when the file is
// opened again.
void input_ended() {
  for (EditBuffer* b = edbuf_current(); b && !(b->flags & kBufUpdate); b = edbuf_current()) {
    EditBuffer* next = shown_after(*b);
    if (b->changes || b->changed2 || (editor_state().held && b == edbuf_current())) b->own_work_file = false;
    editor_state().held = false;
    close_linked(*b, next);
    edbuf_close(false);
    panes_forget(b, next);
    edbuf_select(next);
  }
}

void delete_line() {
  if (!edbuf_line_unlink()) return;
  redraw_window();
}

// 591: the next line joins this one (in plain text).
void join() {
  EditBuffer& b = buf();
  if (b.file_type != kFileText) return;
  std::string first = b.text;
  if (!edbuf_line_unlink()) return;
  if (at_end_line(b)) {
    // The last line stays as it was: nothing counts as changed.
    edbuf_insert(first);
    b.changes = b.changes >= 2 ? b.changes - 2 : 0;
  } else {
    std::string next = b.text;
    next.resize(next.find_last_not_of(' ') == std::string::npos ? 0 : next.find_last_not_of(' ') + 1);
    store_line(first + next, false);
    editor_state().wanted = static_cast<uint16_t>(display_width(first));
  }
  redraw_window();
}

// 592: backspace at a line's start joins it to the line above.
void join_back() {
  EditBuffer& b = buf();
  if (b.line_number < 2 || move_up(1, true) == 0) return;
  editor_state().wanted = kNoEnd;
  cursor_to_wanted();
  editor_state().pending = line_edit(kKeyDel);
}

// 593: the line cut at the cursor; the cursor on its second part.
void split() {
  EditBuffer& b = buf();
  if (at_end_line(b)) return;
  size_t at = std::min<size_t>(b.offset, b.text.size());
  std::string head = b.text.substr(0, at), tail = b.text.substr(at);
  if (!store_line(tail, false) || !store_line(head, true)) return;
  move_down(1, false);
  editor_state().wanted = 0;
  redraw_window();
}

void diagnose_lists(int key) {
  EditBuffer& b = buf();
  if (key == 'A' || key == 'a') {
    window_cls();
    for (int k = 0; k < 12; ++k) {
      std::string line = std::to_string(k) + " " + line_cursor_state().field[k] + "\n";
      window_write(line.data(), static_cast<int>(line.size()));
    }
  } else if (key == 'I' || key == 'i') {
    window_cls();
    for (size_t k = 0; k < b.qindex.size(); ++k) {
      if (k > 0 && k % 20 == 0) {
        get_key_nomouse(0);
        window_cls();
      }
      const QuestionIndexEntry& q = b.qindex[k];
      std::string line = std::to_string(k) + " " + std::to_string(q.line) + " " + std::to_string(q.record) + " " +
                         std::to_string(q.mask) + "\n";
      window_write(line.data(), static_cast<int>(line.size()));
    }
  } else if (key == 'Q' || key == 'q') {
    qindex_rebuild();
  } else {
    alarm();
    return;
  }
  get_key_nomouse(0);
}

void diagnose() {
  EditBuffer& b = buf();
  OpenWindow w(window_open(1, 20, 24, 78, kWinPlain, 2, 0));
  int16_t at = static_cast<int16_t>(b.qindex_pos);
  StrVar marks(vec_copy(line_cursor_state().field[11]));
  form(kPanelEditorDiagnose, {at, marks});
  diagnose_lists(get_key_nomouse(0));
  w.close();
  redraw_window();
}

// 657 without a block: the text conversion of the specification tools.
void convert_text() {
  EditorSpecHooks& h = editor_spec_hooks();
  if (!h.convert_text) {
    not_available(kKeyConvert);
    return;
  }
  h.convert_text(buf());
  redraw_window();
}

// The commands of the main loop that are not movements nor the line editor's.
bool command(int code, bool& ended) {
  EditorState& e = editor_state();
  switch (code) {
    case 0: return true;
    case kKeyAccept: ended = exit_buffer(); return true;
    case kKeyDelete:
      if (block_marked()) block_command(code);
      else delete_line();
      return true;
    case kKeyAltZero:
    case kKeyDiagnose: diagnose(); return true;
    case kKeyCut:
    case kKeyCopy:
    case kKeyComment:
    case kKeyUncomment:
    case kKeyCase: block_command(code); return true;
    case kKeyPaste: paste(); return true;
    case kKeySave:
      // Only a specification is written on this key; another file is
      // written when it is left, which the key line must not leave unsaid.
      if (!specification(buf())) notice_row0(kPanelEditorSavedAtLeave);
      else save_now(buf());
      return true;
    case kKeyOverwrite: e.overwrite = !e.overwrite; return true;
    case kKeyRestore:
      if (block_marked()) alarm();
      else undo();
      return true;
    case kKeyDialAction: mark_toggle(); return true;
    case kKeyImport:
      import_old_spec();
      redraw_window();
      return true;
    case kKeyRenumber:
      renumber_command();
      return true;
    case kKeySequence: sequence_preview(); return true;
    case kKeyShowGroups: show_groups_command(); return true;
    case kKeyJoin: join(); return true;
    case kKeyJoinBack: join_back(); return true;
    case kKeySplit: split(); return true;
    case kKeyNothing: return true;
    case kKeyUpdate: update_command(); return true;
    case kKeyConvert:
      if (block_marked()) block_command(code);
      else convert_text();
      return true;
    case kKeySplitWindow: split_command(); return true;
    case kKeyOtherPane: other_pane_command(); return true;
    case kKeyNextFile: next_buffer_command(); return true;
    case kKeyOpenOther: open_other_command(); return true;
    case kKeyObjectBlock: object_block_command(); return true;
    default: break;
  }
  return false;
}

// One command: false when the editor run ends.
bool dispatch(int code, bool from_line) {
  EditorState& e = editor_state();
  EditBuffer& b = buf();
  if ((b.flags & kBufReadOnly) && code == kKeyCancel) code = kKeyNextFile;
  bool ended = false;
  if ((code == kKeySearch || code == kKeyReplace) && !from_line) {
    e.pending = line_edit(code);
    return true;
  }
  if (command(code, ended)) return !ended;
  if (movement(code)) return true;
  if (code == kKeyMark && block_marked()) {
    block_command(code);
    return true;
  }
  if (code == kKeyDel && block_marked()) {
    block_command(code);
    return true;
  }
  if ((block_marked() && code != kKeyMark) || (from_line && code != kKeyMark)) {
    alarm();
    return true;
  }
  e.pending = line_edit(code);
  return true;
}

bool read_only_takes(int code) {
  if (in(kReadOnlyTake, code)) return true;
  switch (code) {
    case kKeyUp: case kKeyPgUp: case kKeyDown: case kKeyPgDn: case kKeyFirst: case kKeyLast: case kKeyBackMarked:
    case kKeyForwardMarked: case kKeyReplace: case kKeyFindAgain: case kKeyPrint: case kKeyRedraw:
    case kKeyQuestionNumber: case kKeySearchBackward: case kKeySearchTurn: case kKeySearchMode: case kKeyGoToLine:
      return true;
    default: return false;
  }
}

}  // namespace

void run_loop(bool update_buffer) {
  EditorState& e = editor_state();
  for (;;) {
    if (block_marked()) block_follow();
    int code = 0;
    bool from_line = e.pending != 0;
    if (from_line) {
      code = e.pending;
      e.pending = 0;
    } else {
      if (e.input_ended) {
        if (!update_buffer) input_ended();
        return;
      }
      // The cursor back at its column walks the line's fields again.
      std::string was = buf().text;
      if (specification(buf())) trim_line_end();
      cursor_to_wanted();
      if (buf().text != was) draw_line(buf());
      code = status_key();
    }
    if (code < 0 || e.input_ended) {
      e.input_ended = true;
      if (!update_buffer) input_ended();
      return;
    }
    if ((buf().flags & kBufReadOnly) && !read_only_takes(code)) {
      alarm();
      continue;
    }
    if (update_buffer && code == kKeyAccept) return;
    if (!dispatch(code, from_line)) return;
  }
}

namespace {

// The previous values of the hooks the editor fills while it runs.
struct KeptHooks {
  void (*redraw)(EditBuffer& b) = nullptr;
  void (*autosave)(void* buffer) = nullptr;
  int window_columns = 80;
};

KeptHooks fill_hooks() {
  KeptHooks k{line_cursor_state().redraw, edbuf_state().hooks.autosave, line_cursor_state().window_columns};
  line_cursor_state().redraw = [](EditBuffer& b) { draw_line(b); };
  edbuf_state().hooks.autosave = autosave;
  return k;
}

void restore_hooks(const KeptHooks& k) {
  line_cursor_state().redraw = k.redraw;
  edbuf_state().hooks.autosave = k.autosave;
  line_cursor_state().window_columns = k.window_columns;
}

bool open_file(int type, std::string_view name) {
  int flags = editor_open_flags();
  if (type >= kFileQuestionnaire && type <= kFileSample) return edbuf_open(name, kSlotEditor, type, flags);
  return edbuf_load(name, kSlotEditor, type, flags);
}

void end_run(bool layouts_ours) {
  EditorState& e = editor_state();
  block_clear();
  // The text window back on the rows it was opened on, before it closes.
  if (e.pane != 0) {
    e.pane = 0;
    pane_place(0);
  }
  if (e.update) {
    edbuf_close_other(e.update, false);
    e.update = nullptr;
  }
  close_screen();
  if (layouts_ours) spec_keywords_free();
  e.clip.clear();
  e.clip_source = nullptr;
  e.running = false;
}

}  // namespace

bool save_now(EditBuffer& b) {
  if (b.autosave_timer) timer_remove(b.autosave_timer);
  b.autosave_timer = 0;
  if (!b.channel || !specification(b) || (!b.changes && !b.changed2 && !editor_state().held)) return true;
  return write_buffer(b);
}

void autosave(void* buffer) {
  for (EditBuffer* b : edbuf_state().slot)
    if (b == buffer && !(b->flags & kBufUpdate)) save_now(*b);
}

LineViews lines_to_save(EditBuffer& b) {
  EditorState& e = editor_state();
  if (!e.held || &b != edbuf_current()) return edbuf_line_views(b);
  LineViews v;
  edbuf_walk(b, [&](uint32_t r, bool end) {
    bool here = r == e.held_record;
    if (here && e.held_new) v.lines.push_back(e.held_text);
    if (end) return;
    if (here && !e.held_new) v.lines.push_back(e.held_text);
    else v.add_line(b, r);
  });
  return v;
}

}  // namespace editor_detail

int text_editor(int type, std::string_view name, int action) {
  using namespace editor_detail;
  EditorState& e = editor_state();
  if (e.running) return 0;
  if (!ui_screen()) {
    StrVar n(vec_copy(name));
    form_window(kPanelEditorNoTerminal, {n});
    return 0;
  }
  EditorHooks hooks = e.hooks;
  e = EditorState{};
  e.hooks = hooks;
  e.running = true;
  e.type = type;
  e.action = action;
  keymap_context_push(kEditorKeyContext);
  KeptHooks kept = fill_hooks();
  bool layouts_ours = !spec_keywords_loaded();
  if (layouts_ours) spec_keywords_load();
  numbered_texts_load();
  open_screen();
  bool opened = open_file(type, name);
  ruler_setup(setting_number(kSettingRulerPosition));
  if (opened) {
    EditBuffer& b = buf();
    b.flags |= kBufEditor;
    b.window = static_cast<int16_t>(e.text_window);
    draw_title();
    if (action) {
      // The object blocks alone: the file saved when the list was accepted.
      e.result = object_block_command();
      edbuf_close(e.result != 0 && (b.changes || b.changed2));
    } else {
      redraw_window();
      run_loop(false);
    }
  }
  end_run(layouts_ours);
  numbered_texts_free();
  restore_hooks(kept);
  keymap_context_pop();
  return e.result;
}

}  // namespace zq
