// Exports of a job of the test's own in a copy of the demo installation:
// its questionnaire compiled by VALQUES, its cases written into the job's
// data file, EXPORT's dialog answered by the test.
//
// The questionnaire: 1 gender (2 codes), 2 age (4 codes, one label with an
// apostrophe; some cases give a special answer), 3 channels (several codes,
// one position per code; labels with a comma and double quotes), 4 hours
// (a number of 3 digits: format N3), 5 spend (a number with 2 decimals: format 7.2), 6 comment
// (an open text of 40 characters: commas, quotes, apostrophes, line
// feeds), 7 and 8 a loop (7 the station, its first question, 3 codes; 8
// "more"), 9 brands (several codes, 3 mentions each a field).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "export/export/export.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "tests/support/golden_text.h"
#include "tests/support/run_process.h"
#include "tests/tab/analysis_fixture.h"

namespace zq::test {

struct FixtureCase {
  int gender = 1;
  int age = 0;              // 0: the special answer
  std::vector<int> channels;
  int hours = 0;
  std::string spend;        // as typed, e.g. "12.5"
  std::string comment;
  std::vector<int> stations;  // one pass each
  std::vector<int> brands;
};

inline std::vector<FixtureCase> export_fixture_cases(int n) {
  static const char* const texts[] = {"He said \"hi\", twice", "Don't know", "a, b, c", "line one\nline two",
                                      "plain", "it's \"x\" 'y'"};
  std::vector<FixtureCase> out;
  uint64_t s = 77;
  auto draw = [&](int m) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((s >> 33) % static_cast<uint64_t>(m));
  };
  for (int k = 0; k < n; ++k) {
    FixtureCase c;
    c.gender = 1 + draw(2);
    c.age = draw(5);
    for (int ch = 1; ch <= 4; ++ch)
      if (draw(2)) c.channels.push_back(ch);
    c.hours = draw(120);
    c.spend = std::to_string(draw(9000)) + "." + std::to_string(draw(10));
    c.comment = texts[draw(6)];
    std::vector<int> order = {1, 2, 3};
    int passes = 1 + draw(3);
    for (int p = 0; p < passes; ++p) {
      int pick = draw(static_cast<int>(order.size()));
      c.stations.push_back(order[static_cast<size_t>(pick)]);
      order.erase(order.begin() + pick);
    }
    int brands = draw(4);
    for (int b = 0; b < brands; ++b) c.brands.push_back(1 + draw(5));
    out.push_back(c);
  }
  return out;
}

// Marks the job DEMO active in the installation's job table, as a
// collection of every active job expects to find it.
inline void demo_job_active() {
  SMSDesc comms;
  ASSERT_TRUE(comms_open(comms, kCommsStations));
  ActiveJobTable table;
  ActiveJobLoad(comms, table, true);
  table[1] = ActiveJob{"DEMO", "", 'A'};
  ActiveJobSave(comms, table);
  comms_close(comms);
}

class ExportJob : public Analysis {
 protected:
  std::vector<FixtureCase> data;

  // A question line with field 7 (the count) set.
  static std::string counted(int n, const char* letters, int count, const std::string& label) {
    std::string l = q_line(n, letters, label);
    std::string c = std::to_string(count);
    l.replace(15 - c.size(), c.size(), c);
    return l;
  }

  static std::vector<std::string> lines() {
    return {spec_line('L', {"0"}, "1/9"),
            q_line(1, "", "Gender"), c_line(1, "Male"), c_line(2, "Female"),
            q_line(2, "", "Age"), c_line(1, "18-29"), c_line(2, "30-44"), c_line(3, "45+"), c_line(4, "Don't say"),
            q_line(3, "M", "Channels"), c_line(1, "TV"), c_line(2, "Radio"), c_line(3, "Paper, daily"),
            c_line(4, "Say \"other\""),
            q_line(4, "U", "Hours"), spec_line('V', {}, "N3"),
            q_line(5, "U", "Spend"), spec_line('V', {}, "7.2"),
            counted(6, "U", 40, "Comment"),
            spec_line('R', {"7", "", "8"}, "8(1)"),
            q_line(7, "", "Station"), c_line(1, "R1"), c_line(2, "R2"), c_line(3, "R3"),
            q_line(8, "", "More"), c_line(1, "Yes"), c_line(2, "No"),
            counted(9, "MF", 3, "Brands"), c_line(1, "B1"), c_line(2, "B2"), c_line(3, "B3"), c_line(4, "B4"),
            c_line(5, "B5")};
  }

  static std::string joined(const std::vector<int>& v, const std::string& sep) {
    std::string s;
    for (int x : v) s += (s.empty() ? "" : sep) + std::to_string(x);
    return s;
  }

