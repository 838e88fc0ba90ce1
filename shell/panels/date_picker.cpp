#include "shell/panels/date_picker.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "shell/input/eventloop.h"
#include "shell/input/keys.h"
#include "shell/panels/field_kind.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMinutesPerDay = 1440;
// The window: from row 1, column 51, ten rows of 28 columns inside its frame.
// Row 0 holds the month and the year, row 1 the days of the week, rows 2
// to 7 the weeks of the month.
constexpr int kTop = 1, kLeft = 51, kRows = 10, kCols = 28;
constexpr int kGridRow = 2, kWeeks = 6;

CalendarRec broken_down(int32_t day) {
  CalendarRec r;
  minutes_to_date(day * kMinutesPerDay, &r);
  return r;
}

int32_t day_of(int year, int month, int day) { return date_to_minutes(year, month, day, 0, 0) / kMinutesPerDay; }

int days_in(int year, int month) {
  int32_t first = day_of(year, month, 1);
  int32_t next = month == 12 ? day_of(year + 1, 1, 1) : day_of(year, month + 1, 1);
  return next - first;
}

// The shown month: its first day's number, weekday and length.
struct Page {
  int year = 0, month = 0;
  int first_weekday = 0, days = 0;
};

// Where day d (from 0) of the page stands in the window.
void cell_of(const Page& p, int d, int* row, int* col) {
  int k = d + p.first_weekday;
  *row = kGridRow + k / 7;
  *col = 4 * (k % 7) + 2;
}

void show_page(const Page& p) {
  window_cls();
  locate(0, 0);
  StrVar name(vec_copy(dates_state().month_long[(p.month + 11) % 12]));
  int16_t year = static_cast<int16_t>(p.year);
  int ignored = prompt(kPanelScreen, kPanelMonthHeading, {name, year});
  (void)ignored;  // a heading: nothing to answer
  for (int d = 0; d < p.days; ++d) {
    int row, col;
    cell_of(p, d, &row, &col);
    char b[16];
    std::snprintf(b, sizeof b, "%2d", (d + 1) % 100);
    locate(row, col);
    window_write(b, 2);
  }
}

void paint_day(const Page& p, int d, int colour_index) {
  int row, col;
  cell_of(p, d, &row, &col);
  colour_span(row + 1, col - 1, 3, colour_index);
}

// The picker's key wait: a left click in the window is the key DATE_PICK
// with the click kept; the right and middle buttons cancel and accept
// (the panels' key wait does that).
int date_key() {
  int k = panel_key(0);
  if (k != kKeyMouse) return k;
  const WindowRec& w = current_window();
  const MouseEvent& e = panels_state().click;
  bool inside = e.row >= w.top && e.row <= w.bottom && e.col >= w.left && e.col <= w.right;
  return inside ? kKeyDatePick : k;
}

// A click: the row above the grid goes back a month, the row below it on a
// month; a cell gives that day, a cell before the first day or after the
// last gives the first or the last day.
int32_t clicked(const Page& p, int32_t day) {
  const WindowRec& w = current_window();
  int row = panels_state().click.row - w.top, col = panels_state().click.col - w.left;
  if (row == kGridRow - 1) return month_step(day, -1);
  if (row == kGridRow + kWeeks) return month_step(day, 1);
  if (row < kGridRow || row > kGridRow + kWeeks - 1) return day;
  int column = std::clamp((col - 1) / 4, 0, 6);
  int d = std::clamp((row - kGridRow) * 7 + column - p.first_weekday, 0, p.days - 1);
  return day_of(p.year, p.month, d + 1);
}

std::string two_digits(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n % 100);
  return b;
}

// True when the text's year (by the date order, the third number or the
// first) is written with more than two digits.
bool full_year_text(std::string_view text) {
  std::vector<size_t> lengths;
  for (size_t i = 0; i < text.size();) {
    size_t end = text.find_first_not_of("0123456789", i);
    if (end == std::string_view::npos) end = text.size();
    if (end > i) lengths.push_back(end - i);
    i = end == i ? i + 1 : end;
  }
  if (lengths.size() != 3) return false;
  return lengths[rt_config().date_format == 2 ? 0 : 2] > 2;
}

}  // namespace

int32_t date_picker_day(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return -1;
  int32_t minutes = parse_date_text(text.substr(start), installation_century());
  return minutes < 0 ? -1 : minutes / kMinutesPerDay;
}

std::string date_picker_text(int32_t day, bool full_year) {
  CalendarRec r = broken_down(day);
  std::string n[3] = {two_digits(r.day), two_digits(r.month), full_year ? std::to_string(r.year) : two_digits(r.year)};
  if (rt_config().date_format == 1) std::swap(n[0], n[1]);
  if (rt_config().date_format == 2) std::swap(n[0], n[2]);
  return n[0] + "/" + n[1] + "/" + n[2];
}

void month_page(int32_t* day, int* first_weekday, int* days) {
  CalendarRec r = broken_down(*day);
  *day = day_of(r.year, r.month, 1);
  *first_weekday = broken_down(*day).weekday;
  *days = days_in(r.year, r.month);
}

int32_t month_step(int32_t day, int months) {
  CalendarRec r = broken_down(day);
  int index = r.year * 12 + (r.month - 1) + months;
  int year = index / 12, month = index % 12 + 1;
  return day_of(year, month, std::min<int>(r.day, days_in(year, month)));
}

std::string date_picker(std::string_view text) {
  std::string original(text);
  bool full_year = full_year_text(text);
  int32_t day = date_picker_day(text);
  if (day < 0) {
    // An empty text, and one that is no date, start on today.
    if (text.find_first_not_of(' ') != std::string_view::npos) alarm_beep();
    day = time_to_minutes(time_now()) / kMinutesPerDay;
  }
  OpenWindow w(window_open(kTop, kLeft, kTop + kRows - 1, kLeft + kCols - 1, kWinDouble,
                           windows_state().colour_set[windows_state().current], 0));
  Page page;
  for (;;) {
    CalendarRec r = broken_down(day);
    if (r.year != page.year || r.month != page.month) {
      int32_t first = day;
      page.year = r.year, page.month = r.month;
      month_page(&first, &page.first_weekday, &page.days);
      show_page(page);
    }
    paint_day(page, r.day - 1, 4);
    int key = date_key();
    paint_day(page, r.day - 1, 0);
    switch (key) {
      case kKeyEnter: case kKeyAccept: return date_picker_text(day, full_year);
      case kKeyEsc: case kKeyCancel: return original;
      case kKeyLeft: day -= 1; break;
      case kKeyRight: day += 1; break;
      case kKeyUp: day -= 7; break;
      case kKeyDown: day += 7; break;
      case kKeyPgUp: day = month_step(day, -1); break;
      case kKeyPgDn: day = month_step(day, 1); break;
      case kKeyDatePick: day = clicked(page, day); break;
      default: break;
    }
    // A two-digit year holds the dates of the installation's century, which
    // it reads back as the same dates; a full year any of years 1 to 4000.
    int century = installation_century();
    if (full_year) day = std::clamp(day, day_of(1, 1, 1), day_of(4000, 12, 31));
    else day = std::clamp(day, day_of(century, 1, 1), day_of(century + 99, 12, 31));
  }
}

}  // namespace zq
