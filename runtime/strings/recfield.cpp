// Record-buffer fields, LSET and the binary number strings.
#include "runtime/strings/recfield.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"

namespace zq {

namespace {

uint32_t get_field(const char* name, StringVector s, int offset, int width) {
  if (offset < 0 || vec_length(s) < width || offset > vec_length(s) - width) {
    vec_free_temp(s);
    fatal_error(kErrFieldOutsideString, name, offset);
  }
  uint32_t v = le_uint(vec_data(s), static_cast<size_t>(offset), width);
  vec_free_temp(s);
  return v;
}

void put_field(const char* name, StringVector s, int offset, int width, uint32_t v) {
  field_check(name, s, offset, width);
  le_put_uint(vec_data(s), static_cast<size_t>(offset), width, v);
}

StringVector binary_temp(uint32_t v, int width) {
  char bytes[4];
  le_put_uint(bytes, 0, width, v);
  return cat_assign(nullptr, {vec_borrow(std::string_view(bytes, static_cast<size_t>(width)))}, CatHeap::Far);
}

}  // namespace

void field_check(const char* name, StringVector s, int offset, int width) {
  int len = vec_length(s);
  if (offset < 0 || len < width || offset > len - width) fatal_error(kErrFieldOutsideString, name, offset);
}

uint8_t CGET(StringVector s, int offset) { return static_cast<uint8_t>(get_field("CGET", s, offset, 1)); }
uint16_t IGET(StringVector s, int offset) { return static_cast<uint16_t>(get_field("IGET", s, offset, 2)); }
uint32_t LGET(StringVector s, int offset) { return get_field("LGET", s, offset, 4); }

uint8_t CPUT(StringVector s, int offset, uint8_t b) {
  put_field("CPUT", s, offset, 1, b);
  return b;
}

uint16_t IPUT(StringVector s, int offset, uint16_t w) {
  put_field("IPUT", s, offset, 2, w);
  return w;
}

uint32_t LPUT(StringVector s, int offset, uint32_t v) {
  put_field("LPUT", s, offset, 4, v);
  return v;
}

void vstr_lset(StringVector dest, StringVector src) {
  size_t len = vec_length(dest);
  if (len > 0) {
    std::string_view from = vec_view(src);
    size_t n = std::min(len, from.size());
    char* d = vec_data(dest);
    std::memmove(d, from.data(), n);
    std::memset(d + n, ' ', len - n);
  }
  vec_free_temp(src);
}

StringVector vstr_of_word_bin(uint16_t w) { return binary_temp(w, 2); }
StringVector vstr_of_long_bin(uint32_t v) { return binary_temp(v, 4); }

StringVector vstr_truncate(StringVector s, int n) {
  VectorDescriptor* d = s ? vec_descriptor(s) : nullptr;
  if (d && n >= 0 && n < d->length) d->length = static_cast<uint16_t>(n);
  return s;
}

}  // namespace zq
