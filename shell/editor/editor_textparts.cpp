// The editor of "/" lines: a multi-part text edited one part a row in an
// area of the screen (the rows scroll when there are more parts), with a
// part clipboard, centring, case change, the wrap of a word typed past the
// right edge, and the editor of a conditional group's branches, whose
// parts are edited by the same part editor.
#include <algorithm>

#include "shell/core/settings.h"
#include "shell/editor/edfile.h"
#include "shell/editor/editor_detail.h"
#include "shell/editor/linecursor.h"
#include "shell/editor/textparts.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/window.h"

namespace zq::editor_detail {

namespace {

constexpr size_t kMostParts = 25;    // an insertion past this many parts is refused
constexpr int kWrapColumn = 75;      // a character typed right of it wraps its word
constexpr int kSettingTabWidth = 34;
constexpr int kGroupPair = 2, kSelectedPair = 4;   // colour pairs of the area's rows
constexpr int kHelpGroup = 5, kHelpPart = 6, kHelpCondition = 7;

int tab_width() {
  int32_t t = setting_number(kSettingTabWidth);
  return t > 0 && t < 40 ? t : 4;
}

char separator() { return static_cast<char>(current_separator()); }

bool typeable(int key) { return (key >= 32 && key <= 255) || key >= kKeyTextDoubleByte; }

// One part editor: the parts, the area's window and the part on its first
// row, and the scratch buffer the current part is edited in.
struct Parts {
  std::vector<std::string> list;
  int window = -1;
  size_t first = 0, cur = 0;
  EditBuffer scratch;
  EditBuffer* caller = nullptr;

