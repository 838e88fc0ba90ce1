// The demo specification renumbered line by line as the editor renumbers
// a block of questions (their own numbers, and every reference in the
// file), then compiled: the result compiles, the numbers left without a
// question made dummies, and the ask sequence, the group line and the
// filters name the new numbers.
#include <gtest/gtest.h>

#include "shell/core/textlines.h"
#include "shell/editor/renumber.h"
#include "tests/spec/compile_fixture.h"

namespace zq::test {
namespace {

struct Renumbering {
  const char* name;
  int first_old, last_old, first_new;   // the block's questions and its new first number
  int first_line, last_line;            // the block's lines in the demo file
  int dummies;                          // numbers without a question, made dummies
  std::vector<std::pair<int, std::string>> expected;   // line numbers and their texts after it
};

std::vector<std::string> renumbered(const std::vector<std::string>& lines, const Renumbering& r) {
  RenumberMap m;
  for (int q = r.first_old; q <= r.last_old; ++q) m.pairs.emplace_back(q, r.first_new + q - r.first_old);
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    out.push_back(renumber_references(lines[i], m, RenumberForm{}, line >= r.first_line && line <= r.last_line));
  }
  return out;
}

TEST_F(Compile, TheDemoRenumberedStillCompiles) {
  std::vector<std::string> demo = split_lines(read_file(std::string(ZQ_SOURCE_DIR) + "/data/demo/DEMO.SPC"));
  if (!demo.empty() && demo.back().empty()) demo.pop_back();   // after the last line's end
  ASSERT_GT(demo.size(), 100u);
  ASSERT_EQ(demo[66].substr(0, 4), "Q 12");
  ASSERT_EQ(demo[93].substr(0, 4), "Q 17");
  ASSERT_EQ(demo[99].substr(0, 4), "Q 18");
  const Renumbering cases[] = {
      {"questions 12 to 17 made 30 to 35", 12, 17, 30, 67, 99, 14,
       {{3, "L  0                 1/17,22/35,18,21,19/20"},
        {67, "Q 30                 Paper. Newspaper read most"},
        {81, "G                    32/34=31(1)"},
        {111, "= 20   1             31(1)&32(1),31(1)&33(1)"}}},
      {"every question from 101", 1, 21, 101, 1, static_cast<int>(demo.size()), 100,
       {{3, "L  0                 1/118,121,119/120"},
        {27, "C  3                 Not working;J106"},
        {37, "J106+109             106(2)"},
        {51, "R109 111             111(1)"}}},
  };
  for (const Renumbering& r : cases) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> after = renumbered(demo, r);
    for (const auto& [line, text] : r.expected) EXPECT_EQ(after[static_cast<size_t>(line - 1)], text) << line;
    EXPECT_EQ(compile(after), 0) << testing::PrintToString(shown);
    // The numbers given up (and any gap up to the new ones) are said once
    // and made dummies, each announced; nothing else is said.
    int dummies = 0;
    for (int m : faults()) {
      if (m == 1504) ++dummies;
      else EXPECT_TRUE(m == 1718 || m == 1503) << m;
    }
    EXPECT_EQ(dummies, r.dummies);
  }
}

}  // namespace
}  // namespace zq::test
