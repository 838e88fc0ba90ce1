// Helpers shared by the string functions' sources.
#pragma once

#include <cstdint>

#include "runtime/strings/vstore_state.h"
#include "runtime/strings/vstr.h"

namespace zq::vstr_detail {

constexpr unsigned char kMark = 127;  // a mark: this byte and a code byte, no display position

// A vector's characters and type, read without releasing anything.
struct Chars {
  char* data;
  uint32_t len;
  uint8_t type;
};

inline Chars chars(StringVector h) {
  if (h == 0) return {vstore::empty_text(), 0, 0};
  VectorDescriptor* d = vstore::desc_slot(h);
  uint8_t* t = vstore::type_slot(h);
  if (!d || *t == kVecTypeFree) return {vstore::empty_text(), 0, 0};
  return {d->data, d->length, *t};
}

inline bool lead_byte(char c) {
  const StringFunctionsState& f = string_functions_state();
  return f.dbcs && f.lead_byte[static_cast<unsigned char>(c)] != 0;
}

// Bytes taken by the character at i: 2 for a lead byte with a byte after it.
inline uint32_t char_size(const char* p, uint32_t len, uint32_t i) {
  return i + 1 < len && lead_byte(p[i]) ? 2 : 1;
}

// 0 a single-byte character, 1 the lead and 2 the trail byte of a double-byte one.
int dbcs_role(const char* p, uint32_t len, uint32_t i);

// The characters from offset 0-based for count bytes as a view of s (a
// permanent s), or s itself trimmed in place (a temporary). count 0 gives 0.
StringVector sub_view(StringVector s, uint32_t offset, uint32_t count);

// The number of leading bytes that fill at most n display positions; *width
// receives the positions they fill.
uint32_t display_cut(const char* p, uint32_t len, int n, int* width);

// The upper case of the characters, as vstr_upper makes it.
void upper_in_place(char* p, uint32_t len);

}  // namespace zq::vstr_detail
