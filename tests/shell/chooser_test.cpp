// The chooser's own pieces: number ranges, tokens and the quoting of the
// values pasted into outside commands.
#include "shell/core/chooser.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/core/jobs.h"

namespace zq {
namespace {

// Collects what range_next yields until it returns false; the cap of 100 values keeps a range that
// never ends from hanging the test.
std::vector<int32_t> values_of(const std::string& text) {
  NumberRange r;
  r.text = text;
  std::vector<int32_t> out;
  int32_t v = 0;
  while (range_next(r, &v) && out.size() < 100) out.push_back(v);
  return out;
}

TEST(NumberRanges, StepsRepeatsListsAndUnevenRanges) {
  // A third number or one in brackets is the step, a fourth the repeats: 1/3/1/2 gives each value
  // twice. From 1 in steps of 4 the range 1/6(4) passes 6, so it yields nothing, yet the 9 after
  // it still comes.
  struct Case {
    const char* text;
    std::vector<int32_t> values;
  } cases[] = {
      {"1/5", {1, 2, 3, 4, 5}},           {"1/10(3)", {1, 4, 7, 10}},
      {"10/2(-4)", {10, 6, 2}},           {"1/5/2", {1, 3, 5}},
      {"1/3/1/2", {1, 1, 2, 2, 3, 3}},    {"4,8 12", {4, 8, 12}},
      {"3/3", {3}},                       {"1/4(0)", {1, 2, 3, 4}},
      {"1/6(4),9", {9}},                  {"5/1(2)", {}},
      {"", {}},                           {"abc", {}},
  };
  testing::internal::CaptureStdout();
  for (const Case& c : cases) EXPECT_EQ(values_of(c.text), c.values) << c.text;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("1/6(4)"), std::string::npos) << out;
}

TEST(Tokens, ValuesAreQuotedOnlyForOutsideCommands) {
  ChooserState& c = chooser_state();
  c.params[1] = "it's; rm -rf ~";
  c.params[2] = "two";
  c.loop_value = "v";
  job_state().data_name = "DEMO";
  job_state().table_name = "B";
  EXPECT_EQ(replace_tokens("EDIT !1 !2 !~ !J !G !! !x", false), "EDIT it's; rm -rf ~ two v DEMO B ! ");
  // Inside single quotes an apostrophe has to close the quotes, stand escaped and open them again;
  // !! stays a bare exclamation mark.
  EXPECT_EQ(replace_tokens("$cp !1 !J!!", true), "$cp 'it'\\''s; rm -rf ~' 'DEMO'!");
  EXPECT_EQ(menu_token('D').size(), 6u);
  EXPECT_EQ(shell_quote(""), "''");
  chooser_reset();
  job_state_reset();
}

}  // namespace
}  // namespace zq
