#include "shell/screen/mouse.h"

#include "runtime/platform/ticks.h"

namespace zq {

namespace {

MouseState g_mouse;

uint32_t now() { return g_mouse.now ? g_mouse.now() : tick_count(); }

uint32_t since(uint32_t start) {
  uint32_t t = now();
  return t >= start ? t - start : t + kTicksPerDay - start;
}

int interval() { return g_mouse.double_click_ticks > 0 ? g_mouse.double_click_ticks : 4; }

const MouseEvent& at(int i) { return g_mouse.queue[(g_mouse.read + i) % kMouseQueue]; }

// A free slot at the write index.
MouseEvent& take_slot() {
  MouseState& m = g_mouse;
  MouseEvent& e = m.queue[m.write];
  m.write = (m.write + 1) % kMouseQueue;
  ++m.count;
  return e;
}

// The head press and the records after it make a double click.
bool double_click(const MouseEvent& head) {
  if (g_mouse.count < 3) return false;
  const MouseEvent& release = at(1);
  const MouseEvent& again = at(2);
  if (release.bits != head.bits * 2 || again.bits != head.bits) return false;
  uint32_t gap = again.ticks >= head.ticks ? again.ticks - head.ticks : again.ticks + kTicksPerDay - head.ticks;
  return gap < static_cast<uint32_t>(interval());
}

}  // namespace

MouseState& mouse_state() { return g_mouse; }
void mouse_reset() { g_mouse = MouseState{}; }

int mousedrv_init(int* button_count) {
  MouseState& m = g_mouse;
  m.present = m.available && !m.nomouse;
  m.count = m.read = m.write = 0;
  m.overflow = false;
  m.hide_count = 1;
  mousedrv_hide();
  m.first_event = 0;
  if (button_count) *button_count = m.present ? m.buttons : 0;
  return m.present ? 1 : 0;
}

void mousedrv_set_handler() {
  // Movement, presses and releases of the left and right buttons, and the
  // middle button's press (the screens take it as the accept key).
  if (g_mouse.present) g_mouse.handler_mask = 31 | kDrvMiddlePress;
}

// The terminal draws the pointer itself; only the count is kept.
void mousedrv_hide() { ++g_mouse.hide_count; }
void mousedrv_show() { --g_mouse.hide_count; }

int mousedrv_present() { return g_mouse.present ? 1 : 0; }

void mousedrv_handler(uint16_t mask, uint16_t buttons, int x, int y) {
  MouseState& m = g_mouse;
  if (!m.present || !m.handler_mask) return;
  if (m.first_event == 0) m.first_event = 1;
  mask &= m.handler_mask;
  uint16_t bits = mask & static_cast<uint16_t>(~(kDrvMove | kDrvMiddleRelease));
  if (bits & kDrvMiddlePress) bits = static_cast<uint16_t>((bits & ~kDrvMiddlePress) | kMouseMiddlePress);
  if (!bits) return;
  MouseEvent* e;
  if (m.count >= kMouseQueue) {
    m.overflow = true;
    e = &m.spare;
  } else {
    e = &take_slot();
    if (m.overflow) {
      m.overflow = false;
      *e = m.spare;
      if (m.count >= kMouseQueue) {
        e = &m.spare;  // no room for the new event after all: it waits in the spare
        m.overflow = true;
      } else {
        e = &take_slot();
      }
    }
  }
  e->bits = bits;
  e->left = buttons & 1;
  e->right = (buttons >> 1) & 1;
  e->row = static_cast<uint16_t>(y < 0 ? 0 : y / 8);
  e->col = static_cast<uint16_t>(x < 0 ? 0 : x / 8);
  e->zero = 0;
  e->ticks = now();
}

bool mousedrv_next_event(bool take, MouseEvent* out) {
  MouseState& m = g_mouse;
  if (m.first_event == 1) {
    mousedrv_show();
    m.first_event = 2;
  }
  if (m.count == 0) return false;
  MouseEvent head = at(0);
  if (head.bits == kMouseLeftPress || head.bits == kMouseRightPress) {
    // Give a second click the time to come before the press is taken alone.
    while (since(head.ticks) <= static_cast<uint32_t>(interval()) && m.count < 3) {
      if (!m.pump || !m.pump(10)) break;
    }
    if (double_click(head)) head.bits = static_cast<uint16_t>(head.bits * 16);
  }
  if (out) *out = head;
  if (take) {
    int n = head.bits == kMouseLeftDouble || head.bits == kMouseRightDouble ? 3 : 1;
    m.read = (m.read + n) % kMouseQueue;
    m.count -= n;
  }
  return true;
}

}  // namespace zq
