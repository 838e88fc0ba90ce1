// Pen input: a tap on a text field opens a pen window in which the user
// writes one character per cell of a row of boxed cells, taps a keypad of
// sixteen buttons for digits and signs, and the buttons "Clr" and "End"
// (and two scroll buttons when the field is wider than the window holds).
// A pen driver draws the window and recognises what is written; the window
// here lays out its controls, sends the driver its drawing commands and
// takes its events into the field's value. Without a driver nothing
// happens: the field keeps its value. The driver of a terminal (the station
// setting PenWindow switches it on) stands in for the pen with the mouse and
// the keyboard: taps on the buttons and cells, and typed characters as the
// characters recognised.
#pragma once

#include <string>
#include <vector>

namespace zq {

// The pen window's geometry for a field of maximum length: its width in
// columns, the cells shown, whether it has scroll buttons.
struct PenGeometry {
  int width = 0;
  int cells = 0;
  bool scroll_buttons = false;
};
PenGeometry pen_geometry(int max_length, bool double_byte);

// A control of the window, in pixels from the window's corner (8 a text
// column, 16 a text row).
constexpr int kPenButton = 2, kPenWriting = 4;
struct PenControl {
  int kind = kPenButton;
  int x = 0, y = 0, width = 0, height = 0;
  std::string label{};      // a button's label (" 1 ", "Clr")
  int recognition = 0;      // the writing area: the character set recognised
  int cell_width = 0, cell_height = 0, above = 0;
};
// The window: its place and size on the screen in pixels, and its controls
// in list order: the writing area, "Clr", "End", the two scroll buttons
// when there are any, the keypad's sixteen buttons.
struct PenWindow {
  int x = 0, y = 0, width = 0, height = 0;
  bool single_byte = true;
  std::vector<PenControl> controls;
};

// A drawing command: 4 writes a text into a control (a cell's character
// into the writing area), 5 resets a control, 7 clears a cell of the
// writing area.
constexpr int kPenWrite = 4, kPenReset = 5, kPenClearCell = 7;
struct PenCommand {
  int command = kPenWrite;
  int control = 0;
  int cell = 0;              // the writing area's cell (commands 4 and 7)
  int x_cell = 0, y_cell = 0;  // where the text goes, in text cells
  bool highlighted = false;
  std::string text{};
};

// What the driver saw. Controls are numbered in list order.
enum PenEventKind : int {
  kPenEnded = -1,   // left without "End" (or no more input will come): the value stays as it was
  kPenNothing = 0,
  kPenTap = 1,      // a tap on a control; on the writing area, a character recognised
  kPenOver = 2,     // the pen down on a control, or lifted from it
  kPenGesture = 3,  // a gesture in the writing area
};
struct PenEvent {
  int kind = kPenNothing;
  int control = 0;
  int cell = -1;        // the writing area's cell written in (-1 the next one)
  int character = 0;    // the character recognised there
  bool down = false;    // kPenOver: down on the control (else lifted)
  int gesture = 0;      // 4 and 10 delete, 9 and 17 insert a blank, 16 clear
  int x = 0;            // the gesture's place, pixels from the writing area's left;
                        // below 0 the cell before the next one (a rub-out)
};

// The driver: each call gives 0 when done, anything else is a fault.
struct PenDriver {
  int (*open)() = nullptr;
  void (*close)() = nullptr;
  int (*open_window)(const PenWindow& window) = nullptr;
  void (*window_done)() = nullptr;
  PenEvent (*event)() = nullptr;  // waits for the next event
  int (*command)(const PenCommand& command) = nullptr;
};

struct PenState {
  PenDriver driver;  // a driver installed in place of the terminal's (none: every call null)
  bool (*terminal_pen)() = nullptr;  // true when the station asks for the terminal's driver
  const PenDriver* active = nullptr;  // the driver opened
  bool open = false;
};
PenState& pen_state();
void pen_reset();

// The terminal's driver: the window drawn in a framed window of the screen,
// a left click on a button its tap (on "End" it highlights the button
// while it is held), a click on a cell the cell the next typed character
// goes to; typed characters are the characters written, Backspace rubs
// out the one before, Enter and the middle button are "End", Esc and the
// right button leave the window with the value as it was.
const PenDriver& pen_terminal_driver();

// Opens the installed driver (else the terminal's, when the station asks
// for it): 0 when it is ready, -1 when there is none or it cannot be
// opened. Closing: 0, or -1 when it was not open.
int pen_open();
int pen_close();

// The window of a field of maximum length, opened at a cursor (1-based
// screen row and column) on a screen of `rows` rows.
PenWindow pen_window(int max_length, bool double_byte, int cursor_row, int cursor_col, int rows);

// The whole pen interaction for a field's value, changed in place: "End"
// gives it without trailing blanks, "Clr" empties it. Without a driver, or
// with one that cannot draw the window, or when the window is left without
// "End", the value stays as it is.
void pen_input(int max_length, std::string& value);

}  // namespace zq
