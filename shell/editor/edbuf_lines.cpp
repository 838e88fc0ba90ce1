// The line operations of edit buffers: the slots, moving from line to line,
// inserting, replacing and unlinking lines, and the undo ring's entries.
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/platform/timers.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edmessages.h"
#include "shell/editor/linecursor.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Shared by the whole module: the buffer slots, the current buffer, the hooks and the full-file
// flag. Moving and changing lines act on the current buffer, whose rec holds the head record of
// the line in text. An edit takes its neighbours' numbers from rec, allocates and writes a record,
// then relinks the neighbours, and finally tells the question index.
EditBuffersState g_buffers;

// Dereferences without a check, so callers need a current buffer; the editing calls test the
// pointer themselves first.
EditBuffer& cur() { return *g_buffers.current; }

// Reads from the record buffer, so the answer belongs to record rec_number, not to whichever
// record the caller has in mind.
uint16_t link(const EditBuffer& b, int at) { return le_u16(b.rec, static_cast<size_t>(at)); }

// Sets one link word of record r (the record buffer keeps what it holds).
void set_link(EditBuffer& b, uint32_t r, int at, uint32_t value) {
  unsigned char rec[kRecordSize];
  edbuf_record_read(b, r, rec);
  le_put_u16(rec, static_cast<size_t>(at), static_cast<uint16_t>(value));
  edbuf_record_write(b, r, rec);
  // When the record buffer holds r, it gets the same word; otherwise a later link() would still
  // return the old neighbour.
  if (b.rec_number == r) le_put_u16(b.rec, static_cast<size_t>(at), static_cast<uint16_t>(value));
}

// The header's first-line word, or P's next link.
void link_after(EditBuffer& b, uint32_t p, uint32_t to) {
  if (p != 0) {
    set_link(b, p, kLinkNext, to);
    return;
  }
  EditFileHeader h = edbuf_header(b);
  h.first_line = static_cast<uint16_t>(to);
  edbuf_put_header(b, h);
}

void add_lines(EditBuffer& b, int n) {
  // In batch mode the count lives in batch_lines and reaches the header only with
  // edbuf_flush_header. The sum is signed because n may be negative.
  if (b.flags & kBufBatch) {
    b.batch_lines = static_cast<uint32_t>(static_cast<int64_t>(b.batch_lines) + n);
    return;
  }
  EditFileHeader h = edbuf_header(b);
  h.lines = static_cast<uint16_t>(h.lines + n);
  edbuf_put_header(b, h);
}

bool is_question(std::string_view text) { return !text.empty() && text[0] == 'Q'; }

// Whether the work file can take the records a line of this length needs;
// a full work file is reported once a buffer.
bool room_for(EditBuffer& b, size_t length) {
  // Rounds up, and an empty line still takes one record: one byte more than kLineTextBytes needs
  // two.
  uint32_t needed = length <= kLineTextBytes ? 1 : static_cast<uint32_t>((length + kLineTextBytes - 1) / kLineTextBytes);
  uint32_t next = (b.flags & kBufBatch) ? b.batch_next : edbuf_header(b).next_free;
  // Tests the last record number the line would use. Callers ask before changing anything, because
  // edbuf_write_line simply cuts the chain short when no record is left.
  if (next + needed - 1 <= kMaxRecords) return true;
  if (!g_buffers.full_reported) edit_tell(kPanelWorkFileFull, {b.file_name});
  g_buffers.full_reported = true;
  return false;
}

bool writable(const EditBuffer* b) { return b && b->channel && !(b->flags & kBufReadOnly); }

// The pointer is only compared with the slots until one matches, so a timer whose buffer has left
// them does nothing.
void autosave_fired(void* data) {
  for (EditBuffer* b : g_buffers.slot)
    if (b == data) {
      // Cleared before the hook runs, so that a later edbuf_touch can start a new timer.
      b->autosave_timer = 0;
      if (g_buffers.hooks.autosave) g_buffers.hooks.autosave(b);
    }
}

}  // namespace

EditBuffersState& edbuf_state() { return g_buffers; }