  int rows() const { return std::max(1, window_height(window)); }
  bool on_group() const { return part_is_group(scratch.text); }
  bool full() const { return list.size() >= kMostParts; }
};

// Paints one row of the area: part i (the current one as it is being
// edited), in the group pair for a group and the highlight for a selection.
void paint_part(const Parts& p, size_t i, bool selected) {
  int row = static_cast<int>(i - p.first);
  if (row < 0 || row >= p.rows()) return;
  std::string_view text;
  if (i == p.cur) text = p.scratch.text;
  else if (i < p.list.size()) text = p.list[i];
  size_t from = i == p.cur ? p.scratch.first_column : 0;
  paint_row(p.window, row, marked_display(text, static_cast<int>(from), window_width(p.window)));
  int pair = selected ? kSelectedPair : i < p.list.size() && part_is_group(text) ? kGroupPair : -1;
  if (pair < 0) return;
  CurrentWindow in(p.window);
  paint_field(row, 0, window_width(p.window), pair);
}

void paint_area(const Parts& p, size_t sel_from = 1, size_t sel_to = 0) {
  for (int r = 0; r < p.rows(); ++r) {
    size_t i = p.first + static_cast<size_t>(r);
    paint_part(p, i, i >= sel_from && i <= sel_to);
  }
}

// The current part's text back into the list.
void keep(Parts& p) {
  if (p.cur < p.list.size()) p.list[p.cur] = p.scratch.text;
}

// Part i made current with the cursor at byte offset `at` (npos: its end);
// the area scrolls to show it.
void go_to(Parts& p, size_t i, size_t at) {
  keep(p);
  p.cur = std::min(i, p.list.size() - 1);
  size_t was_first = p.first;
  if (p.cur < p.first) p.first = p.cur;
  if (p.cur >= p.first + static_cast<size_t>(p.rows())) p.first = p.cur - static_cast<size_t>(p.rows()) + 1;
  p.scratch.text = p.list[p.cur];
  p.scratch.row = static_cast<uint16_t>(p.cur - p.first);
  p.scratch.line_number = static_cast<uint16_t>(p.cur + 1);
  p.scratch.first_column = 0;
  line_cursor_reset();
  cursor_to_offset(std::min(at, p.scratch.text.size()));
  if (p.first != was_first) paint_area(p);
  else draw_line(p.scratch);
}

// A part inserted before part i (refused when the list is full).
bool insert_part(Parts& p, size_t i, std::string text) {
  if (p.full()) {
    alarm();
    return false;
  }
  keep(p);
  p.list.insert(p.list.begin() + static_cast<std::ptrdiff_t>(i), std::move(text));
  if (i <= p.cur && p.cur + 1 < p.list.size()) ++p.cur;
  return true;
}

void delete_parts(Parts& p, size_t from, size_t to) {
  keep(p);
  p.list.erase(p.list.begin() + static_cast<std::ptrdiff_t>(from), p.list.begin() + static_cast<std::ptrdiff_t>(to) + 1);
  if (p.list.empty()) p.list.emplace_back();
  p.cur = std::min(from, p.list.size() - 1);
  p.scratch.text = p.list[p.cur];
  go_to(p, p.cur, 0);
  paint_area(p);
}

// Enter: the part split at the cursor (a group at its start), the right
// half a new part below with the cursor at its start.
void split_at_cursor(Parts& p) {
  if (p.full()) {
    alarm();
    return;
  }
  size_t at = p.on_group() ? 0 : p.scratch.offset;
  std::string right = p.scratch.text.substr(std::min(at, p.scratch.text.size()));
  p.scratch.text.resize(std::min(at, p.scratch.text.size()));
  if (!insert_part(p, p.cur + 1, right)) return;
  go_to(p, p.cur + 1, 0);
  paint_area(p);
}

// Two neighbouring parts joined (neither a group): the cursor where they meet.
void join_with(Parts& p, size_t upper) {
  keep(p);
  if (upper + 1 >= p.list.size() || part_is_group(p.list[upper]) || part_is_group(p.list[upper + 1])) {
    alarm();
    return;
  }
  size_t at = p.list[upper].size();
  p.list[upper] += p.list[upper + 1];
  p.list.erase(p.list.begin() + static_cast<std::ptrdiff_t>(upper) + 1);
  p.cur = upper;
  p.scratch.text = p.list[upper];
  go_to(p, upper, at);
  paint_area(p);
}

// A typed character past the wrap column: the word being typed (and what
// follows it) moves to a new part below, indented to the wrap indent.
void wrap(Parts& p) {
  EditBuffer& b = p.scratch;
  if (b.column <= kWrapColumn + 1 || p.full()) return;
  int indent = editor_state().wrap_indent >= 0 ? editor_state().wrap_indent : tab_width();
  size_t word = wrap_point(b.text, b.offset, indent);
  if (word == std::string::npos) return;
  size_t into = b.offset - word;
  std::string moved = std::string(static_cast<size_t>(indent), ' ') + b.text.substr(word);
  b.text.resize(word - 1);
  insert_part(p, p.cur + 1, moved);
  go_to(p, p.cur + 1, static_cast<size_t>(indent) + into);
  paint_area(p);
}

// Tab: blanks up to the next multiple of the tab width.
void tab_blanks(Parts& p) {
  size_t w = static_cast<size_t>(tab_width());
  for (size_t was = p.scratch.offset;; was = p.scratch.offset) {
    line_edit_key(' ');
    if (p.scratch.offset == was || p.scratch.offset % w == 0) return;
  }
}

// 544: the part clipboard at the cursor row, as many parts as fit.
void paste_parts(Parts& p) {
  const std::vector<std::string>& clip = editor_state().part_clip;
  if (clip.empty() || p.full()) {
    alarm();
    return;
  }
  keep(p);
  size_t room = std::min(clip.size(), kMostParts - p.list.size());
  p.list.insert(p.list.begin() + static_cast<std::ptrdiff_t>(p.cur), clip.begin(), clip.begin() + static_cast<std::ptrdiff_t>(room));
  p.scratch.text = p.list[p.cur];
  go_to(p, p.cur, 0);
  paint_area(p);
}

// The selection ended: the cursor on the part it reached, the area drawn.
void end_selection(Parts& p, size_t at) {
  p.scratch.text = p.list[std::min(p.cur, p.list.size() - 1)];
  go_to(p, at, 0);
  paint_area(p);
}

// 583: a run of parts selected from the current one.
void select_parts(Parts& p) {
  keep(p);
  size_t anchor = p.cur, at = p.cur;
  auto range = [&] { return std::pair{std::min(anchor, at), std::max(anchor, at)}; };
  for (;;) {
    auto [from, to] = range();
    paint_area(p, from, to);
    int key = status_key();
    if (key < 0 || editor_state().input_ended) return;
    switch (key) {
      case kKeyUp: at = at > 0 ? at - 1 : 0; break;
      case kKeyDown: at = std::min(at + 1, p.list.size() - 1); break;
      case kKeyPgUp: at = 0; break;
      case kKeyPgDn: at = p.list.size() - 1; break;
      case kKeyCopy:
      case kKeyCut:
        editor_state().part_clip.assign(p.list.begin() + static_cast<std::ptrdiff_t>(from),
                                        p.list.begin() + static_cast<std::ptrdiff_t>(to) + 1);
        if (key == kKeyCut) delete_parts(p, from, to);
        else end_selection(p, at);
        return;
      case kKeyDel:
      case kKeyDelete: delete_parts(p, from, to); return;
      case kKeyHidden2:
        for (size_t i = from; i <= to; ++i)
          if (!part_is_group(p.list[i])) p.list[i] = part_centred(p.list[i]);
        end_selection(p, at);
        return;
      case kKeyCase: {
        int kind = ask_row0(kPanelEditorCase);
        bool upper_next = true;
        for (size_t i = from; i <= to && kind >= 1 && kind <= 4; ++i)
          if (p.list[i].empty() || p.list[i][0] != '~') p.list[i] = case_convert(p.list[i], 1, kind, upper_next);
        end_selection(p, at);
        return;
      }
      case kKeyAccept:
      case kKeyCancel:
      case kKeyRestore:
      case kKeyDialAction: end_selection(p, at); return;
      default: break;
    }
    if (at < p.first || at >= p.first + static_cast<size_t>(p.rows())) {
      p.first = at < p.first ? at : at - static_cast<size_t>(p.rows()) + 1;
    }
  }
}

bool branch_edit(std::string& group, int top, int bottom);

// A group row's branches edited; the area drawn again afterwards.
void edit_group_row(Parts& p, int top, int bottom) {
  keep(p);
  std::string group = p.list[p.cur];
  EditBuffer* part_buffer = &p.scratch;
  branch_edit(group, top, bottom);
  edbuf_select(part_buffer);
  p.list[p.cur] = group;
  p.scratch.text = group;
  go_to(p, p.cur, 0);
  paint_area(p);
}

// A key that changes the part (typing, deleting) refused on a group row.
bool refused_on_group(const Parts& p, int key) {
  bool changes = typeable(key) || key == kKeyBs || key == kKeyDel || key == kKeyDeleteToEnd ||
                 key == kKeyDeleteWord || (key >= kKeyMarkFirst && key <= kKeyMarkLast);
  return changes && p.on_group();
}

// A character that stands before a "~" stays (Backspace, Delete).
bool guards_tilde(const Parts& p, int key) {
  const std::string& t = p.scratch.text;
  size_t at = p.scratch.offset;
  if (key == kKeyBs) return at > 0 && at < t.size() && t[at] == '~';
  if (key == kKeyDel) return at + 1 < t.size() && t[at + 1] == '~';
  return false;
}

// The keys that move between parts; false when key is none of them.
bool part_move(Parts& p, int key) {
  EditBuffer& b = p.scratch;
  size_t last = p.list.size() - 1;
  switch (key) {
    case kKeyUp:
      if (p.cur == 0) alarm();
      else go_to(p, p.cur - 1, b.offset);
      return true;
    case kKeyDown:
      // Below the last part an empty one, to type a new part into.
      if (p.cur == last && (b.text.empty() || !insert_part(p, last + 1, ""))) return true;
      go_to(p, p.cur + 1, b.offset);
      return true;
    case kKeyPgUp: go_to(p, 0, 0); return true;
    case kKeyPgDn: go_to(p, last, 0); return true;
    case kKeyLeft:
      if (b.offset != 0) return false;
      if (p.cur > 0) go_to(p, p.cur - 1, std::string::npos);
      return true;
    case kKeyRight:
      if (b.offset < b.text.size()) return false;
      if (p.cur < last) go_to(p, p.cur + 1, 0);
      return true;
    case kKeyBs:
      if (b.offset != 0) return false;
      if (p.cur > 0) join_with(p, p.cur - 1);
      return true;
    case kKeyDel:
      if (b.offset < b.text.size()) return false;
      if (p.cur < last) join_with(p, p.cur);
      return true;
    default: return false;
  }
}

// The part editor's own commands; false when key is none of them.
bool part_command(Parts& p, int key, int top, int bottom) {
  switch (key) {
    case kKeyEnter: split_at_cursor(p); return true;
    case kKeyDelete: delete_parts(p, p.cur, p.cur); return true;
    case kKeyHidden: editor_state().wrap_indent = p.scratch.column; return true;
    case kKeyNext: tab_blanks(p); return true;
    case kKeyPaste: paste_parts(p); return true;
    case kKeyMark: {
      std::string sep(1, separator());
      size_t at = p.cur;
      if (!insert_part(p, at, "~IF " + sep + sep + "~END")) return true;
      p.cur = at;
      p.scratch.text = p.list[at];
      edit_group_row(p, top, bottom);
      return true;
    }
    case kKeyHidden2:
      p.scratch.text = part_centred(p.scratch.text);
      go_to(p, p.cur, 0);
      return true;
    case kKeyDialAction: select_parts(p); return true;
    case kKeyEditGroup:
      if (p.on_group()) edit_group_row(p, top, bottom);
      else line_edit_key(key);
      return true;
    case kKeySequence:
      // The preview paints over the text window: the area drawn again.
      keep(p);
      sequence_preview();
      go_to(p, p.cur, p.scratch.offset);
      paint_area(p);
      return true;
    case kKeyRedraw: {
      keep(p);
      edbuf_select(p.caller);
      question_list_command(true);
      edbuf_select(&p.scratch);
      go_to(p, p.cur, p.scratch.offset);
      paint_area(p);
      return true;
    }
    default: return false;
  }
}

// The keys of the part editor until accept (true) or cancel (false).
bool edit_parts(Parts& p, int top, int bottom) {
  EditorState& e = editor_state();
  for (;;) {
    e.parts_help = p.on_group() ? kHelpGroup : kHelpPart;
    int key = status_key();
    if (key < 0 || e.input_ended) return false;
    if (key == kKeyAccept) return true;
    if (key == kKeyCancel || key == kKeyRestore) return false;
    if (refused_on_group(p, key) || guards_tilde(p, key) || (key == '~' && p.scratch.offset == 0)) {
      alarm();
      continue;
    }
    if (part_move(p, key) || part_command(p, key, top, bottom)) continue;
    int command = line_edit_key(key);
    if (command == kKeyStayed) {
      if (typeable(key)) wrap(p);
      continue;
    }
    alarm();
  }
}

// The part editor over rows top..bottom: its window and scratch buffer set
// up, and put back as they were afterwards.
bool run_parts(std::vector<std::string>& list, int top, int bottom, bool show_only) {
  EditorState& e = editor_state();
  Parts p;
  p.list = list.empty() ? std::vector<std::string>{""} : list;
  p.caller = edbuf_current();
  p.scratch = scratch_line("");
  // A text line's groups (formatted texts, answer areas) are made in it.
  p.scratch.flags = kBufPrompt;
  int before = windows_state().current;
  p.window = window_open(top, 0, bottom, 79, kWinPlain, 0, 0);
  p.scratch.window = static_cast<int16_t>(p.window);
  ScopedValue<int> help(e.parts_help, kHelpPart);
  ScopedValue<EditBuffer*> no_prompt(e.prompt_buffer, nullptr);
  edbuf_select(&p.scratch);
  p.scratch.text = p.list[0];
  go_to(p, 0, 0);
  paint_area(p);
  bool accepted = !show_only && edit_parts(p, top, bottom);
  if (accepted) {
    keep(p);
    list = p.list;
  }
  // Shown only: the parts stay on the screen, under what is edited next.
  window_close(p.window, !show_only);
  windows_state().current = before;
  edbuf_select(p.caller);
  return accepted;
}

// ---- The branch editor ----

// The branches' list at the top right of the screen, the selected one
// highlighted.
void draw_branch_list(int window, const std::vector<Branch>& branches, size_t sel) {
  CurrentWindow in(window);
  window_cls();
  for (size_t i = 0; i < branches.size() && static_cast<int>(i) < window_height(window); ++i) {
    paint_row(window, static_cast<int>(i), branch_list_text(branches[i]).substr(0, 21));
    if (i == sel) paint_field(static_cast<int>(i), 0, window_width(window), kSelectedPair);
  }
}

// A branch's header on row 0: its keyword, then its condition edited with
// the line editor; the key that left it.
int edit_header(Branch& br) {
  EditorState& e = editor_state();
  EditBuffer* caller = edbuf_current();
  EditBuffer scratch = scratch_line(br.condition);
  int before = windows_state().current;
  int window = window_open(0, 0, 0, 55, kWinPlain, 2, 0);
  std::string label = br.keyword;
  window_write(label.data(), static_cast<int>(label.size()));
  ScopedValue<EditBuffer*> prompt(e.prompt_buffer, &scratch);
  ScopedValue<int> prompt_window(e.prompt_line_window, window);
  ScopedValue<int> col(e.prompt_col, static_cast<int>(label.size()) + 1);
  ScopedValue<int> help(e.parts_help, 0);
  edbuf_select(&scratch);
  line_cursor_reset();
  int key = 0;
  for (;;) {
    draw_line(scratch);
    show_help_entry(kHelpCondition);
    key = status_key();
    if (key < 0 || e.input_ended) break;
    bool leaves = key == kKeyEnter || key == kKeyEditGroup || key == kKeyDelete || key == kKeyMark ||
                  key == kKeyAccept || key == kKeyCancel || key == kKeyUp || key == kKeyDown || key == kKeyPgUp ||
                  key == kKeyPgDn || key == kKeyFirst || key == kKeyLast;
    if (leaves) break;
    if (line_edit_key(key) != kKeyStayed) alarm();
  }
  br.condition = scratch.text;
  window_close(window, true);
  windows_state().current = before;
  edbuf_select(caller);
  return key;
}

bool branch_edit(std::string& group, int top, int bottom) {
  char sep = separator();
  std::vector<Branch> branches;
  for (const std::string& b : group_branches(group, sep)) branches.push_back(branch_read(b, sep));
  if (branches.empty()) branches.push_back(Branch{"IF", "", {}});
  size_t sel = 0;
  for (;;) {
    // The list framed from row 1, columns 57 to 79, one row a branch (as
    // many as the screen holds); the window's own rows are inside the frame.
    std::vector<std::string> shown = branches[sel].parts;
    run_parts(shown, top, bottom, true);
    int rows = static_cast<int>(std::min<size_t>(branches.size(), 21));
    int list = window_open(2, 58, rows + 1, 78, kWinSingle, 2, 0);
    draw_branch_list(list, branches, sel);
    int key = edit_header(branches[sel]);
    window_close(list, true);
    if (key <= 0 || key == kKeyAccept || key == kKeyCancel || editor_state().input_ended) break;
    switch (key) {
      case kKeyEnter:
      case kKeyEditGroup: run_parts(branches[sel].parts, top, bottom, false); break;
      case kKeyDelete:
        if (sel == 0) alarm();
        else branches.erase(branches.begin() + static_cast<std::ptrdiff_t>(sel--));
        break;
      case kKeyMark:
        branches.insert(branches.begin() + static_cast<std::ptrdiff_t>(sel) + 1, Branch{"ELSE", "", {}});
        ++sel;
        break;
      case kKeyUp:
        if (sel == 0) alarm();
        else --sel;
        break;
      case kKeyDown:
        if (sel + 1 >= branches.size()) alarm();
        else ++sel;
        break;
      case kKeyPgUp:
      case kKeyFirst: sel = 0; break;
      case kKeyPgDn:
      case kKeyLast: sel = branches.size() - 1; break;
      default: alarm(); break;
    }
  }
  std::vector<std::string> written;
  for (const Branch& b : branches) written.push_back(branch_write(b, sep));
  group = group_join(written, sep);
  return true;
}

}  // namespace

bool text_parts_edit(std::string& text, int top, int bottom) {
  std::vector<std::string> list = text_parts_split(text, separator());
  if (!run_parts(list, top, bottom, false)) return false;
  text = text_parts_join(list, separator());
  return true;
}

void conditional_text_command() {
  EditBuffer& b = buf();
  std::string text = b.text.size() > 1 ? b.text.substr(1) : std::string();
  int window = editor_state().text_window;
  int top = window >= 0 ? window_top(window) : 1, bottom = window >= 0 ? window_bottom(window) : 22;
  if (text_parts_edit(text, top, bottom)) b.text = "/" + text;
  line_cursor_reset();
  redraw_window();
}

}  // namespace zq::editor_detail
