// Code page 437 and Unicode: the glyphs of the PC screen font, including the
// symbols that the control codes below 0x20 show and the box-drawing set.
// One table for the whole system: the screen backends show cells with it,
// the key reader turns typed characters into bytes with it, and the message
// compiler turns its UTF-8 sources into the bytes of the message file.
#pragma once

#include <cstdint>
#include <string>

namespace zq {

// The character that a screen cell with this byte shows (0 shows as a blank).
char32_t cp437_to_unicode(uint8_t byte);
// The byte of code page 437 for a character; -1 when the code page has none.
int unicode_to_cp437(char32_t ch);
// Appends the UTF-8 form of a character.
void append_utf8(std::string& out, char32_t ch);

}  // namespace zq
