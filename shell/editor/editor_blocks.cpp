// Blocks of lines: marking, the block commands (cut, copy, delete, comment
// marks, a text inserted at a column, the case of label texts, a text
// copied for conversion, printing), and the paste of the clipboard in its
// three modes.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "runtime/core/bytes.h"
#include "shell/core/forms.h"
#include "shell/editor/editor_detail.h"
#include "shell/editor/layout.h"
#include "shell/editor/linecursor.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"

namespace zq::editor_detail {

namespace {

EditorState& ed() { return editor_state(); }

uint16_t link_of(const EditBuffer& b, uint32_t r, int at) {
  unsigned char rec[kRecordSize];
  edbuf_record_read(b, r, rec);
  return le_u16(rec, static_cast<size_t>(at));
}

std::string trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(' '), z = s.find_last_not_of(' ');
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a, z - a + 1));
}

// Undo kept off while a block's lines change one by one (the block's own
// pair of entries stands for them).
struct UndoOff : ScopedValue<bool> {
  UndoOff() : ScopedValue<bool>(edbuf_state().undo_disabled, true) {}
};

// The block (or the current line) with the end line left out: false when
// nothing is left.
bool settle_block(EditBuffer& b) {
  EditorState& e = ed();
  if (!block_marked()) e.anchor = e.start = e.end = BlockEnd{&b, b.line_number, b.record, b.row};
  if (link_of(b, e.end.record, kLinkNext) == 0) {
    uint16_t above = link_of(b, e.end.record, kLinkPrev);
    if (above == 0 || e.start.record == e.end.record) return false;
    e.end.record = above;
    --e.end.line;
  }
  return true;
}

// The cursor on the block's first line.
void to_block_start(EditBuffer& b) {
  EditorState& e = ed();
  int row = static_cast<int>(b.row) - (static_cast<int>(b.line_number) - e.start.line);
  edbuf_seek(e.start.record, 1);
  b.line_number = e.start.line;
  b.row = static_cast<uint16_t>(std::max(row, 0));
  qindex_locate();
}

// The text and the column a text is inserted at, and how: false when asked
// off or refused.
struct InsertText {
  std::string text;
  int column = 0;
  bool over = false;
};

bool ask_insert_text(const EditBuffer& b, InsertText& it) {
  if (!prompt_line(it.text, 16, false) || it.text.empty()) return false;
  int how = ask_row0(kPanelEditorInsertHow);
  if (how != 1 && how != 2) return false;
  it.over = how == 2;
  std::string col;
  if (!prompt_line(col, 17, false)) return false;
  it.column = std::atoi(col.c_str());
  if (it.column < 1) return false;
  bool spec = b.file_type == kFileQuestionnaire || b.file_type == kFileTables;
  if (it.column == 1 && spec && layout_line_starts(b.file_type).find(it.text[0]) == std::string_view::npos) return false;
  return true;
}

// Copying for conversion (plain text only): the paste mode and its first
// number; false when asked off.
bool ask_conversion(int& mode, int& start) {
  if (buf().file_type != kFileText) return false;
  int how = ask_row0(kPanelEditorConvertHow);
  if (how < 1 || how > 3) return false;
  mode = how == 1 ? 1 : 2;
  start = -1;
  if (how == 2) {
    int32_t first = 1;
    if (ask_row0(kPanelEditorConvertStart, {first}) == kPanelCancelled) return false;
    start = first;
  }
  return true;
}

void clip_start(EditBuffer& b, int mode) {
  ed().clip.clear();
  ed().clip_source = &b;
  ed().paste_mode = mode;
  ed().paste_start = -1;
}

void clip_prepend(uint16_t record) {
  std::string two(2, '\0');
  le_put_u16(two.data(), 0, record);
  ed().clip.insert(0, two);
}

void insert_text_line(EditBuffer& b, const InsertText& it) {
  {
    ScopedValue<bool> quiet(line_cursor_state().redisplay, false);
    line_cursor_reset();
    int target = it.column - 1;
    while (b.column < target) {
      if (b.offset >= b.text.size()) b.text += ' ';
      if (!(b.line_kind == 0 ? layout_right() : cursor_right())) break;
    }
    for (char c : it.text) {
      int code = static_cast<unsigned char>(c);
      if (it.over && b.offset < b.text.size()) cursor_overwrite(code);
      else cursor_insert(code);
      cursor_right();
    }
  }
  store_line(b.text, false);
}

// The byte offset where a display column begins (the end of a shorter text).
size_t offset_at_column(std::string_view t, int col) {
  size_t i = 0;
  for (int c = 0; i < t.size() && c < col;) {
    TextStep s = text_step(t, i);
    c += s.columns;
    i += s.bytes;
  }
  return i;
}

