// Compiling specifications in a copy of the demo installation: lines made
// field by field, the demo job's specification written as text, the job's
// files opened as the module prerequisites open them, VALQUES run with its
// messages taken by the test (each message's number, in order).
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "casedata/install.h"
#include "spec/install.h"
#include "shell/core/modules.h"
#include "spec/compiler/valques.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "tests/spec/spec_fixture.h"
#include "tests/support/spec_lines.h"

namespace zq::test {

class Compile : public SpecJob {
 protected:
  std::vector<int> shown;              // the numbers of the messages, in order
  std::vector<std::vector<MsgArg>> values;
  std::deque<int> answers;             // answers to give (then -1)

  void SetUp() override {
    SpecJob::SetUp();
    casedata_install();
    spec_install();
    self() = this;
    compile_hooks().answer = [](int msg, const std::vector<MsgArg>& args) {
      Compile* t = self();
      t->shown.push_back(msg);
      t->values.push_back(args);
      if (t->answers.empty()) return -1;
      int a = t->answers.front();
      t->answers.pop_front();
      return a;
    };
  }
  void TearDown() override {
    self() = nullptr;
    SpecJob::TearDown();
  }
  static Compile*& self() {
    static Compile* t = nullptr;
    return t;
  }

  std::string spc_path() const { return dir.path() + "DEMO.SPC"; }
  void write_spec(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    write_file(spc_path(), text);
  }
  // The job's files as VALQUES's prerequisites open them.
  void open_job_files() {
    JobState& j = job_state();
    ASSERT_EQ(job_file_open(kKindQDT, 0, 1, "DEMO"), 1);
    ASSERT_EQ(job_file_open(kKindVQ, 0, 1, "DEMO"), 1);
    j.open_mask = static_cast<uint16_t>(kFileQDT | kFileVQ);
  }
  // Compiles the lines: VALQUES's result.
  int compile(const std::vector<std::string>& lines, int mode = kListNone) {
    write_spec(lines);
    shown.clear();
    values.clear();
    open_job_files();
    int result = valques_compile(mode);
    job_files_close();
    return result;
  }
  // The messages shown, without the closing "compiled" note.
  std::vector<int> faults() const {
    std::vector<int> out;
    for (int m : shown)
      if (m != 4720) out.push_back(m);
    return out;
  }
  // Loads what was compiled.
  void load(int level = kLoadInterview) {
    ASSERT_EQ(job_file_open(kKindVQ, 0, 0, "DEMO"), 1);
    questionnaire_load(level);
  }
};

}  // namespace zq::test