  // The fixture job; `section` adds numbered lines beside the ask order,
  // `hours` replaces question 4's format.
  void make_job(int n = 60, const std::vector<std::string>& section = {}, const std::string& hours = "N3") {
    std::vector<std::string> text = lines();
    text.insert(text.begin() + 1, section.begin(), section.end());
    std::replace(text.begin(), text.end(), spec_line('V', {}, "N3"), spec_line('V', {}, hours));
    questionnaire(text);
    data = export_fixture_cases(n);
    std::string sep(1, static_cast<char>(code_chars().code_base + 65));
    std::string special(1, static_cast<char>(code_chars().special_base));
    std::vector<std::vector<std::string>> cs;
    for (const FixtureCase& c : data) {
      std::vector<int> more(c.stations.size(), 1);
      more.back() = 2;
      cs.push_back({std::to_string(c.gender), c.age ? std::to_string(c.age) : special, joined(c.channels, ","),
                    std::to_string(c.hours), c.spend, c.comment, joined(c.stations, sep), joined(more, sep),
                    joined(c.brands, ",")});
    }
    cases(cs);
    questionnaire_load(kLoadExport);
  }

  // EXPORT with a module argument, its dialog answered by `form` ("=" keeps
  // the offered value): its result.
  int export_with(const std::string& argument, const std::vector<std::string>& form) {
    typed = {form};
    return run(EXPORT, argument);
  }

  std::string data_file(const std::string& name) const { return dir.path() + name; }

  // The job's data file emptied: a fresh one in its place.
  void empty_job() {
    job_files_close();
    ASSERT_EQ(unlink((dir.path() + "DEMO.QDT").c_str()), 0);
    open_job_files();
    ASSERT_EQ(job_file_open(kKindVQ, 0, 0, "DEMO"), 1);
  }
};

// The readers the tests run, the golden files, and the fixture's values
// by the letter names of the statistics kinds.
inline const char* const kPspp = "/usr/bin/pspp";
const char* const kPython = "/usr/bin/python3";
const char* const kRscript = "/usr/bin/Rscript";

inline bool installed(const char* program) { return access(program, X_OK) == 0; }
inline bool there(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline std::string golden_path(const std::string& name) { return std::string(ZQ_SOURCE_DIR) + "/tests/golden/export/" + name; }

inline void expect_golden(const std::string& name, const std::string& text) { expect_golden_text(golden_path(name), text); }

// The rows of a CSV text (fields between double quotes with a doubled
// quote inside, as RFC 4180 has them).
inline std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
      continue;
    }
    if (c == '"') quoted = any = true;
    else if (c == ',') row.push_back(field), field.clear(), any = true;
    else if (c == '\r') continue;
    else if (c == '\n') {
      if (any || !field.empty()) row.push_back(field);
      if (!row.empty()) rows.push_back(row);
      row.clear(), field.clear(), any = false;
    } else field += c, any = true;
  }
  if (any || !field.empty()) row.push_back(field);
  if (!row.empty()) rows.push_back(row);
  return rows;
}

inline std::string fmt2(const std::string& spend) {
  double v = std::atof(spend.c_str());
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

inline std::string flat(std::string t) {
  for (char& c : t)
    if (c == '\n') c = ' ';
  return t;
}

inline bool has(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

class Export : public ExportJob {
 protected:
  void SetUp() override {
    ExportJob::SetUp();
    make_job();
  }

  // The values each variable should have in case k, by name, as numbers
  // (texts as they stand), from the fixture's own answers.
  std::map<std::string, std::string> expected(size_t k) const {
    const FixtureCase& c = data[k];
    std::map<std::string, std::string> v;
    v["Case"] = std::to_string(k + 1);
    v["A#"] = std::to_string(c.gender);
    v["B#"] = std::to_string(c.age);
    const char* ch[] = {"C#A", "C#B", "C#C", "C#D"};
    for (int i = 1; i <= 4; ++i) v[ch[i - 1]] = has(c.channels, i) ? "1" : "0";
    v["D#"] = std::to_string(c.hours);
    v["E#"] = fmt2(c.spend);
    v["F#"] = flat(c.comment);
    const char* st[] = {"G#A", "G#B", "G#C"};
    const char* mo[] = {"H#A", "H#B", "H#C"};
    for (int s = 1; s <= 3; ++s) {
      auto it = std::find(c.stations.begin(), c.stations.end(), s);
      bool taken = it != c.stations.end();
      v[st[s - 1]] = taken ? std::to_string(s) : "0";
      v[mo[s - 1]] = !taken ? "0" : it + 1 == c.stations.end() ? "2" : "1";
    }
    for (int m = 1; m <= 3; ++m)
      v["I#" + std::to_string(m)] = m <= static_cast<int>(c.brands.size()) ? std::to_string(c.brands[m - 1]) : "0";
    return v;
  }

  // Every value of a table of rows (a header row of names first) against
  // the fixture: numbers compared as numbers.
  void expect_rows(const std::vector<std::vector<std::string>>& rows) {
    ASSERT_EQ(rows.size(), data.size() + 1);
    const std::vector<std::string>& names = rows[0];
    for (size_t k = 0; k < data.size(); ++k) {
      std::map<std::string, std::string> want = expected(k);
      ASSERT_EQ(rows[k + 1].size(), names.size()) << k;
      for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(want.count(names[i])) << names[i];
        std::string got = rows[k + 1][i], w = want[names[i]];
        if (names[i] == "F#") {
          got.erase(got.find_last_not_of(' ') + 1);
          EXPECT_EQ(got, w) << "case " << k + 1;
        } else {
          EXPECT_DOUBLE_EQ(std::atof(got.c_str()), std::atof(w.c_str())) << names[i] << " case " << k + 1;
        }
      }
    }
  }
};

}  // namespace zq::test
