// The number scanner and the 16-bit decimal writers.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/strings/scan.h"
#include "tests/support/strings_fixture.h"

namespace zq {
namespace {

class ScanTest : public test::StringsTest {
 protected:
  void TearDown() override {
    scan_reset();
    StringsTest::TearDown();
  }
};

TEST_F(ScanTest, ReadsANumberListWithAnyDelimiter) {
  StrVar s("12,34");
  ScanCursor c;
  EXPECT_EQ(vec_scan_number(s.get(), c), 12u);
  EXPECT_EQ(c.terminator, ',');
  EXPECT_EQ(c.position, 4);
  EXPECT_EQ(vec_scan_number(s.get(), c), 34u);
  EXPECT_EQ(c.terminator, 0);
  EXPECT_EQ(c.position, 6);
  EXPECT_EQ(vec_scan_number(s.get(), c), 0u);  // past the end: nothing more
  EXPECT_EQ(c.terminator, 0);
}

TEST_F(ScanTest, StepTable) {
  struct Case {
    std::string text;
    uint32_t value;
    uint16_t terminator;
    uint32_t used;
  } cases[] = {
      {"x", 0, 'x', 1},                       // a non-digit ends at once, and is passed
      {"", 0, 0, 0},
      {"4294967295", 4294967295u, 0, 10},     // the largest unsigned 32-bit value
      {"4294967296", 0, 0, 10},               // one more wraps
      {"12\xD0" "3;", 1203, ';', 5},          // an answer-code character counts as 0
      {std::string("7\0" "8", 3), 7, 0, 2},   // a NUL ends the number like any other byte
      {"5\xF0", 5, 0xF0, 2},                  // a byte above the code range ends it
  };
  for (const Case& c : cases) {
    ScanStep s = scan_number(c.text);
    EXPECT_EQ(s.value, c.value) << c.text;
    EXPECT_EQ(s.terminator, c.terminator) << c.text;
    EXPECT_EQ(s.used, c.used) << c.text;
  }
}

TEST_F(ScanTest, TwoHundredDigitsWrapWithoutHarm) {
  std::string digits(200, '9');
  ScanStep s = scan_number(digits + ",");
  EXPECT_EQ(s.terminator, ',');
  EXPECT_EQ(s.used, 201u);
  uint32_t expect = 0;
  for (int i = 0; i < 200; ++i) expect = expect * 10u + 9u;
  EXPECT_EQ(s.value, expect);
}

TEST_F(ScanTest, FilterModesSkipQuotesAndScanForTerminators) {
  scan_state().filter_mode = 1;
  ScanStep s = scan_number("12\"ab,c\"3,");
  EXPECT_EQ(s.value, 123u);  // the quoted part is skipped and reading goes on
  EXPECT_EQ(s.terminator, ',');
  scan_state().filter_mode = 2;
  scan_state().filter_terminator = ':';
  s = scan_number("12ab:7");
  EXPECT_EQ(s.value, 0u);
  EXPECT_EQ(s.terminator, ':');
  EXPECT_EQ(s.used, 5u);
  s = scan_number("xy\xD1z");  // an answer-code letter (base + 64 and up)
  EXPECT_EQ(s.terminator, 0xD1);
}

TEST_F(ScanTest, LimitedFormsReadAtMostTheLimit) {
  StrVar s("123456");
  ScanCursor c;
  c.limit = 3;
  EXPECT_EQ(vec_scan_number_n(s.get(), c), 123u);
  EXPECT_EQ(c.position, 4);
  EXPECT_EQ(c.limit, 0);
  c.limit = 50;  // lowered to what is left
  EXPECT_EQ(vec_scan_number_n(s.get(), c), 456u);
  EXPECT_EQ(c.limit, 0);
  StrVar t("12,456");
  VectorDescriptor d;
  vec_descriptor(t.get(), d);
  ScanCursor b;
  b.limit = 10;
  EXPECT_EQ(buf_scan_number(d, b), 12u);
  EXPECT_EQ(b.limit, 3);  // lowered to six, three used
}

TEST_F(ScanTest, HandleZeroIsTheCurrentInputVector) {
  StrVar s("77;");
  scan_state().input_vector = s.get();
  ScanCursor c;
  EXPECT_EQ(vec_scan_number(0, c), 77u);
  EXPECT_EQ(c.terminator, ';');
  EXPECT_EQ(s.view(), "77;");  // not released
}

TEST_F(ScanTest, TemporariesAreConsumed) {
  int before = test::in_use();
  ScanCursor c;
  EXPECT_EQ(vec_scan_number(vec_copy("42"), c), 42u);
  EXPECT_EQ(test::in_use(), before);
}

TEST_F(ScanTest, DecimalWriters) {
  struct Case {
    int16_t v;
    const char* text;
  } cases[] = {{-5, "-5"}, {0, " 0"}, {-32768, "-32768"}, {32767, " 32767"}, {7, " 7"}};
  for (const Case& c : cases) {
    char buf[11];
    EXPECT_STREQ(int_to_dec10(buf, c.v), c.text);
    EXPECT_EQ(std::strlen(buf), 10u);  // right-aligned in ten characters
  }
  char buf[11];
  EXPECT_STREQ(uint_to_dec10(buf, 65535), "65535");
  EXPECT_STREQ(uint_to_dec10(buf, 0), "0");
}

}  // namespace
}  // namespace zq
