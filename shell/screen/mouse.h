// The mouse: the terminal's mouse reports (our driver) reach a handler that
// queues up to 32 button events; the keyboard loop and the screens take them
// from the queue as presses and double clicks at text positions.
#pragma once

#include <cstdint>

namespace zq {

// Event mask bits of the driver (what the terminal reported).
constexpr uint16_t kDrvMove = 1, kDrvLeftPress = 2, kDrvLeftRelease = 4, kDrvRightPress = 8,
                   kDrvRightRelease = 16, kDrvMiddlePress = 32, kDrvMiddleRelease = 64;

// Event bits of a queued record. The middle button has a bit of its own, so
// that it never reads as the left double click (32).
constexpr uint16_t kMouseLeftPress = 2, kMouseLeftRelease = 4, kMouseRightPress = 8,
                   kMouseRightRelease = 16, kMouseLeftDouble = 32, kMouseRightDouble = 128,
                   kMouseMiddlePress = 256;

constexpr int kMouseQueue = 32;

struct MouseEvent {
  uint16_t bits = 0;     // one of the record bits above
  uint16_t left = 0;     // left button down
  uint16_t right = 0;    // right button down
  uint16_t row = 0;      // text row (vertical pixel position / 8)
  uint16_t col = 0;      // text column (horizontal pixel position / 8)
  uint16_t zero = 0;
  uint32_t ticks = 0;    // tick count at the event
};

struct MouseState {
  bool present = false;        // the terminal reports the mouse and NOMOUSE is off
  bool available = false;      // the backend can report the mouse at all
  bool nomouse = false;        // NOMOUSE (the start-up settings set it)
  int buttons = 3;             // button count
  int hide_count = 1;          // the pointer shows while this is 0 or less
  int first_event = 0;         // 0 after reset, 1 once an event came, 2 once shown
  uint16_t handler_mask = 0;   // the events the handler takes; 0: no handler
  MouseEvent queue[kMouseQueue];
  int count = 0, read = 0, write = 0;
  MouseEvent spare;
  bool overflow = false;
  int double_click_ticks = 4;  // kSettingDoubleClickTicks (0 means 4)
  // The clock of the events and of the double-click wait, and the input pump
  // that lets events come in while the wait lasts (the keyboard layer sets it;
  // it answers false when no more input can come, as at the end of a script).
  uint32_t (*now)() = nullptr;
  bool (*pump)(int timeout_ms) = nullptr;
};

MouseState& mouse_state();
void mouse_reset();

int mousedrv_init(int* button_count);
void mousedrv_set_handler();
void mousedrv_hide();
void mousedrv_show();
int mousedrv_present();
// The head event; with take, it is removed (three records for a double click).
bool mousedrv_next_event(bool take, MouseEvent* out);

// The handler the driver calls: event mask, button state (bit 0 left, bit 1
// right, bit 2 middle) and the pointer's pixel position (8 per text cell).
void mousedrv_handler(uint16_t mask, uint16_t buttons, int x, int y);

}  // namespace zq
