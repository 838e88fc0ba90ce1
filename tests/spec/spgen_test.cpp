// SPGEN: the demo's flat specification (a golden file, one record a line),
// the code attributes moved as a table of cases, text pieces and long lines
// into records, a re-laid width, and includes that are missing, include
// themselves or are read in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "spec/tools/spgen.h"
#include "tests/spec/tools_fixture.h"

namespace zq::test {
namespace {

// Feeds specification lines to the flattening tool and checks what comes out at two levels. The
// line tests call spgen_lines and spgen_records directly on strings, with no files involved. The
// fixture tests write a specification, run spgen_run on it, then read the .TG back through
// records() and the message numbers through shown. A run has to come before records(), which reads
// whatever file is on disk at that moment.
class Spgen : public ToolsJob {
 protected:
  std::string tg_path() const { return dir.path() + "DEMO.TG"; }
  // The records of the .TG, one a line.
  std::string records() const {
    std::string bytes = read_file(tg_path()), out;
    // A record is 80 bytes with no line end of its own, so record n starts at 81 * n in the
    // result; a short tail would still become a line.
    for (size_t at = 0; at < bytes.size(); at += 80) out += bytes.substr(at, 80) + "\n";
    return out;
  }
  // The answer goes straight to spgen_run and matters here with four-digit numbers: 1 re-lays
  // them, 2 keeps them, 0 stops the run with result 1. Clearing shown makes message counts cover
  // this run alone.
  int run(const std::vector<std::string>& lines, int answer = 1) {
    write_spec(lines);
    shown.clear();
    return spgen_run(answer);
  }
};

TEST_F(Spgen, TheDemoSpecificationFlat) {
  write_file(spc_path(), demo_spec());
  ASSERT_EQ(spgen_run(), 0) << testing::PrintToString(shown);
  // Checked on the raw bytes, because records() would show an incomplete last record as an
  // ordinary line.
  EXPECT_EQ(read_file(tg_path()).size() % 80, 0u);
  expect_tools_golden("DEMO.TG.txt", records());
}

struct AttributeCase {
  const char* line;
  const char* written;
};

TEST(SpgenLines, CodeAttributesMovedIntoTheFields) {
  // L becomes a slash after the number, or a backslash after the = where that place is taken; S
  // and s go there in their own case. What remains stays behind the semicolon, so LJ5 leaves J5.
  // EX is left whole, and in a;b;L only the last piece counts as attributes.
  const AttributeCase cases[] = {
      {"C  1                 Text;LE", "C  1/                Text;E"},
      {"C  1                 Text;L", "C  1/                Text"},
      {"C  1                 Text;S", "C  1S                Text"},
      {"C  1                 Text;s", "C  1s                Text"},
      {"C  1                 Text;EX", "C  1                 Text;EX"},
      {"C  1                 Text;LJ5", "C  1/                Text;J5"},
      {"C  1                 Text;E=1(2)", "C  1                 Text;E1(2)"},
      {"C  1=  5             Text;L", "C  1=\\ 5             Text"},
      {"C  1                 Text", "C  1                 Text"},
      {"C  1                 a;b;L", "C  1/                a;b"},
  };
  for (const AttributeCase& c : cases)
    EXPECT_EQ(spgen_lines(c.line, 3, '\xFE'), std::vector<std::string>{c.written}) << c.line;
}

TEST(SpgenLines, TextPiecesQuestionLinesAndLongLines) {
  EXPECT_EQ(spgen_lines("/One\xFETwo\xFEThree", 3, '\xFE'), (std::vector<std::string>{"/One", "/Two", "/Three"}));
  // The sixth field, A, moves to the eighth, with two empty fields put in before it.
  EXPECT_EQ(spgen_lines(spec_line('Q', {"1", "", "", "", "", "A"}, "Label"), 3, '\xFE'),
            std::vector<std::string>{spec_line('Q', {"1", "", "", "", "", "", "", "A"}, "Label")});
  // 170 characters split as 80 + 79 + 11: each continuation gives its first column to a slash, and
  // the last record is filled up to 80.
  std::string long_line = "*" + std::string(169, 'x');
  std::vector<std::string> recs = spgen_records(long_line);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0], long_line.substr(0, 80));
  EXPECT_EQ(recs[1], "/" + long_line.substr(80, 79));
  EXPECT_EQ(recs[2].substr(0, 12), "/" + long_line.substr(159));
  EXPECT_EQ(recs[2].size(), 80u);
}

