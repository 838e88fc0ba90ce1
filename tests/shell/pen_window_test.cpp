// The pen window: its layout, its editing driven by a scripted driver (taps,
// the keypad, the scroll buttons, gestures, "Clr" and "End"), and the
// terminal's driver on the headless screen, with the mouse tapping and the
// keyboard writing.
#include <string>
#include <vector>

#include "panel_screens.h"
#include "shell/panels/pen.h"

namespace zq {
namespace {

// The scripted driver: its events in order (then "no more input"), the
// commands it was sent.
struct Script {
  std::vector<PenEvent> events;
  size_t next = 0;
  std::vector<PenCommand> commands;
  bool done = false;
};
Script& script() {
  static Script s;
  return s;
}

void install_scripted_driver(std::vector<PenEvent> events) {
  script() = Script{};
  script().events = std::move(events);
  PenDriver& d = pen_state().driver;
  d.open = [] { return 0; };
  d.open_window = [](const PenWindow&) { return 0; };
  d.window_done = [] { script().done = true; };
  d.command = [](const PenCommand& c) {
    script().commands.push_back(c);
    return 0;
  };
  d.event = [] {
    Script& s = script();
    return s.next < s.events.size() ? s.events[s.next++] : PenEvent{.kind = kPenEnded};
  };
}

PenEvent tap(int control) { return {.kind = kPenTap, .control = control}; }
PenEvent written(char ch, int cell = -1) { return {.kind = kPenTap, .control = 0, .cell = cell, .character = ch}; }
PenEvent gesture(int kind, int x) { return {.kind = kPenGesture, .gesture = kind, .x = x}; }
constexpr int kClr = 1, kEnd = 2, kLeft = 3, kRight = 4;
// The keypad's first button without scroll buttons ("1"), then ".", "*".
constexpr int kKeyOne = 3, kKeyPoint = 13, kKeyStar = 18;

using PenEditing = FieldScreen;

constexpr int kTonesPerAlarm = 2;  // the alarm is two tones

TEST_F(PenEditing, EventsMakeTheValue) {
  struct Case {
    const char* what;
    int length;
    const char* in;
    std::vector<PenEvent> events;
    std::string out;
    int alarms;
  };
  const Case cases[] = {
      {"Clr, then two characters", 8, "kept", {tap(kClr), written('o'), written('k'), tap(kEnd)}, "ok", 0},
      {"a character in a later cell pads with blanks", 8, "", {written('a', 2), tap(kEnd)}, "  a", 0},
      {"End drops trailing blanks", 8, "ab  ", {tap(kEnd)}, "ab", 0},
      {"the keypad", 8, "", {tap(kKeyOne), tap(kKeyPoint), tap(kKeyStar), tap(kEnd)}, "1.*", 0},
      {"the keypad past the last cell sounds the alarm", 3, "",
       {tap(kKeyOne), tap(kKeyOne), tap(kKeyOne), tap(kKeyOne), tap(kEnd)}, "111", 1},
      {"a rub-out takes the character before the next cell", 8, "",
       {written('a'), written('b'), written('c'), gesture(4, -1), written('d'), tap(kEnd)}, "abd", 0},
      {"a rub-out with nothing before does nothing", 8, "ab", {gesture(4, -1), tap(kEnd)}, "ab", 0},
      {"a delete gesture at the second cell", 8, "abc", {gesture(10, 24), tap(kEnd)}, "ac", 0},
      {"an insert gesture at the first cell", 8, "ab", {gesture(9, 0), tap(kEnd)}, " ab", 0},
      {"the clear gesture", 8, "ab", {gesture(16, 0), written('z'), tap(kEnd)}, "z", 0},
      {"left without End keeps the value", 8, "kept", {tap(kClr), written('x')}, "kept", 0},
      {"scrolled on, writing reaches the last byte", 60, "x",
       {tap(kRight), tap(kRight), tap(kRight), written('z', 11), tap(kEnd)}, "x" + std::string(58, ' ') + "z", 0},
      {"past the field's length the cell stays blank", 60, "x",
       {tap(kRight), tap(kRight), tap(kRight), written('z', 12), tap(kEnd)}, "x", 1},
      {"scrolled back, the first cell is the first byte", 60, "abc",
       {tap(kRight), tap(kLeft), written('z', 0), tap(kEnd)}, "zbc", 0},
      {"a rub-out at the first cell of a later page", 60, "abcdefghijklmnopqrstu",
       {tap(kRight), gesture(4, -1), tap(kEnd)}, "abcdefghijklmnoqrstu", 0},
  };
  for (const Case& c : cases) {
    install_scripted_driver(c.events);
    std::string value = c.in;
    int beeps = video_state().beeps;
    pen_input(c.length, value);
    EXPECT_EQ(value, c.out) << c.what;
    EXPECT_EQ(video_state().beeps - beeps, c.alarms * kTonesPerAlarm) << c.what;
    EXPECT_TRUE(script().done) << c.what;
    EXPECT_EQ(pen_close(), -1) << c.what;  // the window closed the driver
  }
}

// The labels are drawn first, then the value's characters into their cells;
// the pen held on "End" highlights it.
TEST_F(PenEditing, TheDriverIsToldWhatToDraw) {
  install_scripted_driver({PenEvent{.kind = kPenOver, .control = kEnd, .down = true}, tap(kEnd)});
  std::string value = "ab";
  pen_input(8, value);
  std::vector<std::string> labels;
  const std::vector<PenCommand>& sent = script().commands;
  for (const PenCommand& c : sent)
    if (c.command == kPenWrite && c.control != 0) labels.push_back(c.text);
  ASSERT_EQ(labels.size(), 19u);
  EXPECT_EQ(labels[0], "Clr");
  EXPECT_EQ(labels[1], "End");
  EXPECT_EQ(labels[2], " 1 ");
  EXPECT_EQ(labels[17], " * ");
  EXPECT_EQ(labels[18], "End");
  EXPECT_TRUE(sent.back().highlighted);
  // Cell 1 holds "b", its text at the middle of the cell (24 pixels wide).
  bool b_written = false;
  for (const PenCommand& c : sent)
    if (c.command == kPenWrite && c.control == 0 && c.text == "b") b_written = c.cell == 1 && c.x_cell == 4 && c.y_cell == 1;
  EXPECT_TRUE(b_written);
}

TEST_F(PenEditing, ADriverThatCannotDrawTheWindowLeavesTheValue) {
  install_scripted_driver({written('x'), tap(kEnd)});
  pen_state().driver.open_window = [](const PenWindow&) { return 7; };
  std::string value = "kept";
  pen_input(8, value);
  EXPECT_EQ(value, "kept");
  EXPECT_EQ(script().next, 0u);
  EXPECT_EQ(pen_close(), -1);
}

TEST(PenLayout, TheWindowAndItsControls) {
  struct Case {
    int length, row, col;
    int x, y, width, controls;
    int area_x, area_width, end_x, first_key_x;
  };
  const Case cases[] = {
      // 38 columns below the cursor; the keypad centred in it.
      {8, 3, 3, 24, 64, 288, 19, 64, 192, 256, 24},
      // 78 columns, moved left to end at column 80, above a cursor low on the screen.
      {60, 22, 70, 24, 208, 608, 21, 104, 432, 576, 184},
  };
  for (const Case& c : cases) {
    PenWindow w = pen_window(c.length, false, c.row, c.col, 25);
    EXPECT_EQ(w.x, c.x) << c.length;
    EXPECT_EQ(w.y, c.y) << c.length;
    EXPECT_EQ(w.width, c.width) << c.length;
    EXPECT_EQ(w.height, 96) << c.length;
    ASSERT_EQ(static_cast<int>(w.controls.size()), c.controls) << c.length;
    EXPECT_EQ(w.controls[0].kind, kPenWriting);
    EXPECT_EQ(w.controls[0].x, c.area_x) << c.length;
    EXPECT_EQ(w.controls[0].width, c.area_width) << c.length;
    EXPECT_EQ(w.controls[0].recognition, 15);
    EXPECT_EQ(w.controls[2].x, c.end_x) << c.length;
    const PenControl& one = w.controls[w.controls.size() - 16];
    EXPECT_EQ(one.label, " 1 ");
    EXPECT_EQ(one.x, c.first_key_x) << c.length;
    EXPECT_EQ(one.y, 48);
    EXPECT_EQ(w.controls.back().y, 80);
  }
}

// The terminal's driver: the window on the screen, the mouse on its buttons
// and cells, the keyboard writing.
class TerminalPen : public FieldScreen {
 protected:
  void SetUp() override {
    FieldScreen::SetUp();
    pen_state().terminal_pen = [] { return true; };
    locate_abs(3, 5);
    layout = pen_window(8, false, cursor_row(), cursor_col(), video_state().rows);
  }
  // A click at a control of the layout, at the given column of it.
  void click_control(int k, int column = 0, int row = 0) {
    const PenControl& c = layout.controls[static_cast<size_t>(k)];
    click(layout.y / 16 + c.y / 16 + row, layout.x / 8 + c.x / 8 + column);
  }
  PenWindow layout;
};

TEST_F(TerminalPen, ClicksAndTypingFillTheField) {
  type("ab");
  click_control(kKeyOne, 1);
  keys({kSnap});
  click_control(0, 1, 1);  // the first cell: the next character goes there
  type("X");
  click_control(kEnd, 1);
  std::string value = "kept";
  pen_input(8, value);
  EXPECT_EQ(value, "Xb1t");  // written over from the first cell
  expect_screens("pen_window");
  // The window is gone, and the screen under it is back.
  EXPECT_EQ(screen_text().find("Clr"), std::string::npos);
  EXPECT_TRUE(backend.script_empty());
}

TEST_F(TerminalPen, LeavingWithoutEndKeepsTheValue) {
  enum Leave { kEsc, kRightButton };
  for (Leave leave : {kEsc, kRightButton}) {
    type("new");
    if (leave == kEsc) keys({kKeyEsc});
    if (leave == kRightButton) click(10, 10, kDrvRightPress);
    std::string value = "kept";
    pen_input(8, value);
    EXPECT_EQ(value, "kept") << leave;
    EXPECT_EQ(screen_text().find("Clr"), std::string::npos) << leave;
  }
}

TEST_F(TerminalPen, EnterBackspaceAndClr) {
  type("abc");
  keys({kKeyBs});
  click_control(kClr, 1);
  type("zy");
  keys({kKeyBs, kKeyEnter});
  std::string value = "kept";
  pen_input(8, value);
  EXPECT_EQ(value, "z");
}

}  // namespace
}  // namespace zq
