// Number ranges of the "~" loops.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kRepeatMax = 1000;

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A number at the position (an optional "-" and digits); false when none.
bool number_at(const std::string& t, size_t& i, int32_t* out) {
  // A minus without a digit hands the position back and leaves the output untouched, so the
  // caller's default stands.
  size_t start = i;
  bool minus = i < t.size() && t[i] == '-';
  if (minus) ++i;
  if (i >= t.size() || !digit(t[i])) {
    i = start;
    return false;
  }
  // Clamping at each digit keeps the 64-bit product from overflowing; 3000000000 reads as
  // 2147483647.
  int64_t v = 0;
  while (i < t.size() && digit(t[i])) v = std::min<int64_t>(v * 10 + (t[i++] - '0'), INT32_MAX);
  *out = static_cast<int32_t>(minus ? -v : v);
  return true;
}

// Reads one item "a", "a/b", "a/b(s)", "a/b/s" or "a/b/s/r" into the range;
// false when no number is left. An uneven range is shown and skipped.
bool read_item(NumberRange& r) {
  const std::string& t = r.text;
  size_t& i = r.position;
  for (;;) {
    while (i < t.size() && !digit(t[i]) && !(t[i] == '-' && i + 1 < t.size() && digit(t[i + 1]))) ++i;
    size_t start = i;
    int32_t a = 0;
    if (!number_at(t, i, &a)) return false;
    r.value = r.end = a;
    r.step = 1;
    r.repeat = 1;
    r.repeated = 0;
    r.in_range = false;
    if (i >= t.size() || t[i] != '/') return true;
    ++i;
    // For "5/" the end still equals the start, which gives the single value 5.
    if (!number_at(t, i, &r.end)) return true;
    int32_t step = 1;
    bool slash_step = false;
    if (i < t.size() && (t[i] == '(' || t[i] == '/')) {
      slash_step = t[i] == '/';
      ++i;
      if (!number_at(t, i, &step)) step = 1;
      if (i < t.size() && t[i] == ')') ++i;
    }
    if (step == 0) step = 1;
    int32_t rep = 1;
    if (slash_step && i < t.size() && t[i] == '/') {
      ++i;
      // A count of 0 or below becomes 1, and 5000 becomes 1000.
      if (number_at(t, i, &rep)) r.repeat = std::clamp<int32_t>(rep, 1, kRepeatMax);
    }
    // Taken in 64 bits, as two 32-bit ends can lie further apart than 32 bits hold.
    int64_t distance = static_cast<int64_t>(r.end) - a;
    // The step must point towards the end and land on it exactly: "1/10(3)" has distance 9 and
    // gives 1, 4, 7, 10, while "1/10(4)" leaves 1 over and "10/1" needs a step of -1.
    if (distance % step == 0 && (distance == 0 || (distance > 0) == (step > 0))) {
      r.step = step;
      r.in_range = true;
      return true;
    }
    StrVar shown(vec_copy(t.substr(start, i - start)));
    form_window(kPanelUnevenRange, {shown});
  }
}

}  // namespace

// Repeats come before steps: "1/3/2/2" gives 1, 1, 3, 3, and the call after that reads the next
// item.
bool range_next(NumberRange& r, int32_t* value) {
  if (r.in_range || r.repeated > 0) {
    if (r.repeated < r.repeat && r.repeated > 0) {
      ++r.repeated;
      *value = r.value;
      return true;
    }
    // Testing for equality is enough to stop because read_item accepts only steps that hit the
    // end.
    if (r.in_range && r.value != r.end) {
      r.value += r.step;
      r.repeated = 1;
      *value = r.value;
      return true;
    }
    r.in_range = false;
    r.repeated = 0;
  }
  if (!read_item(r)) return false;
  r.repeated = 1;
  *value = r.value;
  return true;
}

}  // namespace zq
