// The mouse queue: presses, releases, double clicks, overflow, no mouse.
#include <gtest/gtest.h>

#include "shell/screen/mouse.h"

namespace zq {
namespace {

// Drives the mouse handler directly with button bits and pixel positions, then reads back the
// queued events and the shared mouse state. Time comes from this counter, which stands still until
// a test moves it, so the gap between two clicks is exact.
uint32_t g_clock = 1000;
uint32_t fake_clock() { return g_clock; }

class Mouse : public ::testing::Test {
 protected:
  // The reset comes first, because it also takes away the mouse that the next lines set up.
  void SetUp() override {
    mouse_reset();
    mouse_state().available = true;
    mouse_state().now = fake_clock;
    g_clock = 1000;
    mousedrv_init(nullptr);
    mousedrv_set_handler();
  }
  void TearDown() override { mouse_reset(); }
  // The release bit is twice the press bit. Positions are in pixels, 8 to a text cell, and the
  // second argument holds the buttons that are down: 1 left, 2 right, 0 after the release.
  static void click(uint16_t press, int col, int row) {
    mousedrv_handler(press, press == kDrvLeftPress ? 1 : 2, col * 8, row * 8);
    mousedrv_handler(static_cast<uint16_t>(press * 2), 0, col * 8, row * 8);
  }
  // Gives 0 when the queue is empty.
  static uint16_t take() {
    MouseEvent e;
    return mousedrv_next_event(true, &e) ? e.bits : 0;
  }
};

TEST_F(Mouse, PressRecordAtTextPosition) {
  // 83 / 8 is column 10 and 41 / 8 is row 5. The event keeps tick 1000, when the press came,
  // though it is read at 1010.
  mousedrv_handler(kDrvLeftPress, 1, 83, 41);
  g_clock += 10;
  MouseEvent e;
  ASSERT_TRUE(mousedrv_next_event(false, &e));
  EXPECT_EQ(e.bits, kMouseLeftPress);
  EXPECT_EQ(e.left, 1);
  EXPECT_EQ(e.col, 10);
  EXPECT_EQ(e.row, 5);
  EXPECT_EQ(e.ticks, 1000u);
  EXPECT_EQ(mouse_state().count, 1);  // looking does not take
}

// Presses 2 ticks apart merge, so four handler calls leave two events: the double click and one
// release. At 5 ticks, in the next test, they stay apart.
TEST_F(Mouse, QuickSecondClickIsOneDoubleClick) {
  click(kDrvLeftPress, 1, 1);
  g_clock += 2;
  click(kDrvLeftPress, 1, 1);
  g_clock += 10;
  EXPECT_EQ(take(), kMouseLeftDouble);
  EXPECT_EQ(take(), kMouseLeftRelease);
  EXPECT_EQ(take(), 0);
  click(kDrvRightPress, 1, 1);
  g_clock += 1;
  click(kDrvRightPress, 1, 1);
  g_clock += 10;
  EXPECT_EQ(take(), kMouseRightDouble);
}

TEST_F(Mouse, SlowClicksAreTwoPresses) {
  click(kDrvLeftPress, 1, 1);
  g_clock += 5;
  click(kDrvLeftPress, 1, 1);
  g_clock += 10;
  EXPECT_EQ(take(), kMouseLeftPress);
  EXPECT_EQ(take(), kMouseLeftRelease);
  EXPECT_EQ(take(), kMouseLeftPress);
  EXPECT_EQ(take(), kMouseLeftRelease);
}

TEST_F(Mouse, MiddleButtonIsNotADoubleClick) {
  mousedrv_handler(kDrvMiddlePress, 4, 0, 0);
  mousedrv_handler(kDrvMiddleRelease, 0, 0, 0);  // dropped
  EXPECT_EQ(take(), kMouseMiddlePress);
  EXPECT_EQ(take(), 0);
  EXPECT_NE(kMouseMiddlePress, kMouseLeftDouble);
}

TEST_F(Mouse, OverflowKeepsOneEventInTheSpare) {
  for (int i = 0; i < kMouseQueue; ++i) mousedrv_handler(kDrvLeftRelease, 0, i * 8, 0);
  mousedrv_handler(kDrvRightRelease, 0, 0, 8);   // the 33rd: into the spare
  mousedrv_handler(kDrvRightRelease, 0, 0, 16);  // replaces it
  EXPECT_EQ(mouse_state().count, 32);
  EXPECT_TRUE(mouse_state().overflow);
  take();
  // The take made room for one, so the spare moves into the queue and this event takes its place:
  // 32 queued and the overflow flag still set.
  mousedrv_handler(kDrvLeftRelease, 0, 0, 24);   // the spare comes back first
  EXPECT_EQ(mouse_state().count, 32);
  EXPECT_TRUE(mouse_state().overflow);
  // These are the 31 events left of the first 32. The next is the spare from pixel row 16, text
  // row 2; the one from row 1 was replaced.
  for (int i = 0; i < 31; ++i) take();
  MouseEvent e;
  ASSERT_TRUE(mousedrv_next_event(true, &e));
  EXPECT_EQ(e.bits, kMouseRightRelease);
  EXPECT_EQ(e.row, 2);
}

TEST_F(Mouse, MovementQueuesNothingButShowsThePointer) {
  int hidden = mouse_state().hide_count;
  mousedrv_handler(kDrvMove, 0, 8, 8);
  EXPECT_EQ(mouse_state().count, 0);
  EXPECT_EQ(mouse_state().first_event, 1);
  // A null event is allowed here, as there is nothing to hand out.
  EXPECT_FALSE(mousedrv_next_event(false, nullptr));
  EXPECT_EQ(mouse_state().first_event, 2);
  EXPECT_EQ(mouse_state().hide_count, hidden - 1);
}

TEST_F(Mouse, WithoutAMouseOnlyTheCountChanges) {
  mouse_reset();
  // Starts at 7 so that the 0 below proves it was written.
  int buttons = 7;
  EXPECT_EQ(mousedrv_init(&buttons), 0);
  EXPECT_EQ(buttons, 0);
  mousedrv_set_handler();
  mousedrv_hide();
  mousedrv_show();
  mousedrv_show();
  EXPECT_EQ(mouse_state().hide_count, 1);
  mousedrv_handler(kDrvLeftPress, 1, 0, 0);
  EXPECT_EQ(mouse_state().count, 0);
}

}  // namespace
}  // namespace zq
