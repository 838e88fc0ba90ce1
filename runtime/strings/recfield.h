// Record-buffer fields: 1-, 2- and 4-byte little-endian numbers at 0-based
// byte offsets in a string (a channel's record buffer or any record image),
// LSET for text fields, and the binary strings of one number (MKI$, MKL$).
// A field outside the string is run-time error 80 naming the routine.
#pragma once

#include <cstdint>

#include "runtime/strings/vstore.h"

namespace zq {

// Run-time error 80 unless a field of width bytes at offset lies inside s.
void field_check(const char* name, StringVector s, int offset, int width);

// The byte, 16-bit or 32-bit value at offset; s is released when a temporary.
uint8_t CGET(StringVector s, int offset);
uint16_t IGET(StringVector s, int offset);
uint32_t LGET(StringVector s, int offset);

// Store a value at offset in place (nothing released); each returns the value.
uint8_t CPUT(StringVector s, int offset, uint8_t b);
uint16_t IPUT(StringVector s, int offset, uint16_t w);
uint32_t LPUT(StringVector s, int offset, uint32_t v);

// LSET: dest's characters become src's (cut to dest's length) followed by
// blanks; dest keeps its length and its characters' place; src is released
// when a temporary.
void vstr_lset(StringVector dest, StringVector src);

// MKI$ and MKL$: new temporaries of 2 and 4 bytes holding the value (far heap).
StringVector vstr_of_word_bin(uint16_t w);
StringVector vstr_of_long_bin(uint32_t v);

// Sets s's length to n in place when 0 <= n < its length; returns s.
StringVector vstr_truncate(StringVector s, int n);

}  // namespace zq
