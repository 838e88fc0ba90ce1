// String functions that build new strings, and the in-place removal of marks.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/decimal.h"
#include "runtime/strings/vstr.h"
#include "runtime/strings/vstr_detail.h"

namespace zq {

using namespace vstr_detail;

namespace {
// Results are mostly built as new temporaries: repeated characters, padded fields, decimal numbers
// and the time. vstr_chr instead lends out a small static buffer, and vstr_strip_marks rewrites
// its argument in place, copying it first if it is a temporary with borrowed characters. Source
// strings are released after their characters have been copied.
constexpr int kOneCharBuffers = 16;

// The 64-bit parameter holds signed and unsigned callers' values without loss.
StringVector decimal_temp(int64_t v) {
  char digits[kDecimalMax];
  int n = format_decimal(v, digits);
  return vec_copy({digits, static_cast<size_t>(n)});
}
}  // namespace

StringVector vstr_string(int n, char c) {
  if (n < 0) fatal_error(kErrRepeatMemory, n);
  if (n == 0) return 0;
  StringVector h = 0;
  char* p = nullptr;
  // Lengths above 65535 fail here too and raise the same error.
  if (!vstore::make_owned_temp(static_cast<uint32_t>(n), &h, &p)) fatal_error(kErrRepeatMemory, n);
  std::memset(p, c, static_cast<size_t>(n));
  return h;
}

StringVector vstr_space(int n) { return vstr_string(n, ' '); }

StringVector vstr_chr(int c) {
  auto byte = static_cast<char>(c & 0xFF);
  // A zero first byte marks a free buffer, so character 0 cannot be stored in one and gives the
  // empty string.
  if (byte == 0) return 0;
  StringFunctionsState& f = string_functions_state();
  for (auto& buffer : f.one_char) {
    if (buffer[0] != 0) continue;
    buffer[0] = byte;
    buffer[1] = '\0';
    StringVector h = alloc_t2();
    *vstore::desc_slot(h) = VectorDescriptor{1, buffer};
    return h;
  }
  for (auto& buffer : f.one_char) buffer[0] = 0;
  fatal_error(kErrOneCharStrings, kOneCharBuffers);
}

StringVector vstr_justify(StringVector s, int n, char mode) {
  Chars t = chars(s);
  if (n <= 0) {
    vec_free_temp(s);
    return 0;
  }
  int width;
  uint32_t cut = display_cut(t.data, t.len, n, &width);
  uint32_t un = static_cast<uint32_t>(n);
  // Mode 'L' pads to n display positions, the others to n bytes. With n = 10 and 6 bytes holding
  // one mark, the width is 4: 'L' adds 6 blanks, the others 4. Marks can push cut past n, and the
  // test keeps that subtraction from wrapping.
  uint32_t pad = mode == 'L' ? un - static_cast<uint32_t>(width) : (cut < un ? un - cut : 0);
  char* p;
  StringVector h = vstore::new_owned_temp(cut + pad, &p);
  if (mode == 'L') {
    std::memcpy(p, t.data, cut);
    std::memset(p + cut, ' ', pad);
  } else {
    std::memset(p, mode == 'r' ? '0' : ' ', pad);
    std::memcpy(p + pad, t.data, cut);
  }
  // t.data still points into s, so the release must follow the copy.
  vec_free_temp(s);
  return h;
}

StringVector vstr_strip_marks(StringVector s) {
  Chars t = chars(s);
  if (!std::memchr(t.data, kMark, t.len)) return s;
  if (vstore::is_temp(t.type) && !(t.type & kVecOwnedBit)) {
    // Borrowed characters (a literal, another variable's) stay untouched.
    StringVector copy = vec_copy({t.data, t.len});
    vec_free_temp(s);
    s = copy;
    t = chars(s);
  }
  uint32_t last = t.len;
  while (last > 0 && t.data[last - 1] == ' ') --last;  // one past the last non-blank
  // w never passes i, so the string can be compacted over itself.
  uint32_t w = 0;
  for (uint32_t i = 0; i < t.len;) {
    if (static_cast<unsigned char>(t.data[i]) != kMark) {
      t.data[w++] = t.data[i++];
    } else if (i + 1 == last) {
      // A mark that is the last non-blank has no code byte to skip but a blank or the end; it
      // becomes a blank and one byte is consumed.
      t.data[w++] = ' ';
      ++i;
    } else {
      i += 2;
    }
  }
  // The length stays the same: "a", a mark, its code byte and "b" become "ab" and two blanks.
  std::memset(t.data + w, ' ', t.len - w);
  return s;
}

StringVector vstr_of_int(int16_t v) { return decimal_temp(v); }
StringVector vstr_of_uint(uint16_t v) { return decimal_temp(v); }
StringVector vstr_of_long(int32_t v) { return decimal_temp(v); }

// The station clock's time of day (with the file server's offset), "hh:mm:ss".
StringVector vstr_time_now() { return vec_copy(time_text(time_now()).substr(0, 8)); }

int digit_count(uint32_t v) {
  // Starting at 1 gives 0 one digit; 1000 is divided three times and gives 4.
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

}  // namespace zq
