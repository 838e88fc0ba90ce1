// Little-endian fields in byte buffers.
//
// The system's files and records keep their numbers low byte first at fixed
// offsets. These read and write one such field at byte offset `at` of a
// buffer of any byte type (char, unsigned char, a std::string's data), on any
// host, without alignment: the one way the code reads or writes file bytes by
// hand. Signed fields are two's complement of the same width. The caller
// makes sure that the field lies inside the buffer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zq {

namespace bytes_detail {

inline const unsigned char* at_of(const void* buf, size_t at) { return static_cast<const unsigned char*>(buf) + at; }
inline unsigned char* at_of(void* buf, size_t at) { return static_cast<unsigned char*>(buf) + at; }

inline uint64_t load(const void* buf, size_t at, int width) {
  const unsigned char* p = at_of(buf, at);
  uint64_t v = 0;
  for (int k = width - 1; k >= 0; --k) v = v << 8 | p[k];
  return v;
}

inline void store(void* buf, size_t at, int width, uint64_t v) {
  unsigned char* p = at_of(buf, at);
  for (int k = 0; k < width; ++k, v >>= 8) p[k] = static_cast<unsigned char>(v & 0xFF);
}

}  // namespace bytes_detail

// The fixed widths in one move on a little-endian host (the heap's block
// tags are read and written on every allocation).
namespace bytes_detail {
template <class T>
inline T load_fixed(const void* buf, size_t at) {
  if constexpr (std::endian::native == std::endian::little) {
    T v;
    std::memcpy(&v, at_of(buf, at), sizeof v);
    return v;
  } else {
    return static_cast<T>(load(buf, at, sizeof(T)));
  }
}
template <class T>
inline void store_fixed(void* buf, size_t at, T v) {
  if constexpr (std::endian::native == std::endian::little) std::memcpy(at_of(buf, at), &v, sizeof v);
  else store(buf, at, sizeof(T), v);
}
}  // namespace bytes_detail

inline uint16_t le_u16(const void* buf, size_t at) { return bytes_detail::load_fixed<uint16_t>(buf, at); }
inline uint32_t le_u32(const void* buf, size_t at) { return bytes_detail::load_fixed<uint32_t>(buf, at); }
inline uint64_t le_u64(const void* buf, size_t at) { return bytes_detail::load_fixed<uint64_t>(buf, at); }
inline int16_t le_i16(const void* buf, size_t at) { return static_cast<int16_t>(le_u16(buf, at)); }
inline int32_t le_i32(const void* buf, size_t at) { return static_cast<int32_t>(le_u32(buf, at)); }

// A field of 1 to 4 bytes, read as unsigned (record fields of a given width).
inline uint32_t le_uint(const void* buf, size_t at, int width) {
  return static_cast<uint32_t>(bytes_detail::load(buf, at, width));
}

inline void le_put_u16(void* buf, size_t at, uint16_t v) { bytes_detail::store_fixed(buf, at, v); }
inline void le_put_u32(void* buf, size_t at, uint32_t v) { bytes_detail::store_fixed(buf, at, v); }
inline void le_put_u64(void* buf, size_t at, uint64_t v) { bytes_detail::store_fixed(buf, at, v); }
inline void le_put_i16(void* buf, size_t at, int16_t v) { le_put_u16(buf, at, static_cast<uint16_t>(v)); }
inline void le_put_i32(void* buf, size_t at, int32_t v) { le_put_u32(buf, at, static_cast<uint32_t>(v)); }

// The low `width` bytes (1 to 4) of v.
inline void le_put_uint(void* buf, size_t at, int width, uint32_t v) { bytes_detail::store(buf, at, width, v); }

// Appends the field to a record being built.
inline void le_append_u16(std::string& out, uint16_t v) {
  out.resize(out.size() + 2);
  le_put_u16(out.data(), out.size() - 2, v);
}
inline void le_append_u32(std::string& out, uint32_t v) {
  out.resize(out.size() + 4);
  le_put_u32(out.data(), out.size() - 4, v);
}

}  // namespace zq
