// Where a pop-up list's window stands: its column width, columns and rows
// from the list's modifiers, and its place beside the field, moved above
// the field or shortened where the screen's usable rows end and moved left
// where its columns end. The window always fits on the screen and shows at
// least one row; a list longer than its rows scrolls.
#pragma once

namespace zq {

struct PopupRequest {
  int choices = 0;                   // the list's items less the title
  int field_row = 0, field_col = 0;  // the field on the screen (absolute)
  int field_width = 1;
  int top = -1, left = -1;           // modifiers T and S (-1: beside the field)
  int column_width = 0;              // modifier W or L
  int columns = 1;                   // modifier C
  int status_rows = 0;               // rows kept for status lines
  bool fixed = false;                // form mode: row 2, at the right
};

// The window's inner area: rows top .. top + rows + 5, columns left ..
// left + total_width + 7 (the frame one cell around it).
struct PopupGeometry {
  int top = 0, left = 0, rows = 1;
  int columns = 1, column_width = 10, total_width = 10;
};

PopupGeometry popup_place(const PopupRequest& q);

}  // namespace zq
