// The terminal's frames: the bytes sent for a change, and, read back by a
// small terminal of our own, the characters and colours they leave.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shell/screen/termframe.h"
#include "shell/screen/video.h"

namespace zq {
namespace {

VideoState image(int rows = 25, int cols = 80) {
  VideoState v;
  v.rows = rows;
  v.cols = cols;
  v.cells.assign(static_cast<size_t>(rows * cols) * 2, 0);
  for (size_t i = 0; i < v.cells.size(); i += 2) {
    v.cells[i] = ' ';
    v.cells[i + 1] = 0x07;
  }
  v.cursor_start = kCursorOffLine;  // hidden unless a test shows it
  return v;
}

void put(VideoState& v, int row, int col, uint8_t ch, uint8_t attr) {
  size_t i = static_cast<size_t>(row * v.cols + col) * 2;
  v.cells[i] = ch;
  v.cells[i + 1] = attr;
}

std::string frame(const TermCaps& caps, const VideoState& v, FrameState& st, int rows = 25, int cols = 80) {
  std::string out;
  encode_frame(caps, v, rows, cols, st, out);
  return out;
}

// A terminal that understands what the ANSI capabilities send: cursor
// addresses, the attributes used, cursor modes and UTF-8 characters.
struct Screen {
  struct Cell {
    std::string glyph = "?";
    int fg = -1, bg = -1;
    bool bold = false, blink = false, rev = false;
  };
  int rows, cols, row = 0, col = 0;
  Cell pen;
  std::vector<Cell> cells;
  Screen(int r, int c) : rows(r), cols(c), cells(static_cast<size_t>(r * c)) {}

  void sgr(int n) {
    if (n == 0) pen = Cell{};
    else if (n == 1) pen.bold = true;
    else if (n == 5) pen.blink = true;
    else if (n == 7) pen.rev = true;
    else if (n >= 30 && n <= 37) pen.fg = n - 30;
    else if (n >= 90 && n <= 97) pen.fg = n - 90 + 8;
    else if (n >= 40 && n <= 47) pen.bg = n - 40;
    else if (n == 39) pen.fg = -1;
    else if (n == 49) pen.bg = -1;
    else ADD_FAILURE() << "attribute " << n;
  }

  void feed(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      if (s[i] == '\033') {
        ASSERT_EQ(s[i + 1], '[') << i;
        size_t j = i + 2;
        bool priv = s[j] == '?';
        if (priv) ++j;
        std::vector<int> args{0};
        for (; std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';'; ++j)
          if (s[j] == ';') args.push_back(0);
          else args.back() = args.back() * 10 + (s[j] - '0');
        char f = s[j];
        if (f == 'H') row = args[0] - 1, col = args.size() > 1 ? args[1] - 1 : 0;
        else if (f == 'm') for (int a : args) sgr(a);
        else ASSERT_TRUE(priv && (f == 'h' || f == 'l')) << s.substr(i, j - i + 1);
        i = j + 1;
        continue;
      }
      size_t n = 1;
      auto b = static_cast<unsigned char>(s[i]);
      if (b >= 0xF0) n = 4;
      else if (b >= 0xE0) n = 3;
      else if (b >= 0xC0) n = 2;
      ASSERT_TRUE(row >= 0 && row < rows && col >= 0 && col < cols) << "a character outside the screen";
      Cell c = pen;
      c.glyph = s.substr(i, n);
      cells[static_cast<size_t>(row * cols + col)] = c;
      ++col;
      i += n;
    }
  }
};

TermCaps caps16() { return ansi_caps(true); }

// What a cell of the attribute must show with 16 colours: ANSI numbers of
// the adapter's colours, black on black as the terminal's defaults.
void expect_shows(const Screen& s, const VideoState& v, const TermCaps& caps) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int r = 0; r < v.rows; ++r)
    for (int c = 0; c < v.cols; ++c) {
      size_t i = static_cast<size_t>(r * v.cols + c) * 2;
      const Screen::Cell& cell = s.cells[static_cast<size_t>(r * s.cols + c)];
      uint8_t attr = v.cells[i + 1];
      ASSERT_EQ(cell.glyph, caps.glyph[v.cells[i]].view()) << r << "," << c;
      int fg = attr & 15, bg = (attr >> 4) & 7;
      bool plain = fg == 0 && bg == 0;
      ASSERT_EQ(cell.fg, plain ? -1 : (fg & 8) + kAnsi[fg & 7]) << r << "," << c;
      ASSERT_EQ(cell.bg, plain ? -1 : kAnsi[bg]) << r << "," << c;
      ASSERT_EQ(cell.blink, (attr & 0x80) != 0) << r << "," << c;
    }
}

