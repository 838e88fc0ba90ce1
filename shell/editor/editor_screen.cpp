// The editor's screen: its windows, the lines drawn in the text window, the
// window redrawn, scrolled and moved in, the ruler, the block's highlight,
// the status line with the field's prompt and the key read, and the
// one-row questions.
#include <algorithm>
#include <bit>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/strings/vstr.h"
#include "shell/core/forms.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/editor/editor_detail.h"
#include "shell/editor/layout.h"
#include "shell/editor/linecursor.h"
#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/input/linefields.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq::editor_detail {

namespace {

constexpr int kTextColours = 0;     // the text window: its third pair highlights
constexpr int kStatusColours = 2;
constexpr int kMsgPromptLabels = 28;
constexpr int kMsgRulerLabel = 367;
constexpr int kMsgNotYetNames = 6302;
// Code page 437: the search markers, the ruler's fill and its ticks.
constexpr uint8_t kLineStartMarker = 0x10, kForwardMarker = 0x19, kBackwardMarker = 0x18;
constexpr uint8_t kRulerFill[3] = {0, 0xC4, 0xCD}, kRulerTick[3] = {0, 0xC2, 0xCF};

EditorState& ed() { return editor_state(); }

// The code byte of the normal attribute's mark: the window's own colour.
constexpr char kNormalMarkCode = static_cast<char>(kMarkNormal - kMarkCodeBase);

// Eight cells a step as one vector of 16-bit cells (and eight characters as
// one of bytes), so that the loops of a row use the processor's vector
// instructions.
using Chars8 = uint8_t __attribute__((vector_size(8)));
using Cells8 = uint16_t __attribute__((vector_size(16)));
using Chars16 = uint8_t __attribute__((vector_size(16)));
using Cells16 = uint16_t __attribute__((vector_size(32)));

// Cells from characters, one attribute (in the high bytes) for them all.
// From eight on, the last step takes the last eight, over cells the step
// before made already (with the same values), so that no cell is left to
// make one at a time.
void put_cells(uint16_t* out, const char* chars, int n, uint16_t attr) {
  if (n < 8) {
    for (int k = 0; k < n; ++k) out[k] = static_cast<uint16_t>(attr | static_cast<uint8_t>(chars[k]));
    return;
  }
  auto eight = [&](int k) {
    Chars8 ch;
    std::memcpy(&ch, chars + k, sizeof ch);
    Cells8 v = __builtin_convertvector(ch, Cells8) | attr;
    std::memcpy(out + k, &v, sizeof v);
  };
  if (n < 16) {
    eight(0);
    eight(n - 8);
    return;
  }
  // Sixteen a step on longer texts (a row of a page).
  auto sixteen = [&](int k) {
    Chars16 ch;
    std::memcpy(&ch, chars + k, sizeof ch);
    Cells16 v = __builtin_convertvector(ch, Cells16) | attr;
    std::memcpy(out + k, &v, sizeof v);
  };
  int k = 0;
  for (; k + 16 <= n; k += 16) sixteen(k);
  if (k < n) sixteen(n - 16);
}

void fill_cells(uint16_t* out, int n, uint16_t cell) {
  if (n < 8) {
    for (int k = 0; k < n; ++k) out[k] = cell;
    return;
  }
  const Cells8 v = Cells8{} + cell;
  int k = 0;
  for (; k + 8 <= n; k += 8) std::memcpy(out + k, &v, sizeof v);
  if (k < n) std::memcpy(out + n - 8, &v, sizeof v);
}

// A display-form text on a row of the current window from a column, every
// byte a cell (control bytes show as their glyphs), attribute marks changing
// the colour; the rest of the row blank.
void paint(int row, int col, std::string_view display) {
  WindowRec& w = current_window();
  const uint8_t base = w.attribute;
  const int width = w.right - w.left + 1;
  // A cell a word: the character in its low byte, the attribute in its high
  // one, as the screen holds them (character, attribute) in memory.
  static_assert(std::endian::native == std::endian::little);
  uint16_t cells[256];
  uint16_t attr = static_cast<uint16_t>(base << 8);
  const int limit = std::min(width, 256);
  const size_t n = display.size();
  int c = col;
  for (size_t i = 0; i < n && c < limit;) {
    // The characters up to the next change of colour, then the change.
    size_t mark = display.find(kScreenMarkByte, i);
    size_t stop = std::min(mark == std::string_view::npos ? n : mark, i + static_cast<size_t>(limit - c));
    put_cells(cells + c, display.data() + i, static_cast<int>(stop - i), attr);
    c += static_cast<int>(stop - i);
    i = stop;
    if (i >= n || i != mark || i + 1 >= n) break;
    if (display[i + 1] == kNormalMarkCode) {
      attr = static_cast<uint16_t>(base << 8);
    } else {
      window_write(display.data() + i, 2);  // a change of colour, nothing written
      attr = static_cast<uint16_t>(w.attribute << 8);
    }
    i += 2;
  }
  w.attribute = base;
  if (c < limit) fill_cells(cells + c, limit - c, static_cast<uint16_t>(base << 8 | ' '));
  c = std::max(c, limit);
  if (c > col) vid_write_run(w.top + row, w.left + col, reinterpret_cast<const uint8_t*>(cells + col), c - col);
}

// paint for a text known to hold no screen mark byte: its cells at once.
void paint_plain(int row, int col, std::string_view display) {
  WindowRec& w = current_window();
  const int width = w.right - w.left + 1;
  uint16_t cells[256];
  const uint16_t attr = static_cast<uint16_t>(w.attribute << 8);
  const int limit = std::min(width, 256);
  int c = col;
  if (c < limit) {
    const int k = static_cast<int>(std::min(display.size(), static_cast<size_t>(limit - c)));
    put_cells(cells + c, display.data(), k, attr);
    c += k;
  }
  if (c < limit) fill_cells(cells + c, limit - c, static_cast<uint16_t>(attr | ' '));
  c = std::max(c, limit);
  if (c > col) vid_write_run(w.top + row, w.left + col, reinterpret_cast<const uint8_t*>(cells + col), c - col);
}

// Whether a text holds neither a stored mark byte nor a screen mark byte,
// sixteen bytes a step (the last step over the last sixteen): one pass in
// place of a search for each.
bool no_mark_bytes(std::string_view t) {
  using Bytes16 = uint8_t __attribute__((vector_size(16)));
  const size_t n = t.size();
  if (n < 16) {
    for (char ch : t)
      if (ch == kMarkByte || ch == kScreenMarkByte) return false;
    return true;
  }
  auto clean = [&](size_t k) {
    Bytes16 v;
    std::memcpy(&v, t.data() + k, sizeof v);
    auto hit = (v == static_cast<uint8_t>(kMarkByte)) | (v == static_cast<uint8_t>(kScreenMarkByte));
    uint64_t half[2];
    std::memcpy(half, &hit, sizeof half);
    return (half[0] | half[1]) == 0;
  };
  size_t k = 0;
  for (; k + 16 <= n; k += 16)
    if (!clean(k)) return false;
  return k == n || clean(n - 16);
}

int window_of(const EditBuffer& b) { return &b == ed().prompt_buffer ? ed().prompt_line_window : b.window; }
int left_of(const EditBuffer& b) { return &b == ed().prompt_buffer ? ed().prompt_col : 0; }

constexpr int kReadOnlyHelp = 1;   // the layout table's help for a file only shown

void draw_prompt_row() {
  if (ed().parts_help > 0) return show_help_entry(ed().parts_help);
  // A file only shown says how to go on from it in place of field prompts.
  if ((buf().flags & kBufReadOnly) && layout_help(kReadOnlyHelp) >= 0) return show_help_entry(kReadOnlyHelp);
  if (ed().prompt_window < 0) return;
  CurrentWindow in(ed().prompt_window);
  paint(0, 0, field_prompt_row());
}

void put_status(int col, std::string_view text) {
  WindowRec& w = current_window();
  // The cells that fit on the row, written as one run (drawn on every key).
  const int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(std::max(w.right - w.left - col + 1, 0))));
  if (n <= 0) return;
  uint8_t cells[2 * 128];
  for (int from = 0; from < n; from += 128) {
    const int k = std::min(n - from, 128);
    for (int i = 0; i < k; ++i) {
      cells[2 * i] = static_cast<uint8_t>(text[static_cast<size_t>(from + i)]);
      cells[2 * i + 1] = w.attribute;
    }
    vid_write_run(w.top, w.left + col + from, cells, k);
  }
}

