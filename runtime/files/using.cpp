// The PRINT USING picture engine.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/rtconfig.h"
#include "runtime/files/print.h"

namespace zq {

namespace {

// A numeric field as parsed from the picture.
struct NumericField {
  char kind = '#';      // '#' real, '|' 32-bit, '~' 16-bit
  bool forced_sign = false;
  bool asterisks = false;
  bool currency = false;
  bool thousands = false;
  int decimals = 0;
  char trailing = 0;    // '+' or '-' after the number, or 0
  size_t width = 0;     // picture characters of the field, prefixes and sign included
};

bool is_field_char(char c) { return c == '#' || c == '|' || c == '~'; }

// Parses a numeric field at pic[i]; false when none starts there.
bool parse_numeric(std::string_view pic, size_t i, NumericField& f) {
  size_t j = i;
  // Past the end this yields a zero byte, which matches no picture character, so the prefix tests
  // need no length checks.
  auto at = [&](size_t k) { return k < pic.size() ? pic[k] : '\0'; };
  if (at(j) == '+') f.forced_sign = true, ++j;
  if (at(j) == '*' && at(j + 1) == '*') f.asterisks = true, j += 2;
  while (at(j) == '$') f.currency = true, ++j;
  // The first digit character fixes the kind and a different one ends the field, so "##~~" is two
  // fields.
  if (is_field_char(at(j))) f.kind = at(j);
  else if (at(j) == '.' && is_field_char(at(j + 1))) f.kind = at(j + 1);
  else return false;
  bool point = false;
  for (; j < pic.size(); ++j) {
    char c = pic[j];
    if (c == f.kind) {
      if (point) ++f.decimals;
    } else if (c == ',') {
      f.thousands = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      // A second point also ends the field: "#.#.#" is read as "#.#" and then ".#". A trailing
      // sign is taken only when there was no leading plus.
      if ((c == '+' || c == '-') && !f.forced_sign) f.trailing = c, ++j;
      break;
    }
  }
  f.width = j - i;
  return true;
}

// The digits of an integer field with a point before the last n of them.
std::string integer_digits(int64_t v, int n) {
  // The value counts in units of the last decimal: 1234 with n = 2 gives 12.34. Short numbers are
  // first padded to n + 1 digits, so 5 becomes 005 and then 0.05.
  std::string d = std::to_string(v < 0 ? -v : v);
  if (n <= 0) return d;
  if (d.size() <= static_cast<size_t>(n)) d.insert(0, static_cast<size_t>(n) + 1 - d.size(), '0');
  d.insert(d.size() - static_cast<size_t>(n), 1, '.');
  return d;
}

// Works from the right, so an insertion never shifts the places still to come: 1234567.89 gets
// commas at 4 and then at 1, giving 1,234,567.89.
void group_thousands(std::string& d) {
  size_t point = d.find('.');
  size_t end = point == std::string::npos ? d.size() : point;
  for (size_t k = end; k > 3; k -= 3) d.insert(k - 3, 1, ',');
}

// Builds sign and digits first, then fills up to the field's width. For 1234.5 in "+$#,###.##"
// (width 10) the body is +1,234.50, nine characters; the one left takes the currency sign, which
// stands before the plus.
std::string format_numeric(const NumericField& f, const PrintArg& a) {
  bool neg;
  std::string digits;
  if (f.kind == '#') {
    double v = a.kind == PrintArg::Kind::Int ? static_cast<double>(a.i) : a.d;
    // One formatting in a buffer on the stack (std::to_chars gives printf's
    // digits, several times faster); a number too long for it, or not a
    // finite one, goes through snprintf at its length.
    char buf[64];
    // Starts as a failure, so that a value that is not finite, which skips to_chars, takes the
    // snprintf branch.
    std::to_chars_result r{buf, std::errc::value_too_large};
    if (std::isfinite(v)) r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, f.decimals);
    if (r.ec == std::errc()) {
      digits.assign(buf, r.ptr);
    } else {
      int n = std::snprintf(nullptr, 0, "%.*f", f.decimals, v);
      digits.assign(static_cast<size_t>(n > 0 ? n : 0), '\0');
      std::snprintf(digits.data(), digits.size() + 1, "%.*f", f.decimals, v);
    }
    neg = !digits.empty() && digits[0] == '-';
    if (neg) digits.erase(0, 1);
  } else {
    int64_t v = a.kind == PrintArg::Kind::Real ? static_cast<int64_t>(a.d) : a.i;
    // Narrowing wraps: 70000 in a '~' field prints as 4464.
    v = f.kind == '~' ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
    neg = v < 0;
    digits = integer_digits(v, f.decimals);
  }
  if (!digits.empty() && digits[0] == '.') digits.insert(0, 1, '0');
  if (f.thousands) group_thousands(digits);
  std::string body;
  if (f.trailing) body = digits + (neg ? '-' : (f.trailing == '+' ? '+' : ' '));
  else body = (neg ? "-" : (f.forced_sign ? "+" : "")) + digits;
  // A number too wide is never cut: 1234 in "###" comes out as %1234, longer than its field.
  if (body.size() > f.width) return '%' + body;
  size_t room = f.width - body.size();
  if (f.currency && room > 0) {
    body.insert(0, 1, rt_config().currency);
    --room;
  }
  return std::string(room, f.asterisks ? '*' : ' ') + body;
}

// The view may point into the string handed back in release, so the caller frees that only after
// using the text.
std::string_view text_of(const PrintArg& a, StringVector& release) {
  release = 0;
  if (a.kind == PrintArg::Kind::Text) return a.text;
  release = static_cast<StringVector>(a.i);
  return vec_view(release);
}

}  // namespace

// Runs through the picture again while values remain: "## " with 1 and 2 gives " 1  2 ". A pass
// that used no value ends the loop, or a picture without fields would repeat for ever.
std::string using_text(std::string_view pic, PrintArgs values, bool& no_newline) {
  no_newline = !pic.empty() && pic.back() == ';';
  if (no_newline) pic.remove_suffix(1);
  std::string out;
  const PrintArg* next = values.begin();
  for (;;) {
    const PrintArg* pass_start = next;
    for (size_t i = 0; i < pic.size();) {
      char c = pic[i];
      NumericField f;
      // A caret without a partner is plain text. With one, both carets count: "^  ^" takes up to
      // four characters.
      size_t close = c == '^' ? pic.find('^', i + 1) : std::string_view::npos;
      bool field = c == '!' || c == '&' || close != std::string_view::npos || parse_numeric(pic, i, f);
      if (c == '_' && i + 1 < pic.size()) {
        out.push_back(pic[i + 1]);
        i += 2;
        continue;
      }
      if (!field) {
        out.push_back(c);
        ++i;
        continue;
      }
      // Text before the first unfilled field is kept: "Total: ##" without values gives "Total: ".
      if (next == values.end()) return out;
      const PrintArg& a = *next++;
      if (c == '!' || c == '&' || c == '^') {
        StringVector release;
        std::string_view t = text_of(a, release);
        if (c == '!') out.append(t.substr(0, 1));
        else if (c == '&') out.append(t);
        else out.append(t.substr(0, close - i + 1));
        vec_free_temp(release);
        i = c == '^' ? close + 1 : i + 1;
        continue;
      }
      out += format_numeric(f, a);
      i += f.width;
    }
    if (next == values.end() || next == pass_start) return out;
  }
}

}  // namespace zq
