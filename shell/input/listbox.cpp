// List boxes: geometry, drawing, keys and clicks.
#include "shell/input/listbox.h"

#include <algorithm>
#include <string>

#include "runtime/strings/vstr.h"
#include "shell/input/listbox_detail.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace list_detail {

namespace {

// The scroll bar's characters of code page 437: arrows, the track and the
// mark of where the current item stands in the list.
constexpr uint8_t kBarUp = 0x18, kBarDown = 0x19, kBarTrack = 0xB0, kBarMark = 0xDB;

// The track row of the mark: the first for the first item, the last for
// the last, in proportion between; -1 when there is no track or no item.
int mark_row(const ListWindow& l) {
  // The track leaves out the two arrow rows. With grid rows 2 to 11 it has 8 rows; the item at
  // position 7 of 15 gives 7 * 7 / 14 = 3, so the mark stands on row 2 + 1 + 3 = 6. A current item
  // the filter hides has position -1 and gets no mark.
  int track = l.last_row - l.first_row - 1, n = shown_count(l), g = position_of(l, l.current);
  if (track <= 0 || n <= 0 || g < 0) return -1;
  return l.first_row + 1 + (n > 1 ? g * (track - 1) / (n - 1) : 0);
}

}  // namespace

// State 3 takes the colours of state 2 with the bright foreground bit set, so a marked item stays
// recognisable under the cursor bar.
uint8_t item_attr(int state) {
  if (state >= 3) return static_cast<uint8_t>(window_pair_attr(2) | 0x08);
  return window_pair_attr(std::clamp(state, 0, 2));
}

const WindowRec& win_of(const ListWindow& l) { return windows_state().win[l.window]; }
int page_size(const ListWindow& l) { return l.columns * (l.last_row - l.first_row + 1); }
// A filtered count of 0 means "no filter", so a filter that passes nothing cannot be stored;
// search_key refuses such a text instead.
int shown_count(const ListWindow& l) { return l.filtered > 0 ? l.filtered : l.count; }
// There is no range check: pos must lie in 0 to shown_count - 1. Only the first l.filtered entries
// of the table count; those behind them are left over from wider results.
int item_at(const ListWindow& l, int pos) { return l.filtered > 0 ? l.filter[static_cast<size_t>(pos)] : pos; }
int bar_column(const ListWindow& l) { return l.first_col + l.columns * (l.item_width + 1); }

int position_of(const ListWindow& l, int item) {
  if (l.filtered == 0) return item >= 0 && item < l.count ? item : -1;
  for (int i = 0; i < l.filtered; ++i)
    if (l.filter[static_cast<size_t>(i)] == item) return i;
  return -1;
}

bool marked(const ListWindow& l, int item) { return l.mark && l.mark(item, 0, l.items) != 0; }

bool cell_of(const ListWindow& l, int pos, int* row, int* col) {
  // Positions run along a row first, then down. With 3 columns of width 10 and top 6, position 10
  // gives k = 4: the second grid row, 11 columns right of first_col. When the result is false, row
  // and col stay unset.
  int k = pos - l.top;
  if (k < 0 || k >= page_size(l)) return false;
  *row = l.first_row + k / l.columns;
  *col = l.first_col + (k % l.columns) * (l.item_width + 1);
  return true;
}

// The characters are read back from the screen and only their attribute changes, so the position
// must already have been drawn by list_window_draw.
void paint(const ListWindow& l, int pos, int state) {
  int row, col;
  if (!cell_of(l, pos, &row, &col)) return;
  const WindowRec& w = win_of(l);
  uint8_t a = item_attr(state);
  for (int i = 0; i < l.item_width; ++i) {
    int r = w.top + row, c = w.left + col + i;
    vid_put(r, c, vid_char(r, c), a);
  }
}

void draw_bar(const ListWindow& l) {
  if (l.scroll_bar == 0) return;
  const WindowRec& w = win_of(l);
  int col = w.left + bar_column(l);
  uint8_t a = w.attribute, reverse = reverse_attr(a);
  // Where every line fits there is nothing to scroll: the column is blank.
  if (shown_count(l) <= page_size(l)) {
    for (int r = l.first_row; r <= l.last_row; ++r) vid_put(w.top + r, col, ' ', a);
    return;
  }
  // A mark of -1 equals no row, so the column then shows just arrows and track.
  int mark = mark_row(l);
  for (int r = l.first_row; r <= l.last_row; ++r) {
    uint8_t ch = r == l.first_row ? kBarUp : r == l.last_row ? kBarDown : r == mark ? kBarMark : kBarTrack;
    vid_put(w.top + r, col, ch, r == l.first_row || r == l.last_row ? reverse : a);
  }
}

