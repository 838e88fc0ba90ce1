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

// A number from 1 up in decimal at p; the end of its digits.
char* put_decimal(char* p, int n) {
  if (n >= 1000) return std::to_chars(p, p + 11, n).ptr;
  if (n >= 100) *p++ = static_cast<char>('0' + n / 100);
  if (n >= 10) *p++ = static_cast<char>('0' + n / 10 % 10);
  *p++ = static_cast<char>('0' + n % 10);
  return p;
}

void ansi_cup(std::string& out, int row, int col) {
  char text[32] = "\033[";
  char* end = put_decimal(text + 2, row + 1);
  *end++ = ';';
  end = put_decimal(end, col + 1);
  *end++ = 'H';
  out.append(text, end);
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
    caps.glyph_byte[b] = static_cast<uint8_t>(to.bytes[0]);
  }
  // The run of one-byte glyphs around the letters, and whether each sends
  // its own character.
  auto narrow = [&](int b) { return caps.glyph[b].length == 1; };
  int first = 'A', last = 'A';
  while (first > 0 && narrow(first - 1)) --first;
  while (last < 255 && narrow(last + 1)) ++last;
  caps.narrow_first = static_cast<uint8_t>(first);
  caps.narrow_last = static_cast<uint8_t>(last);
  caps.narrow_same = true;
  for (int b = first; b <= last; ++b) caps.narrow_same = caps.narrow_same && caps.glyph_byte[b] == b;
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

namespace {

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

// One row to be sent: its cells, what the terminal shows there, the columns
// to send and the column left out (the bottom-right cell where writing it
// would scroll; -1 none).
struct RowJob {
  int row = 0;
  const uint8_t* cells = nullptr;
  uint8_t* shown = nullptr;
  int columns = 0;
  int left_out = -1;
  bool all = false;
  int term_cols = 0;   // the terminal's width (past it the cursor's place is unknown)
};

// Cell by cell: each changed cell after the last one sent runs on; anywhere
// else the cursor is brought there and the pen set first.
void row_by_cells(const TermCaps& caps, const VideoState& video, FrameState& st, const RowJob& j, std::string& out) {
  // The job in locals: the writes into what is shown could alias it.
  const uint8_t* cells = j.cells;
  uint8_t* shown = j.shown;
  const int row = j.row, columns = j.columns, left_out = j.left_out;
  const bool all = j.all;
  Run run;
  // The cursor and pen in locals while characters run on (st is written
  // back before anything else reads it).
  int col = st.row == row ? st.col : -1, pen = st.pen;
  for (int c = 0; c < columns; ++c) {
    uint16_t cell = cell_at(cells, c);
    if (!all && cell == cell_at(shown, c)) continue;
    std::memcpy(shown + c * 2, &cell, 2);
    uint8_t ch = cells[c * 2], attr = cells[c * 2 + 1];
    if (c == left_out) continue;
    const Glyph& g = caps.glyph[ch];
    if (col == c && pen == attr && run.length + sizeof g.bytes <= sizeof run.bytes) {
      std::memcpy(run.bytes + run.length, g.bytes, sizeof g.bytes);  // the whole slot; the length counts
      run.length += g.length;
      ++col;
      continue;
    }
    run.flush(out);
    sync_cursor(st, row, col, j.term_cols);
    st.pen = pen;
    if (st.row != row || st.col != c) reach(caps, video, st, row, c, out);
    if (st.pen != attr) set_pen(caps, st, attr, out);
    out.append(g.bytes, g.length);
    col = c + 1;
    pen = st.pen;
  }
  run.flush(out);
  sync_cursor(st, row, col, j.term_cols);
  st.pen = pen;
}

// The row path takes eight cells (sixteen bytes, the characters in the
// even ones) a step as one vector of 16-bit cells, so that its loops have no
// branch a cell and the compiler uses the processor's vector instructions.
using Cells8 = uint16_t __attribute__((vector_size(16)));
using Signed8 = int16_t __attribute__((vector_size(16)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));
constexpr int kStep = 8;

Cells8 eight_cells(const uint8_t* p) {
  Cells8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool any_set(Cells8 v) {
  uint64_t w[2];
  std::memcpy(w, &v, sizeof w);
  return (w[0] | w[1]) != 0;
}

// What one pass over a row against what is shown tells.
struct RowLook {
  bool changed = false;     // some cell differs
  bool unchanged = false;   // some cell is as shown
  bool plain = false;       // one attribute, every character's glyph one byte
};

RowLook look_at_row(const TermCaps& caps, const uint8_t* cells, const uint8_t* shown, int n) {
  const uint16_t attr = static_cast<uint16_t>(cells[1] << 8);
  const int16_t first = caps.narrow_first, last = caps.narrow_last;
  Cells8 bad = {}, differ = {}, same = {};
  int c = 0;
  for (; c + kStep <= n; c += kStep) {
    Cells8 x = eight_cells(cells + c * 2), eq = x == eight_cells(shown + c * 2);
    Signed8 ch = reinterpret_cast<Signed8>(x & 0xFF);
    bad |= (x & 0xFF00) != attr;
    bad |= reinterpret_cast<Cells8>((ch < first) | (ch > last));
    differ |= ~eq;
    same |= eq;
  }
  RowLook look{any_set(differ), any_set(same), !any_set(bad)};
  for (; c < n; ++c) {
    uint8_t ch = cells[c * 2];
    bool eq = cell_at(cells, c) == cell_at(shown, c);
    look.changed = look.changed || !eq;
    look.unchanged = look.unchanged || eq;
    look.plain = look.plain && cells[c * 2 + 1] == cells[1] && ch >= caps.narrow_first && ch <= caps.narrow_last;
  }
  return look;
}

// The characters from..to of a row of one-byte glyphs: their own bytes, or
// through the table.
void append_glyphs(const TermCaps& caps, const uint8_t* cells, int from, int to, std::string& out) {
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(to - from + 1));
  char* p = out.data() + at;
  int c = from;
  if (caps.narrow_same) {
    // Sixteen cells to sixteen characters: the even bytes of two vectors.
    constexpr Bytes16 kEven = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};
    for (; c + 2 * kStep <= to + 1; c += 2 * kStep, p += 2 * kStep) {
      Bytes16 a, b;
      std::memcpy(&a, cells + c * 2, sizeof a);
      std::memcpy(&b, cells + c * 2 + sizeof a, sizeof b);
      Bytes16 chars = __builtin_shuffle(a, b, kEven);
      std::memcpy(p, &chars, sizeof chars);
    }
  }
  for (; c <= to; ++c) *p++ = static_cast<char>(caps.glyph_byte[cells[c * 2]]);
}

