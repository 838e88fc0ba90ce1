// The question list (612 in a questionnaire): the questions of the buffer's
// index in a framed list at the screen's right, the text beside it. Moving
// through the list moves the buffer to the question selected, its text
// drawn again once the keys have stopped coming; Enter leaves the cursor
// there, Escape puts it back where the list was opened. Browsing (610):
// Enter shows the question selected in the question viewer (the file read
// only, in the bottom two rows, moved by the movement keys alone) and the
// list stays; leaving the list puts the cursor back where it was.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/files/paths.h"
#include "runtime/strings/vstore.h"
#include "shell/editor/edfile.h"
#include "shell/editor/editor_detail.h"
#include "shell/editor/edmessages.h"
#include "shell/editor/linecursor.h"
#include "shell/editor/renumber_detail.h"
#include "shell/input/eventloop.h"
#include "shell/input/keyboard.h"
#include "shell/input/linefields.h"
#include "shell/input/listbox.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq::editor_detail {

namespace {

constexpr int kListLeft = 59;
constexpr int kNumberColumns = 5, kTextColumns = 14;

struct QuestionItem {
  uint16_t line = 0, record = 0;
  std::string text;
};

// The question's number (after the line's first character) in 5 columns
// and the first 14 columns of its text; a question group in the first
// field stands alone.
std::string item_text(const EditBuffer& b, uint16_t record) {
  std::string t = edbuf_line_text(b, record);
  if (t.size() > 3 && mark_code_at(t, 1) == kMarkGroupOpen && t[3] == 'Q') {
    size_t end = group_end(t, 1);
    return end >= 6 ? t.substr(4, end - 6) : std::string();
  }
  std::string number(renumber_detail::trim(renumber_detail::field_text(t, 1, b.width)));
  number.resize(std::max<size_t>(number.size(), kNumberColumns), ' ');
  size_t at = renumber_detail::col_offset(t, field_col_w(kLastField, b.width));
  std::string text = at < t.size() ? marked_slice(std::string_view(t).substr(at), 0, kTextColumns) : std::string();
  return number + text;
}

StringVector question_item(int index, const void* items) {
  return vec_copy((*static_cast<const std::vector<QuestionItem>*>(items))[static_cast<size_t>(index)].text);
}

// The buffer on a question: its window row moved by the lines between,
// half the window down when that falls outside it.
void move_to(EditBuffer& b, const QuestionItem& q) {
  int row = static_cast<int>(b.row) + static_cast<int>(q.line) - static_cast<int>(b.line_number);
  edbuf_seek(q.record, 1);
  b.line_number = q.line;
  qindex_locate();
  int height = text_height();
  if (row < 0 || row >= height) row = std::min(height / 2, static_cast<int>(q.line) - 1);
  b.row = static_cast<uint16_t>(std::max(row, 0));
}

bool key_waiting() {
  input_pump(0);
  return kbd_key_ready() != 0;
}

// The question viewer on the buffer's current line: the file read only in
// the two bottom rows, the line on the first of them, until 513, 514 or
// 610; 547 saves the file. The line, the place and the window are put back.
void question_view(EditBuffer& b) {
  EditorState& e = editor_state();
  CursorPlace kept = cursor_place(b);
  ScopedValue<uint16_t> flags(b.flags, static_cast<uint16_t>(b.flags | kBufReadOnly));
  {
    OpenWindow rows(window_open(23, 0, 24, 79, kWinPlain, windows_state().colour_set[e.text_window], 0));
    ScopedValue<int> text_window(e.text_window, rows.get());
    ScopedValue<int16_t> window(b.window, static_cast<int16_t>(rows.get()));
    b.row = 0;
    redraw_window();
    for (;;) {
      int k = get_key_nomouse(0);
      if (k < 0 || k == kKeyAccept || k == kKeyCancel || k == kKeyEsc || k == kKeyRedraw) break;
      if (k == kKeySave) save_now(b);
      else if (!movement(k)) alarm();
    }
  }
  cursor_place_restore(b, kept);
  line_cursor_reset();
}

// The list's keys until Enter (true) or Escape; the buffer follows the
// selection. Browsing, Enter shows the question in the viewer instead.
bool choose(EditBuffer& b, const std::vector<QuestionItem>& items, int current, bool browse) {
  int height = text_height();
  OpenWindow list_window(window_open(1, kListLeft, height, 79, kWinPlain, 3, 0));
  ListWindow l;
  list_in_window(l, question_item, &items, static_cast<int>(items.size()), current, height);
  for (;;) {
    int k = get_key_list(0, l);
    if ((k == kKeyEnter || k == kKeyAccept) && browse && l.current >= 0 && l.current < l.count) {
      question_view(b);
      redraw_window();
      list_window_keys(0, l);
      continue;
    }
    if (k == kKeyEnter || k == kKeyAccept) return true;
    if (k < 0 || k == kKeyEsc || k == kKeyCancel) return false;
    int before = l.current;
    list_window_keys(k, l);
    if (l.current == before || l.current < 0 || l.current >= l.count) continue;
    move_to(b, items[static_cast<size_t>(l.current)]);
    if (!key_waiting()) redraw_window();
  }
}

// The questions of the buffer's index as list items; current is the
// buffer's current question among them.
std::vector<QuestionItem> question_items(const EditBuffer& b, int& current) {
  std::vector<QuestionItem> items;
  current = 0;
  for (size_t k = 1; k < b.qindex.size(); ++k) {
    const QuestionIndexEntry& q = b.qindex[k];
    if (q.line == 0) continue;
    if (k == b.qindex_pos) current = static_cast<int>(items.size());
    items.push_back({q.line, q.record, item_text(b, q.record)});
  }
  return items;
}

// An item's text as a group's content: its marks left out, trailing blanks cut.
std::string plain_item(const std::string& text) {
  return std::string(renumber_detail::trim(without_marks(text, kMarkByte)));
}

// A table specification's list: its questionnaire's questions (opened as
// its linked buffer); the number of the question chosen by 612 is typed at
// the cursor.
void table_question_list(EditBuffer& t, bool browse) {
  EditBuffer* q = linked_questionnaire(t);
  int current = 0;
  std::vector<QuestionItem> items;
  if (q) items = question_items(*q, current);
  if (items.empty()) {
    alarm();
    return;
  }
  std::vector<std::string> texts;
  for (const QuestionItem& item : items) texts.push_back(plain_item(item.text));
  int chosen = pick_in_list(texts, 0, kListLeft, text_height());
  if (chosen < 0 || browse) return;
  std::string number(renumber_detail::trim(renumber_detail::field_text(
      edbuf_line_text(*q, items[static_cast<size_t>(chosen)].record), 1, q->width)));
  editor_state().pending_keys += number;
}

}  // namespace

