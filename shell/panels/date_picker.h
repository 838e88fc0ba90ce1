// The date picker: a small calendar window in which the user picks a date
// with the cursor keys, the page keys or the mouse. It starts on the date
// of the text (today when the text is empty) and gives the chosen date as
// the text the dates layer writes: two-digit day, month and year joined by
// "/" in the installation's date order. A two-digit year is read back in
// the installation's century (installation_century of the dates layer), so
// a date comes back as the same date; the picker then offers the dates of
// that century. A text whose year has four digits gets its answer with four
// digits too, and any year.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

// The chosen date, or the text unchanged when cancelled.
std::string date_picker(std::string_view text);

// The day number (days since the start of year 0) of a date text in the
// installation's date order, two-digit years in the installation's century;
// -1 for a text that is no date (31/02, 00/00/00, letters).
int32_t date_picker_day(std::string_view text);
// The date text of a day number, the year in two digits or in full.
std::string date_picker_text(int32_t day, bool full_year = false);

// A month's page: the day number moves to the month's first day; its
// weekday (0 Sunday) and its number of days.
void month_page(int32_t* day, int* first_weekday, int* days);
// The same day of the month before (months -1) or after (+1), the day kept
// within that month (31 January and one month on is the last of February).
int32_t month_step(int32_t day, int months);

}  // namespace zq
