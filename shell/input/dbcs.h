// Double-byte characters in texts that the editors and panels step through:
// a lead byte of the code page and the byte after it are one character.
#pragma once

#include <cstddef>
#include <string_view>

namespace zq {

bool dbcs_lead(unsigned char c);
// The bytes the character at i takes (2 for a lead byte with a byte after it).
size_t char_bytes(std::string_view s, size_t i);
// Where the character before offset p begins.
size_t char_before(std::string_view s, size_t p);
// True when offset i falls on the trail byte of a double-byte character.
bool trail_byte_at(std::string_view s, size_t i);

}  // namespace zq
