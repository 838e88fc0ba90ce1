// HOLECOUNT: table lines for the questions chosen (by type, exclusion and
// banner, questions in loops with their pass filters), written into the
// table specification through its edit buffer, and compiled by VALTAB.
#include <gtest/gtest.h>

#include "tab/spec/holecount.h"
#include "tab/spec/valtab.h"
#include "tests/tab/analysis_fixture.h"

namespace zq::test {
namespace {

// Both tests share this five-question job: coded questions, question 2 without codes, and
// questions 3 and 4 inside a loop. The expected lines follow from it, so a question added or moved
// here changes them.
class Holecount : public Analysis {
 protected:
  void SetUp() override {
    Analysis::SetUp();
    questionnaire({spec_line('L', {"0"}, "1/5"), q_line(1, "", "Gender"), c_line(1, "Male"), c_line(2, "Female"),
                   q_line(2, "U", "Age"), spec_line('R', {"3", "", "4"}, "4(1)"),
                   q_line(3, "S", "Station"), c_line(1, "North"), c_line(2, "City"),
                   q_line(4, "", "More"), c_line(1, "Yes"), c_line(2, "No"),
                   q_line(5, "", "Region"), c_line(1, "N"), c_line(2, "S")});
    // path() spells out this letter in DEMOA.SPC, so the two must change together.
    JobState& j = job_state();
    j.table_letter = 'A';
    j.table_name = "A";
    // The first test calls holecount_generate without running the module, so the questionnaire is
    // loaded here.
    questionnaire_load(kLoadInterview);
  }
  std::string path() const { return dir.path() + "DEMOA.SPC"; }
};

TEST_F(Holecount, LinesForEveryQuestionChosen) {
  HolecountChoice c;
  // S,ET leaves out question 3 (a loop's first, letter S).
  EXPECT_EQ(holecount_generate(c), (std::vector<std::string>{
                                       "T1   H           G",
                                       "T2   H           G",
                                       "T3   4           G   (M3(%))",
                                       "T5   H           G",
                                   }));
  // The object is reused, so fields not assigned here keep their values. Question 3 now gets a
  // line; question 2, which has no codes, and question 5, the banner itself, get none.
  c.excluded = "";
  c.types = "1";
  c.banners = "5";
  // A hex escape takes in any hex digits that follow it; here the next backslash, the < or the )
  // ends each one.
  EXPECT_EQ(holecount_generate(c), (std::vector<std::string>{
                                       "T5   1           AG",
                                       "T5   3           AG",
                                       "T5   4           AG  (M3(\x03\x27<1:1/2\x03\x28))",
                                   }));
}

TEST_F(Holecount, WritesThroughTheEditBufferAndCompiles) {
  write_file(path(), "* the tables\nT  1   H\nE\n");
  typed = {{"N", "1/2,4", "", "", ""}};
  ASSERT_EQ(run(HOLECOUNT), 0) << testing::PrintToString(tab_shown);
  // The new lines go in before the closing E, and the lines already there stay as they were.
  EXPECT_EQ(read_file(path()), "* the tables\nT  1   H\nT1   H           G\nT2   H           G\n"
                               "T3   4           G   (M3(%))\nE\n");
  EXPECT_EQ(read_file(dir.path() + "DEMOA.BK!"), "* the tables\nT  1   H\nE\n");
  job_file_open(kKindVT, 0, 1, "DEMO");
  job_state().open_mask = static_cast<uint16_t>(job_state().open_mask | kFileVT);
  EXPECT_EQ(valtab_run(kListNone), 0) << testing::PrintToString(shown);
}

}  // namespace
}  // namespace zq::test
