#include "shell/panels/pen.h"

#include <algorithm>
#include <string_view>

namespace zq {

namespace {

// The pen window's cells and labels.
constexpr int kCellPixelsSingle = 24, kCellPixelsDouble = 40, kPixelsPerColumn = 8;
constexpr std::string_view kLabels[] = {"Clr", "End", " \x11 ", " \x10 "};  // with the two scroll buttons
constexpr int kWidestWindow = 78, kNarrowest = 31;

bool g_open = false;

int label_width(std::string_view label) { return static_cast<int>(label.size()) + 2; }

}  // namespace

// No pen driver exists on this platform: the device is never found.
int pen_open() { return -1; }

int pen_close() {
  if (!g_open) return -1;
  g_open = false;
  return 0;
}

PenGeometry pen_geometry(int max_length, bool double_byte) {
  int cell = double_byte ? kCellPixelsDouble : kCellPixelsSingle;
  PenGeometry g;
  g.cells = std::max(max_length, 0);
  g.width = g.cells * cell / kPixelsPerColumn + label_width(kLabels[0]) + label_width(kLabels[1]) + 4;
  if (g.width > kWidestWindow) {
    int frame = 4;
    for (std::string_view l : kLabels) frame += label_width(l);
    g.scroll_buttons = true;
    g.cells = (kWidestWindow - frame) * kPixelsPerColumn / cell;
    g.width = frame + g.cells * cell / kPixelsPerColumn;
  }
  g.width = std::max(g.width, kNarrowest);
  return g;
}

// The window, its cells and keypad are the driver's to draw and its events
// the driver's to report; without a driver there is no window, and the
// field goes on as it was.
void pen_input(int max_length, std::string&) {
  if (max_length < 1 || pen_open() != 0) return;
  g_open = true;
  int closed = pen_close();
  (void)closed;  // it was open: closing cannot fail
}

}  // namespace zq
