// Record-buffer fields, LSET and the binary number strings.
#include <gtest/gtest.h>

#include "runtime/strings/recfield.h"
#include "tests/support/strings_fixture.h"

namespace zq {
namespace {

using test::take;

class RecFieldTest : public test::StringsTest {};

// A read or write must lie wholly inside the string: offset >= 0 and offset + width <= length.
// With 5 bytes, the last offset is 4 for one byte, 3 for two and 1 for four. Anything else raises
// error 80.
TEST_F(RecFieldTest, BoundsOfEachWidth) {
  StrVar s(vec_copy(std::string_view("\x01\x02\x03\x04\x05", 5)));
  struct Case {
    const char* name;
    int offset;
    bool ok;
  } cases[] = {
      {"CGET", 4, true}, {"CGET", 5, false}, {"IGET", 3, true},  {"IGET", 4, false},
      {"LGET", 1, true}, {"LGET", 2, false}, {"CGET", -1, false}, {"CPUT", 5, false},
      {"IPUT", 3, true}, {"IPUT", 4, false}, {"LPUT", 2, false},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    int err = error_of([&] {
      if (name == "CGET") CGET(s.get(), c.offset);
      if (name == "IGET") IGET(s.get(), c.offset);
      if (name == "LGET") LGET(s.get(), c.offset);
      if (name == "CPUT") CPUT(s.get(), c.offset, 0);
      if (name == "IPUT") IPUT(s.get(), c.offset, 0);
      if (name == "LPUT") LPUT(s.get(), c.offset, 0);
    });
    EXPECT_EQ(err, c.ok ? 0 : 80) << c.name << " " << c.offset;
  }
  StrVar three("abc");
  // Three bytes can never hold four. The last valid offset would be 3 - 4, which in unsigned
  // arithmetic wraps to a huge number and would let all of these through.
  for (int o = -1; o < 4; ++o) EXPECT_EQ(error_of([&] { LGET(three.get(), o); }), 80);
}

TEST_F(RecFieldTest, ErrorEightyNamesTheRoutineAndOffset) {
  StrVar s("ab");
  try {
    IGET(s.get(), 1);
    FAIL();
  } catch (const RunTimeError& e) {
    ASSERT_EQ(e.args.size(), 2u);
    EXPECT_EQ(e.args[0].text, "IGET");
    EXPECT_EQ(e.args[1].i, 1);
  }
}

TEST_F(RecFieldTest, LittleEndianRoundTrip) {
  StrVar s(vec_copy(std::string(8, '\0')));
  EXPECT_EQ(LPUT(s.get(), 2, 0x11223344u), 0x11223344u);
  EXPECT_EQ(s.view().substr(2, 4), std::string_view("\x44\x33\x22\x11", 4));
  EXPECT_EQ(LGET(s.get(), 2), 0x11223344u);
  EXPECT_EQ(IPUT(s.get(), 0, 0xBEEF), 0xBEEF);
  EXPECT_EQ(IGET(s.get(), 0), 0xBEEF);
  EXPECT_EQ(CPUT(s.get(), 7, 200), 200);
  EXPECT_EQ(CGET(s.get(), 7), 200);
  // Byte 6 is still zero and is the low half; byte 7 holds 200 and is the high half, so the word
  // is 200 * 256 = 51200.
  EXPECT_EQ(IGET(s.get(), 6), 200 << 8);
}

TEST_F(RecFieldTest, MakeBinaryAndItsInverse) {
  EXPECT_EQ(take(vstr_of_word_bin(0x0102)), std::string_view("\x02\x01", 2));
  // 54321 is above 32767, so it comes back unchanged only if the word is read as unsigned.
  EXPECT_EQ(IGET(vstr_of_word_bin(54321), 0), 54321);
  EXPECT_EQ(LGET(vstr_of_long_bin(0xFFFFFFFEu), 0), 0xFFFFFFFEu);
  EXPECT_EQ(vstr_len(vstr_of_long_bin(7)), 4);
  int before = test::in_use();
  CGET(vstr_of_word_bin(1), 0);  // a temporary is consumed
  EXPECT_EQ(test::in_use(), before);
}

// The field keeps its 10 bytes: a shorter text is padded with blanks and a longer one loses its
// end.
TEST_F(RecFieldTest, LsetPadsAndCuts) {
  StrVar f("0123456789");
  vstr_lset(f.get(), vec_copy("abc"));
  EXPECT_EQ(f.view(), "abc       ");
  vstr_lset(f.get(), vec_copy("ABCDEFGHIJKL"));
  EXPECT_EQ(f.view(), "ABCDEFGHIJ");
  vstr_lset(f.get(), vstr_mid(f.get(), 3, -1));  // overlapping source
  EXPECT_EQ(f.view(), "CDEFGHIJ  ");
}

TEST_F(RecFieldTest, TruncateOnlyShortens) {
  StrVar s("hello");
  vstr_truncate(s.get(), 2);
  EXPECT_EQ(s.view(), "he");
  // A negative length, the present length and a greater one all leave the text as it is.
  for (int n : {-1, 2, 9}) {
    vstr_truncate(s.get(), n);
    EXPECT_EQ(s.view(), "he");
  }
}

}  // namespace
}  // namespace zq