std::string left_justified(long n, size_t width) {
  std::string s = std::to_string(n);
  s.resize(std::max(width, s.size()), ' ');
  return s;
}

void draw_status() {
  EditBuffer& b = buf();
  CurrentWindow in(ed().status_window);
  const EditorSearchState& s = editor_search();
  char marks[5] = {ed().overwrite ? 'O' : 'I', static_cast<char>(s.line_start ? kLineStartMarker : ' '),
                   static_cast<char>(s.backward ? kBackwardMarker : kForwardMarker),
                   (b.changes || b.changed2) ? '+' : ' ', 0};
  put_status(51, marks);
  put_status(60, left_justified(b.line_number, 5));
  paint_field(0, 60, 5, 2);
  put_status(69, b.line_kind == 0 ? left_justified(col_field(b.column), 2) : std::string(2, ' '));
  put_status(76, left_justified(b.column + 1, 3));
}

void close_transient() {
  if (ed().transient >= 0) form_window_close(ed().transient);
  ed().transient = -1;
}

int read_one_key() {
  EditorState& e = ed();
  if (!e.pending_keys.empty()) {
    int k = static_cast<unsigned char>(e.pending_keys[0]);
    e.pending_keys.erase(0, 1);
    return k;
  }
  for (;;) {
    int k = get_key_nomouse(1);
    if (k != kKeyLanguage) return k;
    // The field prompts in the other language.
    layout_state().variants = !layout_state().variants;
    spec_keywords_reload();
    draw_prompt_row();
    place_cursor();
  }
}

}  // namespace

