// The generated job of the oracle tests: a few hundred cases (single- and
// multi-coded, numeric and looped questions) written into the case data
// file and, the same answers, into CSV files that outside programs read.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "casedata/answers/codechars.h"
#include "tab/engine/results.h"
#include "tests/support/run_process.h"
#include "tests/tab/analysis_fixture.h"

namespace zq::test {

// The raking targets in oracle_test.cpp are written out for this total (147 + 153 and 60 + 80 + 90
// + 70), so a new count needs new targets there.
inline constexpr int kCases = 300;
inline const char* const kPspp = "/usr/bin/pspp";
inline const char* const kPsppOutput = "/usr/bin/pspp-output";
inline const char* const kRscript = "/usr/bin/Rscript";

// False for a missing file as well as for one without execute permission, so either way the test
// skips.
inline bool installed(const char* program) { return access(program, X_OK) == 0; }

// A generator of the fixture's answers with a fixed seed.
struct Draw {
  // A fixed start gives the same cases on every run, so a failing cell can be reproduced.
  uint64_t state = 20240601;
  int operator()(int n) {
    // The unsigned product wraps modulo 2^64, which is well defined and part of the generator.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so the shift keeps the upper
    // 31. The result is 0 to n - 1, and n must be above zero.
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

// One respondent, from which both the case data and the CSV rows are made. Codes count from 1;
// stations has one entry for each pass of the loop.
struct Case {
  int gender, age, region, hours;
  std::vector<int> channels;
  double weight;
  std::vector<int> stations;
};

// The order of the draws fixes the data: a draw added or moved changes the values drawn after it.
inline std::vector<Case> fixture() {
  Draw d;
  std::vector<Case> out;
  for (int k = 0; k < kCases; ++k) {
    Case c;
    c.gender = 1 + d(2);
    c.age = 1 + d(4);
    c.region = 1 + d(3);
    c.hours = 1 + d(60);
    // Each channel is an even draw of its own, so the list is ascending, without duplicates, and
    // may be empty.
    for (int ch = 1; ch <= 4; ++ch)
      if (d(2)) c.channels.push_back(ch);
    // 0.50 to 2.00 in steps of 0.01, so the two decimals written to both files lose nothing.
    c.weight = 0.5 + d(151) / 100.0;
    // One to three passes, never none: SetUp calls back() on a list of this length. The same
    // station may come up twice.
    int passes = 1 + d(3);
    for (int p = 0; p < passes; ++p) c.stations.push_back(1 + d(3));
    out.push_back(c);
  }
  return out;
}

// An empty s marks the first item, since a number's text is never empty. {1, 3} with "," gives
// "1,3", and an empty list gives an empty string.
inline std::string joined(const std::vector<int>& v, const std::string& sep) {
  std::string s;
  for (int x : v) s += (s.empty() ? "" : sep) + std::to_string(x);
  return s;
}

class Oracle : public Analysis {
 protected:
  void SetUp() override {
    Analysis::SetUp();
    std::string room(14, '0');
    questionnaire({spec_line('L', {"0"}, "1/9"), q_line(1, "", "Gender"), c_line(1, "M"), c_line(2, "F"),
                   q_line(2, "", "Age"), c_line(1, "A"), c_line(2, "B"), c_line(3, "C"), c_line(4, "D"),
                   q_line(3, "M", "Channels"), c_line(1, "1"), c_line(2, "2"), c_line(3, "3"), c_line(4, "4"),
                   q_line(4, "", "Region"), c_line(1, "N"), c_line(2, "S"), c_line(3, "E"),
                   q_line(5, "U", "Hours"), q_line(6, "U", "Weight"),
                   spec_line('R', {"7", "", "8"}, "8(1)"),
                   q_line(7, "S", "Station"), c_line(1, "R1"), c_line(2, "R2"), c_line(3, "R3"),
                   q_line(8, "", "More"), c_line(1, "Yes"), c_line(2, "No"),
                   q_line(9, "RF", "Hours band"), c_line(1, room), c_line(2, room), c_line(3, room), "=   =5"});
    // Filled before cases() and write_csv(), which must both work from the same answers.
    data = fixture();
    std::vector<std::vector<std::string>> cs;
    // The character between two passes of an outer loop, the same as sep(1) in loops_test.cpp.
    std::string sep(1, static_cast<char>(code_chars().code_base + 65));
    char w[32];
    for (const Case& c : data) {
      std::snprintf(w, sizeof w, "%.2f", c.weight);
      // Question 8 is 1 on every pass but the last, where it is 2, in step with the 8(1) on the
      // loop's R line. Stations {3, 1} give {1, 2}.
      std::vector<int> more(c.stations.size(), 1);
      more.back() = 2;
      // One entry per question in question order; question 9 is given no answer of its own.
      cs.push_back({std::to_string(c.gender), std::to_string(c.age), joined(c.channels, ","), std::to_string(c.region),
                    std::to_string(c.hours), w, joined(c.stations, sep), joined(more, sep), ""});
    }
    cases(cs);
    write_csv();
    JobState& j = job_state();
    j.table_letter = 'A';
    j.table_name = "A";
  }

  void write_csv() {
    // The column order must match the VARIABLES list in pspp(), which reads by position and skips
    // this heading with FIRSTCASE=2. R reads the columns by name.
    std::string main = "gender,age,c1,c2,c3,c4,region,hours,wt\n", loop = "station\n";
    for (const Case& c : data) {
      main += std::to_string(c.gender) + "," + std::to_string(c.age);
      // One 0/1 column per channel: {1, 3} becomes ",1,0,1,0".
      for (int ch = 1; ch <= 4; ++ch)
        main += std::find(c.channels.begin(), c.channels.end(), ch) != c.channels.end() ? ",1" : ",0";
      char w[32];
      std::snprintf(w, sizeof w, "%.2f", c.weight);
      main += "," + std::to_string(c.region) + "," + std::to_string(c.hours) + "," + w + "\n";
      // One row per pass, with nothing to tie it to its case, so a case with three passes adds
      // three rows.
      for (int s : c.stations) loop += std::to_string(s) + "\n";
    }
    write_file(dir.path() + "cases.csv", main);
    write_file(dir.path() + "loop.csv", loop);
  }

  // Compiles the tables and runs TAB: the cells of each table.
  std::vector<std::vector<double>> tab(const std::vector<std::string>& lines) {
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
    // returns void.
    EXPECT_EQ(compile_tables(lines), 0) << testing::PrintToString(shown);
    EXPECT_EQ(tab_all(), 0) << testing::PrintToString(tab_shown);
    ResultsSet set;
    EXPECT_EQ(results_read(dir.path() + "DEMOA.", 3, set), "");
    std::vector<std::vector<double>> out;
    // Tables come out in the order of their T lines, each as one flat list, row after row.
    for (const auto& t : set.tables[0]) out.push_back(t.cells);
    return out;
  }

  // Runs a PSPP syntax over the CSV files: its output as CSV text.
  std::string pspp(const std::string& syntax) {
    std::string head = "GET DATA /TYPE=TXT /FILE='" + dir.path() +
                       "cases.csv' /ARRANGEMENT=DELIMITED /DELIMITERS=\",\" /FIRSTCASE=2 /VARIABLES=gender F1.0 "
                       "age F1.0 c1 F1.0 c2 F1.0 c3 F1.0 c4 F1.0 region F1.0 hours F3.0 wt F5.2.\n";
    write_file(dir.path() + "run.sps", head + syntax);
    // PSPP takes the output format from the file's extension, so out.csv must keep its ending.
    // Each call overwrites both files.
    ProcessResult r = run_program(kPspp, {"-o", dir.path() + "out.csv", dir.path() + "run.sps"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return read_file(dir.path() + "out.csv");
  }

  // In the row order of cases.csv, which lets a test match R's output to the cases by position.
  std::vector<Case> data;
};

}  // namespace zq::test
