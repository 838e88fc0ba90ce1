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

namespace zq::test {

// A specification line of number width 3: its type, fields 1 to 10 (as
// written, right-justified in the number fields) and the text of field 11.
inline std::string spec_line(char type, std::initializer_list<const char*> fields, const std::string& text = {}) {
  std::string line(1, type);
  int k = 1;
  for (const char* f : fields) {
    std::string v(f);
    size_t width = k % 2 ? 3 : 1;
    if (v.size() < width) v = std::string(width - v.size(), ' ') + v;
    line += v.substr(0, width);
    ++k;
  }
  while (k <= 10) {
    line += std::string(k % 2 ? 3 : 1, ' ');
    ++k;
  }
  return line + text;
}

// An insert group as the editor stores it: its kind, its content.
inline std::string group(char kind, const std::string& content) {
  return std::string("\x03\x27") + kind + content + "\x03\x28";
}

// Common lines: a question, a text, a code.
inline std::string q_line(int n, const char* letters = "", const std::string& label = {}) {
  std::string l(letters);
  std::string f2 = l.substr(0, 1), f3 = l.size() > 1 ? l.substr(1) : "";
  std::string line = spec_line('Q', {std::to_string(n).c_str()}, "");
  line.replace(4, f2.size(), f2);
  line.replace(5, f3.size(), f3);
  return line + label;
}
inline std::string c_line(int code, const std::string& text) {
  return spec_line('C', {std::to_string(code).c_str()}, text);
}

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
