/*
 * Decides whether a text field may keep what was typed. The field's kind gives a base range,
 * modifier N may tighten it, and the text is parsed against the result; the same parser reads the
 * bounds of N. Other fields are checked only when they carry modifier D. A refusal can also open a
 * notice showing the typed value and what is accepted.
 */
#include "shell/panels/value_check.h"

#include <algorithm>
#include <limits>

#include "runtime/core/rtconfig.h"
#include "shell/panels/date_picker.h"
#include "shell/panels/directive.h"
#include "shell/panels/kinds.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Eighteen digits also keep the int64_t sum in number_in_range from overflowing. Leading zeros
// count towards the limit.
constexpr int kMostDigits = 18;  // more cannot be a number any field holds

ValueRange kind_range(char kind) {
  switch (kind) {
    case 't': return {-32768, 32767};
    case 'u': return {0, 65535};
    default: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  }
}

bool is_number_kind(char kind) { return kind == 'L' || kind == 'l' || kind == 't' || kind == 'u'; }

// The modifier N's bounds ("lo,hi"; either may be left out).
void narrow(ValueRange& r, std::string_view n) {
  size_t comma = n.find(',');
  std::string_view lo = n.substr(0, comma), hi = comma == std::string_view::npos ? std::string_view() : n.substr(comma + 1);
  int64_t v = 0;
  // Both bounds are tested against the range as it came in, so a new lo has no effect on reading
  // hi. A bound outside it is ignored: kind 't' with "0,40000" gives 0 to 32767.
  ValueRange any = r;
  if (!lo.empty() && number_in_range(lo, any, &v)) r.lo = v;
  if (!hi.empty() && number_in_range(hi, any, &v)) r.hi = v;
}

bool say_number(std::string_view value, ValueRange r) {
  StrVar typed(vec_copy(value)), lo(vec_copy(std::to_string(r.lo))), hi(vec_copy(std::to_string(r.hi)));
  int ignored = prompt_window(kPanelNumberRefused, {typed, lo, hi});
  (void)ignored;  // a notice with its OK button
  return true;
}

bool say_date(std::string_view value) {
  StrVar typed(vec_copy(value)), shape(vec_copy(date_form_text()));
  int ignored = prompt_window(kPanelDateRefused, {typed, shape});
  (void)ignored;  // a notice with its OK button
  return true;
}

}  // namespace

ValueRange field_number_range(char kind, std::string_view directive) {
  ValueRange r = kind_range(kind);
  if (has_modifier(directive, 'N')) narrow(r, modifier_text(directive, 'N'));
  return r;
}

bool number_in_range(std::string_view text, ValueRange range, int64_t* out) {
  size_t first = text.find_first_not_of(' ');
  // The 0 must still pass the range test, so under "1,10" an empty field is refused.
  if (first == std::string_view::npos) text = "0";
  else text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') text.remove_prefix(1);
  // A sign with nothing after it ends here.
  if (text.empty() || text.size() > kMostDigits) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (negative) n = -n;
  if (n < range.lo || n > range.hi) return false;
  if (out) *out = n;
  return true;
}

std::string date_form_text() {
  switch (rt_config().date_format) {
    case 1: return "MM/DD/YY";
    case 2: return "YY/MM/DD";
    default: return "DD/MM/YY";
  }
}

bool text_value_refused(int field, std::string_view value, bool say) {
  char kind = record_kind(field);
  std::string_view d = definition_directive(field);
  if (is_number_kind(kind)) {
    ValueRange r = field_number_range(kind, d);
    if (number_in_range(value, r)) return false;
    // Without say the result is still true, but no window opens.
    return !say || say_number(value, r);
  }
  if (has_modifier(d, 'D') && value.find_first_not_of(' ') != std::string_view::npos && date_picker_day(value) < 0)
    return !say || say_date(value);
  return false;
}

}  // namespace zq