TEST(TermFrame, OneChangedCellSendsItsAddressAndTheCell) {
  TermCaps caps = caps16();
  VideoState v = image();
  FrameState st;
  frame(caps, v, st);
  EXPECT_EQ(frame(caps, v, st), "");  // nothing changed: nothing sent
  put(v, 12, 40, '#', 0x07);
  EXPECT_EQ(frame(caps, v, st), "\033[13;41H#");
  put(v, 12, 41, 0xCD, 0x1E);  // where the cursor is: no address, its colours, its glyph
  EXPECT_EQ(frame(caps, v, st), "\033[93m\033[44m\u2550");
  put(v, 12, 42, 'a', 0x1E);
  put(v, 12, 43, ' ', 0x1E);
  EXPECT_EQ(frame(caps, v, st), "a ");
  put(v, 12, 42, 'b', 0x1E);
  put(v, 12, 44, 'c', 0x1E);  // one unchanged cell between them in the same colours: sent again
  EXPECT_EQ(frame(caps, v, st), "\033[13;43Hb c");
}

TEST(TermFrame, AttributeChangesSendOnlyWhatDiffers) {
  struct Case {
    int colours;
    uint8_t from, to;
    std::string sent;  // before the character
  } cases[] = {
      {16, 0x07, 0x0F, "\033[97m"},
      {16, 0x1E, 0x70, "\033[30m\033[47m"},
      {16, 0x17, 0x1E, "\033[93m"},
      {16, 0x07, 0x00, "\033[39;49m"},          // black on black: the terminal's colours
      {16, 0x87, 0x07, "\033[m\033[37m\033[40m"},  // blinking off: everything again
      {16, 0x07, 0x87, "\033[5m"},
      {8, 0x07, 0x0F, "\033[1m"},                // bright as bold
      {8, 0x0F, 0x07, "\033[m\033[37m\033[40m"},
      {8, 0x08, 0x07, "\033[m\033[37m\033[40m"},
      {0, 0x07, 0x70, "\033[7m"},                // no colours: a background as reverse video
      {0, 0x70, 0x0F, "\033[m\033[1m"},
  };
  for (const Case& c : cases) {
    TermCaps caps = caps16();
    caps.colours = c.colours;
    VideoState v = image(1, 4);
    put(v, 0, 0, 'x', c.from);
    put(v, 0, 1, 'y', c.to);
    FrameState st;
    std::string out = frame(caps, v, st, 1, 4);
    size_t x = out.find('x'), y = out.find('y');
    ASSERT_NE(y, std::string::npos);
    EXPECT_EQ(out.substr(x + 1, y - x - 1), c.sent) << c.colours << " " << int(c.from) << " " << int(c.to);
  }
}

// Random images and random changes, each frame read back by the test's
// terminal: every cell shows its character and colours.
TEST(TermFrame, FramesLeaveTheImageOnTheTerminal) {
  TermCaps caps = caps16();
  std::mt19937 rnd(7);
  VideoState v = image();
  FrameState st;
  Screen s(25, 80);
  for (int round = 0; round < 60; ++round) {
    int changes = round == 0 ? 2000 : static_cast<int>(rnd() % (round % 5 == 0 ? 2000 : 40));
    for (int k = 0; k < changes; ++k) {
      int at = static_cast<int>(rnd() % 2000);
      // Few attributes, so that runs and gaps of one attribute occur.
      static constexpr uint8_t kAttrs[] = {0x07, 0x1E, 0x70, 0x00, 0x8F, 0x4F};
      put(v, at / 80, at % 80, static_cast<uint8_t>(rnd() % 256), kAttrs[rnd() % 6]);
    }
    s.feed(frame(caps, v, st));
    expect_shows(s, v, caps);
  }
}