// The end of the span that begins with the changed cell c: its last changed
// cell before more unchanged ones than the cursor's reach.
int span_end(const RowJob& j, int c, int last) {
  int to = c;
  for (int gap = 0, k = c + 1; k <= last && gap <= kMaxGap; ++k) {
    if (cell_at(j.cells, k) != cell_at(j.shown, k)) {
      to = k;
      gap = 0;
    } else {
      ++gap;
    }
  }
  return to;
}

// A row of one attribute and one-byte glyphs: the changed cells in spans
// (changed cells more than the cursor's reach apart end a span, nearer ones
// send the cells between again), each span's cursor and pen set as for its
// first cell and its characters appended at once; the row copied once. The
// same bytes as cell by cell.
void plain_row_by_spans(const TermCaps& caps, const VideoState& video, FrameState& st, const RowJob& j, bool every,
                        std::string& out) {
  const int last = j.left_out >= 0 && j.left_out < j.columns ? j.left_out - 1 : j.columns - 1;
  auto changed = [&](int c) { return every || cell_at(j.cells, c) != cell_at(j.shown, c); };
  const uint8_t attr = j.cells[1];
  int c = 0, end = -1;
  while (c <= last && !changed(c)) ++c;
  while (c <= last) {
    int to = every ? last : span_end(j, c, last);
    if (st.row != j.row || st.col != c) reach(caps, video, st, j.row, c, out);
    if (st.pen != attr) set_pen(caps, st, attr, out);
    append_glyphs(caps, j.cells, c, to, out);
    st.row = j.row;
    st.col = end = to + 1;
    c = to + 1;
    while (c <= last && !changed(c)) ++c;
  }
  sync_cursor(st, j.row, end, j.term_cols);
  std::memcpy(j.shown, j.cells, static_cast<size_t>(j.columns) * 2);
}

void encode(const TermCaps& caps, const VideoState& video, int rows, int cols, FrameState& st, std::string& out,
            bool by_rows) {
  bool all = st.shown.size() != video.cells.size();
  if (all) st.shown.assign(video.cells.size(), 0);
  out.reserve(out.size() + video.cells.size() * 2);  // room for a frame of one attribute
  int draw_rows = std::min(video.rows, rows), draw_cols = std::min(video.cols, cols);
  // The last cell is left out where writing it would scroll.
  const int last_row = caps.skip_last_cell ? rows - 1 : -1;
  for (int r = 0; r < draw_rows; ++r) {
    const size_t row_at = static_cast<size_t>(r * video.cols) * 2;
    RowJob j{r, video.cells.data() + row_at, st.shown.data() + row_at, draw_cols, r == last_row ? cols - 1 : -1, all, cols};
    RowLook look = look_at_row(caps, j.cells, j.shown, draw_cols);
    if (!all && !look.changed) continue;
    if (by_rows && look.plain) plain_row_by_spans(caps, video, st, j, all || !look.unchanged, out);
    else row_by_cells(caps, video, st, j, out);
  }
  size_notice(caps, video, rows, cols, st, out);
  place_cursor(caps, video, rows, cols, st, out);
}

}  // namespace

void encode_frame(const TermCaps& caps, const VideoState& video, int rows, int cols, FrameState& st,
                  std::string& out) {
  encode(caps, video, rows, cols, st, out, true);
}

void encode_frame_by_cells(const TermCaps& caps, const VideoState& video, int rows, int cols, FrameState& st,
                           std::string& out) {
  encode(caps, video, rows, cols, st, out, false);
}

}  // namespace zq
