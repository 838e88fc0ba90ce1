// List boxes: keys, clicks and the type-ahead filter.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/platform/ticks.h"
#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/input/listbox_detail.h"
#include "shell/screen/open_window.h"

namespace zq {

using namespace list_detail;

namespace {

constexpr uint32_t kNoticeTicks = 18;  // about a second

// The notice that a long search is working, shown once per search.
struct Notice {
  uint32_t start = tick_count();
  OpenWindow window;
  void check() {
    // Nothing opens while a window is held, before the delay is over, or without a hook.
    if (window.get() >= 0 || tick_count() - start < kNoticeTicks || !list_box_hooks().search_notice) return;
    window = OpenWindow(list_box_hooks().search_notice());
  }
};

// The shown items narrowed to those that hold s; the positions kept.
std::vector<int> narrowed(const ListWindow& l, const std::string& s) {
  Notice notice;
  std::vector<int> kept;
  for (int i = 0; i < l.filtered; ++i) {
    int item = l.filter[static_cast<size_t>(i)];
    if (matches(l, item, s)) kept.push_back(item);
    // The clock is looked at after every 256th item, so a search over fewer items never brings up
    // the notice.
    if ((i & 255) == 255) notice.check();
  }
  return kept;
}

// A typed character (or 8) narrows or widens the filter; returns the new
// current position.
int search_key(ListWindow& l, int key, int g) {
  if (l.no_search || l.count == 0) return g;
  std::string s(l.search.view());
  if (key == kKeyBs) {
    // Removing the last character ends the filter, and the current item is looked up again in the
    // full list.
    if (s.size() < 2) {
      drop_filter(l);
      list_window_draw(l);
      return std::max(position_of(l, l.current), 0);
    }
    s.pop_back();
    // A shorter text can match items the longer one dropped, so the search must start again from
    // the whole list; the zero makes the refill below happen. A typed character needs no refill:
    // what holds "tro" is among the items that hold "tr".
    l.filtered = 0;
  } else {
    s += static_cast<char>(key);
  }
  // The table keeps this size until drop_filter, so l.count must not change while a filter is in
  // use.
  if (l.filter.empty()) l.filter.resize(static_cast<size_t>(l.count));
  if (l.filtered == 0) {
    for (int i = 0; i < l.count; ++i) l.filter[static_cast<size_t>(i)] = i;
    l.filtered = l.count;
  }
  std::vector<int> kept = narrowed(l, s);
  // The typed character is refused: l.search and the shown items stay as they were. Only a first
  // character drops the filter, which was filled with all items just above.
  if (kept.empty()) {
    alarm_beep();
    if (s.size() == 1) drop_filter(l);
    list_window_draw(l);
    return std::max(position_of(l, l.current), 0);
  }
  if (kept[0] != l.current) l.top = 0;
  std::copy(kept.begin(), kept.end(), l.filter.begin());
  l.filtered = static_cast<int>(kept.size());
  l.search = vec_copy(s);
  list_window_draw(l);
  // The first match becomes the current item; list_window_keys stores it.
  return 0;
}

// A click on the grid: the position under it, -1 elsewhere.
int clicked_position(const ListWindow& l) {
  const WindowRec& w = win_of(l);
  int row = l.click.row - w.top, col = l.click.col - w.left - l.first_col;
  if (row < l.first_row || row > l.last_row || col < 0) return -1;
  // The separator counts with the item to its left: at item width 11, columns 0 to 11 give item
  // column 0 and 12 gives 1.
  int column = col / (l.item_width + 1);
  if (column >= l.columns) return -1;
  // The reverse of cell_of: top 6, 3 columns, second grid row and column 1 give 6 + 3 + 1 = 10.
  int b = l.top + l.columns * (row - l.first_row) + column;
  return b < shown_count(l) ? b : -1;
}

int toggle_click(ListWindow& l, int g) {
  int b = clicked_position(l);
  if (b < 0) return g;
  int item = item_at(l, b);
  if (l.mark) l.mark(item, marked(l, item) ? 2 : 1, l.items);
  return b;
}

}  // namespace

int list_window_keys(int key, ListWindow& l) {
  int n = shown_count(l);
  int g = position_of(l, l.current);
  if (g < 0) {
    g = 0;
    l.top = 0;
  }
  // Takes the cursor bar off the old position while g still points there; the new one is painted
  // at the end.
  if (key != 0 && n > 0) paint(l, g, marked(l, l.current) ? 1 : 0);
  int result = 1, page = page_size(l), top = l.top, state = -1;
  bool all = key == 0;
  switch (key) {
    case 0: break;
    case kKeyUp: g -= l.columns; break;
    case kKeyDown: g += l.columns; break;
    case kKeyLeft: --g; break;
    case kKeyRight: ++g; break;
    // top and g move together, so the cursor keeps its place on the page unless the limits below
    // stop it.
    case kKeyPgUp: l.top -= page; g -= page; break;
    case kKeyPgDn: l.top += page; g += page; break;
    case kKeyFirst: case kKeyLineStart: g = 0; break;
    case kKeyLast: case kKeyLineEnd: g = n - 1; break;
    case kKeyMouse: g = toggle_click(l, g); break;
    case kKeyMarkFirst: case kKeyMarkFirst + 1: case kKeyMarkFirst + 2: case kKeyMarkFirst + 3:
      state = key - kKeyMarkFirst;  // the first four marks choose the cursor bar's colour pair
      all = true;
      break;
    default:
      if (key == kKeySpace && l.mark) {
        // In a list of marks Space ticks or clears the line under the
        // cursor, as a check box does; it never searches.
        l.mark(l.current, l.mark(l.current, 0, l.items) ? 2 : 1, l.items);
      } else if ((key == kKeyIns || key == kKeyMark) && l.mark) {
        l.mark(l.current, 1, l.items);
      } else if ((key == kKeyDel || key == kKeyDelete) && l.mark) {
        l.mark(l.current, 2, l.items);
      } else if ((key >= kKeySpace && key <= 127) || key == kKeyBs) {
        // With no_search set, g comes back unchanged but the key still counts as handled, so the
        // key callback does not see it.
        g = search_key(l, key, g);
        n = shown_count(l);
      } else {
        result = l.key ? l.key(key, l.current, l.items) : 0;
        if (result == kKeyRedraw) all = true;
      }
      break;
  }
  // With no items the clamp below would get an upper bound of -1, below its lower bound, which
  // std::clamp does not allow.
  if (n == 0) {
    list_window_draw(l);
    return result;
  }
  g = std::clamp(g, 0, n - 1);
  // After this, top moves by single positions, not whole rows: with a page of 12 and top 0, going
  // to position 12 makes top 1.
  l.top = std::clamp(l.top, 0, std::max(n - page, 0));
  while (g < l.top) --l.top;
  while (g >= l.top + page) ++l.top;
  // Must come before the paint below, since a full draw would wipe the cursor bar. If nothing
  // scrolled, recolouring two positions is enough.
  if (l.top != top || all) list_window_draw(l);
  l.current = item_at(l, g);
  paint(l, g, state >= 0 ? state : marked(l, l.current) ? 3 : 2);
  // The bar's mark follows l.current, so it is drawn after that is set.
  draw_bar(l);
  return result;
}

int get_key_list(int show_cursor, ListWindow& l) {
  for (;;) {
    int k = get_key(show_cursor);
    if (k != kKeyMouse) return k;
    MouseEvent e;
    if (!mousedrv_next_event(true, &e)) continue;
    // The right button and the double click are answered before the position is looked at, so they
    // work anywhere on the screen.
    if (e.bits == kMouseRightPress) return kKeyCancel;
    if (e.bits == kMouseLeftDouble) return kKeyEnter;
    if (e.bits != kMouseLeftPress) continue;
    const WindowRec& w = win_of(l);
    int row = e.row - w.top, col = e.col - w.left, bar = bar_column(l);
    if (l.scroll_bar && col == bar) {
      if (row == l.first_row) return kKeyUp;
      if (row == l.last_row) return kKeyDown;
      continue;
    }
    if (col < l.first_col || col >= bar) continue;
    if (row == l.first_row - 1) return kKeyPgUp;
    if (row == l.last_row + 1) return kKeyPgDn;
    if (row >= l.first_row && row <= l.last_row) {
      // Stored before returning because the key code carries no position; list_window_keys reads
      // it from here.
      l.click = e;
      return kKeyMouse;
    }
  }
}

}  // namespace zq
