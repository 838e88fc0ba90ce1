// The frame encoder: a walk over the cells that changed, sending a cursor
// address only where the cursor is not already, and an attribute change only
// where the attribute differs from the one in force.
#include "shell/screen/termframe.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "runtime/strings/cp437.h"
#include "shell/screen/video.h"

namespace zq {

namespace {

// Plain characters for the glyphs when the terminal cannot take UTF-8.
char ascii_of(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  if (b == 0xB3 || b == 0xBA) return '|';
  if (b == 0xC4 || b == 0xCD) return '-';
  if ((b >= 0xB4 && b <= 0xDA && b != 0xB3 && b != 0xBA && b != 0xC4 && b != 0xCD)) return '+';
  if (b >= 0xB0 && b <= 0xB2) return '#';
  if (b >= 0xDB && b <= 0xDF) return '#';
  return b == 0 ? ' ' : '?';
}

void append_number(std::string& out, int n) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void ansi_cup(std::string& out, int row, int col) {
  out += "\033[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, col + 1);
  out += 'H';
}

// How an attribute byte shows: modes (1 bright, 2 blinking, 4 reverse) and
// colours (-1 for the terminal's default), as the terminal's colours allow.
// Black on black shows in the terminal's default colours.
struct Look {
  int modes = 0, fg = -1, bg = -1;
};

Look look_of(const TermCaps& caps, uint8_t attr) {
  int fg = attr & 15, bg = (attr >> 4) & 7;
  Look l;
  if (attr & 0x80) l.modes |= 2;
  if (caps.colours == 16) {
    if (fg || bg) l.fg = fg, l.bg = bg;
  } else if (caps.colours == 8) {
    if (fg & 8) l.modes |= 1;
    if ((fg & 7) || bg) l.fg = fg & 7, l.bg = bg;
  } else {
    // No colours: bright as bold, a coloured background as reverse video.
    if (fg & 8) l.modes |= 1;
    if (bg != 0) l.modes |= 4;
  }
  return l;
}

void set_pen(const TermCaps& caps, FrameState& st, uint8_t attr, std::string& out) {
  if (st.pen == attr) return;
  Look n = look_of(caps, attr), o;
  bool reset = st.pen < 0;
  if (!reset) {
    o = look_of(caps, static_cast<uint8_t>(st.pen));
    reset = (o.modes & ~n.modes) != 0 || (n.fg < 0 && o.fg >= 0 && caps.op.empty());
  }
  if (reset) {
    out += caps.sgr0;
    o = Look{};
  }
  int add = n.modes & ~o.modes;
  if (add & 1) out += caps.bold;
  if (add & 2) out += caps.blink;
  if (add & 4) out += caps.rev;
  if (n.fg < 0) {
    if (o.fg >= 0) out += caps.op;
  } else {
    if (n.fg != o.fg) out += caps.setaf[n.fg];
    if (n.bg != o.bg) out += caps.setab[n.bg];
  }
  st.pen = attr;
}

void move_to(const TermCaps& caps, FrameState& st, int row, int col, std::string& out) {
  if (st.row == row && st.col == col) return;
  term_move(caps, out, row, col);
  st.row = row;
  st.col = col;
}

// The cursor at col of row after characters were written there (col -1:
// nothing was, st still says where it is). Past the last column terminals
// differ, so its place is then unknown.
void sync_cursor(FrameState& st, int row, int col, int cols) {
  if (col < 0) return;
  bool known = col < cols;
  st.row = known ? row : -1;
  st.col = known ? col : -1;
}

// Reaches (row, col) on the cursor's row by sending the few unchanged cells
// in between again, when they are in the attribute in force; a cursor
// address otherwise.
constexpr int kMaxGap = 3;

void reach(const TermCaps& caps, const VideoState& video, FrameState& st, int row, int col, std::string& out) {
  if (st.row == row && st.col < col && col - st.col <= kMaxGap) {
    const uint8_t* cells = &video.cells[static_cast<size_t>(row * video.cols) * 2];
    bool same = true;
    for (int c = st.col; c < col && same; ++c) same = cells[c * 2 + 1] == st.pen;
    if (same) {
      for (int c = st.col; c < col; ++c) out += caps.glyph[cells[c * 2]].view();
      st.col = col;
      return;
    }
  }
  move_to(caps, st, row, col, out);
}

void size_notice(const TermCaps& caps, const VideoState& video, int rows, int cols, FrameState& st,
                 std::string& out) {
  if (rows >= video.rows && cols >= video.cols) return;
  char text[96];
  int n = std::snprintf(text, sizeof text, " The screen needs %d x %d; this terminal is %d x %d ", video.cols,
                        video.rows, cols, rows);
  n = std::min({n, static_cast<int>(sizeof text) - 1, cols - (caps.skip_last_cell ? 1 : 0)});
  move_to(caps, st, rows - 1, 0, out);
  out += caps.sgr0;
  out += caps.rev;
  out.append(text, static_cast<size_t>(std::max(n, 0)));
  out += caps.sgr0;
  st.pen = -1;
  st.row = st.col = -1;
  st.shown.clear();  // the notice covers cells: send them again next time
}

void place_cursor(const TermCaps& caps, const VideoState& video, int rows, int cols, FrameState& st,
                  std::string& out) {
  bool visible = (video.cursor_start & kCursorOffLine) == 0 && video.cur_row < rows && video.cur_col < cols;
  int mode = visible ? (video.cursor_end - video.cursor_start >= 3 ? 2 : 1) : 0;
  if (mode != st.cursor_mode) {
    out += mode == 0 ? caps.civis : mode == 2 && !caps.cvvis.empty() ? caps.cvvis : caps.cnorm;
    st.cursor_mode = mode;
  }
  if (visible) move_to(caps, st, video.cur_row, video.cur_col, out);
}

}  // namespace

void term_move(const TermCaps& caps, std::string& out, int row, int col) {
  if (caps.cup) caps.cup(out, row, col);
  else ansi_cup(out, row, col);
}

void term_glyphs(TermCaps& caps, bool utf8) {
  for (int b = 0; b < 256; ++b) {
    std::string g;
    if (utf8) append_utf8(g, cp437_to_unicode(static_cast<uint8_t>(b)));
    else g = std::string(1, ascii_of(static_cast<uint8_t>(b)));
    Glyph& to = caps.glyph[b];
    to.length = static_cast<uint8_t>(std::min(g.size(), sizeof to.bytes));
    std::copy_n(g.data(), to.length, to.bytes);
  }
}

TermCaps ansi_caps(bool utf8) {
  TermCaps c;
  c.sgr0 = "\033[m";
  c.bold = "\033[1m";
  c.blink = "\033[5m";
  c.rev = "\033[7m";
  c.op = "\033[39;49m";
  c.civis = "\033[?25l";
  c.cnorm = "\033[?12l\033[?25h";
  c.cvvis = "\033[?12;25h";
  c.clear = "\033[H\033[2J";
  // The adapter's colour numbers (blue = 1, red = 4) in ANSI order.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 16; ++i)
    c.setaf[i] = "\033[" + std::to_string((i & 8 ? 90 : 30) + kAnsi[i & 7]) + "m";
  for (int i = 0; i < 8; ++i) c.setab[i] = "\033[" + std::to_string(40 + kAnsi[i]) + "m";
  c.colours = 16;
  term_glyphs(c, utf8);
  return c;
}

// Characters that follow one another in one attribute are gathered here and
// added to the frame together.
struct Run {
  char bytes[1024];
  size_t length = 0;
  void flush(std::string& out) {
    out.append(bytes, length);
    length = 0;
  }
};

uint16_t cell_at(const uint8_t* cells, int c) {
  uint16_t v;
  std::memcpy(&v, cells + c * 2, 2);
  return v;
}

void encode_frame(const TermCaps& caps, const VideoState& video, int rows, int cols, FrameState& st,
                  std::string& out) {
  bool all = st.shown.size() != video.cells.size();
  if (all) st.shown.assign(video.cells.size(), 0);
  out.reserve(out.size() + video.cells.size() * 2);  // room for a frame of one attribute
  int draw_rows = std::min(video.rows, rows), draw_cols = std::min(video.cols, cols);
  Run run;
  // The last cell is left out where writing it would scroll.
  const int last_row = caps.skip_last_cell ? rows - 1 : -1, last_col = cols - 1;
  for (int r = 0; r < draw_rows; ++r) {
    const size_t row_at = static_cast<size_t>(r * video.cols) * 2;
    const uint8_t* cells = video.cells.data() + row_at;
    uint8_t* shown = st.shown.data() + row_at;
    // The cursor and pen in locals while characters run on (st is written
    // back before anything else reads it).
    int col = st.row == r ? st.col : -1, pen = st.pen;
    for (int c = 0; c < draw_cols; ++c) {
      uint16_t cell = cell_at(cells, c);
      if (!all && cell == cell_at(shown, c)) continue;
      std::memcpy(shown + c * 2, &cell, 2);
      uint8_t ch = cells[c * 2], attr = cells[c * 2 + 1];
      if (r == last_row && c == last_col) continue;
      const Glyph& g = caps.glyph[ch];
      if (col == c && pen == attr && run.length + sizeof g.bytes <= sizeof run.bytes) {
        std::memcpy(run.bytes + run.length, g.bytes, sizeof g.bytes);  // the whole slot; the length counts
        run.length += g.length;
        ++col;
        continue;
      }
      run.flush(out);
      sync_cursor(st, r, col, cols);
      st.pen = pen;
      if (st.row != r || st.col != c) reach(caps, video, st, r, c, out);
      if (st.pen != attr) set_pen(caps, st, attr, out);
      out.append(g.bytes, g.length);
      col = c + 1;
      pen = st.pen;
    }
    run.flush(out);
    sync_cursor(st, r, col, cols);
    st.pen = pen;
  }
  size_notice(caps, video, rows, cols, st, out);
  place_cursor(caps, video, rows, cols, st, out);
}

}  // namespace zq