void edbuf_reset() {
  // Closing comes first, since the assignment below wipes the slot pointers.
  edbuf_close_all();
  g_buffers = EditBuffersState{};
}

EditBuffer* edbuf_current() { return g_buffers.current; }
std::string_view edbuf_text() { return g_buffers.current ? std::string_view(g_buffers.current->text) : std::string_view(); }

// Slot 0 is never handed out, which leaves 0 free to mean that no slot is left.
int free_handle_slot() {
  for (int s = 1; s < kBufferSlots; ++s)
    if (!g_buffers.slot[s]) return s;
  return 0;
}

void edbuf_select(EditBuffer* b) {
  g_buffers.current = b;
  if (!b) return;
  // A width other than 3 or 4 counts as not yet chosen and is taken from the setting; a chosen one
  // stays.
  if (b->width != 3 && b->width != 4) b->width = setting_flag(kSettingFourDigitNumbers) ? 4 : 3;
  line_fields_state().width = b->width;
}

void edbuf_touch(EditBuffer* b, int n) {
  if (!b) return;
  b->changes = static_cast<uint32_t>(static_cast<int64_t>(b->changes) + n);
  ++b->dirty;
  int minutes = setting_number(kSettingAutosaveMinutes);
  // One timer at a time: further edits do not postpone a pending autosave. Settings of 1 to 119
  // minutes count, and 10 minutes passes -600.
  if (b->channel && minutes > 0 && minutes < 120 && b->autosave_timer == 0 && g_buffers.hooks.autosave)
    b->autosave_timer = timer_add(-60LL * minutes, b, autosave_fired);
}

void edbuf_close_other(EditBuffer* b, bool save) {
  EditBuffer* was = g_buffers.current;
  if (!b || b == was) return;
  // edbuf_close acts on the current buffer, so b is made current for the call. Selecting the old
  // buffer again also puts its number width back into the line fields.
  edbuf_select(b);
  edbuf_close(save);
  edbuf_select(was);
}

CursorPlace cursor_place(const EditBuffer& b) {
  return {b.line_number, b.record, b.inserted, b.row, b.column, b.offset, b.top_word, b.first_column, b.active_marks};
}

void cursor_place_restore(EditBuffer& b, const CursorPlace& p) {
  // The line is read again if either the current record or the record buffer has moved elsewhere;
  // the current pointer is swapped directly, which leaves the line fields' width alone.
  if (b.record != p.record || b.rec_number != p.record) {
    EditBuffer* was = g_buffers.current;
    g_buffers.current = &b;
    edbuf_seek(p.record, 1);
    g_buffers.current = was;
  }
  b.line_number = p.line_number;
  b.inserted = p.inserted;
  b.row = p.row;
  b.column = p.column;
  b.offset = p.offset;
  b.top_word = p.top_word;
  b.first_column = p.first_column;
  b.active_marks = p.active_marks;
}

// ---- Undo ring ----

void undo_push_entry(EditBuffer& b, int type, uint16_t row, uint16_t line, uint16_t record) {
  if (g_buffers.undo_disabled || (b.flags & kBufBatch)) return;
  // An installed hook takes over completely: neither the ring nor the change count is touched
  // here.
  if (g_buffers.hooks.undo_push) {
    g_buffers.hooks.undo_push(b, type);
    return;
  }
  if (b.undo_ring.size() != kUndoEntries * kUndoEntrySize) b.undo_ring.assign(kUndoEntries * kUndoEntrySize, '\0');
  b.undo_head = static_cast<uint16_t>((b.undo_head + 1) % kUndoEntries);
  // A head that catches up with the tail pushes it on, dropping the oldest entry. The entries lie
  // after the tail up to and including the head, so the ring holds at most kUndoEntries - 1.
  if (b.undo_head == b.undo_tail) b.undo_tail = static_cast<uint16_t>((b.undo_tail + 1) % kUndoEntries);
  char* e = b.undo_ring.data() + b.undo_head * kUndoEntrySize;
  e[0] = static_cast<char>(type);   // type
  le_put_u16(e, 1, row);            // row
  le_put_u16(e, 3, line);           // line number
  le_put_u16(e, 5, record);         // record
  edbuf_touch(&b, 1);
}