void case_line(EditBuffer& b, int kind, bool& state) {
  if (b.text.empty() || (b.text[0] != 'C' && b.text[0] != 'Q')) return;
  size_t at = offset_at_column(b.text, field_col_w(kLastField, b.width));
  if (at >= b.text.size()) return;
  int start = static_cast<int>(at) + 1;
  std::string changed = case_convert(b.text, b.text[0] == 'C' ? -start : start, kind, state);
  if (changed != b.text) store_line(changed, false);
}

bool uncommentable(const EditBuffer& b) {
  const std::string& t = b.text;
  return t.size() >= 2 && t[0] == '*' && (t[1] == '*' || layout_line_starts(b.file_type).find(t[1]) != std::string_view::npos);
}

// The action on each line of the block, from its first line to its last.
void each_line(EditBuffer& b, int code, const InsertText& it, int kind) {
  EditorState& e = ed();
  bool state = true;
  int n = e.end.line - e.start.line + 1;
  for (int k = 0; k < n; ++k) {
    switch (code) {
      case kKeyComment: store_line("*" + b.text, false); break;
      case kKeyUncomment:
        if (uncommentable(b)) store_line(b.text.substr(1), false);
        break;
      case kKeyMark: insert_text_line(b, it); break;
      case kKeyCase: case_line(b, kind, state); break;
      default: clip_prepend(b.record); break;
    }
    if (k + 1 < n && edbuf_line_next() == 0) break;
  }
}

// Cut: the block's lines leave the list as one run (their records stay).
void unlink_block(EditBuffer& b) {
  EditorState& e = ed();
  int n = e.end.line - e.start.line + 1;
  uint16_t p = link_of(b, e.start.record, kLinkPrev), x = link_of(b, e.end.record, kLinkNext);
  undo_push_entry(b, 4, e.start.row, e.start.line, e.start.record);
  edbuf_link_next(p, x);
  edbuf_link_prev(x, p);
  edbuf_add_lines(-n);
  undo_push_entry(b, 5, x, static_cast<uint16_t>(n), e.end.record);
  qindex_update(5, n, e.start.line, "");
  edbuf_seek(x, 1);
  b.line_number = e.start.line;
  qindex_locate();
}

}  // namespace

std::vector<uint16_t> clip_records() {
  std::vector<uint16_t> out;
  const std::string& c = ed().clip;
  for (size_t k = 0; k + 1 < c.size(); k += 2) out.push_back(le_u16(c.data(), k));
  return out;
}

void block_clear() {
  ed().anchor = ed().start = ed().end = BlockEnd{};
}

void mark_toggle() {
  EditorState& e = ed();
  EditBuffer& b = buf();
  if (block_marked()) {
    block_clear();
    highlight_block();
    redraw_window();
    return;
  }
  for (int k = 1; k <= 10; ++k) line_cursor_state().field[k].clear();
  e.wanted = 0;
  e.anchor = e.start = e.end = BlockEnd{&b, b.line_number, b.record, b.row};
}

void block_follow() {
  EditorState& e = ed();
  EditBuffer& b = buf();
  if (e.anchor.buffer != &b) return;
  BlockEnd here{&b, b.line_number, b.record, b.row};
  e.start = e.anchor.line <= here.line ? e.anchor : here;
  e.end = e.anchor.line <= here.line ? here : e.anchor;
}

int block_command(int code) {
  EditorState& e = ed();
  EditBuffer& b = buf();
  CursorPlace before = cursor_place(b);
  if (!settle_block(b)) {
    block_clear();
    return 1;
  }
  if (code == kKeyPrint) {
    print_block(b, e.start.line, e.start.record, e.end.record);
    block_clear();
    redraw_window();
    return 1;
  }
  InsertText it;
  int kind = 0, mode = 0, start = -1;
  bool cut = code == kKeyDel || code == kKeyDelete || code == kKeyCut;
  bool ok = true;
  if (code == kKeyMark) ok = ask_insert_text(b, it);
  else if (code == kKeyConvert) ok = ask_conversion(mode, start);
  else if (code == kKeyCase) ok = (kind = ask_row0(kPanelEditorCase)) >= 1 && kind <= 4;
  if (!ok) {
    block_clear();
    redraw_window();
    return 1;
  }
  if (cut || code == kKeyCopy || code == kKeyConvert) {
    clip_start(b, mode);
    e.paste_start = start;
  }
  to_block_start(b);
  bool bracket = code == kKeyComment || code == kKeyUncomment;
  int first = code == kKeyComment ? 8 : 10;
  if (bracket) undo_push_entry(b, first, e.start.row, e.start.line, e.start.record);
  {
    std::optional<UndoOff> off;
    if (bracket) off.emplace();
    each_line(b, code, it, kind);
  }
  if (bracket) undo_push_entry(b, first + 1, link_of(b, b.record, kLinkNext), 0, 0);
  if (cut) {
    unlink_block(b);
  } else {
    // Back where the cursor was (its line may have a new record now).
    go_to_line(before.line_number);
    b.row = before.row;
  }
  block_clear();
  redraw_window();
  return 1;
}

