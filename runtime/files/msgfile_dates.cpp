// The dates layer's day and month names from the message file.
#include "runtime/files/msgfile.h"
#include "runtime/platform/dates.h"

#include <string>
#include <string_view>

namespace zq {

namespace {

constexpr uint16_t kMonthLong = 107, kMonthShort = 108, kDayLong = 109, kDayShort = 110;

// The first count lines of the message, read once; an empty or missing
// line keeps the name there was.
void take_lines(uint16_t message, std::string* names, int count) {
  StringVector t = msg_text(message);
  std::string_view rest = vec_view(t);
  for (int k = 0; k < count; ++k) {
    size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    if (!line.empty()) names[k] = std::string(line);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
  }
  vec_free_temp(t);
}

}  // namespace

void dates_names_from_messages() {
  if (!msg_file_open()) return;
  DatesState& d = dates_state();
  take_lines(kMonthLong, d.month_long, 12);
  take_lines(kMonthShort, d.month_short, 12);
  take_lines(kDayLong, d.day_long, 7);
  take_lines(kDayShort, d.day_short, 7);
}

}  // namespace zq