void undo_push(int type) {
  EditBuffer& b = cur();
  undo_push_entry(b, type, b.row, b.line_number, b.record);
}

// ---- Moving ----

void edbuf_seek(uint32_t record, int mode) {
  // Leaves line_number alone; callers that move must adjust it themselves.
  EditBuffer& b = cur();
  b.record = static_cast<uint16_t>(record);
  edbuf_read_line(record, mode);
}

void edbuf_top() {
  EditBuffer& b = cur();
  EditFileHeader h = edbuf_header(b);
  line_cursor_reset();
  b.line_number = 1;
  b.row = 0;
  b.top_word = 0;
  edbuf_seek(h.first_line, 1);
  qindex_locate();
}

uint32_t edbuf_line_next() {
  EditBuffer& b = cur();
  // Kept before the seek overwrites the record buffer, to check that the next line links back
  // here. A mismatch is reported, but the move stands.
  uint32_t left = b.record;
  uint32_t next = link(b, kLinkNext);
  if (next == 0) return 0;
  edbuf_seek(next, 1);
  ++b.line_number;
  if (link(b, kLinkPrev) != left) edit_tell(kPanelBrokenNext, {link(b, kLinkPrev), static_cast<long>(left)});
  if (is_question(b.text)) qindex_update(3, static_cast<int>(next), b.line_number, b.text);
  return next;
}

int edbuf_lines_forward(int n) {
  EditBuffer& b = cur();
  const uint32_t count = edbuf_record_count(b);
  // Whether the record buffer and the text hold the current line.
  bool read = true;
  int moved = 0;
  for (; moved < n; ++moved) {
    const uint32_t left = b.record;
    const unsigned char* here = reinterpret_cast<const unsigned char*>(b.image.data()) + static_cast<size_t>(left - 1) * kRecordSize;
    // After a passed-over line the record buffer is stale, so the link comes from the copy
    // instead.
    const uint32_t next = read ? link(b, kLinkNext) : le_u16(here, kLinkNext);
    if (next == 0) break;
    const unsigned char* rec =
        next <= count ? reinterpret_cast<const unsigned char*>(b.image.data()) + static_cast<size_t>(next - 1) * kRecordSize
                      : nullptr;
    // Only steps before the last may skip the read. With n = 3, two plain lines are passed over
    // and the third is read in full. Questions must reach the index and bad back links must be
    // reported, so both take the slow path.
    if (moved + 1 < n && rec && rec[kLineText] != 'Q' && le_u16(rec, kLinkPrev) == left) {
      // Passed over: a line that is not a question and is linked back.
      b.record = static_cast<uint16_t>(next);
      ++b.line_number;
      read = false;
      continue;
    }
    // The step of edbuf_line_next, from a line that may not have been read.
    edbuf_seek(next, 1);
    ++b.line_number;
    read = true;
    if (link(b, kLinkPrev) != left) edit_tell(kPanelBrokenNext, {link(b, kLinkPrev), static_cast<long>(left)});
    if (is_question(b.text)) qindex_update(3, static_cast<int>(next), b.line_number, b.text);
  }
  // The file ended just after a passed-over line, so the line stopped at still has to be loaded.
  if (!read) edbuf_seek(b.record, 1);
  return moved;
}

uint32_t edbuf_line_prev() {
  EditBuffer& b = cur();
  uint32_t left = b.record;
  uint32_t prev = link(b, kLinkPrev);
  if (prev == 0) return 0;
  edbuf_seek(prev, 1);
  if (b.line_number > 1) --b.line_number;
  if (link(b, kLinkNext) != left) edit_tell(kPanelBrokenPrev, {link(b, kLinkNext), static_cast<long>(left)});
  // Besides questions, a plain line that lies before the current index entry makes the index find
  // its place again.
  if (is_question(b.text)) qindex_update(3, static_cast<int>(prev), b.line_number, b.text);
  else if (b.line_number < qindex_entry(b, b.qindex_pos).line) qindex_locate();
  return prev;
}