// A panel in the current one-row window: the row below is taken in while
// it runs, so that the panel's closing line break does not scroll its row away.
int row_panel(const PanelCall& call, PanelVars vars, bool ask) {
  int n = windows_state().current;
  WindowRec& w = current_window();
  int top = w.top, left = w.left, bottom = w.bottom, right = w.right;
  bool grow = bottom < 24;
  if (grow) window_set_bounds(n, top, left, bottom + 1, right);
  int r = ask ? form(call, vars) : prompt(kPanelScreen, call, vars);
  if (grow) window_set_bounds(n, top, left, bottom, right);
  return r;
}

EditBuffer& buf() { return *edbuf_current(); }
bool specification(const EditBuffer& b) { return b.file_type <= kFileSample; }
bool at_end_line(const EditBuffer& b) {
  return b.rec_number == b.record ? le_u16(b.rec, kLinkNext) == 0 : false;
}
bool block_marked() { return ed().anchor.line != 0; }
uint16_t record_link(const EditBuffer& b, uint32_t r, int at) {
  if (r == 0 || r > edbuf_record_count(b)) return 0;
  return le_u16(b.image.data() + static_cast<size_t>(r - 1) * kRecordSize, static_cast<size_t>(at));
}

int text_height() { return ed().text_window >= 0 ? std::max(1, window_height(ed().text_window)) : 1; }

void open_screen() {
  EditorState& e = ed();
  e.status_window = window_open(0, 0, 0, 79, kWinPlain, kStatusColours, 0);
  row_panel(kPanelEditorStatusRow, {}, false);
  e.text_window = window_open(1, 0, 22, 79, kWinPlain, kTextColours, 0);
  e.prompt_window = window_open(23, 0, 24, 79, kWinPlain, kTextColours, 0);
  e.key_help.clear();
  draw_keys_line();
  windows_state().current = e.text_window;
}

