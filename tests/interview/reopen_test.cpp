// A questionnaire compiled again while a station interviews: the case in
// progress goes on with the questionnaire it began with, and the next case
// takes up the new version (its base file names the version letter).
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "interview/cases/case_control.h"
#include "interview/engine/load.h"
#include "interview/engine/state.h"
#include "interview/entry/entry.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/vqformat.h"
#include "tests/interview/case_driver.h"
#include "tests/interview/engine_fixture.h"
#include "tests/support/case_answers.h"

namespace zq::test {
namespace {

// Two coded questions; the new version lets question 2 take codes to 5.
std::vector<std::string> version(int highest) {
  std::vector<std::string> lines = {q(1), c(1), c(2), q(2)};
  for (int code = 1; code <= highest; ++code) lines.push_back(c(code));
  return lines;
}

// Answers as the script says, and after `after` answers "compiles" the
// new version: the version file written and its letter set in the base.
class CompilingDriver : public CaseDriver {
 public:
  CompilingDriver(std::vector<std::string> answers, std::deque<std::string> numbers, size_t after,
                  std::function<void()> compile)
      : CaseDriver(std::move(answers), std::move(numbers)), after_(after), compile_(std::move(compile)) {}
  AskResult ask(const AskContext& c, std::string& answer) override {
    if (++asked_ == after_) compile_();
    return CaseDriver::ask(c, answer);
  }

 private:
  size_t asked_ = 0, after_;
  std::function<void()> compile_;
};

class Reopen : public EngineJob {
 protected:
  void TearDown() override {
    case_control_reset();
    EngineJob::TearDown();
  }
  // The case loop by typed numbers over the data file, the driver answering.
  void cases(CompilingDriver& d, QdtHandle& h) {
    DriverScope scope(&d);
    ASSERT_EQ(engine_questionnaire_open(), 0);
    EngineState& e = engine_state();
    e.case_handle = &h;
    e.entry_kind = 1;
    e.case_last = 10;
    engine_answers_attach();
    entry_loop();
  }
  std::string stored(QdtHandle& h, int32_t n) {
    std::vector<std::string> a;
    h.current_case = n;
    if (qdt_read_case(h, 0, 2, a) < 0) return "(none)";
    return answers_text(a);
  }
};

TEST_F(Reopen, TheNextCaseTakesUpTheNewVersion) {
  QdtHandle h;
  ASSERT_EQ(qdt_open_file(h, dir.path() + "CASES.QDT", 0), 1);
  qdt_state().quiet = true;
  load(version(2));
  auto compile = [this] {
    write_vq(vq_from_lines(version(5)), 'A');
    std::string base = read_file(vq_path());
    base[kVqAtLetter] = 'A';
    write_file(vq_path(), base);
  };
  // Case 1: "5" is refused by the old version (asked again: "2"); the
  // version is compiled meanwhile. Case 2 takes "5".
  CompilingDriver d({"1", "5", "2", "1", "5"}, {"1", "2"}, 2, compile);
  cases(d, h);
  EXPECT_EQ(loaded_questionnaire().letter, 'A');
  EXPECT_EQ(stored(h, 1), "1 2");
  EXPECT_EQ(stored(h, 2), "1 5");
  engine_questionnaire_close();
  qdt_close(h);
}

TEST_F(Reopen, AVersionThatCannotBeReadEndsTheRun) {
  QdtHandle h;
  ASSERT_EQ(qdt_open_file(h, dir.path() + "CASES.QDT", 0), 1);
  qdt_state().quiet = true;
  load(version(2));
  auto compile = [this] {
    write_file(vq_path('A'), std::string(200, 'x'));
    std::string base = read_file(vq_path());
    base[kVqAtLetter] = 'A';
    write_file(vq_path(), base);
  };
  CompilingDriver d({"1", "2", "1", "2"}, {"1", "2"}, 1, compile);
  cases(d, h);
  EXPECT_EQ(stored(h, 1), "1 2");
  EXPECT_EQ(stored(h, 2), "(none)");
  EXPECT_TRUE(engine_state().module_quit);
  engine_questionnaire_close();
  qdt_close(h);
}

}  // namespace
}  // namespace zq::test