// ---- Paste ----

namespace {

// The first number in a text, taken out of it (-1 when it has none).
int take_number(std::string& t) {
  size_t a = t.find_first_of("0123456789");
  if (a == std::string::npos) return -1;
  size_t z = t.find_first_not_of("0123456789", a);
  int n = std::atoi(t.substr(a, z - a).c_str());
  t.erase(a, z == std::string::npos ? std::string::npos : z - a);
  return n;
}

std::string numbered_line(const std::string& text, int number, int width) {
  std::string t = trimmed(text);
  if (number < 0) {
    number = std::max(take_number(t), 0);
    t = trimmed(t);
  }
  std::string line = "C" + std::to_string(number);
  size_t text_col = static_cast<size_t>(field_col_w(kLastField, width));
  if (line.size() < text_col) line.resize(text_col, ' ');
  else line += ' ';
  return line + t;
}

void paste_joined(EditBuffer& b) {
  EditorState& e = ed();
  std::vector<uint16_t> records = clip_records();
  EditFileHeader h = edbuf_header(b);
  char separator = static_cast<char>(h.separator ? h.separator : 0xFE);
  std::string line = "/";
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    std::string t = edbuf_line_text(*e.clip_source, *it);
    t.resize(t.find_last_not_of(' ') == std::string::npos ? 0 : t.find_last_not_of(' ') + 1);
    line += t + separator;
  }
  store_line(line, true);
}

struct IndexHeld {
  IndexHeld() { qindex_hold(); }
  ~IndexHeld() { qindex_release(); }
  IndexHeld(const IndexHeld&) = delete;
  IndexHeld& operator=(const IndexHeld&) = delete;
};

// The index after count lines were put in from line on (the current line
// the first of them): the entries from there on move down past them, and
// each question line among them gets its entry, as each insert would have
// made them.
void index_pasted(EditBuffer& b, int line, int count) {
  if (count <= 0) return;
  qindex_update(4, count, line, {});
  uint32_t r = b.record;
  for (int k = 0; k < count && r != 0 && r <= edbuf_record_count(b); ++k) {
    const char first = b.image[static_cast<size_t>(r - 1) * kRecordSize + kLineText];
    if (first == 'Q') qindex_update(3, static_cast<int>(r), line + k, edbuf_line_text(b, r));
    r = record_link(b, r, kLinkNext);
  }
}

void paste_lines(EditBuffer& b) {
  EditorState& e = ed();
  EditBuffer& from = *e.clip_source;
  std::vector<uint16_t> records = clip_records();
  const int n = static_cast<int>(records.size());
  bool convert = (from.flags & kBufConvert) && !(b.flags & kBufConvert) && e.hooks.question_line_scan;
  uint32_t before = le_u16(b.rec, kLinkPrev);
  const int line = b.line_number;
  undo_push(6);
  int count = 0;
  RowProgress progress;
  {
    UndoOff off;
    // The block's records go out together when the paste ends.
    EditWrites together(b);
    // The question index takes the block at once when it is in: told line
    // by line, every line put in moved each entry after it.
    IndexHeld held;
    for (int k = 0; k < n; ++k) {
      if (k % 10 == 1) {
        int32_t shown = k;
        progress.show(kPanelEditorPasting, {shown});
      }
      std::string t = edbuf_line_text(from, records[static_cast<size_t>(k)]);
      if (e.paste_mode == 2) t = numbered_line(t, e.paste_start < 0 ? -1 : e.paste_start + (n - 1 - k), b.width);
      else if (from.width != b.width && !t.empty() && t[0] == 'Q') t = edbuf_reformat_line(t, from.width, b.width);
      std::string extra;
      if (convert && !t.empty() && t[0] == 'Q' && e.hooks.question_line_scan(t, extra)) {
        if (!store_line(extra, true)) break;
        ++count;
      }
      if (!store_line(t, true)) break;
      ++count;
    }
  }
  index_pasted(b, line, count);
  undo_push_entry(b, 7, static_cast<uint16_t>(before), static_cast<uint16_t>(count), 0);
}

}  // namespace

void paste() {
  EditorState& e = ed();
  EditBuffer& b = buf();
  if (e.clip.empty() || !e.clip_source) return;
  if (e.paste_mode == 1) paste_joined(b);
  else paste_lines(b);
  qindex_locate();
  redraw_window();
}

}  // namespace zq::editor_detail
