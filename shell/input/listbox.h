// List boxes: a list of items in a grid of columns inside the current
// window, with a current item, scrolling by line and page, marking through
// the caller's callback, a type-ahead filter and mouse clicks. The list box
// runs no loop of its own: the caller reads keys with get_key_list, lets
// list_window_keys act on each and decides which keys end the choice.
// Item texts come from the caller's array or callback; nothing is copied.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/strings/vstore.h"
#include "shell/screen/mouse.h"

namespace zq {

struct ListWindow {
  int window = 0;      // the window the list lives in (the current one at set-up)
  // The item text (a temporary or a view); null: element index of items,
  // taken as an array of string handles.
  StringVector (*text)(int index, const void* items) = nullptr;
  // Keys the list box does not handle: the result for (key, current item,
  // items); null: such keys are not handled (result 0).
  int (*key)(int key, int current, const void* items) = nullptr;
  // Marking: op 0 asks (non-zero: marked), 1 marks, 2 unmarks; null: none.
  int (*mark)(int item, int op, const void* items) = nullptr;
  const void* items = nullptr;
  int count = 0;       // items
  int top = 0;         // the first visible position (in the shown order)
  int current = 0;     // the current item (in the caller's numbering)
  int columns = 1;     // item columns
  int first_row = 0, last_row = 0;  // window rows of the grid
  int first_col = 0;   // window column of the first item column
  int item_width = 0;  // columns per item (an item column takes one more)
  int scroll_bar = 0;  // columns kept free at the right (a scroll bar when not 0)
  // Type-ahead: the positions that pass the filter, the typed text, the
  // number of table entries in use (0: no filter, all shown), where a match
  // may start (0 counts as 1) and the highest position accepted (0 anywhere,
  // 1 prefix only). no_search disables type-ahead.
  std::vector<int> filter;
  StrVar search;
  bool no_search = false;
  bool search_shown = false;  // the filter is shown on the frame line
  int filtered = 0;
  uint8_t search_start = 0;
  uint8_t search_limit = 0;
  MouseEvent click;         // the click get_key_list stored for list_window_keys
};

// Geometry in the current window (see list_window_init), and a frame in
// style frame around the grid with single lines between the item columns.
void list_window_setup(ListWindow& list, int first_row, int first_col, int rows, int right, int columns, int frame);
// first_row and first_col below 0 count from the far edge; rows below 0 is
// the number of grid rows, else the rows kept free below the grid; right
// below 0 counts from the first column, else the columns kept at the right
// for the scroll bar.
void list_window_init(ListWindow& list, int first_row, int first_col, int rows, int right, int columns);
// 1 when the key was handled (or ignored), else the key callback's result
// (0 without one). Key 0 only draws.
int list_window_keys(int key, ListWindow& list);
// get_key with mouse events turned into list keys.
int get_key_list(int show_cursor, ListWindow& list);
void list_window_draw(ListWindow& list);
// The item text: the callback's answer (a temporary or a view), or the
// array's element (the caller's own string, as a view).
StringVector list_item_text(int index, const ListWindow& list);
// The item's position among the shown items (0 when it is not shown).
int list_index_of(int item, const ListWindow& list);
void list_window_free(ListWindow& list);
// A horizontal run of count box characters at the cursor (window-relative
// row and column), or with count <= 0 a vertical run of -count rows.
void list_draw_line(int row, int col, int count, uint8_t ch);
void list_draw_frame(int top, int left, int bottom, int right, int style);

// What the list box asks of the panel layer above it: the notice that a long
// type-ahead search is working (a message window with its panel); the
// window's number. The shell fills it at start-up; null: no notice.
struct ListBoxHooks {
  int (*search_notice)() = nullptr;
};
ListBoxHooks& list_box_hooks();
void list_box_hooks_reset();

}  // namespace zq
