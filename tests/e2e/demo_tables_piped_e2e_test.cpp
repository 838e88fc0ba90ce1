// The demo's tables from a command file, no terminal: its questionnaire
// compiled, then VALTAB compiles the table specification DEMOA.SPC and
// TABSEQ counts the 300 cases of the text case file DEMO.SEQ into the
// results files. The gender table's cells are the genders counted from the
// text file itself, and the case data file the interviewing starts from is
// left as it was. PRINT FILE then prints the tables into the job's text
// file.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "tab/engine/results.h"
#include "tests/support/piped_entry.h"

namespace zq {
namespace {

using test::TempDir;

std::string file_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The genders of DEMO.SEQ: a case line (+number,status) is followed by one
// line per question, the gender first.
std::array<int, 3> genders(const std::string& path) {
  std::array<int, 3> n = {0, 0, 0};
  std::istringstream in(file_text(path));
  std::string line;
  std::getline(in, line);  // the question range and the title
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '+') continue;
    std::string g;
    if (!std::getline(in, g)) break;
    int code = std::atoi(g.c_str());
    if (code >= 1 && code <= 2) ++n[static_cast<size_t>(code)];
  }
  return n;
}

TEST(DemoTablesPiped, TheTablesMenuCompilesAndCountsTheDemoCases) {
  TempDir dir;
  dir.copy_demo();
  ASSERT_EQ(test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:COMPILE.CMD"}, test::ChildOptions{}).exit_code, 0);
  std::string data_before = file_text(dir.path() + "DEMO.QDT");
  test::put_file(dir.path() + "TABLES.CMD", "VALTAB\nTABSEQ\nPRINT FILE\n");
  test::ChildOptions options;
  // The table specification chosen (A), then TABSEQ's choice kept and its
  // dialog left empty: every case, no filter, no recode definition; then
  // PRINT's choice kept.
  options.input = "1\n\n\n\n\n\n\n";
  options.time_limit_seconds = 60;
  test::ProcessResult r = test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:TABLES.CMD"}, options);
  ASSERT_FALSE(r.killed) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Table specification DEMOA compiled: 10 tables."), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Cases read: 300; tabulated: 300."), std::string::npos) << r.output;
  ResultsSet set;
  ASSERT_EQ(results_read(dir.path() + "DEMOA.", 3, set), "") << r.output;
  ASSERT_FALSE(set.tables.empty());
  size_t tables = 0;
  for (const auto& file : set.tables) tables += file.size();
  EXPECT_EQ(tables, 10u);
  // Gender by the total: a row per code (0, 1, 2, the total), the count in
  // the total's column.
  const std::vector<double>& gender = set.tables[0][0].cells;
  std::array<int, 3> n = genders(dir.path() + "DEMO.SEQ");
  EXPECT_EQ(n[1] + n[2], 300);
  ASSERT_GE(gender.size(), 9u);
  EXPECT_EQ(gender[1 * 3 + 1], n[1]);
  EXPECT_EQ(gender[2 * 3 + 1], n[2]);
  EXPECT_EQ(file_text(dir.path() + "DEMO.QDT"), data_before);
  // PRINT FILE: the ten tables in the job's text file, each headed by its
  // number, the gender table's counts among its lines.
  EXPECT_NE(r.output.find("10 tables were printed into"), std::string::npos) << r.output;
  std::string printed = file_text(dir.path() + "DEMOA.TXT");
  for (int t = 1; t <= 10; ++t)
    EXPECT_NE(printed.find("Table " + std::to_string(t) + "\n"), std::string::npos) << t << "\n" << printed;
  EXPECT_NE(printed.find(std::to_string(n[1])), std::string::npos) << printed;
}

// A table specification that does not compile stops the command file at
// VALTAB: the fault is named with its file and line, the compiled file
// holds no table (its first record "E"), the run ends as failed, and
// TABSEQ after it never runs: no results are written.
TEST(DemoTablesPiped, AFailedCheckStopsTheTabulationAfterIt) {
  TempDir dir;
  dir.copy_demo();
  ASSERT_EQ(test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:COMPILE.CMD"}, test::ChildOptions{}).exit_code, 0);
  std::string spec = file_text(dir.path() + "DEMOA.SPC");
  size_t end = spec.rfind("\nE");
  ASSERT_NE(end, std::string::npos);
  spec.insert(end + 1, "Z something\n");
  test::put_file(dir.path() + "DEMOA.SPC", spec);
  test::put_file(dir.path() + "TABLES.CMD", "VALTAB\nTABSEQ\n");
  test::ChildOptions options;
  options.input = "1\n\n\n\n\n\n\n";
  options.time_limit_seconds = 60;
  test::ProcessResult r = test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:TABLES.CMD"}, options);
  ASSERT_FALSE(r.killed) << r.output;
  EXPECT_NE(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("DEMOA.SPC"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("compiled:"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Cases read"), std::string::npos) << r.output;
  std::string vt = file_text(dir.path() + "DEMOA.VT");
  ASSERT_FALSE(vt.empty());
  EXPECT_EQ(vt[0], 'E');
  ResultsSet set;
  EXPECT_NE(results_read(dir.path() + "DEMOA.", 3, set), "") << "results were written";
}

}  // namespace
}  // namespace zq
