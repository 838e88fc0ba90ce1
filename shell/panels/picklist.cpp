// The pick list: geometry, drawing, keys, search and clicks.
#include "shell/panels/picklist.h"

#include <algorithm>
#include <cstring>

#include "runtime/strings/vstr.h"
#include "shell/input/eventloop.h"
#include "shell/panels/directive.h"
#include "shell/panels/field_kind.h"
#include "shell/panels/form_hooks.h"
#include "shell/input/keys.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

// The scroll bar and the "more" signs (code page 437).
constexpr uint8_t kTrack = 0xB0, kThumb = 0xDB, kSearchColumn = 0xFF, kCut = 0xAF;
constexpr int kColourNormal = 0, kColourField = 2, kColourCurrent = 4, kColourCurrentMarked = 5;

// Where the list stands in the current window (window-relative).
struct Geometry {
  int first_row = 4, first_col = 5, rows = 1, width = 1;  // width: the usable columns
  int columns = 1, column_width = 1;
  int page() const { return columns * rows; }
  // A column is a line followed by column_width text cells, and one closing line stands after the
  // last column. With first_col 5 and two columns of 10 the lines stand at 5, 16 and 27, so the
  // bar is at 28.
  int bar_col() const { return first_col + columns * (column_width + 1) + 1; }
};

// Works from the current window's size. In a window of 20 rows by 60 columns the list gets 14 rows
// and 52 columns; two columns then have 52 / 2 - 1 = 25 text cells each. With kPickWhole only the
// top row and the side columns are left out.
Geometry geometry(const PickList& l) {
  const WindowRec& w = current_window();
  int height = w.bottom - w.top + 1, width = w.right - w.left + 1;
  Geometry g;
  if (l.flags & kPickWhole) {
    g.first_row = 1, g.first_col = 2, g.rows = height - 1, g.width = width - 2;
  } else {
    g.rows = height - 6, g.width = width - 8;
  }
  // Rows must not be 0, since cell_of and draw_cell divide by it.
  g.rows = std::max(g.rows, 1);
  g.width = std::max(g.width, 1);
  g.columns = std::max(l.columns, 1);
  // A positive mode is the length of a fixed-width item and so sets the column width itself. With
  // 30 in the 52 usable columns, two columns would need 62, so the second is dropped.
  g.column_width = l.mode > 0 ? l.mode : g.width / g.columns - 1;
  // Columns that would not fit are dropped, and a column is at least one cell.
  while (g.columns > 1 && g.columns * (g.column_width + 1) > g.width) --g.columns;
  g.column_width = std::max(g.column_width, 1);
  return g;
}

// The state of one call of list_search. The key handlers only change the cursor, the marks and the
// search; draw then brings the screen into line by comparing page_start and shown with the cursor.
// Setting page_start to 0 forces a new page, setting shown to -1 forces the cursor item to be
// painted.
struct Run {
  PickList& l;
  Geometry g;
  int flags = 0;
  int cursor = 1;
  int page_start = 0;     // 0: nothing drawn yet
  int shown = -1;         // the item shown as the cursor item
  std::string search{};
  int search_column = 0;  // how many 255 characters come before the searched text
  bool read_only = false;
  int previous_char = -1;
};

bool uses_marks(const Run& r) { return r.l.marks && (r.flags & (kPickMarks | kPickOneMark)); }

// An item without a mark entry gets a scratch value that is zeroed on each call: reading it gives
// 0 and a write to it is lost, so callers need no range check.
int16_t& mark_of(Run& r, int item) {
  static int16_t none = 0;
  none = 0;
  if (!r.l.marks || item < 0 || item >= static_cast<int>(r.l.marks->size())) return none;
  return (*r.l.marks)[static_cast<size_t>(item)];
}

// Only kPickMarks counts here; a kPickOneMark mark gets no colour of its own.
bool marked(Run& r, int item) { return (r.flags & kPickMarks) && mark_of(r, item) != 0; }

// ---- Drawing ----

// A text cut to width, with the marker in its last cell when it is longer.
std::string fit_marked(std::string_view text, int width) {
  // The marker takes one cell of the width: 12 characters in 10 cells become 9 and the marker.
  // Below two cells there is no room for both, so the text is just cut.
  if (display_length(text) <= width || width < 2) return fit_to_width(text, width);
  return fit_to_width(text, width - 1) + static_cast<char>(kCut);
}

