// What a text-entry field takes when the user leaves it. A number field
// ("L", "l", "t", "u") takes a whole number its variable can hold, within
// the range its modifier N gives ("|N0,100": 0 to 100) when it has one; an
// empty value counts as 0. A field with the date picker (modifier D) takes
// a date or nothing. Anything else is refused where it was typed, with a
// message saying what the field takes, and the cursor stays in the field:
// a value is either taken as typed or refused, never changed unseen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

struct ValueRange {
  int64_t lo = 0, hi = 0;
};

// The numbers a number field of the kind takes: its variable's range,
// narrowed by the modifier N of its definition.
ValueRange field_number_range(char kind, std::string_view directive);

// The whole number a text stands for (blanks around it allowed, an empty
// text 0), when it is one within the range.
bool number_in_range(std::string_view text, ValueRange range, int64_t* out = nullptr);

// The date form the installation's date order gives ("DD/MM/YY", say).
std::string date_form_text();

// True when the field may not keep the value; with say, the user is told
// why in a message window.
bool text_value_refused(int field, std::string_view value, bool say);

}  // namespace zq