std::string question_pick(const std::string& old) {
  EditBuffer& b = buf();
  int current = 0;
  std::vector<QuestionItem> items = question_items(b, current);
  if (items.empty()) {
    alarm();
    return "";
  }
  std::vector<std::string> texts;
  for (size_t i = 0; i < items.size(); ++i) {
    texts.push_back(plain_item(items[i].text));
    if (!old.empty() && texts.back() == old) current = static_cast<int>(i);
  }
  int chosen = pick_in_list(texts, current, kListLeft, text_height());
  return chosen < 0 ? std::string() : texts[static_cast<size_t>(chosen)];
}

EditBuffer* linked_questionnaire(EditBuffer& t) {
  if (t.linked) return t.linked;
  // The questionnaire's name: the table specification's without the
  // character before the extension (the job name and one character).
  const std::string& name = t.file_name;
  size_t dot = name.rfind('.'), slash = name.find_last_of("/\\");
  size_t stem = slash == std::string::npos ? 0 : slash + 1;
  if (dot == std::string::npos || dot < stem + 2) return nullptr;
  std::string path = name.substr(0, dot - 1) + name.substr(dot);
  int slot = free_handle_slot();
  if (slot == 0 || !file_exists_text(path)) {
    edit_tell(kPanelNoFileMatches, {path});
    return nullptr;
  }
  EditBuffer* before = edbuf_current();
  EditBuffer* opened = edbuf_load(path, slot, kFileQuestionnaire, kOpenReadOnly) ? edbuf_current() : nullptr;
  edbuf_select(before);
  t.linked = opened;
  return opened;
}

void question_list_command(bool browse) {
  EditBuffer& b = buf();
  if (b.file_type == kFileTables) return table_question_list(b, browse);
  if (b.file_type != kFileQuestionnaire) {
    alarm();
    return;
  }
  int current = 0;
  std::vector<QuestionItem> items = question_items(b, current);
  if (items.empty()) {
    alarm();
    return;
  }
  EditorState& e = editor_state();
  CursorPlace kept = cursor_place(b);
  bool chosen = false;
  {
    // The text beside the list, in a window of its own for the while.
    OpenWindow beside(window_open(1, 0, text_height(), kListLeft - 1, kWinPlain, windows_state().colour_set[e.text_window], 0));
    ScopedValue<int> text_window(e.text_window, beside.get());
    ScopedValue<int16_t> window(b.window, static_cast<int16_t>(beside.get()));
    redraw_window();
    chosen = choose(b, items, current, browse) && !browse;
  }
  if (!chosen) cursor_place_restore(b, kept);
  line_cursor_reset();
  e.wanted = 0;
  redraw_window();
}

}  // namespace zq::editor_detail
