// A case data file in a temporary installation with networking on (so its
// locks and transactions are the real ones), and the answers the tests
// write into it.
#pragma once

#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "runtime/files/channels.h"
#include "shell/core/jobs.h"
#include "tests/support/qdt_dump.h"
#include "tests/support/station_fixture.h"

namespace zq::test {

// answers[0] is the case's own, answers[i] question i's with its mark.
// The case a writer killed in the trials leaves: the version it wrote
// last, whole (its lengths vary, so that chains come and go).
inline std::vector<std::string> kill_version(int v) {
  size_t pad = static_cast<size_t>((v * 211) % 900);
  return {"v=" + std::to_string(v), std::string(pad, static_cast<char>('a' + v % 26)), std::to_string(v % 7)};
}

inline std::vector<std::string> case_answers(const std::vector<std::string>& texts) {
  std::vector<std::string> a{""};
  for (const std::string& t : texts) a.push_back(t + "^");
  return a;
}

class CaseFile : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    code_chars_reset();
    qdt_reset();
    job_state_reset();
    file_ = path("JOB.QDT");
    qdt_state().quiet = true;  // the tests of what is shown turn it on
  }
  void TearDown() override {
    if (capturing_) testing::internal::GetCapturedStdout();
    qdt_close(h_);
    channels_reset();
    qdt_reset();
    job_state_reset();
    Installation::TearDown();
  }
  // From here on the layer shows its messages, and shown() gives what it
  // showed since the last call.
  void show_messages() {
    qdt_state().quiet = false;
    testing::internal::CaptureStdout();
    capturing_ = true;
  }
  std::string shown() {
    std::string s = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    return s;
  }
  void open() { ASSERT_EQ(qdt_open_file(h_, file_, 0), 1); }
  int write(int32_t c, const std::vector<std::string>& texts, int result = -1, int mode = 0) {
    h_.current_case = c;
    qdt_state().engine.result = result;
    return qdt_write_case(h_, mode, static_cast<int>(texts.size()), case_answers(texts));
  }
  // The case's answers without their marks; the status (or -1) in status.
  std::vector<std::string> read(int32_t c, int count, int* status = nullptr, int mode = 0) {
    h_.current_case = c;
    std::vector<std::string> a;
    int s = qdt_read_case(h_, mode, count, a);
    if (status) *status = s;
    std::vector<std::string> out;
    for (size_t i = 1; i < a.size(); ++i) out.push_back(a[i].substr(0, a[i].size() - 1));
    return s < 0 ? std::vector<std::string>{} : out;
  }
  std::string dump() const { return qdt_dump(file_); }
  std::vector<std::string> problems() const { return qdt_read_image(file_).problems; }

  QdtHandle h_;
  std::string file_;
  bool capturing_ = false;
};

}  // namespace zq::test