void draw_keys_line() {
  EditorState& e = ed();
  if (e.prompt_window < 0) return;
  // The editor's own keys, or the line of the dialog that runs now.
  std::string keys = e.key_help.empty() ? panel_message(kPanelEditorKeys.msg)
                                        : msg_line(kPanelEditorKeyHelp.msg, e.key_help.back());
  keys = expand_key_refs_text(keys);
  if (!keys.empty() && keys[0] == '\x0B') keys.erase(0, 1);
  // Painted on the screen's last row (a panel would scroll it).
  CurrentWindow in(e.prompt_window);
  paint(1, 0, keys.substr(0, 79));
}

KeyHelp::KeyHelp(int line) {
  std::vector<int>& stack = ed().key_help;
  pushed_ = stack.size() < kKeyHelpMost;
  if (!pushed_) return;
  stack.push_back(line);
  draw_keys_line();
}

KeyHelp::~KeyHelp() {
  if (!pushed_) return;
  ed().key_help.pop_back();
  draw_keys_line();
}

void close_screen() {
  EditorState& e = ed();
  close_transient();
  if (e.ruler_window > 0) window_close(e.ruler_window, true);
  e.ruler_row = -1;
  if (e.prompt_window > 0) window_close(e.prompt_window, true);
  if (e.text_window > 0) {
    windows_state().current = e.text_window;
    window_cls();
    window_close(e.text_window, true);
  }
  if (e.status_window > 0) window_close(e.status_window, true);
  e.status_window = e.text_window = e.prompt_window = e.ruler_window = -1;
}

void draw_title() {
  EditorState& e = ed();
  if (e.status_window < 0) return;
  CurrentWindow in(e.status_window);
  WindowRec& w = current_window();
  for (int c = 0; c < 20; ++c) vid_put(w.top, w.left + c, ' ', w.attribute);
  const std::string& f = buf().file_name;
  StrVar name(vec_copy(f.substr(f.find_last_of("/\\") + 1)));
  locate(0, 0);
  row_panel(kPanelEditorTitle, {name}, false);
}

// A line's text on a row of the buffer's window, from its first shown column.
void draw_text(const EditBuffer& b, int row, std::string_view text) {
  int window = window_of(b);
  if (window < 0 || !line_cursor_state().redisplay) return;
  CurrentWindow in(window);
  int left = left_of(b);
  int width = std::max(window_width(window) - left, 0);
  // A line without marks or double-byte characters shows as it is.
  const bool dbcs = string_functions_state().dbcs;
  if (!dbcs && no_mark_bytes(text)) {
    size_t from = std::min<size_t>(b.first_column, text.size());
    paint_plain(row, left, text.substr(from, static_cast<size_t>(width)));
    return;
  }
  if (text.find(kMarkByte) == std::string_view::npos && !dbcs) {
    size_t from = std::min<size_t>(b.first_column, text.size());
    paint(row, left, text.substr(from, static_cast<size_t>(width)));
    return;
  }
  paint(row, left, marked_display(text, b.first_column, width));
}

void draw_line(EditBuffer& b) { draw_text(b, b.row, b.text); }

void draw_line_marked(EditBuffer& b, int from_col, int to_col) { draw_text_marked(b, b.text, from_col, to_col); }

void draw_text_marked(EditBuffer& b, std::string_view text, int from_col, int to_col) {
  draw_text(b, b.row, text);
  int window = window_of(b);
  if (window < 0) return;
  CurrentWindow in(window);
  int from = std::max(from_col - b.first_column, 0), to = std::min(to_col - b.first_column, window_width(window) - 1);
  if (to >= from) paint_field(b.row, left_of(b) + from, to - from + 1, 4);
}

int move_down(int n, bool draw) {
  EditBuffer& b = buf();
  const int h = text_height();
  if (!draw) {
    // Nothing drawn on the way (a page down): the lines passed over are not read.
    const int moved = edbuf_lines_forward(n);
    if (moved > 0) b.row = static_cast<uint16_t>(std::min(b.row + moved, h - 1));
    return moved;
  }
  int moved = 0;
  while (moved < n && edbuf_line_next() != 0) {
    ++moved;
    if (b.row + 1 >= h) {
      b.row = static_cast<uint16_t>(h - 1);
      if (draw) {
        CurrentWindow in(ed().text_window);
        const WindowRec& w = current_window();
        vid_scroll_up(w.top, w.left, w.bottom, w.right, w.attribute);
      }
    } else {
      ++b.row;
    }
    if (draw) draw_line(b);
  }
  return moved;
}

