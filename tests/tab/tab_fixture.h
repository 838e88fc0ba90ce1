// Tables in a copy of the demo installation: a small questionnaire
// compiled by VALQUES, a table specification (table letter A) written as
// text and compiled by VALTAB, the compiled file read back record by
// record; the messages of both taken by the test.
//
// The questionnaire (number width 3): 1 gender (2 codes), 2 age (4 codes),
// 3 channels, several answers (4 codes), 4 region (3 codes), 5 hours (a
// number). The total is question 6.
#pragma once

#include <string>
#include <vector>

#include "runtime/files/paths.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"
#include "tab/spec/valtab.h"
#include "tests/spec/compile_fixture.h"

namespace zq::test {

// A table line: across, kind, down, weight fields 5 and 7, extreme letter,
// statistics (field 9), and the filter from field 11.
inline std::string t_line(const char* across, const char* kind, const char* down, const std::string& filter = {},
                          const char* stats = "", const char* w5 = "", const char* w7 = "", const char* extreme = "") {
  return spec_line('T', {across, kind, down, "", w5, "", w7, extreme, stats}, filter);
}

class TabJob : public Compile {
 protected:
  std::vector<int> tab_shown;

  void SetUp() override {
    Compile::SetUp();
    ASSERT_EQ(compile(questionnaire()), 0) << testing::PrintToString(shown);
    tab_self() = this;
    tab_hooks().answer = [](int msg, const std::vector<TabArg>&) {
      tab_self()->tab_shown.push_back(msg);
      return -1;
    };
    JobState& j = job_state();
    j.table_letter = 'A';
    j.table_name = "A";
  }
  void TearDown() override {
    tab_self() = nullptr;
    Compile::TearDown();
  }
  static TabJob*& tab_self() {
    static TabJob* t = nullptr;
    return t;
  }

  static std::vector<std::string> questionnaire() {
    return {spec_line('L', {"0"}, "1/5"),
            q_line(1, "", "Gender"), c_line(1, "Male"), c_line(2, "Female"),
            q_line(2, "", "Age"), c_line(1, "18-29"), c_line(2, "30-44"), c_line(3, "45-64"), c_line(4, "65+"),
            q_line(3, "M", "Channels"), c_line(1, "One"), c_line(2, "Two"), c_line(3, "Three"), c_line(4, "Other"),
            q_line(4, "", "Region"), c_line(1, "North"), c_line(2, "South"), c_line(3, "East"),
            q_line(5, "U", "Hours")};
  }

  std::string tab_spc_path() const { return dir.path() + "DEMOA.SPC"; }
  std::string vt_file() const { return dir.path() + "DEMOA.VT"; }

  // Compiles the table lines: VALTAB's result.
  int valtab(const std::vector<std::string>& lines, int mode = kListNone) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    write_file(tab_spc_path(), text);
    shown.clear();
    tab_shown.clear();
    open_job_files();
    EXPECT_EQ(job_file_open(kKindVT, 0, 1, "DEMO"), 1);
    job_state().open_mask = static_cast<uint16_t>(job_state().open_mask | kFileVT);
    int r = valtab_run(mode);
    job_files_close();
    return r;
  }
  // The records of the compiled file, trailing blanks cut.
  std::vector<std::string> vt_records() const {
    std::string bytes;
    if (!read_whole_file(vt_file(), bytes)) return {};
    std::vector<std::string> out;
    for (size_t at = 0; at + kVtRecord <= bytes.size(); at += kVtRecord) {
      std::string r = bytes.substr(at, kVtRecord);
      r.erase(r.find_last_not_of(' ') + 1);
      out.push_back(r);
    }
    return out;
  }
  // Opens the job's files as TAB's prerequisites do and loads the
  // questionnaire and the compiled table specification.
  bool open_for_tab() {
    open_job_files();
    job_file_open(kKindVT, 0, 0, "DEMO");
    questionnaire_load(kLoadTables);
    return tab_spec_open(vt_file());
  }
};

}  // namespace zq::test
