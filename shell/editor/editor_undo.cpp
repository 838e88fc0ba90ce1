// Undo from the buffer's ring: a deleted, inserted or replaced line, a cut
// or pasted block, comment marks put on or taken off; records are never
// reused, so undoing links records that are still in the work file. And the
// update buffer: the clipboard edited in a buffer of its own and pasted as
// many times as asked.
#include <algorithm>
#include <optional>
#include <unistd.h>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "shell/editor/edfile.h"
#include "shell/editor/editor_detail.h"
#include "shell/panels/panel_calls.h"

namespace zq::editor_detail {

namespace {

struct UndoEntry {
  int type = 0;
  uint16_t row = 0, line = 0, record = 0;
};

UndoEntry entry_at(const EditBuffer& b, int slot) {
  const char* e = b.undo_ring.data() + slot * kUndoEntrySize;
  return {static_cast<unsigned char>(e[0]), le_u16(e, 1), le_u16(e, 3), le_u16(e, 5)};
}

bool ring_empty(const EditBuffer& b) {
  return b.undo_head == b.undo_tail || b.undo_ring.size() != kUndoEntries * kUndoEntrySize;
}

std::optional<UndoEntry> peek(const EditBuffer& b) {
  if (ring_empty(b)) return std::nullopt;
  return entry_at(b, b.undo_head);
}

std::optional<UndoEntry> pop(EditBuffer& b) {
  std::optional<UndoEntry> u = peek(b);
  if (!u) return u;
  b.undo_head = static_cast<uint16_t>((b.undo_head + kUndoEntries - 1) % kUndoEntries);
  ++b.changed2;
  if (b.changes > 0 && --b.changes == 0) b.changed2 = 0;
  trace_printf(20, "\nUndo type= %d, rec=%d, nbr=%d, row=%d", u->type, u->record, u->line, u->row);
  return u;
}

uint16_t link_of(const EditBuffer& b, uint32_t r, int at) {
  unsigned char rec[kRecordSize];
  edbuf_record_read(b, r, rec);
  return le_u16(rec, static_cast<size_t>(at));
}

bool question_record(const EditBuffer& b, uint32_t r) {
  std::string t = edbuf_line_text(b, r);
  return !t.empty() && t[0] == 'Q';
}

// The cursor on a record at a line number and a row.
void place(EditBuffer& b, uint32_t record, uint16_t line, uint16_t row) {
  edbuf_seek(record, 1);
  b.line_number = line;
  b.row = std::min<uint16_t>(row, static_cast<uint16_t>(text_height() - 1));
}

// Types 1 and 3: a deleted or replaced line's record linked in again
// between the neighbours its own links name.
void relink_line(EditBuffer& b, const UndoEntry& u) {
  uint16_t p = link_of(b, u.record, kLinkPrev), x = link_of(b, u.record, kLinkNext);
  trace_printf(20, "\nprev = %d, next = %d", p, x);
  edbuf_link_next(p, u.record);
  edbuf_link_prev(x, u.record);
  place(b, u.record, u.line, u.row);
  bool q = question_record(b, u.record);
  if (u.type == 1) {
    edbuf_add_lines(1);
    qindex_update(1, q ? u.record : -1, u.line, b.text);
  } else {
    qindex_update(3, q ? u.record : -1, u.line, b.text);
  }
}

// Type 2: an inserted line taken out.
void unlink_inserted(EditBuffer& b, const UndoEntry& u) {
  uint16_t p = link_of(b, u.record, kLinkPrev), x = link_of(b, u.record, kLinkNext);
  edbuf_link_next(p, x);
  edbuf_link_prev(x, p);
  edbuf_add_lines(-1);
  place(b, x, u.line, u.row);
  qindex_update(2, -1, u.line, "");
}

// Types 5 and 4: a cut block put back in front of the record after it.
void block_back(EditBuffer& b, const UndoEntry& five, const UndoEntry& four) {
  uint16_t f = five.row, d = link_of(b, f, kLinkPrev);
  edbuf_link_next(d, four.record);
  edbuf_link_prev(f, five.record);
  edbuf_add_lines(five.line);
  place(b, four.record, four.line, four.row);
  qindex_update(4, five.line, four.line, "");
  // The block's question lines get their entries as the cursor passes them.
  for (int k = 1; k < five.line && edbuf_line_next() != 0; ++k) {
  }
  place(b, four.record, four.line, four.row);
}

// Types 7 and 6: a pasted (or imported) block taken out.
void block_out(EditBuffer& b, const UndoEntry& seven, const UndoEntry& six) {
  uint16_t d = seven.row, f = six.record;
  edbuf_link_next(d, f);
  edbuf_link_prev(f, d);
  edbuf_add_lines(-seven.line);
  place(b, f, six.line, six.row);
  qindex_update(5, seven.line, six.line, "");
}

// Types 9 and 11: the comment marks of a block's lines taken off (9) or
// put back (11), from its first line to the record after it.
void comments_back(EditBuffer& b, const UndoEntry& second, const UndoEntry& first) {
  go_to_line(first.line);
  for (uint32_t steps = edbuf_record_count(b); steps > 0 && b.record != second.row && !at_end_line(b); --steps) {
    std::string t = second.type == 11 ? "*" + b.text : b.text.substr(std::min<size_t>(1, b.text.size()));
    edbuf_replace(t);
    if (edbuf_line_next() == 0) break;
  }
  go_to_line(first.line);
  b.row = std::min<uint16_t>(first.row, static_cast<uint16_t>(text_height() - 1));
}

// A pair's second entry with its first one, when that is there.
bool pair(EditBuffer& b, const UndoEntry& second, UndoEntry& first) {
  std::optional<UndoEntry> f = peek(b);
  if (!f || f->type != second.type - 1) return false;
  first = *pop(b);
  return true;
}

// The paste material: the update buffer's lines, newest first.
void clip_from(EditBuffer& u) {
  EditorState& e = editor_state();
  e.clip.clear();
  e.clip_source = &u;
  e.paste_mode = 0;
  edbuf_walk(u, [&](uint32_t r, bool end) {
    if (end) return;
    std::string two(2, '\0');
    le_put_u16(two.data(), 0, static_cast<uint16_t>(r));
    e.clip.insert(0, two);
  });
}

// A new update buffer holding the paste material.
bool make_update_buffer(EditBuffer& edited) {
  EditorState& e = editor_state();
  if (e.update) edbuf_close_other(e.update, false);
  e.update = nullptr;
  int slot = free_handle_slot();
  if (slot == 0) return false;
  std::string path = qualify_path_text("$UPD" + std::to_string(rt_config().station) + ".SPC", -1);
  unlink(path.c_str());
  if (!edbuf_load(path, slot, edited.file_type, kOpenCopy)) {
    edbuf_select(&edited);
    return false;
  }
  EditBuffer& u = buf();
  u.flags |= kBufUpdate;
  if (edited.file_type == kFileQuestionnaire) u.flags = static_cast<uint16_t>((u.flags & ~kBufConvert) | (edited.flags & kBufConvert));
  u.window = edited.window;
  paste();
  clip_from(u);
  e.update = &u;
  edbuf_select(&edited);
  return true;
}

// The update buffer edited with the reduced command set until 513.
void edit_update_buffer(EditBuffer& edited) {
  EditorState& e = editor_state();
  EditBuffer& u = *e.update;
  edbuf_select(&u);
  edbuf_top();
  u.row = 0;
  draw_title();
  redraw_window();
  run_loop(true);
  clip_from(u);
  edbuf_select(&edited);
  draw_title();
  redraw_window();
}

// The material pasted n times, the cursor back on its line after each.
void paste_times(EditBuffer& b, int n) {
  for (int k = 0; k < n; ++k) {
    paste();
    int count = static_cast<int>(editor_state().clip.size() / 2);
    move_down(count, false);
  }
  redraw_window();
  (void)b;
}

}  // namespace

bool clip_to_update_buffer(EditBuffer& edited) { return make_update_buffer(edited); }

void link_next(uint32_t p, uint32_t to) { edbuf_link_next(p, to); }
void link_prev(uint32_t x, uint32_t to) { edbuf_link_prev(x, to); }

void undo() {
  EditBuffer& b = buf();
  std::optional<UndoEntry> u = pop(b);
  if (!u) {
    alarm();
    return;
  }
  ScopedValue<bool> off(edbuf_state().undo_disabled, true);
  UndoEntry first;
  switch (u->type) {
    case 1:
    case 3: relink_line(b, *u); break;
    case 2: unlink_inserted(b, *u); break;
    case 5:
      if (pair(b, *u, first)) block_back(b, *u, first);
      break;
    case 7:
      if (pair(b, *u, first)) block_out(b, *u, first);
      break;
    case 9:
    case 11:
      if (pair(b, *u, first)) comments_back(b, *u, first);
      break;
    default: b.row = std::min<uint16_t>(u->row, static_cast<uint16_t>(text_height() - 1)); break;
  }
  qindex_locate();
  redraw_window();
}

void update_command() {
  EditorState& e = editor_state();
  EditBuffer& b = buf();
  if (b.flags & kBufUpdate) {
    alarm();
    return;
  }
  if (block_marked()) block_command(kKeyCopy);
  if (e.clip.empty() || !e.clip_source) {
    alarm();
    return;
  }
  if (!(e.clip_source->flags & kBufUpdate)) {
    if (!make_update_buffer(b)) return;
    edit_update_buffer(b);
  }
  while (!e.input_ended) {
    int32_t n = 0;
    if (ask_row0(kPanelEditorPasteTimes, {n}) == kPanelCancelled) return;
    if (n == 0) edit_update_buffer(b);
    else paste_times(b, n);
  }
}

}  // namespace zq::editor_detail