int move_up(int n, bool draw) {
  EditBuffer& b = buf();
  int moved = 0;
  while (moved < n && edbuf_line_prev() != 0) {
    ++moved;
    if (b.row > 0) {
      --b.row;
    } else if (draw) {
      CurrentWindow in(ed().text_window);
      const WindowRec& w = current_window();
      vid_scroll_down(w.top, w.left, w.bottom, w.right, w.attribute);
    }
    if (draw) draw_line(b);
  }
  return moved;
}

void redraw_window() {
  EditBuffer& b = buf();
  const int last = text_height() - 1;
  // The line on the top row: the current one's row lines above it (fewer at
  // the file's start), found by the links alone.
  uint32_t r = b.record;
  int above = 0;
  for (; above < std::min<int>(b.row, last); ++above) {
    uint32_t prev = record_link(b, r, kLinkPrev);
    if (prev == 0) break;
    r = prev;
  }
  b.row = static_cast<uint16_t>(above);
  int row = 0;
  std::string scratch;
  for (; row <= last && r != 0 && r <= edbuf_record_count(b); ++row) {
    draw_text(b, row, r == b.record ? std::string_view(b.text) : edbuf_line_view(b, r, scratch));
    r = record_link(b, r, kLinkNext);
  }
  {
    CurrentWindow in(ed().text_window);
    for (; row <= last; ++row) paint(row, 0, "");
  }
  qindex_locate();
}

void open_row() {
  CurrentWindow in(ed().text_window);
  const WindowRec& w = current_window();
  int top = w.top + buf().row;
  if (top <= w.bottom) vid_scroll_down(top, w.left, w.bottom, w.right, w.attribute);
}

void close_row() {
  CurrentWindow in(ed().text_window);
  const WindowRec& w = current_window();
  int top = w.top + buf().row;
  if (top <= w.bottom) vid_scroll_up(top, w.left, w.bottom, w.right, w.attribute);
}

void ruler_setup(int mode) {
  ed().ruler = mode == 1 || mode == 2 ? mode : 0;
  pane_place(ed().pane);
}

void pane_rows(int pane, int& top, int& bottom, int& ruler_row) {
  const int mode = ed().ruler;
  if (pane == 1 || pane == 2) {
    top = pane == 2 ? 1 : 12;
    bottom = pane == 2 ? 10 : 22;
    ruler_row = 11;
    return;
  }
  top = mode == 1 ? 2 : 1;
  bottom = mode == 2 ? 21 : 22;
  ruler_row = mode == 1 ? 1 : mode == 2 ? 22 : -1;
}

void pane_place(int pane) {
  EditorState& e = ed();
  if (e.text_window < 0) return;
  int top = 0, bottom = 0, ruler_row = -1;
  pane_rows(pane, top, bottom, ruler_row);
  window_set_bounds(e.text_window, top, 0, bottom, 79);
  if (ruler_row != e.ruler_row && e.ruler_window > 0) {
    // Closed where it stands: the panes drawn next cover its row.
    window_close(e.ruler_window, false);
    e.ruler_window = -1;
  }
  e.ruler_row = ruler_row;
  if (ruler_row >= 0 && e.ruler_window < 0)
    e.ruler_window = window_open(ruler_row, 0, ruler_row, 79, kWinPlain, kStatusColours, 0);
  windows_state().current = e.text_window;
  ruler_draw();
}

void ruler_draw() {
  EditorState& e = ed();
  if (e.ruler_window < 0) return;
  CurrentWindow in(e.ruler_window);
  // Between two panes without a ruler of its own the ruler of the top.
  const int style = e.ruler == 2 ? 2 : 1;
  std::string row(80, static_cast<char>(kRulerFill[style]));
  for (int k = 0; k <= 10; k += 2) {
    int c = field_col_w(k, buf().width);
    if (c >= 0 && c < 80) row[static_cast<size_t>(c)] = static_cast<char>(kRulerTick[style]);
  }
  std::string label = msg_line(kMsgRulerLabel, 0);
  if (label.size() < 80) row.replace(80 - label.size(), label.size(), label);
  paint(0, 0, row.substr(0, 79));
  vid_put(current_window().top, 79, static_cast<uint8_t>(row[79]), current_window().attribute);
}