void cell_text(int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    panel_cell(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
}

// Items run down a column before the next one starts. With 5 rows and page_start 1, item 7 has k =
// 6 and stands in the second row of the second column. The result is the cell of the column's left
// line, so the text begins at col + 1. False when the item is not on the page.
bool cell_of(const Run& r, int item, int* row, int* col) {
  int k = item - r.page_start;
  if (r.page_start == 0 || k < 0 || k >= r.g.page()) return false;
  *row = r.g.first_row + k % r.g.rows;
  *col = r.g.first_col + (k / r.g.rows) * (r.g.column_width + 1);
  return true;
}

// Changes only the colour of cells already drawn. Items off the page are ignored, so callers may
// pass one that has scrolled away.
void paint(Run& r, int item, int colour_index) {
  int row, col;
  if (!cell_of(r, item, &row, &col)) return;
  uint8_t a = panel_colour_attr(colour_index);
  for (int i = 1; i <= r.g.column_width; ++i) panel_cell_colour(row, col + i, a);
}

int resting_colour(Run& r, int item) { return marked(r, item) ? kColourField : kColourNormal; }

// In form mode an item with a comment shows the check mark after it; the
// comment key edits the cursor item's comment.
bool commented(const Run& r, int item) {
  auto has = form_hooks().item_comment;
  return panels_state().frame.form_mode && has && has(r.l.field, item);
}

// Draws place k of the page whether or not an item falls there; places past the last item come out
// blank, which wipes what an earlier page left.
void draw_cell(Run& r, int k) {
  int item = r.page_start + k;
  int row = r.g.first_row + k % r.g.rows;
  int col = r.g.first_col + (k / r.g.rows) * (r.g.column_width + 1);
  uint8_t line = box_chars(kWinSingle)[5];
  std::string text = item < r.l.count ? list_item(r.l, item) : std::string();
  std::replace(text.begin(), text.end(), static_cast<char>(kSearchColumn), ' ');
  if (item < r.l.count && commented(r, item)) {
    // Two cells are kept back for the blank and the check mark, so a long text cannot push the
    // mark out of the column.
    int room = r.g.column_width - 2;
    text = (display_length(text) > room ? fit_marked(text, room) : text) + " \xFB";
  }
  uint8_t normal = panel_colour_attr(kColourNormal);
  panel_cell(row, col, line, normal);
  cell_text(row, col + 1, fit_marked(text, r.g.column_width), normal);
  // This is the same cell as the left line of the next column, which draws it again.
  panel_cell(row, col + r.g.column_width + 1, line, normal);
  // Comes after the text, because cell_text has just written the cells in the normal colour.
  if (item < r.l.count && marked(r, item)) paint(r, item, kColourField);
}

void draw_page(Run& r) {
  for (int k = 0; k < r.g.page(); ++k) draw_cell(r, k);
  const PanelChars& c = panels_state().chars;
  uint8_t normal = panel_colour_attr(kColourNormal);
  panel_cell(r.g.first_row, r.g.first_col - 1, r.page_start > 1 ? c.up_arrow : ' ', normal);
  // The last item is count - 1 and the last place shows page_start + page - 1. With count 21 and a
  // page of 20 from item 1, 21 < 21 is false and no arrow is shown.
  bool more = r.page_start + r.g.page() < r.l.count;
  panel_cell(r.g.first_row + r.g.rows - 1, r.g.first_col - 1, more ? c.down_arrow : ' ', normal);
}

void draw_bar(const Run& r) {
  const WindowRec& w = current_window();
  uint8_t a = reverse_attr(w.attribute);
  const PanelChars& c = panels_state().chars;
  int rows = r.g.rows, col = r.g.bar_col();
  int track = rows > 2 ? rows - 2 : 1;
  int count = std::max(r.l.count, 1);
  int thumb = std::max(track / count, 1);
  // Scales the cursor to the track between the two arrows. With 12 rows the track is 10; for count
  // 41 and cursor 20 the thumb starts at 20 * 10 / 41 + 1 = row 5.
  int thumb_at = r.cursor * track / count + 1;
  for (int i = 0; i < rows; ++i) {
    uint8_t ch = kTrack;
    if (i >= thumb_at && i < thumb_at + thumb) ch = kThumb;
    // The arrows are set after the thumb and win where both fall on one row. A single row shows no
    // arrows.
    if (i == 0 && rows > 1) ch = c.up_arrow;
    if (i == rows - 1 && rows > 1) ch = c.down_arrow;
    panel_cell(r.g.first_row + i, col, ch, a);
  }
}

// The full text goes one row lower when the search line takes the first row under the list.
int text_row(const Run& r) { return r.g.first_row + r.g.rows + ((r.flags & kPickSearchLine) ? 1 : 0); }

void show_full_text(Run& r) {
  if (!(r.flags & kPickFullText)) return;
  std::string text = r.l.count > 1 ? list_item(r.l, r.cursor) : std::string();
  std::replace(text.begin(), text.end(), static_cast<char>(kSearchColumn), ' ');
  cell_text(text_row(r), r.g.first_col, fit_marked(text, r.g.width), panel_colour_attr(kColourNormal));
}

// With clear both label and text are empty, so the final fill blanks the whole row. Otherwise a 5
// character search in 30 columns ends at 8 + 5 = 13 and 17 blanks follow, which also removes
// letters just taken back.
void show_search_line(Run& r, bool clear) {
  if (!(r.flags & kPickSearchLine)) return;
  int row = r.g.first_row + r.g.rows, col = r.g.first_col;
  std::string label = clear ? std::string() : std::string(" Search:");
  uint8_t normal = panel_colour_attr(kColourNormal), reverse = reverse_attr(normal);
  std::string text = clear ? std::string() : r.search;
  int room = r.g.width;
  cell_text(row, col, fit_to_width(label, std::min<int>(room, static_cast<int>(label.size()))), normal);
  int at = static_cast<int>(label.size());
  cell_text(row, col + at, fit_to_width(text, std::max(std::min<int>(room - at, static_cast<int>(text.size())), 0)), reverse);
  at += static_cast<int>(text.size());
  if (room > at) cell_text(row, col + at, std::string(static_cast<size_t>(room - at), ' '), normal);
}

// The page start moves by whole columns towards the cursor, ends at count at
// most and starts at 1 at least; true when it moved (the page is drawn anew).
bool follow_cursor(Run& r) {
  // With 5 rows, 2 columns and count 31, moving from item 10 to 12 takes the start from 1 to 6, so
  // items 6 to 15 show. The start stops at 31 - 10 = 21, where the page ends with item 30. From
  // page_start 0 the result differs in every case, so the page is drawn.
  int p = r.page_start == 0 ? 1 : r.page_start;
  while (r.cursor < p) p -= r.g.rows;
  while (r.cursor >= p + r.g.page()) p += r.g.rows;
  p = std::max(std::min(p, r.l.count - r.g.page()), 1);
  if (p == r.page_start) return false;
  r.page_start = p;
  return true;
}

void show_cursor_change(Run& r) {
  if (r.shown == r.cursor) return;
  bool one_mark = (r.flags & kPickOneMark) && !(r.flags & kPickMarks);
  if (one_mark && r.l.marks) {
    if (r.shown > 0) mark_of(r, r.shown) = 0;
    mark_of(r, r.cursor) = 1;
  }
  // The item left behind returns to its marked or normal colour before the new one is painted. The
  // whole-text row is renewed here too, so it changes only when the cursor item is painted.
  if (r.shown > 0) paint(r, r.shown, resting_colour(r, r.shown));
  paint(r, r.cursor, marked(r, r.cursor) ? kColourCurrentMarked : kColourCurrent);
  r.shown = r.cursor;
  show_full_text(r);
}

void draw(Run& r) {
  // The key handlers may leave the cursor below 1 or past the end, as paging does; it is brought
  // into range here before anything uses it for drawing.
  r.cursor = std::clamp(r.cursor, 1, std::max(r.l.count - 1, 1));
  if (follow_cursor(r)) {
    draw_page(r);
    // The new page has wiped the cursor colour, so show_cursor_change must paint even if the
    // cursor is on the same item.
    r.shown = -1;
  }
  draw_bar(r);
  show_cursor_change(r);
  show_search_line(r, false);
}

// ---- Search ----

std::string_view search_part(std::string_view text, int column) {
  // Skips one separator per column: for "Smith", character 255, "Paris", column 1 gives "Paris".
  // An item with too few separators gives an empty part, which matches no typed text.
  for (int k = 0; k < column; ++k) {
    size_t at = text.find(static_cast<char>(kSearchColumn));
    if (at == std::string_view::npos) return {};
    text.remove_prefix(at + 1);
  }
  return text;
}

// Compares the start of the searched part, without regard to case. An empty search matches every
// item, which is why step_matching moves by single items when nothing is typed.
bool matches(const Run& r, int item, std::string_view s) {
  if (s.empty()) return true;
  std::string text = list_item(r.l, item);
  std::string_view part = search_part(text, r.search_column);
  if (part.size() < s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (cp437_upper(static_cast<unsigned char>(part[i])) != cp437_upper(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// The first matching item from `from` on in the direction (+1 or -1); 0 when none.
int find_match(const Run& r, int from, int step, std::string_view s) {
  for (int i = from; i >= 1 && i < r.l.count; i += step)
    if (matches(r, i, s)) return i;
  return 0;
}

// Does not go round: when no item further on matches, the cursor stays.
void step_matching(Run& r, int step) {
  int found = find_match(r, r.cursor + step, step, r.search);
  if (found) r.cursor = found;
}

void type_search(Run& r, int ch) {
  bool repeat = ch == r.previous_char;
  r.previous_char = ch;
  r.search += static_cast<char>(ch);
  // The cursor stays while its item still matches the longer text; only otherwise does the search
  // start again from item 1.
  if (matches(r, r.cursor, r.search)) return;
  int found = find_match(r, 1, 1, r.search);
  if (found) {
    r.cursor = found;
    return;
  }
  // The letter that matched nothing is taken back. With Baker and Bell in the list, "b" finds
  // Baker; a second "b" fails as "bb", is removed, and the search for "b" goes on to Bell.
  r.search.pop_back();
  if (!repeat) {
    alarm_beep();
    return;
  }
  // The same letter again steps to the next item that matches what is left,
  // round to the first one after the last.
  found = find_match(r, r.cursor + 1, 1, r.search);
  if (!found) found = find_match(r, 1, 1, r.search);
  if (found) r.cursor = found;
}

void next_search_column(Run& r) {
  std::string first = r.l.count > 1 ? list_item(r.l, 1) : std::string();
  // The first item decides how many columns there are. With two separators in it the column goes
  // 0, 1, 2 and back to 0.
  bool more = std::count(first.begin(), first.end(), static_cast<char>(kSearchColumn)) > r.search_column;
  r.search_column = more ? r.search_column + 1 : 0;
  r.search.clear();
}

// ---- Keys ----

constexpr int kGoOn = -0x40000000;

void set_mark(Run& r, int value) {
  mark_of(r, r.cursor) = static_cast<int16_t>(value);
  // The item is painted in its resting colour and shown is reset, so the next draw paints the
  // cursor item again even when the cursor has not moved. The step past the last item is caught by
  // the clamp in draw.
  r.shown = -1;
  paint(r, r.cursor, resting_colour(r, r.cursor));
  if (r.flags & kPickMarkMoves) ++r.cursor;
}

int click(Run& r) {
  const WindowRec& w = current_window();
  const MouseEvent& e = panels_state().click;
  int row = e.row - w.top, col = e.col - w.left;
  if (row <= 0 && row >= -1) return r.cursor;  // the window's top row (or its frame)
  int bar = r.g.bar_col(), last = r.g.first_row + r.g.rows - 1;
  if (col == bar && row >= r.g.first_row && row <= last) {
    // The ends of the bar step to the next or previous match. A row between them is scaled back to
    // an item: with 12 rows and count 41, the sixth row gives (5 - 1) * 41 / 10 = 16. The first
    // track row gives 0, which draw turns into 1.
    int track = r.g.rows > 2 ? r.g.rows - 2 : 1;
    if (row == last) step_matching(r, 1);
    else if (row == r.g.first_row) step_matching(r, -1);
    else r.cursor = (row - r.g.first_row - 1) * r.l.count / track;
    return kGoOn;
  }
  for (int k = 0; k < r.g.page() && r.page_start + k < r.l.count; ++k) {
    int item = r.page_start + k, cr = 0, cc = 0;
    if (!cell_of(r, item, &cr, &cc) || row != cr || col <= cc || col > cc + r.g.column_width) continue;
    r.cursor = item;
    if ((r.flags & kPickMarks) && !r.read_only) {
      // The cursor move is drawn first, while shown still names the old item. set_mark resets
      // shown, and the old item would then keep the cursor colour.
      draw(r);
      set_mark(r, mark_of(r, item) ? 0 : 1);
    }
    break;
  }
  return kGoOn;
}

int insert_key(Run& r) {
  if (r.read_only) return kGoOn;
  if (r.flags & kPickMarks) {
    set_mark(r, 1);
    return kGoOn;
  }
  // Marks come first, so with kPickMarks the key never asks for an insertion. The count is free as
  // an answer because items end at count - 1.
  if (r.flags & kPickInsert) {
    r.l.inserted = r.cursor;
    return r.l.count;
  }
  return kGoOn;
}

int delete_key(Run& r) {
  if (r.read_only) return kGoOn;
  if (r.flags & kPickMarks) {
    set_mark(r, 0);
    return kGoOn;
  }
  // The list is not changed here; the negative number leaves the deletion to the caller.
  return (r.flags & kPickDelete) ? -r.cursor : kGoOn;
}

int list_key(Run& r, int key) {
  // While a search text stands, the column and page keys step from match to match instead of
  // moving by rows or pages.
  bool searching = !r.search.empty();
  switch (key) {
    case kKeyEnter:
      // Enter takes the item under the cursor along with those marked.
      if (!r.read_only && (r.flags & kPickMarks)) mark_of(r, r.cursor) = 1;
      return r.cursor;
    case kKeyBs:
      if (!searching) break;
      r.search.pop_back();
      if (int found = find_match(r, 1, 1, r.search)) r.cursor = found;
      break;
    case kKeyUp: case kKeyCtrlPgUp: step_matching(r, -1); break;
    case kKeyDown: case kKeyCtrlPgDn: step_matching(r, 1); break;
    case kKeyLeft: if (searching) step_matching(r, -1); else r.cursor -= r.g.rows; break;
    case kKeyRight: if (searching) step_matching(r, 1); else r.cursor += r.g.rows; break;
    case kKeyPgUp: if (searching) step_matching(r, -1); else r.cursor -= r.g.page(); break;
    case kKeyPgDn: if (searching) step_matching(r, 1); else r.cursor += r.g.page(); break;
    case kKeyFirst: case kKeyLineStart: r.cursor = 1; break;
    case kKeyLast: case kKeyLineEnd: r.cursor = r.l.count - 1; break;
    // Unlike Enter, this leaves the marks as they are.
    case kKeyAccept: return r.cursor;
    case kKeyCancel: return 0;
    case kKeyNext: next_search_column(r); break;
    case kKeyDeleteToEnd: r.search.clear(); break;
    case kKeyIns: case kKeyMark: return insert_key(r);
    case kKeyDel: case kKeyDelete: return delete_key(r);
    case kKeyMouse: return click(r);
    case kKeyComment:
      if (panels_state().frame.form_mode && form_hooks().comment_edit) {
        form_hooks().comment_edit(r.l.field, r.cursor);
        r.page_start = 0;  // the page is drawn again with its marks
      }
      break;
    default:
      // In a list of marks Space ticks or clears the item under the cursor.
      if (key == ' ' && (r.flags & kPickMarks)) {
        if (!r.read_only) set_mark(r, mark_of(r, r.cursor) ? 0 : 1);
        return kGoOn;
      }
      if (key >= 32 && key <= 255) type_search(r, key);
      return kGoOn;
  }
  // Any key that gets here ends a run of equal letters, so the next letter counts as newly typed
  // in type_search.
  r.previous_char = -1;
  return kGoOn;
}

// An empty list shows blank cells and ends on the first key that ends one.
int empty_list(Run& r) {
  for (int k = 0; k < r.g.page(); ++k) draw_cell(r, k);
  for (;;) {
    int key = (r.flags & kPickNoWait) ? kKeyEnter : panel_key(1);
    switch (key) {
      case kKeyEnter: case kKeyAccept: case kKeyCancel: case kKeyMouse: return 0;
      // 1 is the count of a list without items, so this is the same answer that insert gives in a
      // filled list.
      case kKeyIns: case kKeyMark: if (r.flags & kPickInsert) return 1; break;
      case kKeyDel: case kKeyDelete: if (r.flags & kPickDelete) return 0; break;
      default: break;
    }
  }
}

int run(Run& r) {
  if (r.l.count <= 1) {
    // With page_start 1 every place is past the last item, so draw_cell leaves them all blank.
    r.page_start = 1;
    return empty_list(r);
  }
  for (;;) {
    draw(r);
    // With kPickNoWait the list is drawn once and the Enter returns the start item; in a list of
    // several marks it also marks it, unless read-only.
    int key = (r.flags & kPickNoWait) ? kKeyEnter : panel_key(1);
    int result = list_key(r, key);
    if (result != kGoOn) return result;
  }
}

}  // namespace

std::string list_item(const PickList& l, int number) {
  if (number < 1 || number >= l.count) return {};
  const std::vector<std::string>* s = l.strings;
  auto element = [&](long i) -> std::string {
    return s && i >= 0 && i < static_cast<long>(s->size()) ? (*s)[static_cast<size_t>(i)] : std::string();
  };
  switch (l.mode) {
    case kPickStrings: return element(number - 1);
    case kPickIndexed:
      if (!l.marks || number - 1 >= static_cast<int>(l.marks->size())) return {};
      return element((*l.marks)[static_cast<size_t>(number - 1)]);
    case kPickMarked: {
      if (!s || !l.marks) return {};
      int seen = 0;
      // Counts set marks up to the wanted one: with marks 0, 1, 0, 1 item 2 is element 3. Each
      // call walks from the beginning.
      for (size_t i = 0; i < s->size() && i < l.marks->size(); ++i)
        if ((*l.marks)[i] != 0 && ++seen == number) return (*s)[i];
      return {};
    }
    case kPickField: return std::string(item_label(item_text(definition_directive(l.field), number)));
    case kPickDirective: return std::string(item_label(item_text(l.text, number)));
    default: {
      // With mode 8, item 3 starts at character 16. A text that ends inside an item gives a
      // shorter piece, one that ends before it gives nothing.
      size_t at = static_cast<size_t>(l.mode) * static_cast<size_t>(number - 1);
      if (l.mode <= 0 || at >= l.text.size()) return {};
      return std::string(l.text.substr(at, static_cast<size_t>(l.mode)));
    }
  }
}

int list_search(PickList& l) {
  PanelFrame& f = panels_state().frame;
  int16_t saved[6];
  // The frame's colours are replaced by the window's while the list runs and put back at the end,
  // so any new way out of this function must also pass the last copy.
  std::memcpy(saved, f.colours, sizeof saved);
  window_get_colors(f.colours);
  Run r{.l = l, .g = geometry(l), .flags = l.flags};
  // The list reaches the window's last row in this form, so no row is left for either line. Only
  // the run's copy of the flags changes, not the caller's.
  if (r.flags & kPickWhole) r.flags &= ~(kPickSearchLine | kPickFullText);
  r.cursor = l.start;
  r.read_only = f.read_only;
  if (!uses_marks(r)) r.flags &= ~kPickOneMark;
  int result = run(r);
  show_search_line(r, true);
  bool unmarked_multiple = (r.flags & kPickMarks) && !marked(r, r.cursor);
  // The item the list ended on stays highlighted for the caller's screen. Nothing is painted after
  // a cancel or an insertion, nor for an unmarked item in a list of several marks.
  if (result != 0 && result != l.count && !unmarked_multiple) paint(r, r.cursor, kColourField);
  std::memcpy(f.colours, saved, sizeof saved);
  return result;
}

}  // namespace zq