// The table is emptied as well as the count, because search_key sizes it again only when it is
// empty. top and current are left for the caller to bring back into range.
void drop_filter(ListWindow& l) {
  l.search.clear();
  l.filter.clear();
  l.filtered = 0;
}

bool matches(const ListWindow& l, int item, const std::string& s) {
  std::string text = vec_take(list_item_text(item, l));
  // search_start counts from 1, and 0 means the same as 1: both begin at byte 0.
  size_t start = l.search_start > 0 ? l.search_start - 1u : 0u;
  // Written as a sum because text.size() - s.size() would wrap around for a text shorter than s.
  for (size_t p = start; p + s.size() <= text.size(); ++p) {
    // The limit applies to where the match starts, not where it ends: with limit 1 a match at p =
    // 0 passes and p = 1 already ends the search.
    if (l.search_limit > 0 && p + 1 > l.search_limit) return false;
    bool same = true;
    for (size_t i = 0; i < s.size() && same; ++i)
      same = cp437_upper(static_cast<unsigned char>(text[p + i])) == cp437_upper(static_cast<unsigned char>(s[i]));
    if (same) return true;
  }
  return false;
}

}  // namespace list_detail

using namespace list_detail;

namespace {
ListBoxHooks g_hooks;
}  // namespace

ListBoxHooks& list_box_hooks() { return g_hooks; }
void list_box_hooks_reset() { g_hooks = ListBoxHooks{}; }

void list_draw_line(int row, int col, int count, uint8_t ch) {
  const WindowRec& w = current_window();
  int n = count > 0 ? count : -count;
  for (int i = 0; i < n; ++i) {
    int r = w.top + row + (count > 0 ? 0 : i), c = w.left + col + (count > 0 ? i : 0);
    // Cells outside the window are dropped one by one, so callers may pass row or column -1, as
    // the frame of a grid that starts at 0 does.
    if (r >= w.top && r <= w.bottom && c >= w.left && c <= w.right) vid_put(r, c, ch, w.attribute);
  }
}

void list_draw_frame(int top, int left, int bottom, int right, int style) {
  const uint8_t* b = box_chars(style == 1 ? kWinDouble : kWinSingle);
  list_draw_line(bottom, left + 1, right - left - 1, b[1]);
  list_draw_line(top + 1, left, -(bottom - top - 1), b[5]);
  list_draw_line(top + 1, right, -(bottom - top - 1), b[5]);
  list_draw_line(bottom, left, 1, b[3]);
  list_draw_line(bottom, right, 1, b[4]);
  // Style 2 has no top line: its sides run up into the top row instead of ending in corners, and
  // what stands between them is kept.
  if (style == 2) {
    list_draw_line(top, left, 1, b[5]);
    list_draw_line(top, right, 1, b[5]);
    return;
  }
  list_draw_line(top, left + 1, right - left - 1, b[1]);
  list_draw_line(top, left, 1, b[0]);
  list_draw_line(top, right, 1, b[2]);
}

void list_window_init(ListWindow& l, int first_row, int first_col, int rows, int right, int columns) {
  l.window = windows_state().current;
  int height = window_height(l.window), width = window_width(l.window);
  // In a window 20 rows high, -1 becomes 18, the row above the last one.
  if (first_row < 0) first_row += height - 1;
  if (first_col < 0) first_col += width - 1;
  l.first_row = std::clamp(first_row, 0, height - 1);
  l.first_col = std::clamp(first_col, 0, width - 1);
  // With first row 2, rows = -5 gives 2 + 5 - 1 = 6, the five rows 2 to 6; rows = 1 leaves the
  // window's last row free. The clamp needs first_row already limited, as its lower bound must not
  // pass height - 1.
  l.last_row = std::clamp(rows < 0 ? l.first_row - rows - 1 : height - 1 - rows, l.first_row, height - 1);
  // Turns a width measured from the first column into columns kept at the right: width 40, first
  // column 1 and right = -30 keep 8. It uses the clamped first_col, so it must come after it.
  if (right < 0) right += width - 1 - l.first_col;
  l.scroll_bar = std::max(right, 0);
  l.columns = std::max(columns, 1);
  // Each item column also needs one separator column. Width 40, first column 1, 1 bar column and 3
  // item columns give (40 - 1 - 1 - 3) / 3 = 11, and the bar lands on column 1 + 3 * 12 = 37.
  l.item_width = std::max((width - l.first_col - l.scroll_bar - l.columns) / l.columns, 1);
  draw_bar(l);
}