TEST_F(Spgen, FourDigitNumbersReLaidToThree) {
  set_setting_flag(kLayerInstall, kSettingFourDigitNumbers, 1);
  ASSERT_EQ(run({"Q   1                     First", "/Asked?", "C   1                     Yes"}, 1), 0);
  set_setting_flag(kLayerInstall, kSettingFourDigitNumbers, 0);
  EXPECT_EQ(records().substr(0, 81), padded("Q1                   First", 80) + "\n");
  EXPECT_NE(records().find(padded("C1                   Yes", 80)), std::string::npos) << records();
}

TEST_F(Spgen, FourDigitNumbersKeptOrTheRunStopped) {
  set_setting_flag(kLayerInstall, kSettingFourDigitNumbers, 1);
  ASSERT_EQ(run({"Q   1                     First"}, 2), 0);
  EXPECT_EQ(records().substr(0, 31), "Q   1                     First");
  // The run before left a .TG, which would hide whether the stopped run writes one.
  std::remove(tg_path().c_str());
  EXPECT_EQ(run({"Q   1                     First"}, 0), 1);
  EXPECT_FALSE(std::filesystem::exists(tg_path()));
  set_setting_flag(kLayerInstall, kSettingFourDigitNumbers, 0);
}

TEST_F(Spgen, IncludesReadInPlaceAndMissingOnesPassedOver) {
  write_file(dir.path() + "PART.SPC", q_line(2, "", "Included") + "\n/From the include\n");
  ASSERT_EQ(run({q_line(1, "", "First"), "/INCLUDE PART", "/INCLUDE NOTHERE", "/INCLUDE ../PART", q_line(3, "", "Last")}), 0);
  std::string r = records();
  EXPECT_NE(r.find("/From the include"), std::string::npos) << r;
  // The search is case-sensitive, so the label Included does not match.
  EXPECT_EQ(r.find("INCLUDE"), std::string::npos) << r;
  EXPECT_LT(r.find("Included"), r.find("Last"));
  // One for NOTHERE and one for ../PART; the run still ends with 0.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 207), 2) << testing::PrintToString(shown);
}

TEST_F(Spgen, AnIncludeOfItselfIsSaidAndPassedOver) {
  write_file(dir.path() + "SELF.SPC", "/INCLUDE SELF\n" + q_line(2, "", "Once") + "\n");
  ASSERT_EQ(run({q_line(1, "", "First"), "/INCLUDE SELF"}), 0);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 4712), 1) << testing::PrintToString(shown);
  std::string r = records();
  // Equal first and last positions rule out a second copy.
  EXPECT_EQ(r.find("Once"), r.rfind("Once"));
}

TEST_F(Spgen, SequenceLinesExpandedAndTooManyGroupsSaid) {
  // Both groups advance together, giving one code line for each value.
  ASSERT_EQ(run({q_line(1, "", "First"), "C" + group('<', "1,2") + "                 Code" + group('<', "1,2")}), 0);
  std::string r = records();
  EXPECT_NE(r.find("Code001"), std::string::npos) << r;
  EXPECT_NE(r.find("Code002"), std::string::npos) << r;
  std::string many = "*";
  for (int k = 0; k < 31; ++k) many += group('<', "1");
  EXPECT_EQ(run({many}), 0);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 4710), 1) << testing::PrintToString(shown);
}

}  // namespace
}  // namespace zq::test
