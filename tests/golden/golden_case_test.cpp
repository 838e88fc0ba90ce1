// The golden cases' own pieces: key scripts read, masks applied, screens
// written as blocks.
#include "tests/golden/golden_case.h"

#include <gtest/gtest.h>

#include "shell/screen/video.h"

namespace zq::golden {
namespace {

TEST(GoldenScript, KeysTextSnapshotsAndStartWords) {
  // Blank and comment lines add no step, and the two blanks between the start words count as one
  // separator. In the list of keys -1 marks the snapshot, which no key code here equals.
  Script s = parse_script("# a comment\nstart: JOB:DEMO  Z\n\nab{Enter}{{\n---\n{Alt H}{Dn}{F10}\n", "t.keys");
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.start_words, (std::vector<std::string>{"JOB:DEMO", "Z"}));
  std::vector<int> keys;
  for (const Step& step : s.steps) keys.push_back(step.snapshot ? -1 : step.key);
  EXPECT_EQ(keys, (std::vector<int>{'a', 'b', 13, '{', -1, 291, 336, 324}));
}

TEST(GoldenScript, MistakesNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"a\n{Nokey}\n", "t.keys:2: no key is named {Nokey}"},
      {"{Enter\n", "t.keys:1: a key name is not closed with '}'"},
      {"{}\n", "t.keys:1: no key is named {}"},
      {"a\nstart: Z\n", "t.keys:2: start: comes before the first key"},
      {"mask: (\n", "t.keys:1: the mask is not a regular expression: "},
  };
  // Only the beginning is compared, because the mask's message goes on with the regex library's
  // own wording, which differs between libraries.
  for (const Case& c : cases) EXPECT_EQ(parse_script(c.text, "t.keys").error.rfind(c.error, 0), 0u) << c.text;
}

class GoldenBlock : public ::testing::Test {
 protected:
  // The screen is shared between tests, so it is cleared before and after each one.
  void SetUp() override { video_reset(); }
  void TearDown() override { video_reset(); }
  static void put(int row, int col, const std::string& bytes, uint8_t attr) {
    for (size_t i = 0; i < bytes.size(); ++i)
      vid_put(row, col + static_cast<int>(i), static_cast<uint8_t>(bytes[i]), attr);
  }
};

TEST_F(GoldenBlock, RowsWithoutTrailingBlanksAndALetterForEachAttribute) {
  put(0, 0, "Version 6.1 here", 0x07);
  put(1, 2, "\xC4\xC4", 0x1F);  // two box characters, shown as UTF-8
  std::vector<std::regex> masks = {std::regex("Version ([0-9.]+)"), std::regex("\u2500")};
  std::string block = screen_block(3, masks);
  std::string rows = block.substr(0, block.find("attributes"));
  // The mask hides just its group, so "6.1" becomes three '#'. Each box character is several bytes
  // in UTF-8 but one character, hence one '#'. The 23 line ends are the empty rows left of 25.
  EXPECT_EQ(rows, "screen 3\nVersion ### here\n  ##\n" + std::string(23, '\n'));
  std::string attrs = block.substr(rows.size());
  EXPECT_EQ(attrs.substr(0, attrs.find('\n')), "attributes a=07 b=1F");
  // Each row is 80 letters and a line end, so 81 * 2 covers two rows. In the second, two cells of
  // a, two of b and 76 of a make 80.
  EXPECT_EQ(attrs.substr(attrs.find('\n') + 1, 81 * 2), std::string(80, 'a') + "\naabb" + std::string(76, 'a') + "\n");
}

TEST_F(GoldenBlock, AScreenOfMoreAttributesThanLettersIsWrittenInHex) {
  // The 100 attributes fill row 0 and the first 20 cells of row 1, each used once. With two hex
  // digits a cell, the eight compared below are the first four cells.
  for (int a = 0; a < 100; ++a) vid_put(a / 80, a % 80, 'x', static_cast<uint8_t>(a));
  std::string block = screen_block(1);
  std::string attrs = block.substr(block.find("attributes"));
  EXPECT_EQ(attrs.substr(0, attrs.find('\n')), "attributes in hex");
  EXPECT_EQ(attrs.substr(attrs.find('\n') + 1, 8), "00010203");
}

}  // namespace
}  // namespace zq::golden
