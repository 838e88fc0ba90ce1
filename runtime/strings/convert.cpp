// Number-to-text and text-to-number conversions by type letter.
#include "runtime/strings/convert.h"

#include <locale.h>

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/strings/scan.h"

namespace zq {

namespace {

// A letter's place here is its case number in number_formatter, and that place plus one is the
// value returned, so the order must match the switch.
constexpr const char* kFormatLetters = "CXOUILFDE";
constexpr const char* kReaderLetters = "XOUILFD";

int letter_index(const char* letters, char letter) {
  char up = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
  // strchr would also find the list's closing NUL, so a zero letter is refused first.
  if (up == 0) return -1;
  const char* p = std::strchr(letters, up);
  return p ? static_cast<int>(p - letters) : -1;
}

std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list ap2;
  // The measuring pass uses up ap, so the writing pass needs its own copy.
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, ap2);
  va_end(ap2);
  return out;
}

// "%.7f", then cut to about `significant` digits and at most 7 decimals:
// trailing zeros go, and the point when no decimal remains.
std::string trimmed_fixed(double v, int significant) {
  std::string t = printf_text("%.7f", v);
  size_t p = (!t.empty() && t[0] == '-') ? 1 : 0;
  size_t point = t.find('.');
  // Text without a point, such as inf or nan, is returned uncut.
  if (point == std::string::npos || point >= 30) return t;
  int before = static_cast<int>(point - p);
  // A lone leading 0 is not counted as a digit. With 7 digits, 3.14159265 prints as 3.1415927 and
  // keeps 6 decimals, giving 3.141592: the extra digits are cut, not rounded.
  int keep = significant - before + ((p < t.size() && t[p] == '0') ? 1 : 0);
  keep = keep < 0 ? 0 : (keep > 7 ? 7 : keep);
  // The point stays in until the zeros are gone, because it stops the loop from eating zeros of
  // the whole part: 1000000 passes through "1000000." and keeps them all.
  t.resize(point + 1 + static_cast<size_t>(keep));
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t;
}

float to_float(double d) {
  // Casting a finite double beyond the float range is undefined in C++, so it becomes an infinity
  // of the same sign here. NaN and infinities go through the cast.
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return d < 0 ? -HUGE_VALF : HUGE_VALF;
  return static_cast<float>(d);
}

}  // namespace

NumberArg::NumberArg(double v) : d(v) {
  // Only NaN differs from itself. It gives 0, and values outside the int32_t range are clamped,
  // since casting either directly would be undefined.
  if (!(v == v)) i = 0;
  else if (v >= 2147483647.0) i = INT32_MAX;
  else if (v <= -2147483648.0) i = INT32_MIN;
  else i = static_cast<int32_t>(v);
}

int number_formatter(char letter, NumberArg value, std::string& out) {
  int idx = letter_index(kFormatLetters, letter);
  uint32_t u = static_cast<uint32_t>(value.i);
  switch (idx) {
    case 0: out.assign(1, static_cast<char>(value.i & 0xFF)); break;
    case 1: out = printf_text("%X", u); break;
    case 2: out = printf_text("%o", u); break;
    case 3: out = printf_text("%u", u); break;
    case 4: {
      char buf[11];
      // Only the low 16 bits count, so 40000 comes out as -25536.
      out = int_to_dec10(buf, static_cast<int16_t>(value.i));
      break;
    }
    case 5: out = printf_text("%ld", static_cast<long>(value.i)); break;
    case 6: out = trimmed_fixed(to_float(value.d), 7); break;
    case 7: out = trimmed_fixed(value.d, 14); break;
    case 8:
      // Large values in exponent form, the rest in fixed point.
      out = std::fabs(value.d) >= 1e14 ? printf_text("%.7e", value.d) : printf_text("%.7f", value.d);
      break;
    default: out.clear(); return 0;
  }
  return idx + 1;
}

