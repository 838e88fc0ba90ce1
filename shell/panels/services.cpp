// The services all field handlers share: the key wait with mouse events,
// run-loop codes of keys, colouring, markers, the hit test, the next and
// previous input field, the exit-button feedback, the kinds' hints and the
// alarm.
#include <algorithm>
#include <string>

#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/panels/directive.h"
#include "shell/panels/engine.h"
#include "shell/panels/field_kind.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

PanelsState& S() { return panels_state(); }
PanelFrame& F() { return panels_state().frame; }

}  // namespace

int panel_key(int wait_mode) {
  if (F().non_interactive > 0) return kKeyAccept;
  for (;;) {
    int k = get_key(wait_mode);
    // A key source that has ended (a key script used up, an input that is
    // closed) gives no more keys: the panel is left as by Cancel, so that
    // it never waits for keys that will not come. Esc read without the key
    // map is Cancel too, as the map makes it.
    if (k < 0 || k == kKeyEsc) return kKeyCancel;
    if (F().form_mode) k = menu_key_filter(k);
    if (k == 0 && F().form_mode) continue;
    if (k != kKeyMouse) return k;
    MouseEvent e;
    if (!mousedrv_next_event(true, &e)) continue;
    switch (e.bits) {
      // A double click is a click too: the queue makes one record of it.
      case kMouseLeftPress: case kMouseLeftDouble: S().click = e; return kKeyMouse;
      case kMouseRightPress: return kKeyCancel;
      case kMouseMiddlePress: return kKeyAccept;
      default: break;
    }
  }
}

int field_exit_code(int key) {
  switch (key) {
    case 0: return kRunNothing;
    case kKeyEnter: return kRunAccept;
    case kKeySpace: case kKeyRight: case kKeyNext: return kRunNext;
    case kKeyLeft: case kKeyPrevious: return kRunPrev;
    case kKeyUp: return kRunUp;
    case kKeyDown: return kRunDown;
    case kKeyCancel: return kRunCancel;
    case kKeyAccept: return kRunFinish;
    // The start and the end of a line, where no field takes them, are the
    // form's first and last field.
    case kKeyFirst: case kKeyLineStart: return kRunFirst;
    case kKeyLast: case kKeyLineEnd: return kRunLast;
    case kKeyMouse: return kRunClick;
    case kKeyFindField: return kRunFind;
    case kKeyLanguage: return kRunLanguage;
    default: return key;
  }
}

uint8_t panel_colour_attr(int colour_index) {
  const int16_t* c = F().colours;
  int at = colour_index == 5 ? 4 : std::clamp(colour_index, 0, 4) & ~1;
  return static_cast<uint8_t>(colour_attr(c[at], c[at + 1]) | (colour_index == 5 ? 0x80 : 0));
}

void panel_cell(int row, int col, uint8_t ch, uint8_t attr) {
  const WindowRec& w = current_window();
  if (row < 0 || col < 0 || row > w.bottom - w.top || col > w.right - w.left) return;
  vid_put(w.top + row, w.left + col, ch, attr);
}

void panel_cell_colour(int row, int col, uint8_t attr) {
  const WindowRec& w = current_window();
  panel_cell(row, col, vid_char(w.top + row, w.left + col), attr);
}

void colour_span(int row1, int col, int width, int colour_index) {
  if (row1 < 0 || col < 0 || width <= 0) return;
  uint8_t a = panel_colour_attr(colour_index);
  for (int i = 0; i < width; ++i) panel_cell_colour(row1 - 1, col + i, a);
}

void field_colour(int field, int colour_index, int item) {
  ItemPos p;
  if (item_position(field, item, &p)) colour_span(p.row + 1, p.col, p.width, colour_index);
}

void field_mark(int field, int item, uint8_t ch) {
  ItemPos p;
  if (item_position(field, item, &p)) panel_cell(p.row, p.col - 1, ch, panel_colour_attr(0));
}

int field_next(int field) {
  int n = panel_record_count();
  for (int k = 1; k <= n; ++k) {
    int j = (field + k) % n;
    if (record_is_input(j)) return j;
  }
  return field;
}

int field_prev(int field) {
  int n = panel_record_count();
  for (int k = 1; k <= n; ++k) {
    int j = ((field - k) % n + n) % n;
    if (record_is_input(j)) return j;
  }
  return field;
}

int field_hit(int field) {
  const FieldRecord& r = panel_record(field);
  if (r.count < 0) return 0;
  const WindowRec& w = current_window();
  int row = S().click.row - w.top, col = S().click.col - w.left;
  for (int k = 0; k < r.placed; ++k) {
    ItemPos p;
    if (!item_position(field, k, &p)) break;
    if (p.row == row && col >= p.col && col < p.col + p.width) return k + 1;
  }
  return 0;
}

void exit_button_feedback(int field, int code) {
  int n = panel_record_count();
  if (record_kind(field) != 'E' || code == kRunCancel) {
    for (int i = 0; i < n; ++i) {
      if (record_kind(i) != 'E' || panel_record(i).count < 0) continue;
      if (modifier_number(item_text(definition_directive(i), 0), 'R', -9999) == 3 - code) {
        field = i;
        break;
      }
    }
  }
  for (int i = 0; i < n; ++i)
    if (i != field && record_kind(i) == 'E' && panel_record(i).count >= 0) field_colour(i, 0, 0);
}

int kind_hint_open(int msg, std::string_view extra, bool in_forms) {
  if (F().form_mode && !in_forms) return -1;
  std::string hint = expand_key_refs_text(panel_message(msg));
  hint = hint.substr(0, hint.find('\n')) + std::string(extra);
  if (hint.empty()) return -1;
  int width = std::min<int>(static_cast<int>(hint.size()), 79);
  int current = windows_state().current;
  int row = window_cursor_row(), col = window_col_rel();
  int w = window_open(0, 79 - width, 0, 78, kWinPlain, 0, 0);
  uint8_t a = current_window().attribute;
  for (int i = 0; i < width; ++i) vid_put(0, 79 - width + i, static_cast<uint8_t>(hint[static_cast<size_t>(i)]), a);
  windows_state().current = current;
  locate(row, col);
  return w;
}

char label_initial(std::string_view label) {
  size_t at = label.find_first_not_of(' ');
  return at == std::string_view::npos ? '\0' : label[at];
}

}  // namespace zq
