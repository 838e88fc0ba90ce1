// Helpers shared by the list box's sources.
#pragma once

#include <string>

#include "shell/input/listbox.h"
#include "shell/screen/window.h"

namespace zq::list_detail {

const WindowRec& win_of(const ListWindow& l);
int page_size(const ListWindow& l);
// The number of items shown (those that pass the filter, or all).
int shown_count(const ListWindow& l);
// The item at a position of the shown order.
int item_at(const ListWindow& l, int pos);
// The window column of the scroll bar (the column after the grid).
int bar_column(const ListWindow& l);
// The item's position among those shown, -1 when it is not shown.
int position_of(const ListWindow& l, int item);
bool marked(const ListWindow& l, int item);
// The window-relative cell of a visible position; false when not visible.
bool cell_of(const ListWindow& l, int pos, int* row, int* col);
// Paints a visible position in a highlight state (0 normal, 1 marked, 2
// current, 3 current and marked) without rewriting its text.
void paint(const ListWindow& l, int pos, int state);
void drop_filter(ListWindow& l);
void draw_bar(const ListWindow& l);
uint8_t item_attr(int state);
// Whether the item's text holds s from the search start on, not beyond the
// search limit (case ignored).
bool matches(const ListWindow& l, int item, const std::string& s);

}  // namespace zq::list_detail