bool number_display(char letter, NumberArg value, std::string& out) {
  int idx = number_formatter(letter, value, out);
  if (idx == 0) return false;
  // I already carries its sign position.
  if (idx != 5 && (out.empty() || out[0] != '-')) out.insert(out.begin(), ' ');
  return true;
}

StringVector vstr_of_number(char letter, NumberArg value) {
  std::string text;
  if (!number_display(letter, value, text)) fatal_error(kErrNumberToStringLetter, letter);
  // The null destination asks for a temporary, which the caller then has to consume.
  return cat_assign(nullptr, {vec_borrow(text)}, CatHeap::Near);
}

namespace {

// Sign and digits in a base as scanf reads them; value wraps modulo 2^32.
bool read_integer(const char* p, int base, uint32_t& out) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  // The prefix is skipped after the sign, so "-0x1F" reads as -31 in base 16.
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  uint32_t v = 0;
  bool any = false;
  for (;; ++p) {
    int d;
    if (*p >= '0' && *p <= '9') d = *p - '0';
    else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
    else break;
    // A digit too large for the base ends the number as other text does: "19" in base 8 gives 1.
    if (d >= base) break;
    v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    any = true;
  }
  // Negating as unsigned keeps the wrap defined; "-1" becomes 0xFFFFFFFF, which the callers cast
  // back to -1.
  out = neg ? 0u - v : v;
  return any;
}

double read_real(const char* p) {
  // Created on first use and kept for later calls, so that the decimal point is read as '.'
  // whatever locale the program has set.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c_locale ? strtod_l(p, nullptr, c_locale) : std::strtod(p, nullptr);
}

}  // namespace

int number_read_text(char letter, std::string_view text, NumberResult& result) {
  int idx = letter_index(kReaderLetters, letter);
  if (idx < 0) return 0;
  // At most 29 characters; a leading answer-code character is skipped.
  char buf[30];
  size_t n = text.size() < 29 ? text.size() : 29;
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  const char* p = buf;
  const ScanState& st = scan_state();
  uint8_t first = static_cast<uint8_t>(buf[0]);
  // The length test keeps p from stepping past the NUL of an empty text.
  if (n > 0 && first >= st.code_low && first <= st.code_high) ++p;
  result = NumberResult{};
  uint32_t u = 0;
  switch (idx) {
    // Whether a digit was found is ignored: text without one gives 0, and the return value tells
    // only which letter was used.
    case 0: read_integer(p, 16, u); result.i = static_cast<int32_t>(u); break;
    case 1: read_integer(p, 8, u); result.i = static_cast<int32_t>(u); break;
    case 2: case 4: read_integer(p, 10, u); result.i = static_cast<int32_t>(u); break;
    // Cut to 16 bits after reading, so "65537" gives 1.
    case 3: read_integer(p, 10, u); result.i = static_cast<int16_t>(u); break;
    case 5: result.d = to_float(read_real(p)); break;
    case 6: result.d = read_real(p); break;
  }
  return idx + 1;
}

int number_reader(char letter, StringVector s, NumberResult& result) {
  if (letter_index(kReaderLetters, letter) < 0) {
    vec_free_temp(s);
    fatal_error(kErrStringToNumberLetter, letter);
  }
  int r = number_read_text(letter, vec_view(s), result);
  // Released only after its characters have been read; result holds plain numbers and does not
  // point into them.
  vec_free_temp(s);
  return r;
}

int16_t vstr_to_int(StringVector s) {
  NumberResult r;
  number_reader('I', s, r);
  return static_cast<int16_t>(r.i);
}

int32_t val_long(StringVector s) {
  NumberResult r;
  number_reader('L', s, r);
  return r.i;
}

float vstr_to_float(StringVector s) {
  NumberResult r;
  number_reader('F', s, r);
  // The F case has already brought the value to float precision or infinity, so this cast changes
  // nothing.
  return static_cast<float>(r.d);
}

double vstr_to_double(StringVector s) {
  NumberResult r;
  number_reader('D', s, r);
  return r.d;
}

}  // namespace zq