void highlight_block() {
  EditorState& e = ed();
  // Column 0 in the normal colour again only where a block was shown.
  if (e.text_window < 0 || (!e.highlighted && !block_marked())) return;
  CurrentWindow in(e.text_window);
  const int h = text_height();
  e.highlighted = block_marked();
  // Rows of the block's lines (the cursor's row stands for its line) in the
  // highlight, the others normal: each row's cell painted once.
  int first = h, last = -1;
  if (block_marked() && e.start.buffer == &buf()) {
    EditBuffer& b = buf();
    first = static_cast<int>(b.row) - (static_cast<int>(b.line_number) - e.start.line);
    last = static_cast<int>(b.row) + (e.end.line - static_cast<int>(b.line_number));
  }
  for (int r = 0; r < h; ++r) paint_field(r, 0, 1, r >= first && r <= last ? 4 : 0);
}

void place_cursor() {
  EditBuffer& b = buf();
  int window = window_of(b);
  if (window < 0) return;
  windows_state().current = window;
  locate(b.row, left_of(b) + b.column - b.first_column);
  cursor_show();
}

int status_key() {
  EditorState& e = ed();
  if (&buf() != e.prompt_buffer) {
    draw_status();
    draw_prompt_row();
    highlight_block();
    value_popup();
  }
  place_cursor();
  int k = read_one_key();
  close_transient();
  place_cursor();
  if (k < 0) e.input_ended = true;
  return k;
}

int ask_row0(const PanelCall& call, PanelVars vars) {
  close_transient();
  int before = windows_state().current;
  int w = window_open(0, 0, 0, 79, kWinPlain, kStatusColours, 0);
  int answer = row_panel(call, vars, true);
  window_close(w, true);
  windows_state().current = before;
  return answer;
}

void notice_row0(const PanelCall& call, PanelVars vars) {
  close_transient();
  int before = windows_state().current;
  ed().transient = window_open(0, 0, 0, 50, kWinPlain, kStatusColours, 0);
  row_panel(call, vars, false);
  windows_state().current = before;
}

RowProgress::~RowProgress() {
  if (window_ > 0) window_close(window_, true);
}

void RowProgress::show(const PanelCall& call, PanelVars vars) {
  int before = windows_state().current;
  if (window_ < 0) window_ = window_open(0, 0, 0, 79, kWinPlain, kStatusColours, 0);
  else window_cls();
  row_panel(call, vars, false);
  windows_state().current = before;
}

void paint_row(int window, int row, std::string_view display) {
  CurrentWindow in(window);
  paint(row, 0, display);
}

void alarm() { alarm_beep(); }

void not_available(int code) {
  std::string name;
  for (int k = 0;; ++k) {
    std::string line = msg_line(kMsgNotYetNames, k);
    if (line.empty()) break;
    if (std::atoi(line.c_str()) == code) name = line.substr(line.find(' ') + 1);
  }
  if (name.empty()) name = key_name_text(code);
  StrVar n(vec_copy(name));
  form_window(kPanelEditorNotYet, {n});
}

void show_help_entry(int n) {
  int entry = layout_help(n);
  if (ed().prompt_window < 0 || entry < 0) return;
  std::string_view t = layout_text_a(entry);
  CurrentWindow in(ed().prompt_window);
  for (int row = 0; row < 2; ++row) {
    size_t nl = t.find('\n');
    paint(row, 0, std::string(t.substr(0, std::min<size_t>(nl, 79))));
    t = nl == std::string_view::npos ? std::string_view() : t.substr(nl + 1);
  }
}

std::string prompt_label(int line) { return msg_line(kMsgPromptLabels, line - 1); }

}  // namespace zq::editor_detail
