// The date and time routines over string vectors.
#include "runtime/platform/dates.h"

namespace zq {

StringVector time_to_text(uint32_t time) { return vec_copy(time_text(time)); }

// The taken text lasts until the call returns, which is long enough because the result is a plain
// number.
uint32_t text_to_time(StringVector text) { return parse_time_text(vec_take(text)); }

int32_t date_text(StringVector text, int base) { return parse_date_text(vec_take(text), base); }

StringVector date_format(StringVector format, StringVector date) {
  std::string f = vec_take(format);
  // A zero vector becomes a null pointer, which format_date reads as today.
  if (date == 0) return vec_copy(format_date(f, nullptr));
  std::string d = vec_take(date);
  // The view points into d, which must outlive the call.
  std::string_view dv = d;
  return vec_copy(format_date(f, &dv));
}

StringVector date_text_full() { return vec_copy(format_date("F", nullptr)); }

int32_t vstr_to_long(StringVector s) { return parse_long(vec_take(s)); }

}  // namespace zq
