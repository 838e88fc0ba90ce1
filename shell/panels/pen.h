// Pen input: on a pen computer a tap on a text field opens a pen window
// drawn by the pen driver, in which the user writes one character per
// cell. The driver is a separate program the system talks to; this machine
// has none, so opening it always fails and no pen window is ever shown.
// What the window would be (its size, cells and buttons) is computed here
// all the same, for a driver that a platform may bring.
#pragma once

#include <string>

namespace zq {

// Opens the pen driver: 0 when it is ready, -1 when there is none (always,
// here). Closing: 0, or -1 when it was not open.
int pen_open();
int pen_close();

// The pen window's geometry for a field of maximum length: its width in
// columns, the cells shown, whether it has scroll buttons.
struct PenGeometry {
  int width = 0;
  int cells = 0;
  bool scroll_buttons = false;
};
PenGeometry pen_geometry(int max_length, bool double_byte);

// The whole pen interaction for a field's value: without a driver it
// returns at once and the value stays as it is.
void pen_input(int max_length, std::string& value);

}  // namespace zq
