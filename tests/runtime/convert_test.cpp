// Conversions by type letter.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/strings/convert.h"
#include "runtime/strings/scan.h"
#include "tests/support/strings_fixture.h"

namespace zq {
namespace {

using test::take;

class ConvertTest : public test::StringsTest {};

TEST_F(ConvertTest, FormatterTable) {
  struct Case {
    char letter;
    NumberArg v;
    const char* text;
  } cases[] = {
      {'D', 2.5, " 2.5"},
      {'D', 100.0, " 100"},            // no decimal point when no decimal remains
      {'F', 0.125, " 0.125"},
      {'I', -7, "-7"},
      {'I', 7, " 7"},
      {'L', -123456, "-123456"},
      {'L', 0, " 0"},
      {'U', 40000, " 40000"},
      {'X', 255, " FF"},
      {'O', 8, " 10"},
      {'C', 'A', " A"},
      {'D', -2.5, "-2.5"},
      {'D', 1.0 / 3.0, " 0.3333333"},  // at most seven decimals
      {'D', 123456789.125, " 123456789.125"},
      {'D', 123456789012.5, " 123456789012.5"},  // about 14 significant digits
      {'D', 12345678901234.5, " 12345678901234"},
      {'F', 1234.5678f, " 1234.567"},  // about 7 significant digits
      {'F', 0.1f, " 0.1"},
      {'E', 2.5, " 2.5000000"},
      {'E', 1e20, " 1.0000000e+20"},
  };
  for (const Case& c : cases) EXPECT_EQ(take(vstr_of_number(c.letter, c.v)), c.text) << c.letter << " " << c.v.d;
}

TEST_F(ConvertTest, FormatterIndexAndUnknownLetters) {
  std::string out;
  EXPECT_EQ(number_formatter('C', 65, out), 1);
  EXPECT_EQ(number_formatter('E', 1.0, out), 9);
  EXPECT_EQ(number_formatter('Q', 1, out), 0);
  EXPECT_EQ(error_of([] { vstr_of_number('Q', 1); }), 71);
  NumberResult r;
  EXPECT_EQ(error_of([&] { number_reader('C', vec_copy("1"), r); }), 72);
}

TEST_F(ConvertTest, ReaderTable) {
  struct Case {
    char letter;
    const char* text;
    int32_t i;
    double d;
  } cases[] = {
      {'I', "42", 42, 0},
      {'I', " -7", -7, 0},
      {'I', "40000", -25536, 0},          // 16 bits
      {'L', "123456789", 123456789, 0},
      {'L', "abc", 0, 0},                 // no number: 0
      {'X', "ff", 255, 0},
      {'X', "0x1A", 26, 0},
      {'O', "17", 15, 0},
      {'U', "12x", 12, 0},
      {'D', "2.5", 0, 2.5},
      {'D', "-1e3", 0, -1000.0},
      {'F', "0.1", 0, static_cast<double>(0.1f)},
      {'L', "\xD5" "25", 25, 0},          // a leading answer-code character is skipped
  };
  for (const Case& c : cases) {
    NumberResult r;
    EXPECT_GT(number_reader(c.letter, vec_copy(c.text), r), 0) << c.text;
    EXPECT_EQ(r.i, c.i) << c.letter << " " << c.text;
    EXPECT_DOUBLE_EQ(r.d, c.d) << c.letter << " " << c.text;
  }
}

TEST_F(ConvertTest, LongTextsUseTwentyNineCharacters) {
  std::string digits(200, '1');
  NumberResult r;
  number_read_text('L', digits, r);  // wraps, no harm
  number_read_text('D', digits, r);
  EXPECT_DOUBLE_EQ(r.d, std::stod(std::string(29, '1')));
  number_read_text('F', "1e300", r);
  EXPECT_TRUE(std::isinf(r.d));  // beyond a 4-byte real
}

TEST_F(ConvertTest, NamedWrappersRoundTrip) {
  EXPECT_EQ(vstr_to_int(vstr_of_number('I', -123)), -123);
  EXPECT_EQ(val_long(vstr_of_number('L', 2000000000)), 2000000000);
  EXPECT_DOUBLE_EQ(vstr_to_double(vstr_of_number('D', 3.25)), 3.25);
  EXPECT_FLOAT_EQ(vstr_to_float(vstr_of_number('F', 0.5)), 0.5f);
  EXPECT_EQ(vstr_to_int(0), 0);
}

}  // namespace
}  // namespace zq
