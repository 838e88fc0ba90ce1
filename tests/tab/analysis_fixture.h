// The analysis modules in a copy of the demo installation: a questionnaire
// of the test's own compiled by VALQUES, cases written into the job's data
// file, the modules' messages and dialogs taken by the test (each dialog
// answered by the next values queued, as a person would type them).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "shell/core/modules.h"
#include "tab/engine/tabrun.h"
#include "tab/engine/tabsource.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/valtab.h"
#include "tests/spec/compile_fixture.h"

namespace zq::test {

class Analysis : public Compile {
 protected:
  std::vector<int> tab_shown;                         // messages, in order
  std::vector<std::vector<TabArg>> tab_values;
  std::deque<std::vector<std::string>> typed;        // the dialogs' answers, in order
  std::vector<int> dialogs_shown;
  long stop_at = -1;                                  // the break key before this case

  void SetUp() override {
    Compile::SetUp();
    self() = this;
    tab_hooks().answer = [](int msg, const std::vector<TabArg>& args) {
      self()->tab_shown.push_back(msg);
      self()->tab_values.push_back(args);
      return -1;
    };
    tab_hooks().dialog = [](int msg, std::vector<std::string>& v) {
      Analysis* t = self();
      t->dialogs_shown.push_back(msg);
      if (t->typed.empty()) return false;
      std::vector<std::string> given = t->typed.front();
      t->typed.pop_front();
      for (size_t k = 0; k < given.size() && k < v.size(); ++k)
        if (given[k] != "=") v[k] = given[k];
      return true;
    };
    tab_hooks().break_key = [](long n) { return self()->stop_at == n; };
  }
  void TearDown() override {
    self() = nullptr;
    Compile::TearDown();
  }
  static Analysis*& self() {
    static Analysis* t = nullptr;
    return t;
  }

  // Compiles the questionnaire and opens the job's files as the modules'
  // prerequisites do.
  void questionnaire(const std::vector<std::string>& lines) {
    ASSERT_EQ(compile(lines), 0) << testing::PrintToString(shown);
    open_job_files();
    ASSERT_EQ(job_file_open(kKindVQ, 0, 0, "DEMO"), 1);
  }
  // Writes the cases (each a list of answers from question 1).
  void cases(const std::vector<std::vector<std::string>>& cs, int32_t from = 1) {
    QdtHandle& h = qdt_state().job_files[0];
    qdt_state().engine.result = -1;
    for (size_t k = 0; k < cs.size(); ++k) {
      h.current_case = static_cast<int32_t>(from + static_cast<int32_t>(k));
      std::vector<std::string> a{""};
      for (const std::string& t : cs[k]) a.push_back(t + "^");
      ASSERT_EQ(qdt_write_case(h, 0, static_cast<int>(cs[k].size()), a), 0);
    }
  }
  // The answers of a case without their marks.
  std::vector<std::string> answers(int32_t c, int count) {
    QdtHandle& h = qdt_state().job_files[0];
    h.current_case = c;
    std::vector<std::string> a;
    if (qdt_read_case(h, 0, count, a) < 0) return {};
    std::vector<std::string> out;
    for (size_t i = 1; i < a.size(); ++i) out.push_back(a[i].substr(0, a[i].size() - 1));
    return out;
  }
  // Runs a module as the dispatcher does, with its argument.
  int run(int (*module)(ModuleCall&), const std::string& argument = "") {
    StrVar arg(vec_copy(argument));
    int16_t result = 1;
    ModuleCall call{kModuleRecode, arg, result, job_state()};
    tab_shown.clear();
    tab_values.clear();
    dialogs_shown.clear();
    return module(call);
  }
  // Writes the table specification DEMOA.SPC and compiles it: VALTAB's result.
  int compile_tables(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    write_file(dir.path() + "DEMOA.SPC", text);
    job_file_open(kKindVT, 0, 1, "DEMO");
    job_state().open_mask = static_cast<uint16_t>(job_state().open_mask | kFileVT);
    return valtab_run(kListNone);
  }
  // TAB over the job's data file, its dialog left empty: its result.
  int tab_all() {
    typed = {{"", "", "", ""}};
    return run([](ModuleCall&) { return tab_run(kTabFromQdt); });
  }
  bool was_shown(int msg) const { return std::find(tab_shown.begin(), tab_shown.end(), msg) != tab_shown.end(); }
};

}  // namespace zq::test
