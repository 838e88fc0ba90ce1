#include "shell/panels/popup_place.h"

#include <algorithm>

namespace zq {

namespace {

constexpr int kScreenRows = 25, kScreenCols = 80;
constexpr int kWidest = 65, kMostRows = 14;

void size_list(const PopupRequest& q, PopupGeometry& g) {
  g.column_width = std::min(q.column_width + 1, kWidest);
  if (g.column_width < 2) g.column_width = 10;
  g.columns = std::clamp(q.columns, 1, std::max(q.choices, 1));
  g.total_width = g.column_width * g.columns;
  if (g.total_width > kWidest) {
    g.columns = std::max(kWidest / g.column_width, 1);
    g.total_width = g.column_width * g.columns;
  }
  g.rows = std::min((q.choices + g.columns - 1) / g.columns, kMostRows);
}

// Below the field unless the screen's usable rows end first: then
// shortened, or above the field.
void place_rows(const PopupRequest& q, PopupGeometry& g) {
  g.top = q.top >= 0 ? q.top : q.field_row + 2;
  if (24 - q.status_rows >= g.top + g.rows + 6) return;
  if (18 - g.top - q.status_rows > 2) {
    g.rows = 18 - g.top - q.status_rows;
  } else if (q.field_row - g.rows - 8 < 0) {
    g.top = 1;
    g.rows = q.field_row - 8;
  } else {
    g.top = q.field_row - g.rows - 7;
  }
}

void place_columns(const PopupRequest& q, PopupGeometry& g) {
  g.left = q.left >= 0 ? q.left : q.field_col + q.field_width + 1;
  if (g.left + g.total_width <= 68) return;
  g.left = q.field_col - g.total_width - 13 < 0 ? 68 - g.total_width : q.field_col - g.total_width - 11;
}

// What the rules leave may be no rows at all or off the screen: at least
// one row, and the frame within the usable rows and the columns.
void keep_on_screen(const PopupRequest& q, PopupGeometry& g) {
  int last = kScreenRows - 1 - q.status_rows;
  g.rows = std::max(g.rows, 1);
  g.top = std::max(g.top, 1);
  if (g.top + g.rows + 6 > last) g.rows = last - 6 - g.top;
  if (g.rows < 1) {
    g.rows = 1;
    g.top = std::max(last - 7, 1);
  }
  g.left = std::clamp(g.left, 1, std::max(kScreenCols - 9 - g.total_width, 1));
}

}  // namespace

PopupGeometry popup_place(const PopupRequest& q) {
  PopupGeometry g;
  size_list(q, g);
  if (q.fixed) {
    g.top = 2;
    g.left = 71 - g.total_width;
  } else {
    place_rows(q, g);
    place_columns(q, g);
  }
  keep_on_screen(q, g);
  return g;
}

}  // namespace zq
