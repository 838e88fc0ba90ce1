// ANALYSE: values collected over the cases, grouped into the codes of a
// value-coded question, written into the compiled questionnaire (and its
// text, and an output specification), and RECODE coding by them.
#include <gtest/gtest.h>

#include <cmath>

#include "tab/construct/analyse.h"
#include "tab/construct/construct.h"
#include "tab/construct/recode.h"
#include "tests/tab/analysis_fixture.h"

namespace zq::test {
namespace {

class Analyse : public Analysis {
 protected:
  void job(const std::vector<std::string>& hours) {
    std::string room(14, '0');
    questionnaire({spec_line('L', {"0"}, "1/2"), q_line(1, "U", "Hours"),
                   q_line(2, "RF", "Hours band"), c_line(1, room), c_line(2, room), c_line(3, room), "=   =1"});
    std::vector<std::vector<std::string>> cs;
    for (const std::string& v : hours) cs.push_back({v, ""});
    cases(cs);
  }
};

TEST_F(Analyse, ValuesBecomeCodesAndRecodeCodesByThem) {
  job({"1", "2", "2", "3", "5", ""});
  typed = {{"", "1", "", "", "OUT", "Y"}};
  ASSERT_EQ(run(analyse_module), 0) << testing::PrintToString(tab_shown);
  ASSERT_EQ(analyse_state().questions.size(), 1u);
  const AnalysedQuestion& a = analyse_state().questions[0];
  // Five values (the case without one gives none): groups of two cases.
  EXPECT_EQ(a.labels, (std::vector<std::string>{"1 TO 2", "2 TO 5"}));
  EXPECT_EQ(a.n, 5);
  EXPECT_DOUBLE_EQ(a.mean, 2.6);
  EXPECT_NEAR(a.sd, std::sqrt(2.3), 1e-12);
  EXPECT_NEAR(a.se, std::sqrt(2.3) / std::sqrt(5.0), 1e-12);
  // The text got the codes, and the output specification their means.
  std::string text = read_file(spc_path());
  EXPECT_NE(text.find("C  1U                1 TO 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("C  2U                2 TO 5\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("00000000000000"), std::string::npos) << text;
  EXPECT_EQ(read_file(dir.path() + "OUT.SPC"), "W1\n1                   1.666666667\n2                   4\n");
  EXPECT_NE(read_file(dir.path() + "DEMO.BK!"), "");
  // RECODE codes the cases by the new labels, asking nothing.
  typed = {{"", "1", "", ""}};
  ASSERT_EQ(run(RECODE), 0);
  EXPECT_FALSE(was_shown(814));
  std::vector<std::string> codes;
  for (int c = 1; c <= 5; ++c) codes.push_back(answers(c, 2)[1]);
  EXPECT_EQ(codes, (std::vector<std::string>{"1", "1", "1", "2", "2"}));
}

TEST_F(Analyse, CloseValuesAreOne) {
  job({"100", "100.00001", "200"});
  typed = {{"", "1", "", "", "", "N"}};
  ASSERT_EQ(run(analyse_module), 0);
  const AnalysedQuestion& a = analyse_state().questions[0];
  EXPECT_EQ(a.values.size(), 2u);  // within 7e-7 of each other
  EXPECT_EQ(a.counts[0], 2);
}

TEST_F(Analyse, ALabelTooLongForItsPlaceStops) {
  questionnaire({q_line(1, "U", "Hours"), q_line(2, "RF", "Band"), c_line(1, "0"), "=   =1"});
  // A code label has the room its padded text has (30 characters).
  cases({{"123456789000000000000", ""}, {"234567891000000000000", ""}});
  typed = {{"", "1", "", "", "", "N"}};
  EXPECT_EQ(run(analyse_module), -1);
  EXPECT_TRUE(was_shown(5662));
}

}  // namespace
}  // namespace zq::test
