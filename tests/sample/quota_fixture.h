// A job's case data file with quota cells in a temporary installation with
// networking on (the cells' locks and transactions are the real ones), a
// sample file beside it, and the case answers the cells' conditions read.
#pragma once

#include <map>
#include <string>

#include "casedata/answers/answers.h"
#include "casedata/filter/filter.h"
#include "casedata/qdt/qdt.h"
#include "runtime/files/channels.h"
#include "runtime/files/msgfile.h"
#include "sample/quota/quota.h"
#include "tests/casedata/filter_fixture.h"
#include "tests/sample/sample_fixture.h"

namespace zq::test {

// The case's answers by question number.
inline std::map<int, std::string>& case_answers_table() {
  static std::map<int, std::string> t;
  return t;
}
inline std::string_view case_answer(int qn) {
  auto it = case_answers_table().find(qn);
  return it == case_answers_table().end() ? std::string_view{} : std::string_view(it->second);
}

class QuotaFile : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    qdt_state().quiet = true;
    file_ = path("JOB.QDT");
    ASSERT_EQ(qdt_open_file(h_, file_, 0), 1);
    // The installation's default operator characters: OR ',', AND '&'.
    ASSERT_TRUE(filter_ops_use(test::default_ops()));
    case_answers_table().clear();
    answers_state().source.answer = case_answer;
    // The messages of the demo installation, for the reasons a table is
    // refused.
    int ch = OPEN(vec_copy(std::string(ZQ_BUILD_DIR) + "/demo/ZQMSG.BIN"), 'B', 1);
    msg_load(ch, vec_copy("ENGLISH"));
  }
  void TearDown() override {
    qdt_close(h_);
    msg_shutdown();
    case_answers_table().clear();
    SampleFiles::TearDown();
  }
  static void answer(int qn, std::string text) { case_answers_table()[qn] = std::move(text); }

  QuotaCell cell(int number) {
    QuotaCell c;
    EXPECT_TRUE(quota_cell_find(h_, number, c)) << number;
    return c;
  }
  // What the station's error log holds.
  std::string error_log() const { return read_file(dir_ + "/ZQ$ERR.LOG"); }

  QdtHandle h_;
  std::string file_;
};

}  // namespace zq::test
