// PRINT over a tabulated job: the small questionnaire of tab_fixture.h,
// five cases written to the job's data file and counted by TAB, and the
// results directory read as PRINT reads it. Printed text is compared with
// golden files under tests/golden/tab/ (ZQ_GOLDEN_UPDATE=1 writes them).
#pragma once

#include <algorithm>
#include <cstdlib>

#include "casedata/qdt/qdt.h"
#include "tab/engine/tabrun.h"
#include "tab/engine/tabsource.h"
#include "tab/print/print_load.h"
#include "tests/tab/tab_fixture.h"
#include "tests/support/golden_text.h"

namespace zq::test {

// A print record: its first and last table, the option list (fields 7 to
// 10, from field 7's column) and the items from field 11.
inline std::string p_line(const char* first, const char* last, const std::string& options, const std::string& items = {}) {
  std::string l = spec_line('P', {first, "", last});
  l.resize(13, ' ');
  l += options.substr(0, 8);
  l.resize(21, ' ');
  return l + items;
}

class PrintJob : public TabJob {
 protected:
  // Each case: gender, age, channels, region, hours.
  static const std::vector<std::vector<std::string>>& cases() {
    static const std::vector<std::vector<std::string>> c = {
        {"1", "1", "1,3", "1", "10"}, {"2", "2", "2", "2", "20"}, {"1", "3", "1,2,4", "3", "30"},
        {"1", "4", "", "1", "40"},    {"2", "1", "4", "2", "50"},
    };
    return c;
  }
  void SetUp() override {
    TabJob::SetUp();
    tab_hooks().dialog = [](int, std::vector<std::string>&) { return true; };
  }
  bool shown_msg(int msg) const { return std::find(tab_shown.begin(), tab_shown.end(), msg) != tab_shown.end(); }
  // Compiles the tables, writes the cases and tabulates them; the results
  // directory is then read as PRINT reads it.
  void tabulate(const std::vector<std::string>& lines) { tabulate(lines, cases()); }
  void tabulate(const std::vector<std::string>& lines, const std::vector<std::vector<std::string>>& cs) {
    ASSERT_EQ(valtab(lines), 0) << testing::PrintToString(shown);
    ASSERT_TRUE(open_for_tab());
    QdtHandle& h = qdt_state().job_files[0];
    qdt_state().engine.result = -1;
    for (size_t k = 0; k < cs.size(); ++k) {
      h.current_case = static_cast<int32_t>(k + 1);
      std::vector<std::string> a{""};
      for (const std::string& t : cs[k]) a.push_back(t + "^");
      ASSERT_EQ(qdt_write_case(h, 0, static_cast<int>(cs[k].size()), a), 0);
    }
    ASSERT_EQ(tab_run(kTabFromQdt), 0) << testing::PrintToString(tab_shown);
    tab_shown.clear();
    ASSERT_EQ(print_directory_load(), "");
  }
  // The questionnaire with two channels and a subgroup of Region: North
  // and South (East in none).
  static std::vector<std::string> grouped_questionnaire() {
    return {spec_line('L', {"0"}, "1/5"), q_line(1, "", "Gender"), c_line(1, "Male"), c_line(2, "Female"),
            q_line(2, "", "Age"), c_line(1, "18-29"), c_line(2, "30-44"), c_line(3, "45-64"), c_line(4, "65+"),
            q_line(3, "M", "Channels"), c_line(1, "One"), c_line(2, "Two"),
            q_line(4, "", "Region"), c_line(1, "North"), c_line(2, "South"), c_line(3, "East"),
            spec_line('S', {"1", "", "2"}, "North and South"), q_line(5, "U", "Hours")};
  }
  static std::string golden_path(const std::string& name) {
    return std::string(ZQ_SOURCE_DIR) + "/tests/golden/tab/" + name;
  }
  static void expect_golden(const std::string& name, const std::string& text) {
    expect_golden_text(golden_path(name), text);
  }
};

}  // namespace zq::test