// The frame's right side is the scroll bar when there is one, else the
// column after the last item column.
void list_window_setup(ListWindow& l, int first_row, int first_col, int rows, int right, int columns, int frame) {
  list_window_init(l, first_row, first_col, rows, right, columns);
  if (frame == 0) return;
  int end = bar_column(l) - (l.scroll_bar ? 0 : 1);
  list_draw_frame(l.first_row - 1, l.first_col - 1, l.last_row + 1, end, frame);
  const uint8_t* b = box_chars(kWinSingle);
  for (int k = 1; k < l.columns; ++k)
    list_draw_line(l.first_row, l.first_col + k * (l.item_width + 1) - 1, -(l.last_row - l.first_row + 1), b[5]);
  // The frame's right side has just been drawn over the bar's column, so the bar has to be drawn
  // again on top of it.
  draw_bar(l);
}

StringVector list_item_text(int index, const ListWindow& l) {
  if (index < 0 || index >= l.count) return 0;
  if (l.text) return l.text(index, l.items);
  return l.items ? static_cast<const StringVector*>(l.items)[index] : 0;
}

// A hidden item and the first one both give 0; position_of tells them apart.
int list_index_of(int item, const ListWindow& l) { return std::max(position_of(l, item), 0); }

void list_window_free(ListWindow& l) { drop_filter(l); }

namespace {

// What the type-ahead filter holds, on the list window's bottom frame line
// (" Search:tro "), so that what narrows the list is seen; the frame line
// comes back when the filter ends. A window without a frame shows nothing.
void draw_search(ListWindow& l) {
  const WindowRec& w = win_of(l);
  // The text goes on the row below the window's last text row, so that row must exist on the
  // screen.
  if (l.no_search || (w.type != kWinSingle && w.type != kWinDouble) || w.bottom + 1 >= video_state().rows) return;
  std::string shown = l.filtered > 0 && !l.search.view().empty() ? " Search:" + std::string(l.search.view()) + " " : "";
  // Without a filter the line is rewritten only if a search text was shown before, so a list that
  // was never searched leaves the frame line alone.
  if (shown.empty() && !l.search_shown) return;
  l.search_shown = !shown.empty();
  const uint8_t* box = box_chars(w.type);
  for (int c = w.left; c <= w.right; ++c) {
    size_t i = static_cast<size_t>(c - w.left);
    vid_put(w.bottom + 1, c, i < shown.size() ? static_cast<uint8_t>(shown[i]) : box[1], w.attribute);
  }
}

}  // namespace

void list_window_draw(ListWindow& l) {
  const WindowRec& w = win_of(l);
  int n = shown_count(l);
  for (int k = 0; k < page_size(l); ++k) {
    int pos = l.top + k, row, col;
    cell_of(l, pos, &row, &col);
    // Positions past the end are drawn as blanks, which wipes the items of a longer list shown
    // before.
    std::string text = pos < n ? vec_take(list_item_text(item_at(l, pos), l)) : std::string();
    text = vec_take(vstr_left_display(vec_copy(text), l.item_width));
    text.resize(static_cast<size_t>(l.item_width), ' ');
    // Only normal and marked are drawn here. The cursor bar is missing until list_window_keys
    // paints the current position afterwards.
    uint8_t a = item_attr(pos < n && marked(l, item_at(l, pos)) ? 1 : 0);
    for (int i = 0; i < l.item_width; ++i)
      vid_put(w.top + row, w.left + col + i, static_cast<uint8_t>(text[static_cast<size_t>(i)]), a);
  }
  draw_bar(l);
  draw_search(l);
}

}  // namespace zq
