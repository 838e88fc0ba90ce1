// The cell image and its operations, read back through the headless backend.
#include <cstring>

#include "runtime/core/rtconfig.h"

#include "screen_fixture.h"

namespace zq {
namespace {

using Video = HeadlessScreen;

// Both corners are inclusive, so (4, 5) is painted and (4, 6) keeps 0x07. Foreground 20 is 16 + 4:
// the 16 becomes the blink bit 0x80, and background 1 moves to the high nibble, giving 0x80 + 0x10
// + 4 = 0x94.
TEST_F(Video, PaintRectangleAndBlinkingForeground) {
  paint_rect(2, 3, 4, 5, 20, 1);
  EXPECT_EQ(vid_attr(2, 3), 0x94);  // colour 4 blinking on blue
  EXPECT_EQ(vid_attr(4, 5), 0x94);
  EXPECT_EQ(vid_attr(4, 6), 0x07);
  // Rows 20 to 24 would fit on the screen, but the rectangle is dropped whole, not clipped.
  paint_rect(20, 70, 30, 79, 1, 1);  // outside the screen: ignored
  EXPECT_EQ(vid_attr(20, 70), 0x07);
}

TEST_F(Video, ScreenTextAndAttributesApart) {
  vid_put(0, 0, 0x01, 0x1E);
  vid_put(0, 1, 0xDB, 0x07);
  std::vector<std::string> lines = screen_lines();
  ASSERT_EQ(lines.size(), 25u);
  // Each of the two characters takes three bytes in UTF-8, hence six bytes for two cells.
  EXPECT_EQ(lines[0].substr(0, 6), "\u263A\u2588");
  EXPECT_EQ(screen_attr_lines()[0].substr(0, 4), "1E07");
}

TEST_F(Video, SaveAndRestoreRectangle) {
  for (int c = 0; c < 10; ++c) vid_put(1, c, static_cast<uint8_t>('0' + c), 0x07);
  // Two bytes per cell, character and attribute, for one row of ten columns.
  uint8_t saved[2 * 10];
  vid_save_rect(1, 0, 1, 9, saved);
  vid_clear_rect(0, 0, 24, 79, 0x07);
  EXPECT_EQ(screen_row_bytes(1, false).substr(0, 3), "   ");
  vid_restore_rect(1, 0, 1, 9, saved);
  EXPECT_EQ(screen_row_bytes(1, false).substr(0, 10), "0123456789");
}

TEST_F(Video, SharedCellsAt80ColumnOffsets) {
  static std::vector<int> offsets;
  offsets.clear();
  video_state().share_cell = [](uint16_t off, uint8_t, uint8_t) { offsets.push_back(off); };
  video_state().cols = 132;
  video_state().backend = nullptr;
  vid_init();
  vid_put(2, 5, 'x', 7);
  video_state().share_cell = nullptr;
  ASSERT_EQ(offsets.size(), 1u);
  // The offset keeps 80 cells to a row even with 132 columns: 330 here, not (2 * 132 + 5) * 2 =
  // 538.
  EXPECT_EQ(offsets[0], (2 * 80 + 5) * 2);
}

TEST_F(Video, ScreenRowCopyNeverWritesPastItsString) {
  vid_put(3, 0, 'A', 0x1F);
  char small[9];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(screen_row_copy(small, 8, 3), 8);
  EXPECT_EQ(small[0], 'A');
  EXPECT_EQ(small[1], '\x1F');
  // Byte 8 lies just past the length given and must keep its filler.
  EXPECT_EQ(small[8], '#');
  char full[160];
  EXPECT_EQ(screen_row_copy(full, 160, 3), 160);
  // Rows run from 0 to 24, so row 25 copies nothing.
  EXPECT_EQ(screen_row_copy(full, 160, 25), 0);
  EXPECT_EQ(screen_row_bytes(0, false).size(), 80u);
  EXPECT_EQ(screen_row_bytes(0, true).size(), 160u);
}

TEST_F(Video, TonesAreCounted) {
  beep(1000, 0);
  // A tone of zero length never reaches the backend.
  EXPECT_EQ(backend.tones, 0);
  beep(1000, 3);
  EXPECT_EQ(backend.tones, 1);
}

TEST_F(Video, MonochromeCursorLines) {
  rt_config().video_mode = 7;
  vid_init();
  int w = window_open(1, 1, 2, 2, kWinPlain, 0, 0);
  EXPECT_EQ(windows_state().win[w].cursor_start, 12);
  EXPECT_EQ(windows_state().win[w].cursor_end, 13);
  // The configuration is shared, so the mode is put back and the screen set up again.
  rt_config().video_mode = 0;
  vid_init();
}

}  // namespace
}  // namespace zq
