// The dates layer's day and month names from the message file.
#include "runtime/files/msgfile.h"
#include "runtime/platform/dates.h"

namespace zq {

namespace {

constexpr uint16_t kMonthLong = 107, kMonthShort = 108, kDayLong = 109, kDayShort = 110;

void take_lines(uint16_t message, std::string* names, int count) {
  for (int k = 0; k < count; ++k) {
    std::string line = vec_take(text_line(message, k));
    if (!line.empty()) names[k] = line;
  }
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
