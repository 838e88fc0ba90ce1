// Search and replace: a text found line by line in the search's direction
// (ignoring case), or, in the line-beginning mode, a line that begins with
// it (a question found by its number through the question index); the
// replacement asked at each place; a long search stopped by a key.
#include <algorithm>
#include <cctype>

#include "shell/core/forms.h"
#include "shell/editor/editor_detail.h"
#include "shell/editor/linecursor.h"
#include "shell/input/keyboard.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq::editor_detail {

namespace {

constexpr int kMsgBreakWindow = 274;
constexpr int kProgressLines = 50;

// The last search was stopped by the user (it then found nothing, but says nothing of it).
bool g_stopped = false;

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The search's progress on row 0: the line and the text.
class Progress {
 public:
  explicit Progress(const std::string& text) : text_(text) {}
  void show(long line) {
    int32_t n = static_cast<int32_t>(line);
    StrVar t(vec_copy(text_));
    row_.show(kPanelEditorSearching, {n, t});
  }

 private:
  std::string text_;
  RowProgress row_;
};

// A key pressed during the search: true when the user stops it.
bool stopped_by_key() {
  input_pump(0);
  if (!kbd_key_ready()) return false;
  kbd_key_read();
  OpenWindow w(form_window_open(kMsgBreakWindow));
  return form(kPanelBreakOff) != kPanelCancelled;
}

// The next line in the direction (forward it stops before the end line).
bool step_line(bool backward) {
  EditBuffer& b = buf();
  if (backward) return edbuf_line_prev() != 0;
  if (edbuf_line_next() == 0) return false;
  if (at_end_line(b)) {
    edbuf_line_prev();
    return false;
  }
  return true;
}

// The question line of number n through the question index.
bool question_by_index(int n) {
  EditBuffer& b = buf();
  for (size_t k = 1; k < b.qindex.size(); ++k) {
    const QuestionIndexEntry& q = b.qindex[k];
    if (q.line == 0) continue;
    std::string t = edbuf_line_text(b, q.record);
    if (t.size() < 2 || std::atoi(t.c_str() + 1) != n) continue;
    edbuf_seek(q.record, 1);
    b.line_number = q.line;
    qindex_locate();
    return true;
  }
  return false;
}

struct Walk {
  int moved = 0;        // lines moved, down positive
  bool stopped = false;
};

bool line_begins(std::string_view text, const std::string& find) {
  return text.size() >= find.size() && upper(text.substr(0, find.size())) == upper(find);
}

bool find_line_start(const std::string& find, Walk& w, Progress& p) {
  EditBuffer& b = buf();
  bool backward = editor_search().backward;
  if (b.file_type == kFileQuestionnaire && (find[0] == 'Q' || find[0] == 'q') &&
      question_by_index(std::atoi(find.c_str() + 1))) {
    w.moved = 1 << 20;  // shown from the top of the window
    return true;
  }
  while (step_line(backward)) {
    w.moved += backward ? -1 : 1;
    if (std::abs(w.moved) % kProgressLines == 0) p.show(b.line_number);
    if (stopped_by_key()) {
      w.stopped = true;
      return false;
    }
    if (line_begins(b.text, find)) return true;
  }
  return false;
}

// In the current line from a byte offset: the cursor on a match it can
// stop at; false when the line has none.
bool match_in_line(const std::string& find, size_t from) {
  EditBuffer& b = buf();
  std::string u = upper(b.text), f = upper(find);
  for (size_t at = u.find(f, from); at != std::string::npos; at = u.find(f, at + 1))
    if (cursor_to_offset(at)) return true;
  return false;
}

bool find_plain(const std::string& find, bool skip, Walk& w, Progress& p) {
  EditBuffer& b = buf();
  bool backward = editor_search().backward;
  size_t from = b.offset;
  if (skip && from < b.text.size()) from += mark_code_at(b.text, from) ? 2 : 1;
  if (match_in_line(find, from)) return true;
  while (step_line(backward)) {
    w.moved += backward ? -1 : 1;
    if (std::abs(w.moved) % kProgressLines == 0) p.show(b.line_number);
    if (stopped_by_key()) {
      w.stopped = true;
      return false;
    }
    if (match_in_line(find, 0)) return true;
  }
  return false;
}

// The search from the cursor (skip: after the character under it).
bool search(const std::string& find, bool mark, bool skip) {
  EditBuffer& b = buf();
  EditorState& e = editor_state();
  if (find.empty() || (at_end_line(b) && b.line_number == 1)) return false;
  CursorPlace kept = cursor_place(b);
  Progress progress(find);
  progress.show(b.line_number);
  Walk w;
  g_stopped = false;
  bool found = editor_search().line_start ? find_line_start(find, w, progress) : find_plain(find, skip, w, progress);
  if (!found && !w.stopped) {
    cursor_place_restore(b, kept);
    cursor_to_offset(kept.offset);
    return false;
  }
  if (!found && w.stopped) {
    g_stopped = true;
    line_cursor_reset();
  }
  int row = static_cast<int>(kept.row) + w.moved;
  if (row < 0 || row > text_height() - 2) {
    b.row = 0;
    redraw_window();
  } else {
    b.row = static_cast<uint16_t>(row);
  }
  if (editor_search().line_start) line_cursor_reset();
  e.wanted = b.column;
  if (found && mark) draw_line_marked(b, b.column, b.column + display_width(find) - 1);
  return found;
}

void replace_all_asked(const std::string& find, const std::string& with) {
  EditBuffer& b = buf();
  int32_t count = 0;
  bool all = false, any = false, skip = true;
  for (;;) {
    if (!search(find, true, skip)) break;
    any = true;
    int answer = all ? 4 : ask_row0(kPanelEditorReplaceAsk);
    if (answer == kPanelCancelled) answer = 1;
    if (answer == 3) break;
    if (answer == 2) all = true;
    skip = true;
    if (answer == 1) continue;
    size_t at = b.offset;
    std::string text = b.text.substr(0, at) + with + b.text.substr(std::min(b.text.size(), at + find.size()));
    if (!store_line(text, false)) break;
    cursor_to_offset(at + with.size());
    draw_line(b);
    ++count;
    skip = false;
  }
  if (any) notice_row0(kPanelEditorReplaced, {count});
  else if (!g_stopped) notice_row0(kPanelEditorNotFound);
  editor_state().wanted = b.column;
}

}  // namespace

bool find_next(const std::string& text, bool mark) { return search(text, mark, true); }

void find_command(int code) {
  EditorState& e = editor_state();
  if (e.find.empty()) return;
  if (code == kKeyReplace) {
    replace_all_asked(e.find, e.replace);
    return;
  }
  if (!find_next(e.find, true) && !g_stopped) {
    alarm();
    notice_row0(kPanelEditorNotFound);
  }
}

}  // namespace zq::editor_detail
