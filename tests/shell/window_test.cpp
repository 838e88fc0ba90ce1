// Text windows on the headless screen: frames, titles, shadows, the stack,
// saved screens, writing with control characters, registered texts.
#include <string>
#include <vector>

#include "screen_fixture.h"

namespace zq {
namespace {

using Windows = HeadlessScreen;

void write(const std::string& s) { window_write(s.data(), static_cast<int>(s.size())); }

// The row's code-page-437 bytes from a column.
std::string cp(int r, int col, int n) { return screen_row_bytes(r, false).substr(static_cast<size_t>(col), static_cast<size_t>(n)); }

TEST_F(Windows, FramedWindowWithTitleOverText) {
  for (int r = 0; r < 6; ++r) write("Text below the window\r\n");
  int w = window_open(1, 2, 3, 12, kWinDouble, 0, vec_copy("Title"));
  EXPECT_EQ(w, 1);
  EXPECT_EQ(cp(0, 0, 16), "T\xC9\xCD\xCD Title \xCD\xCD\xBB w");
  EXPECT_EQ(cp(1, 0, 16), "T\xBA           \xBA w");
  EXPECT_EQ(cp(4, 0, 16), "T\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC w");
  EXPECT_EQ(cp(5, 0, 16), "Text below the w");
  window_close_restore(w);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(cp(r, 0, 21), "Text below the window");
}

TEST_F(Windows, FrameTitleAndRestoreGolden) {
  for (int r = 0; r < 6; ++r) {
    locate(r, 0);
    write("................");
  }
  int w = window_open(2, 2, 3, 11, kWinSingle, 0, vec_copy("Hi"));
  write("one\r\ntwo");
  // Shown as Unicode: the golden text of the top rows.
  EXPECT_EQ(row(1), ".\u250C\u2500\u2500\u2500 Hi \u2500\u2500\u2500\u2510..." + std::string(64, ' '));
  EXPECT_EQ(row(2), ".\u2502one       \u2502..." + std::string(64, ' '));
  EXPECT_EQ(row(3), ".\u2502two       \u2502..." + std::string(64, ' '));
  EXPECT_EQ(row(4), ".\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2518..." + std::string(64, ' '));
  window_close_restore(w);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(row(r).substr(0, 16), "................") << r;
}

TEST_F(Windows, ShadowAndTitleBar) {
  window_open(5, 10, 6, 19, kWinShadow, 2, vec_copy("Shadowed title too long"));
  EXPECT_EQ(row(4).substr(10, 10), "Shadowed t");
  // Two shadow columns right of the area on each row and a row below it.
  EXPECT_EQ(vid_attr(5, 20), 0x00);
  EXPECT_EQ(vid_attr(6, 21), 0x00);
  EXPECT_EQ(vid_attr(7, 12), 0x00);
  EXPECT_EQ(vid_attr(5, 10), 0x70);  // set 2's body: black on white
  EXPECT_EQ(vid_attr(4, 10), 0x4F);  // its titles: white on red
}

TEST_F(Windows, LongTitleLeavesTheFrameWithoutTitle) {
  window_open(2, 2, 3, 6, kWinDouble, 0, vec_copy("Much too long"));
  EXPECT_EQ(cp(1, 0, 10), " \xC9\xCD\xCD\xCD\xCD\xCD\xBB  ");
}

TEST_F(Windows, StackLimitsAndErrors) {
  EXPECT_EQ(error_of([] { window_open(0, 0, 24, 79, kWinDouble, 0, 0); }), 116);
  for (int i = 1; i < kWindows; ++i) EXPECT_EQ(window_open(1, 1, 2, 2, kWinPlain, 0, 0), i);
  EXPECT_EQ(error_of([] { window_open(0, 0, 24, 79, kWinPlain, 0, 0); }), 112);
  EXPECT_EQ(error_of([] { window_close(15, true); }), 104);
  window_close_keep(3);
  EXPECT_EQ(error_of([] { window_close(3, true); }), 103);
  EXPECT_EQ(windows_state().current, 14);
}

TEST_F(Windows, ClosingAnotherWindowKeepsTheCurrentOne) {
  for (int i = 1; i <= 5; ++i) window_open(i, i, i + 2, i + 10, kWinPlain, 0, 0);
  EXPECT_EQ(window_close_restore(3), 5);
  EXPECT_EQ(window_close_restore(5), 4);
  // The window current before 4 was 3, which is closed: the one before that
  // takes over, never a closed window.
  EXPECT_EQ(window_close_restore(4), 2);
  int w = window_open(1, 1, 2, 2, kWinPlain, 0, 0);
  EXPECT_EQ(window_close_restore(w), 2);
}

// The saved cells belong to the rectangle the window covered when it
// opened: new bounds set later restore exactly that rectangle on close.
TEST_F(Windows, CloseRestoresTheRectangleSavedAtOpen) {
  auto cells = [] {
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) rows.push_back(screen_row_bytes(r, false));
    return rows;
  };
  for (int r = 0; r < 25; ++r) {
    locate(r, 0);
    write(std::string(79, static_cast<char>('a' + r % 26)));
  }
  std::vector<std::string> before = cells();
  int w = window_open(5, 5, 7, 9, kWinSingle, 0, 0);  // outer rows 4-8, columns 4-10
  window_set_bounds(w, 1, 1, 23, 78);
  std::vector<std::string> open = cells();
  window_close_restore(w);
  std::vector<std::string> after = cells();
  for (size_t r = 0; r < 25; ++r) {
    if (r < 4 || r > 8) {
      EXPECT_EQ(after[r], open[r]) << r;  // outside the saved rectangle: nothing restored
      continue;
    }
    EXPECT_EQ(after[r].substr(0, 4), open[r].substr(0, 4)) << r;
    EXPECT_EQ(after[r].substr(4, 7), before[r].substr(4, 7)) << r;
    EXPECT_EQ(after[r].substr(11), open[r].substr(11)) << r;
  }
}

TEST_F(Windows, ControlCharactersInOutput) {
  int w = window_open(2, 0, 5, 19, kWinPlain, 0, 0);
  write("ab\t");
  EXPECT_EQ(window_col_rel(), 8);
  write("\r\b");  // backspace at the top-left corner blanks it and stays
  EXPECT_EQ(window_col_rel(), 0);
  EXPECT_EQ(window_cursor_row(), 0);
  EXPECT_EQ(row(2).substr(0, 3), " b ");
  write("\nX\by");
  EXPECT_EQ(row(3).substr(0, 2), "y ");
  write(std::string("a\0b", 3));
  EXPECT_EQ(row(3).substr(0, 4), "ya b");
  windows_state().hide_quoted = true;
  write("\r\n\"hidden\"shown");
  EXPECT_EQ(row(4).substr(0, 5), "shown");
  windows_state().hide_quoted = false;
  write("\x7f\x03" "C");
  EXPECT_EQ(vid_attr(4, 5), 0x0F);  // pair 2 of set 0
  window_close_keep(w);
}

TEST_F(Windows, WritingTheBottomRightCellScrolls) {
  window_open(2, 0, 3, 4, kWinPlain, 0, 0);
  write("first");
  write("secon");
  EXPECT_EQ(row(2).substr(0, 5), "secon");
  EXPECT_EQ(row(3).substr(0, 5), "     ");
  EXPECT_EQ(window_cursor_row(), 1);
  EXPECT_EQ(window_col_rel(), 0);
}

TEST_F(Windows, ScrollColourAndCursor) {
  window_open(0, 0, 2, 9, kWinPlain, 0, 0);
  write("line1\r\nline2\r\nline3");
  locate(0, 0);
  window_scroll(1);
  EXPECT_EQ(row(0).substr(0, 5), "line2");
  EXPECT_EQ(row(2).substr(0, 5), "     ");
  window_scroll(0);
  EXPECT_EQ(row(1).substr(0, 5), "line2");
  color(20, 1);
  EXPECT_EQ(windows_state().win[windows_state().current].attribute, 0x94);
  color(-1, 3);
  EXPECT_EQ(windows_state().win[windows_state().current].attribute, 0xB4);
  locate_abs(99, 5);  // the row is outside: only the column is taken
  EXPECT_EQ(cursor_col(), 5);
  EXPECT_EQ(cursor_row(), 1);
  cursor_hide();
  EXPECT_FALSE(vid_cursor_visible());
  EXPECT_TRUE(video_state().cursor_word & kCursorHiddenMark);
  cursor_show();
  EXPECT_TRUE(vid_cursor_visible());
}

TEST_F(Windows, RegisteredTextsCountTheWindowsOverThem) {
  locate(10, 10);
  screen_text_register(vec_copy("ab"), 5);
  ScreenText& t = windows_state().texts[0];
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(t.row, 10);
  int w = window_open(9, 12, 11, 20, kWinPlain, 0, 0);
  EXPECT_EQ(t.count, 2);
  window_close_restore(w);
  EXPECT_EQ(t.count, 1);
  window_cls();
  EXPECT_EQ(t.count, 0);
}

TEST_F(Windows, MessageWindowsFromTheirTexts) {
  int w = message_window(vec_copy("3 10 5 30 2 Notice"), 0);
  EXPECT_EQ(window_top(w), 3);
  EXPECT_EQ(window_width(w), 21);
  EXPECT_NE(row(2).find("Notice"), std::string::npos);
  window_close_restore(w);
  w = message_box_wrapped(vec_copy("4 5 10"), 0, vec_copy("the quick brown fox jumps"));
  EXPECT_EQ(window_height(w), 3);
  EXPECT_EQ(cp(4, 5, 10), "the quick ");
  EXPECT_EQ(cp(5, 5, 10), "brown fox ");
  EXPECT_EQ(cp(6, 5, 10), "jumps     ");
  EXPECT_EQ(cp(7, 4, 12), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
}

// A station without a screen has no image of one: clearing, drawing,
// scrolling, saving and restoring do nothing, and reads give nothing, so
// that a module run without a terminal never writes where no screen is.
TEST_F(Windows, WithoutAScreenDrawingDoesNothing) {
  video_state().cells.clear();
  video_state().cells.shrink_to_fit();
  int w = window_open(1, 2, 10, 40, kWinShadow, 0, vec_copy("Title"));
  window_cls();
  write("text\r\nmore text\r\n");
  window_scroll(1);
  window_scroll(-1);
  paint_field(0, 0, 5, 2);
  paint_rect(0, 0, 24, 79, 7, 1);
  vid_put(3, 3, 'x', 7);
  EXPECT_EQ(vid_char(3, 3), 0);
  EXPECT_EQ(screen_row_bytes(3, true), "");
  char row_bytes[160];
  EXPECT_EQ(screen_row_copy(row_bytes, sizeof row_bytes, 3), 0);
  window_close_restore(w);
  window_cls();
}

}  // namespace
}  // namespace zq
