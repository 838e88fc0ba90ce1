// String functions that cut a string: views of a permanent argument, or the
// temporary argument itself trimmed in place, so that no characters are copied.
#include "runtime/strings/vstr.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/strings/vstr_detail.h"

namespace zq {

using namespace vstr_detail;

namespace {
// Most cuts here work out an offset and a count and leave the rest to sub_view, which trims a
// temporary under its own handle or makes a new view of a permanent string. The characters are
// first read through chars, which releases nothing; a temporary argument is then either released
// or handed back as the result. A few functions change the descriptor or the characters directly,
// and so alter a permanent string itself. The double-byte tests depend on the switch and lead-byte
// table in g_functions.
StringFunctionsState g_functions;

// Turns a 1-based position into an offset; positions below 1 count as 1.
uint32_t start_index(int p) { return p < 1 ? 0 : static_cast<uint32_t>(p - 1); }
}  // namespace

StringFunctionsState& string_functions_state() { return g_functions; }
// This also marks the CHR$ buffers free, so a handle still borrowing one may see its character
// replaced by a later vstr_chr.
void string_functions_reset() { g_functions = StringFunctionsState{}; }

namespace vstr_detail {

int dbcs_role(const char* p, uint32_t len, uint32_t i) {
  if (!string_functions_state().dbcs || i >= len) return 0;
  uint32_t j = 0;
  // A trail byte may have the value of a lead byte, so the role is found by stepping whole
  // characters from the start. With a lead byte at 0 and i = 1, the first step has size 2 and ends
  // on i, which gives 2.
  while (j < i) {
    uint32_t size = char_size(p, len, j);
    if (size == 2 && j + 1 == i) return 2;
    j += size;
  }
  return char_size(p, len, i) == 2 ? 1 : 0;
}

StringVector sub_view(StringVector s, uint32_t offset, uint32_t count) {
  Chars c = chars(s);
  if (count == 0 || offset >= c.len) {
    // The empty result is handle 0, so a temporary has to be released here.
    vec_free_temp(s);
    return 0;
  }
  // The clamp lets callers pass 0xFFFF for the rest of the string; offset is below the length
  // here, so the subtraction cannot wrap.
  count = std::min(count, c.len - offset);
  VectorDescriptor* d = vstore::desc_slot(s);
  if (vstore::is_temp(c.type) && (c.type & kVecOwnedBit)) {
    // An owned block is resized through its start address, so the characters move down instead of
    // the pointer moving up. Offset 2 and count 3 of "abcdef" move "cde" to the front and shrink
    // the block to 4 bytes. With offset 0 just the length changes.
    if (offset != 0) {
      std::memmove(d->data, d->data + offset, count);
      d->data[count] = '\0';
      int kind = c.type & kVecFarBit ? kHeapFar : kHeapNear;
      void* q = heap_realloc(kind, d->data, count + 1);
      if (!q) fatal_error(kErrStringShrink, heap_name(kind), count + 1);
      d->data = static_cast<char*>(q);
    }
    d->length = static_cast<uint16_t>(count);
    return s;
  }
  // A borrowed temporary has no block of its own, so its pointer can simply advance.
  if (vstore::is_temp(c.type)) {
    d->data += offset;
    d->length = static_cast<uint16_t>(count);
    return s;
  }
  // The view shares the permanent string's characters and far bit, and holds good only while those
  // characters stay in place.
  StringVector h = alloc_t2();
  *vstore::type_slot(h) = kVecFresh | (c.type & kVecFarBit);
  *vstore::desc_slot(h) = VectorDescriptor{static_cast<uint16_t>(count), c.data + offset};
  return h;
}

uint32_t display_cut(const char* p, uint32_t len, int n, int* width) {
  uint32_t i = 0;
  int w = 0;
  while (i < len) {
    // A mark takes two bytes but no position; one in the last byte counts as a single byte, so i
    // cannot pass len.
    uint32_t size = static_cast<unsigned char>(p[i]) == kMark ? std::min(2u, len - i) : char_size(p, len, i);
    int cw = static_cast<unsigned char>(p[i]) == kMark ? 0 : static_cast<int>(size);
    // A double-byte character is not split: with n = 3, two of them stop after the first, giving 2
    // bytes and width 2. Marks that follow a full width are still taken in.
    if (w + cw > n) break;
    w += cw;
    i += size;
  }
  *width = w;
  return i;
}

}  // namespace vstr_detail

uint16_t vstr_len(StringVector s) {
  uint16_t n = vec_length(s);
  vec_free_temp(s);
  return n;
}

int vstr_display_len(StringVector s) {
  Chars c = chars(s);
  int n = static_cast<int>(c.len) - 2 * static_cast<int>(std::count(c.data, c.data + c.len, static_cast<char>(kMark)));
  vec_free_temp(s);
  // A lone mark byte gives 1 - 2 = -1, hence the lower limit.
  return std::max(n, 0);
}

StringVector vstr_mid(StringVector s, int start, int count) {
  if (s == 0) return 0;
  if (start < 1) fatal_error(kErrMidFromZero, start, count);
  // A negative count means the rest; lengths are 16-bit, so 0xFFFF covers the longest string.
  uint32_t rest = count < 0 ? 0xFFFFu : static_cast<uint32_t>(count);
  return sub_view(s, static_cast<uint32_t>(start - 1), rest);
}

StringVector vstr_left(StringVector s, int n) { return vstr_mid(s, 1, n); }

StringVector vstr_right(StringVector s, int n) {
  uint32_t len = vec_length(s);
  uint32_t k = n < 0 ? 0 : std::min(static_cast<uint32_t>(n), len);
  return sub_view(s, len - k, k);
}

StringVector vstr_mid_from(StringVector s, int p) { return sub_view(s, start_index(p), 0xFFFF); }

StringVector vstr_drop_right(StringVector s, int n) {
  uint32_t len = vec_length(s);
  uint32_t k = n < 0 ? 0 : std::min(static_cast<uint32_t>(n), len);
  return sub_view(s, 0, len - k);
}

StringVector vstr_token(StringVector s, int p, char c) {
  Chars t = chars(s);
  uint32_t from = start_index(p);
  // The zero count makes sub_view release s and return 0.
  if (from >= t.len) return sub_view(s, from, 0);
  const void* hit = std::memchr(t.data + from, c, t.len - from);
  uint32_t end = hit ? static_cast<uint32_t>(static_cast<const char*>(hit) - t.data) : t.len;
  return sub_view(s, from, end - from);
}

StringVector vstr_rtrim_char(StringVector s, char c) {
  Chars t = chars(s);
  uint32_t n = t.len;
  while (n > 0 && t.data[n - 1] == c) --n;
  return sub_view(s, 0, n);
}

StringVector vstr_rtrim(StringVector s) { return vstr_rtrim_char(s, ' '); }

StringVector vstr_ltrim_char(StringVector s, char c) {
  Chars t = chars(s);
  uint32_t i = 0;
  while (i < t.len && t.data[i] == c) ++i;
  return sub_view(s, i, t.len - i);
}

StringVector vstr_left_display(StringVector s, int n) {
  Chars t = chars(s);
  int width;
  return sub_view(s, 0, display_cut(t.data, t.len, n, &width));
}

// Drops the last character or, after a closing quote, the whole quoted part and the character
// before it: a+"xy" has its opening quote at offset 2, so pos is 3 and 1 character is kept.
StringVector vstr_chop_quote(StringVector s) {
  Chars t = chars(s);
  // Handle 0 has no descriptor, so it must leave before the length is written.
  if (t.len == 0) return s;
  uint32_t keep = t.len - 1;
  if (t.data[t.len - 1] == '"') {
    // Up to the quote that opens the quoted part, less the character before it.
    const char* open = static_cast<const char*>(memrchr(t.data, '"', t.len - 1));
    uint32_t pos = open ? static_cast<uint32_t>(open - t.data) + 1 : 0;
    keep = pos > 2 ? pos - 2 : 0;
  }
  vstore::desc_slot(s)->length = static_cast<uint16_t>(keep);
  return s;
}

StringVector vstr_drop_left_inplace(StringVector s, int n) {
  Chars t = chars(s);
  if (t.len == 0) return s;
  if (vstore::is_temp(t.type)) return vstr_mid_from(s, n);
  if (n <= 1) return s;
  // n is the first position kept: n = 3 on "abcde" drops 2 bytes and leaves "cde" in the same
  // block.
  uint32_t k = std::min(static_cast<uint32_t>(n - 1), t.len);
  std::memmove(t.data, t.data + k, t.len - k);
  vstore::desc_slot(s)->length = static_cast<uint16_t>(t.len - k);
  return s;
}

void vstr_mid_assign(StringVector s, int p, int n, StringVector src) {
  if (p < 1) fatal_error(kErrMidStatement, p, n);
  Chars t = chars(s);
  Chars from = chars(src);
  uint32_t at = static_cast<uint32_t>(p - 1);
  if (at < t.len) {
    uint32_t m = n < 0 ? from.len : std::min(from.len, static_cast<uint32_t>(n));
    // The target keeps its length: "xyz" put at position 5 of "abcdef" writes two bytes. memmove
    // allows src to share characters with s.
    std::memmove(t.data + at, from.data, std::min(m, t.len - at));
  }
  vec_free_temp(src);
  // When both are one handle, it has already been released above.
  if (src != s) vec_free_temp(s);
}

// Here i is an offset from 0, unlike the 1-based positions of the cutting functions; a negative
// one gives false.
bool is_dbcs_lead_at(StringVector s, int i) {
  Chars t = chars(s);
  bool r = i >= 0 && dbcs_role(t.data, t.len, static_cast<uint32_t>(i)) == 1;
  vec_free_temp(s);
  return r;
}

bool is_dbcs_trail_at(StringVector s, int i) {
  Chars t = chars(s);
  bool r = i >= 0 && dbcs_role(t.data, t.len, static_cast<uint32_t>(i)) == 2;
  vec_free_temp(s);
  return r;
}

bool is_dbcs_at(StringVector s, int i) {
  Chars t = chars(s);
  bool r = i >= 0 && dbcs_role(t.data, t.len, static_cast<uint32_t>(i)) != 0;
  vec_free_temp(s);
  return r;
}

}  // namespace zq