void edbuf_link_next(uint32_t p, uint32_t to) {
  EditBuffer& b = cur();
  EditWrites together(b);
  link_after(b, p, to);
}

void edbuf_link_prev(uint32_t x, uint32_t to) {
  EditBuffer& b = cur();
  if (x == 0) return;
  EditWrites together(b);
  set_link(b, x, kLinkPrev, to);
}

void edbuf_add_lines(int n) { add_lines(cur(), n); }

// ---- Changing ----

int edbuf_insert(std::string_view text) {
  EditBuffer* bp = g_buffers.current;
  if (!writable(bp) || !room_for(*bp, text.size())) return 0;
  EditBuffer& b = *bp;
  EditWrites together(b);
  // The new line goes in before the current one. With current record 7 after 5 and new record 9,
  // record 9 gets links 5 and 7, then 5 points forward and 7 back to 9. Both numbers are taken
  // before rec is cleared.
  uint32_t k = b.record, p = link(b, kLinkPrev);
  // The 1 adds to the line count; continuation records are allocated with 0.
  uint32_t n = edbuf_new_record(1);
  if (n == 0) return 0;
  b.record = static_cast<uint16_t>(n);
  ++b.inserted;
  b.text.assign(text);
  std::memset(b.rec, 0, kRecordSize);
  le_put_u16(b.rec, kLinkPrev, static_cast<uint16_t>(p));
  le_put_u16(b.rec, kLinkNext, static_cast<uint16_t>(k));
  b.rec_number = n;
  edbuf_write_line(n, 1);
  trace_printf(20, "Insert. prev=%d, next=%d", static_cast<int>(p), static_cast<int>(k));
  link_after(b, p, n);
  if (k != 0) set_link(b, k, kLinkPrev, n);
  edbuf_read_line(n, 1);
  qindex_update(1, is_question(b.text) ? static_cast<int>(n) : -1, b.line_number, b.text);
  // Pushed after the insertion, so the entry names the new record; replacing and unlinking push
  // first and name the old one.
  undo_push(2);
  return 1;
}

int edbuf_replace(std::string_view text) {
  EditBuffer* bp = g_buffers.current;
  if (!writable(bp)) return 0;
  EditBuffer& b = *bp;
  uint32_t p = link(b, kLinkPrev), x = link(b, kLinkNext);
  // A line without a next link is the end line, which is never replaced.
  if (x == 0 || !room_for(b, text.size())) return 0;
  EditWrites together(b);
  trace_printf(20, "Replace. prev=%d, next=%d", static_cast<int>(p), static_cast<int>(x));
  undo_push(3);
  // The text goes into a fresh record and the old one is not overwritten, so the record named in
  // the undo entry still holds the former text. The line count stays as it is.
  uint32_t n = edbuf_new_record(0);
  if (n == 0) return 0;
  b.text.assign(text);
  std::memset(b.rec, 0, kRecordSize);
  le_put_u16(b.rec, kLinkPrev, static_cast<uint16_t>(p));
  le_put_u16(b.rec, kLinkNext, static_cast<uint16_t>(x));
  b.rec_number = n;
  edbuf_write_line(n, 1);
  link_after(b, p, n);
  set_link(b, x, kLinkPrev, n);
  edbuf_seek(n, 1);
  qindex_update(3, is_question(b.text) ? static_cast<int>(n) : -1, b.line_number, b.text);
  return 1;
}

int edbuf_line_unlink() {
  EditBuffer* bp = g_buffers.current;
  if (!writable(bp)) return 0;
  EditBuffer& b = *bp;
  uint32_t p = link(b, kLinkPrev), x = link(b, kLinkNext);
  if (x == 0) return 0;
  EditWrites together(b);
  undo_push(1);
  // Only the neighbours change; the unlinked record keeps its text and both its links. The
  // following line becomes current and takes over the line number.
  set_link(b, x, kLinkPrev, p);
  b.record = static_cast<uint16_t>(x);
  add_lines(b, -1);
  link_after(b, p, x);
  edbuf_seek(x, 1);
  qindex_update(2, -1, b.line_number, b.text);
  return 1;
}

}  // namespace zq
