// Code page 437 and Unicode: the one table the screen and the message
// compiler share.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/strings/cp437.h"

namespace zq {
namespace {

// Every byte but 0 shows its own character, and that character leads back to
// the byte: a slip in the table (a character given twice) breaks the way back.
TEST(Cp437, EveryByteHasItsOwnCharacter) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    char32_t ch = cp437_to_unicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(ch).second) << "byte " << b;
    EXPECT_EQ(unicode_to_cp437(ch), b) << "byte " << b;
  }
  EXPECT_EQ(cp437_to_unicode(0), U' ');
  EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
  EXPECT_EQ(unicode_to_cp437(0), 0);  // the NUL stays a NUL
}

TEST(Cp437, KnownGlyphsAndCharactersWithoutAByte) {
  struct Case {
    uint8_t byte;
    char32_t ch;
  } cases[] = {{0x01, U'\u263A'}, {0x41, U'A'}, {0x7F, U'\u2302'}, {0x81, U'\u00FC'},
               {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
               {0xFF, U'\u00A0'}};
  for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(c.byte), c.ch) << int(c.byte);
  for (char32_t none : {U'\u20AC', U'\u0100', U'\U0001F600'}) EXPECT_EQ(unicode_to_cp437(none), -1);
}

TEST(Cp437, Utf8OfEachLength) {
  struct Case {
    char32_t ch;
    std::string utf8;
  } cases[] = {{U'A', "A"}, {U'\u00FC', "\xC3\xBC"}, {U'\u2502', "\xE2\x94\x82"}, {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (const Case& c : cases) {
    std::string out = "x";
    append_utf8(out, c.ch);
    EXPECT_EQ(out, "x" + c.utf8);
  }
}

}  // namespace
}  // namespace zq
