// The line editor: every key first goes here, the current line is edited in
// place until a command leaves it, and the line is then stored (a new line
// inserted, a changed one replaced) before the command goes back to the
// main loop. The one-line prompts are the same editor on a scratch buffer.
#include <algorithm>
#include <cctype>

#include "runtime/core/bytes.h"
#include "shell/core/forms.h"
#include "shell/editor/editor_detail.h"
#include "shell/editor/layout.h"
#include "shell/editor/linecursor.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/window.h"

namespace zq::editor_detail {

namespace {

// The commands that make the line editor leave the line, as they are.
constexpr int kLeaving[] = {kKeyUp, kKeyPgUp, kKeyDown, kKeyPgDn, kKeyAccept, kKeyFirst, kKeyLast, kKeyBackMarked,
                            kKeyForwardMarked, kKeyCut, kKeyPaste, kKeyComment, kKeyUncomment, kKeySave,
                            kKeyFindAgain, kKeyCopy, kKeyDialAction, kKeyOpenOther, kKeyNextFile, kKeyImport,
                            kKeyJoin, kKeyNothing, kKeySequence, kKeyRedraw, kKeyQuestionNumber, kKeyShowGroups,
                            kKeyRenumber, kKeyObjectBlock, kKeyGoToLine, kKeyConvert, kKeyOtherPane,
                            kKeySplitWindow, kKeyUpdate, kKeyCase, kKeyMark};
// The outcome of a key that stays on the line.
constexpr int kStay = kKeyStayed;

struct LineEdit {
  bool new_line = false, replace_first = false, left_by_enter = false;
  bool discarded = false;  // the line was put back as stored: nothing to store
  std::string remembered;
};

template <size_t N>
bool in(const int (&codes)[N], int k) {
  return std::find(std::begin(codes), std::end(codes), k) != std::end(codes);
}

bool has_file(const EditBuffer& b) { return b.channel != 0; }
bool layout_line(const EditBuffer& b) { return b.line_kind == 0 && specification(b); }
int right(const EditBuffer& b) { return layout_line(b) ? layout_right() : cursor_right(); }
int left(const EditBuffer& b) { return layout_line(b) ? layout_left() : cursor_left(); }

// Cursor moves without drawing.
struct Quiet : ScopedValue<bool> {
  Quiet() : ScopedValue<bool>(line_cursor_state().redisplay, false) {}
};

void trim_end(std::string& t) {
  size_t end = t.find_last_not_of(' ');
  t.resize(end == std::string::npos ? 0 : end + 1);
}

void begin_new_line(EditBuffer& b) {
  open_row();
  b.text.clear();
  line_cursor_reset();
  draw_line(b);
}

// The next number of a code group: from the nearest code line above (C in a
// questionnaire, a blank in a table specification), 0 after a question line
// (Q, W) or at the start of the file.
int next_group_number(const EditBuffer& b) {
  const char code = b.file_type == kFileQuestionnaire ? 'C' : ' ';
  const char head = b.file_type == kFileQuestionnaire ? 'Q' : 'W';
  unsigned char rec[kRecordSize];
  uint32_t r = le_u16(b.rec, kLinkPrev);
  for (uint32_t steps = edbuf_record_count(b); r != 0 && steps > 0 && edbuf_record_read(b, r, rec); --steps) {
    std::string t = edbuf_line_text(b, r);
    if (!t.empty() && t[0] == head) return 1;
    if (!t.empty() && t[0] == code) return std::atoi(t.substr(1, static_cast<size_t>(b.width)).c_str()) + 1;
    r = le_u16(rec, kLinkPrev);
  }
  return 1;
}

void tab(EditBuffer& b) {
  bool empty = b.text.find_first_not_of(' ') == std::string::npos;
  if (empty && (b.file_type == kFileQuestionnaire || b.file_type == kFileTables) && layout_line(b)) {
    std::string n = std::to_string(next_group_number(b));
    b.text = std::string(1, b.file_type == kFileQuestionnaire ? 'C' : ' ');
    b.text += std::string(n.size() < static_cast<size_t>(b.width) ? static_cast<size_t>(b.width) - n.size() : 0, ' ') + n;
    {
      Quiet q;
      line_cursor_reset();
      while (right(b)) {
      }
    }
    draw_line(b);
  }
  layout_next_field();
}

// A character typed: checked in a specification line's first column,
// upper-cased where asked, then inserted (or over the character there).
void type_char(LineEdit& le, int key) {
  EditBuffer& b = buf();
  bool byte = key >= 32 && key <= 255;
  if (!byte && key < kKeyTextDoubleByte) {
    alarm();
    return;
  }
  if (byte && layout_line(b) && b.column == 0) {
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (layout_line_starts(b.file_type).find(static_cast<char>(key)) == std::string_view::npos) {
      alarm();
      return;
    }
  }
  if (editor_state().forced_upper && key >= 'a' && key <= 'z') key -= 'a' - 'A';
  if (le.replace_first) {
    b.text.clear();
    line_cursor_reset();
    le.replace_first = false;
  }
  if (editor_state().overwrite && b.offset < b.text.size()) cursor_overwrite(key);
  else cursor_insert(key);
  right(b);
  draw_line(b);
}

// A slash in the number field: the digits typed so far go to the field's
// right end and the slash follows the field.
bool slash_in_number(EditBuffer& b) {
  if (!has_file(b) || (b.file_type != kFileQuestionnaire && b.file_type != kFileTables) || !layout_line(b)) return false;
  if (col_field(b.column) != 1 || b.text.empty() || b.text[0] == '/') return false;
  const size_t w = static_cast<size_t>(b.width);
  std::string digits = b.text.size() > 1 ? b.text.substr(1, w) : std::string();
  size_t a = digits.find_first_not_of(' ');
  digits = a == std::string::npos ? std::string() : digits.substr(a);
  trim_end(digits);
  std::string rest = b.text.size() > 1 + w ? b.text.substr(1 + w) : std::string();
  b.text = b.text.substr(0, 1) + std::string(w - std::min(w, digits.size()), ' ') + digits + rest;
  cursor_to_offset(1 + w);
  cursor_insert('/');
  right(b);
  draw_line(b);
  return true;
}

void discard(LineEdit& le, EditBuffer& b) {
  le.discarded = true;
  if (le.new_line && has_file(b)) close_row();
  edbuf_seek(b.record, 1);
  line_cursor_reset();
  editor_state().held = false;
  if (b.window == editor_state().text_window && b.window >= 0) redraw_window();
  else draw_line(b);
}

void line_kind_toggle(EditBuffer& b) {
  if (!specification(b)) return;
  size_t at = b.offset;
  b.line_kind = b.line_kind == 0 ? 1 : 0;
  if (b.line_kind == 1) b.layout_entry = -1;
  else cursor_to_offset(at);
}

// Backspace: the character left of the cursor goes (at a plain text's
// start the line joins the one above).
int backspace(EditBuffer& b) {
  if (b.offset == 0) return b.file_type == kFileText && has_file(b) ? kKeyJoinBack : kStay;
  left(b);
  cursor_delete();
  return kStay;
}

// Delete: the character under the cursor goes (a specification line keeps a
// line-start character first; at a plain text's end the next line joins).
int delete_key(EditBuffer& b) {
  if (b.offset >= b.text.size()) return b.file_type == kFileText && has_file(b) ? kKeyJoin : kStay;
  std::string before = b.text;
  cursor_delete();
  if (layout_line(b) && b.column == 0 && !b.text.empty() &&
      layout_line_starts(b.file_type).find(b.text[0]) == std::string_view::npos) {
    b.text = before;
    draw_line(b);
    alarm();
  }
  return kStay;
}

int enter(const LineEdit& le, EditBuffer& b) {
  if (!has_file(b)) return kKeyEnter;
  if (le.new_line) return kKeyMark;
  return b.file_type == kFileText ? kKeySplit : kKeyDown;
}

// The cursor's moves on the line.
int cursor_key(EditBuffer& b, int key) {
  switch (key) {
    case kKeyLeft:
      if (b.offset == 0 && b.line_number >= 2 && has_file(b)) {
        editor_state().wanted = kNoEnd;
        return kKeyUp;
      }
      left(b);
      return kStay;
    case kKeyRight:
      if (!right(b) && has_file(b)) return kKeyDown;
      return kStay;
    case kKeyLineStart:
      line_cursor_reset();
      draw_line(b);
      return kStay;
    case kKeyLineEnd:
      while (right(b)) {
      }
      return kStay;
    case kKeyPrevious: layout_prev_field(); return kStay;
    case kKeyNext: tab(b); return kStay;
    case kKeyWordLeft: cursor_word_left(); return kStay;
    case kKeyWordRight: cursor_word_right(); return kStay;
    case kKeyBracket: cursor_bracket_match(); return kStay;
    default: return 0;
  }
}

// Keys that change the line or the editor's modes.
int edit_key(LineEdit& le, EditBuffer& b, int key) {
  EditorSearchState& s = editor_search();
  switch (key) {
    case kKeyBs: return backspace(b);
    case kKeyDel: return delete_key(b);
    case kKeyDeleteToEnd:
      b.text.erase(std::min<size_t>(b.offset, b.text.size()));
      draw_line(b);
      return kStay;
    case kKeyDeleteWord: cursor_delete_word(); return kStay;
    case kKeyOverwrite: editor_state().overwrite = !editor_state().overwrite; return kStay;
    case kKeyLineKind: line_kind_toggle(b); return kStay;
    case kKeySearchForward: s.backward = false; return kStay;
    case kKeySearchBackward: s.backward = true; return kStay;
    case kKeySearchTurn: s.backward = !s.backward; return kStay;
    case kKeySearchMode: s.line_start = !s.line_start; return kStay;
    case '/':
      if (slash_in_number(b)) return kStay;
      type_char(le, key);
      // At a questionnaire line's start it opens the line's parts.
      if (has_file(b) && b.file_type == kFileQuestionnaire && layout_line(b) && b.offset == 1 && b.text[0] == '/')
        conditional_text_command();
      return kStay;
    default: break;
  }
  if (key > kKeyMarkFirst && key <= kKeyMarkLast) {
    if (layout_line(b) && b.offset == 0) alarm();
    else {
      cursor_insert(key);
      cursor_right();
      draw_line(b);
    }
    return kStay;
  }
  return 0;
}

// One key: the command to leave with, or kStay.
int handle(LineEdit& le, int key) {
  EditBuffer& b = buf();
  if (key == 0) return kStay;
  if (key < 0) return 0;
  if (key == kKeyEnter) return enter(le, b);
  if (key == kKeyCancel || key == kKeyRestore) {
    // Undo on a line with nothing to put back undoes the last change.
    bool untouched = le.new_line ? b.text.empty() : b.text == le.remembered;
    discard(le, b);
    return key == kKeyRestore && untouched && has_file(b) ? kKeyRestore : 0;
  }
  if (key == kKeyDelete) {
    if (!le.new_line) return kKeyDelete;
    discard(le, b);
    return 0;
  }
  if (key == kKeySearch || key == kKeyReplace) {
    std::string find = editor_state().find;
    if (!prompt_line(find, 7, true)) return kStay;
    std::string replace = editor_state().replace;
    if (key == kKeyReplace && !prompt_line(replace, 8, true)) return kStay;
    editor_state().find = find;
    editor_state().replace = replace;
    return key;
  }
  if (group_command(key)) return kStay;
  if (key == kKeyPromptNext || key == kKeyPromptBack) {
    prompt_page(key);
    return kStay;
  }
  if (key == kKeyAltZero || key == kKeyDiagnose) return key;
  if (in(kLeaving, key)) return key;
  if (int r = cursor_key(b, key); r != 0) return r;
  if (int r = edit_key(le, b, key); r != 0) return r;
  type_char(le, key);
  return kStay;
}

// On a question line, while the cursor is in its first fields, the marks'
// letters follow what is typed.
void after_key(EditBuffer& b) {
  std::string_view starts = layout_line_starts(b.file_type);
  if (!layout_line(b) || b.text.empty() || starts.empty() || b.text[0] != starts[0] || col_field(b.column) > 3) return;
  uint16_t mask = question_mask(b.text, b.width);
  if (mask != b.mask) {
    b.mask = mask;
    field_mask_string(mask);
  }
}

// The line stored as it is left; kStay when the work file could not take
// it (the line stays as typed) and the command does not save.
int finish(LineEdit& le, int command) {
  EditBuffer& b = buf();
  if (le.discarded) {
    editor_state().wanted = b.column;
    return command;
  }
  if (has_file(b)) {
    if (specification(b)) resync_line();
    // A new line left empty (but by Enter) is no line.
    if (le.new_line && b.text.empty() && !le.left_by_enter) {
      discard(le, b);
      editor_state().wanted = b.column;
      return command;
    }
    bool changed = le.new_line || b.text != le.remembered;
    if (changed && !store_line(b.text, le.new_line) && command != kKeySave && command != kKeyAccept) return kStay;
    if (changed && !editor_state().held) le.new_line = false;
    if (le.left_by_enter && !editor_state().held) move_down(1, true);
  }
  editor_state().wanted = b.column;
  return command;
}

}  // namespace

void cursor_to_wanted() {
  EditBuffer& b = buf();
  Quiet q;
  line_cursor_reset();
  if (layout_line(b)) layout_right_to(editor_state().wanted);
  else cursor_right_to(editor_state().wanted);
}

bool cursor_to_offset(size_t offset) {
  EditBuffer& b = buf();
  Quiet q;
  line_cursor_reset();
  if (layout_line(b)) {
    layout_right_to_offset(offset);
  } else {
    while (b.offset < offset) {
      cursor_right_plain(b.column + static_cast<int>(std::min<size_t>(offset - b.offset, 0xFFFF)));
      if (b.offset >= offset || !cursor_right()) break;
    }
  }
  return b.offset == offset;
}

void trim_line_end() { trim_end(buf().text); }

void resync_line() {
  EditBuffer& b = buf();
  std::string was = b.text;
  size_t at = b.offset;
  trim_end(b.text);
  cursor_to_offset(std::min(at, b.text.size()));
  trim_end(b.text);
  if (b.text != was) draw_line(b);
}

bool store_line(const std::string& text, bool is_new) {
  EditBuffer& b = buf();
  EditorState& e = editor_state();
  uint16_t record = b.record;
  if (is_new ? edbuf_insert(text) : edbuf_replace(text)) {
    e.held = false;
    return true;
  }
  bool told = e.held && e.held_new == is_new && e.held_text == text && e.held_record == record;
  e.held = true;
  e.held_new = is_new;
  e.held_text = text;
  e.held_record = record;
  b.text = text;
  if (!told) {
    StrVar name(vec_copy(b.file_name));
    form_window(kPanelEditorLineNotStored, {name});
  }
  return false;
}

int line_edit(int key) {
  EditBuffer& b = buf();
  LineEdit le;
  if (key == kKeyMark) {
    if (!has_file(b)) return key;
    le.new_line = true;
    key = 0;
  }
  if (key == kKeyReplaceTyped) {
    le.replace_first = true;
    key = status_key();
  }
  if (has_file(b) && at_end_line(b)) le.new_line = true;
  if (le.new_line) begin_new_line(b);
  le.remembered = b.text;
  for (;;) {
    int command = handle(le, key);
    if (command != kStay) {
      le.left_by_enter = le.new_line && command == kKeyMark && key == kKeyEnter;
      int r = finish(le, command);
      if (r != kStay) return r;
    } else {
      after_key(b);
    }
    key = status_key();
  }
}

int line_edit_key(int key) {
  LineEdit le;
  le.remembered = buf().text;
  int command = handle(le, key);
  if (command != kStay) return command;
  after_key(buf());
  return kKeyStayed;
}

EditBuffer scratch_line(const std::string& text) {
  const EditBuffer* caller = edbuf_current();
  EditBuffer scratch;
  scratch.file_type = kFileText;
  scratch.line_kind = 1;
  scratch.width = caller ? caller->width : 3;
  scratch.text = text;
  return scratch;
}

bool prompt_line(std::string& text, int label_line, bool replace, int row) {
  EditorState& e = editor_state();
  EditBuffer* caller = edbuf_current();
  EditBuffer scratch = scratch_line(text);
  scratch.layout_entry = caller ? caller->layout_entry : -1;
  int before = windows_state().current;
  e.prompt_line_window = window_open(row, 0, row, 79, kWinPlain, 2, 0);
  std::string label = prompt_label(label_line);
  window_write(label.data(), static_cast<int>(label.size()));
  scratch.window = static_cast<int16_t>(e.prompt_line_window);
  EditBuffer* kept_prompt = e.prompt_buffer;
  int kept_window = e.prompt_line_window;
  int kept_col = e.prompt_col;
  int kept_help = e.parts_help;
  bool kept_upper = e.forced_upper;
  e.prompt_buffer = &scratch;
  e.prompt_col = static_cast<int>(label.size()) + 1;
  e.forced_upper = false;
  e.parts_help = 0;
  edbuf_select(&scratch);
  line_cursor_reset();
  int result = 0;
  for (bool first = true;; first = false) {
    draw_line(scratch);
    int command = line_edit(first && replace ? kKeyReplaceTyped : status_key());
    if (command == 0 || command == kKeyCancel || e.input_ended) break;
    if (command == kKeyEnter || command == kKeyAccept) {
      text = scratch.text;
      result = 1;
      break;
    }
    alarm();
  }
  e.prompt_buffer = kept_prompt;
  e.prompt_col = kept_col;
  e.forced_upper = kept_upper;
  e.parts_help = kept_help;
  window_close(e.prompt_line_window, true);
  e.prompt_line_window = kept_window;
  windows_state().current = before;
  edbuf_select(caller);
  return result == 1;
}

}  // namespace zq::editor_detail
