// The number scanner and the 16-bit decimal writers.
#include "runtime/strings/scan.h"

#include <algorithm>

namespace zq {

namespace {

ScanState g_scan;

bool is_code_letter(const ScanState& st, uint8_t c) {
  int rel = c - st.code_base;
  return rel >= 64 && c <= st.code_high;
}

// Skip mode: characters are passed over up to the filter terminator, a NUL or
// an answer-code letter, which is returned as the terminator.
ScanStep scan_skip(std::string_view text) {
  const ScanState& st = g_scan;
  ScanStep r;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == 0 || (st.filter_terminator != 0 && c == st.filter_terminator) || is_code_letter(st, c)) {
      r.terminator = c;
      r.used = static_cast<uint32_t>(i + 1);
      return r;
    }
  }
  r.used = static_cast<uint32_t>(text.size());
  return r;
}

}  // namespace

ScanState& scan_state() { return g_scan; }
void scan_reset() { g_scan = ScanState{}; }

ScanStep scan_number(std::string_view text) {
  const ScanState& st = g_scan;
  if (st.filter_mode == 2) return scan_skip(text);
  ScanStep r;
  size_t i = 0;
  while (i < text.size()) {
    uint8_t c = static_cast<uint8_t>(text[i++]);
    if (c >= '0' && c <= '9') {
      r.value = r.value * 10u + (c - '0');  // wraps above 32 bits
      continue;
    }
    if (c != 3 && c >= st.code_low && c <= st.code_high) {
      r.value = r.value * 10u;
      continue;
    }
    if (st.filter_mode != 0 && c == st.quote) {
      size_t close = text.find(static_cast<char>(st.quote), i);
      if (close != std::string_view::npos) {
        i = close + 1;
        continue;
      }
      i = text.size();
      break;
    }
    r.terminator = c;
    r.used = static_cast<uint32_t>(i);
    return r;
  }
  r.terminator = 0;
  r.used = static_cast<uint32_t>(i);
  return r;
}

namespace {

StringVector scan_source(StringVector s) { return s ? s : g_scan.input_vector; }

// The characters of the scan from a 1-based position, and how many remain.
std::string_view scan_rest(std::string_view all, uint16_t position) {
  size_t start = position == 0 ? 0 : position - 1u;
  if (start >= all.size()) return {};
  return all.substr(start);
}

void scan_advance(ScanCursor& cursor, const ScanStep& step) {
  uint32_t start = cursor.position == 0 ? 1 : cursor.position;
  cursor.position = static_cast<uint16_t>(std::min<uint32_t>(start + step.used, 0xFFFF));
  cursor.terminator = step.terminator;
}

uint32_t scan_limited(std::string_view all, ScanCursor& cursor) {
  std::string_view rest = scan_rest(all, cursor.position);
  uint16_t count = static_cast<uint16_t>(std::min<size_t>(cursor.limit, rest.size()));
  ScanStep step = scan_number(rest.substr(0, count));
  scan_advance(cursor, step);
  cursor.limit = static_cast<uint16_t>(count - step.used);
  return step.value;
}

void release_given(StringVector s) {
  if (s) vec_free_temp(s);
}

}  // namespace

uint32_t vec_scan_number(StringVector s, ScanCursor& cursor) {
  ScanStep step = scan_number(scan_rest(vec_view(scan_source(s)), cursor.position));
  scan_advance(cursor, step);
  release_given(s);
  return step.value;
}

uint32_t vec_scan_number_n(StringVector s, ScanCursor& cursor) {
  uint32_t v = scan_limited(vec_view(scan_source(s)), cursor);
  release_given(s);
  return v;
}

uint32_t buf_scan_number(const VectorDescriptor& descriptor, ScanCursor& cursor) {
  std::string_view all;
  if (descriptor.data) all = std::string_view(descriptor.data, descriptor.length);
  return scan_limited(all, cursor);
}

void vec_descriptor(StringVector s, VectorDescriptor& out) {
  StringVector h = scan_source(s);
  out.length = vec_length(h);
  out.data = vec_data(h);
}

namespace {

// Blanks, then the digits of m ending at buffer[9], then a NUL; returns the
// index of the first digit.
int dec10_digits(char buffer[11], uint32_t m) {
  for (int k = 0; k < 10; ++k) buffer[k] = ' ';
  buffer[10] = '\0';
  int i = 10;
  do {
    buffer[--i] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  return i;
}

}  // namespace

char* int_to_dec10(char buffer[11], int16_t v) {
  // The magnitude in 32 bits, so that -32768 has its digits.
  uint32_t m = v < 0 ? static_cast<uint32_t>(-static_cast<int32_t>(v)) : static_cast<uint32_t>(v);
  int i = dec10_digits(buffer, m) - 1;
  buffer[i] = v < 0 ? '-' : ' ';
  return buffer + i;
}

char* uint_to_dec10(char buffer[11], uint16_t v) { return buffer + dec10_digits(buffer, v); }

}  // namespace zq