// Rows of one attribute and one-byte glyphs go by spans through a table:
// over random frames (whole rows rewritten, sparse changes with gaps of
// every width, rows of several attributes or wide glyphs, the cursor moved,
// the bottom-right cell left out, terminals of other sizes) the row path
// sends the very bytes that the cell-by-cell walk sends and leaves the same
// state.
TEST(TermFrame, RowsBySpansSendTheBytesOfTheCellWalk) {
  std::mt19937 rnd(11);
  struct Shape {
    int rows, cols;
    bool skip_last, utf8;
  } shapes[] = {{25, 80, false, true}, {25, 80, true, true}, {24, 70, true, true}, {30, 100, false, false}};
  for (const Shape& sh : shapes) {
    TermCaps caps = ansi_caps(sh.utf8);
    caps.skip_last_cell = sh.skip_last;
    VideoState v = image();
    FrameState rows, cells;
    for (int round = 0; round < 80; ++round) {
      static constexpr uint8_t kAttrs[] = {0x07, 0x1E, 0x70};
      int kind = static_cast<int>(rnd() % 4);
      for (int r = 0; r < 25; ++r) {
        uint8_t attr = kAttrs[rnd() % 3];
        if (kind == 0 || rnd() % 5 == 0) {
          for (int c = 0; c < 80; ++c) put(v, r, c, static_cast<uint8_t>('A' + rnd() % 26), attr);
        } else {
          for (int c = static_cast<int>(rnd() % 6); c < 80; c += 1 + static_cast<int>(rnd() % 7))
            put(v, r, c, static_cast<uint8_t>(kind == 3 && rnd() % 9 == 0 ? 0xC4 : 'a' + rnd() % 26),
                kind == 2 && rnd() % 9 == 0 ? 0x4F : v.cells[static_cast<size_t>(r * 80) * 2 + 1]);
        }
      }
      v.cursor_start = rnd() % 3 == 0 ? kCursorOffLine : 6;
      v.cursor_end = 7;
      v.cur_row = static_cast<int>(rnd() % 25);
      v.cur_col = static_cast<int>(rnd() % 80);
      std::string by_rows, by_cells;
      encode_frame(caps, v, sh.rows, sh.cols, rows, by_rows);
      encode_frame_by_cells(caps, v, sh.rows, sh.cols, cells, by_cells);
      ASSERT_EQ(by_rows, by_cells) << sh.rows << "x" << sh.cols << " round " << round;
      ASSERT_EQ(rows.shown, cells.shown);
      ASSERT_EQ(rows.pen, cells.pen);
      ASSERT_EQ(rows.row, cells.row);
      ASSERT_EQ(rows.col, cells.col);
    }
  }
}

TEST(TermFrame, TheBottomRightCellIsLeftWhenWritingItWouldScroll) {
  TermCaps caps = caps16();
  caps.skip_last_cell = true;
  VideoState v = image(2, 3);
  put(v, 1, 2, 'z', 0x07);
  FrameState st;
  std::string out = frame(caps, v, st, 2, 3);
  EXPECT_EQ(out.find('z'), std::string::npos);
  caps.skip_last_cell = false;
  st.forget();
  EXPECT_NE(frame(caps, v, st, 2, 3).find('z'), std::string::npos);
}

TEST(TermFrame, ASmallTerminalIsToldAndRedrawnWhole) {
  TermCaps caps = caps16();
  VideoState v = image();
  FrameState st;
  std::string out = frame(caps, v, st, 20, 60);
  EXPECT_NE(out.find("\033[20;1H\033[m\033[7m The screen needs 80 x 25; this terminal is 60 x 20 "),
            std::string::npos);
  EXPECT_TRUE(st.shown.empty());
  Screen s(20, 60);
  s.feed(out);
  EXPECT_EQ(s.cells[19 * 60 + 1].glyph, "T");
  // Every cell again next time, since the notice covered some.
  EXPECT_GT(frame(caps, v, st, 20, 60).size(), 1000u);
}

TEST(TermFrame, TheCursorModeIsSentWhenItChangesAndThePlaceWhenShown) {
  TermCaps caps = caps16();
  VideoState v = image(2, 10);
  FrameState st;
  EXPECT_EQ(frame(caps, v, st, 2, 10).substr(0, 6), "\033[1;1H");
  EXPECT_EQ(frame(caps, v, st, 2, 10), "");
  v.cursor_start = 6;
  v.cursor_end = 7;
  v.cur_row = 1;
  v.cur_col = 4;
  EXPECT_EQ(frame(caps, v, st, 2, 10), caps.cnorm + "\033[2;5H");
  EXPECT_EQ(frame(caps, v, st, 2, 10), "");  // already there
  v.cursor_start = 0;  // a block cursor
  EXPECT_EQ(frame(caps, v, st, 2, 10), caps.cvvis);
  v.cursor_start = kCursorOffLine;
  EXPECT_EQ(frame(caps, v, st, 2, 10), caps.civis);
}

TEST(TermFrame, PlainTerminalsGetPlainCharacters) {
  TermCaps caps = ansi_caps(false);
  VideoState v = image(1, 4);
  put(v, 0, 0, 0xC9, 0x07);
  put(v, 0, 1, 0xCD, 0x07);
  put(v, 0, 2, 0xBA, 0x07);
  put(v, 0, 3, 0xDB, 0x07);
  FrameState st;
  std::string out = frame(caps, v, st, 1, 4);
  EXPECT_NE(out.find("+-|#"), std::string::npos) << out;
}

}  // namespace
}  // namespace zq
