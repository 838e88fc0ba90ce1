// EXPORT on the fixture job: the setup files against golden files, the
// data read back by the packages they are written for (PSPP for the syntax
// file; pandas and R for the comma text), the text case file read back by
// its own reader, and the refusals of bad lists, filters and names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "casedata/seq/seqfile.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "tests/export/export_fixture.h"

namespace zq::test {
namespace {

TEST_F(Export, SyntaxFileIsReadByPsppWithoutAWarning) {
  ASSERT_EQ(export_with("SPSS", {"N", "", "", "", "", "0", "N", "", "OUT", "N", "N", "80"}), 0)
      << testing::PrintToString(tab_shown);
  std::string sps = read_file(data_file("OUT.SPS"));
  expect_golden("kind3.SPS", sps.substr(0, sps.find("BEGIN DATA.")));
  if (!installed(kPspp)) GTEST_SKIP() << "pspp is not installed: the reading is skipped";
  write_file(data_file("run.sps"), sps + "FREQUENCIES /VARIABLES=ALL.\nDISPLAY DICTIONARY.\nSAVE TRANSLATE /OUTFILE='" +
                                       data_file("back.csv") + "' /TYPE=CSV /REPLACE /FIELDNAMES.\n");
  ProcessResult r = run_program(kPspp, {"-o", data_file("out.txt"), data_file("run.sps")});
  std::string out = read_file(data_file("out.txt"));
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("warning"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("error"), std::string::npos) << r.output;
  expect_rows(csv_rows(read_file(data_file("back.csv"))));
  EXPECT_NE(out.find("Don't say"), std::string::npos);
  EXPECT_NE(out.find("Say \"other\""), std::string::npos);
  EXPECT_NE(out.find("R2 - Station"), std::string::npos);
}

TEST_F(Export, SyntaxFileWithItsDataApartIsReadByPspp) {
  ASSERT_EQ(export_with("SPSS", {"N", "", "", "", "", "0", "N", "", "APART", "N", "Y", "80"}), 0)
      << testing::PrintToString(tab_shown);
  std::string sps = read_file(data_file("APART.SPS"));
  EXPECT_EQ(sps.find("BEGIN DATA"), std::string::npos);
  if (!installed(kPspp)) GTEST_SKIP() << "pspp is not installed: the reading is skipped";
  write_file(data_file("run.sps"), sps + "SAVE TRANSLATE /OUTFILE='" + data_file("back.csv") +
                                       "' /TYPE=CSV /REPLACE /FIELDNAMES.\n");
  ProcessResult r = run_program(kPspp, {"-o", data_file("out.txt"), data_file("run.sps")});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("warning"), std::string::npos) << r.output;
  expect_rows(csv_rows(read_file(data_file("back.csv"))));
}

// A question of several mentions listed twice: its second set of
// variables is named apart, and the value labels' range names both sets
// by their own ends, so that PSPP reads the labels onto each mention.
TEST_F(Export, AQuestionOfSeveralMentionsListedTwiceKeepsItsLabelRanges) {
  ASSERT_EQ(export_with("SPSS", {"N", "1,9,9", "", "", "", "0", "N", "", "OUT", "N", "N", "80"}), 0)
      << testing::PrintToString(tab_shown);
  std::string sps = read_file(data_file("OUT.SPS"));
  EXPECT_NE(sps.find(" /I#1 TO I#3\r\n"), std::string::npos) << sps;
  EXPECT_NE(sps.find(" /I#1_2 TO I#3_2\r\n"), std::string::npos) << sps;
  if (!installed(kPspp)) GTEST_SKIP() << "pspp is not installed: the reading is skipped";
  write_file(data_file("run.sps"), sps + "FREQUENCIES /VARIABLES=ALL.\nDISPLAY DICTIONARY.\nSAVE TRANSLATE /OUTFILE='" +
                                       data_file("back.csv") + "' /TYPE=CSV /REPLACE /FIELDNAMES /CELLS=LABELS.\n");
  ProcessResult r = run_program(kPspp, {"-o", data_file("out.txt"), data_file("run.sps")});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("warning"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("error"), std::string::npos) << r.output;
  std::vector<std::vector<std::string>> rows = csv_rows(read_file(data_file("back.csv")));
  ASSERT_EQ(rows.size(), data.size() + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Case", "A#", "I#1", "I#2", "I#3", "I#1_2", "I#2_2", "I#3_2"}));
  for (size_t k = 0; k < data.size(); ++k) {
    std::vector<std::string> brands(3, "0");
    for (size_t m = 0; m < data[k].brands.size() && m < 3; ++m) brands[m] = "B" + std::to_string(data[k].brands[m]);
    std::vector<std::string> want = {std::to_string(k + 1), data[k].gender == 1 ? "Male" : "Female"};
    for (int twice = 0; twice < 2; ++twice) want.insert(want.end(), brands.begin(), brands.end());
    EXPECT_EQ(rows[k + 1], want) << "case " << k + 1;
  }
}

// The column map's lines as a fixed-column data list over the cards:
// every variable numeric but the texts named.
std::string fixed_list(const std::string& map, const std::string& data, const std::set<std::string>& texts) {
  std::istringstream in(map);
  std::string line;
  std::map<int, std::string> by_card;
  int cards = 1;
  for (int k = 0; std::getline(in, line); ++k) {
    if (k < 3 || line.size() < 40) continue;
    std::string name = line.substr(0, line.find(' '));
    std::istringstream nums(line.substr(39));
    int card = 0, first = 0, width = 0, fields = 0, total = 0;
    nums >> card >> first >> width >> fields >> total;
    cards = std::max(cards, card);
    for (int f = 0; f < fields; ++f) {
      std::string n = fields > 1 ? name + std::to_string(f + 1) : name;
      int a = first + f * width;
      by_card[card] += " " + n + " " + std::to_string(a) + "-" + std::to_string(a + width - 1) +
                       (texts.count(n) ? " (A)" : "");
    }
  }
  std::string out = "DATA LIST FIXED FILE='" + data + "' RECORDS=" + std::to_string(cards);
  for (const auto& [card, vars] : by_card) out += "\n /" + std::to_string(card) + vars;
  return out + " .\n";
}

// Card images exported with a module argument: the column map against its
// golden file, then (with pspp) every value read through the map.
class CardMap : public Export {
 protected:
  void read_by_map(const std::string& argument, const std::string& golden) {
  ASSERT_EQ(export_with(argument, {"N", "", "", "", "", "0", "N", "", "OUT", "0", "50", "2"}), 0)
      << testing::PrintToString(tab_shown);
  std::string map = read_file(data_file("OUT.MAP"));
  expect_golden(golden, map);
  std::string cards = read_file(data_file("OUT.CRD"));
  std::istringstream lines(cards);
  std::string first;
  std::getline(lines, first);
  EXPECT_EQ(first.size(), 51u);  // 50 columns and the carriage return
  if (!installed(kPspp)) return;
  write_file(data_file("run.sps"), fixed_list(map, data_file("OUT.CRD"), {"Q3", "Q6"}) + "SAVE TRANSLATE /OUTFILE='" +
                                       data_file("back.csv") + "' /TYPE=CSV /REPLACE /FIELDNAMES.\n");
  ProcessResult r = run_program(kPspp, {"-o", data_file("out.txt"), data_file("run.sps")});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("warning"), std::string::npos) << r.output;
  std::vector<std::vector<std::string>> rows = csv_rows(read_file(data_file("back.csv")));
  ASSERT_EQ(rows.size(), data.size() + 1);
  // The card names for the syntax file's names.
  std::map<std::string, std::string> names = {{"Q1", "A#"}, {"Q2", "B#"}, {"Q4", "D#"}, {"Q5", "E#"}, {"Q6", "F#"},
                                              {"Q7A1", "G#A"}, {"Q7A2", "G#B"}, {"Q7A3", "G#C"}, {"Q8A1", "H#A"},
                                              {"Q8A2", "H#B"}, {"Q8A3", "H#C"}, {"Q9M1", "I#1"}, {"Q9M2", "I#2"},
                                              {"Q9M3", "I#3"}};
  for (size_t k = 0; k < data.size(); ++k) {
    std::map<std::string, std::string> want = expected(k);
    for (size_t i = 0; i < rows[0].size(); ++i) {
      const std::string& n = rows[0][i];
      std::string got = rows[k + 1][i];
      if (n == "Q3") {
        // A column per code; blank when the question has no answer.
        std::string flags;
        for (const char* c : {"C#A", "C#B", "C#C", "C#D"}) flags += want[c];
        EXPECT_EQ(got, data[k].channels.empty() ? "" : flags) << k;
      } else if (n == "Q6") {
        got.erase(got.find_last_not_of(' ') + 1);
        EXPECT_EQ(got, want["F#"]) << k;
      } else {
        ASSERT_TRUE(names.count(n)) << n;
        EXPECT_DOUBLE_EQ(std::atof(got.c_str()), std::atof(want[names[n]].c_str())) << n << " case " << k + 1;
      }
    }
  }
}
};

TEST_F(CardMap, CardImagesWithTheirColumnMapAreReadByPspp) {
  read_by_map("CARDS", "kind4.MAP");
  if (!installed(kPspp)) GTEST_SKIP() << "pspp is not installed: the reading is skipped";
}

// Mode ALL lays the loop out iteration by iteration: station and more of
// the first iteration, then of the second and of the third.
TEST_F(CardMap, CardImagesOfEveryIterationAreReadByPspp) {
  read_by_map("CARDS ALL", "kind4_all.MAP");
  std::string map = read_file(data_file("OUT.MAP"));
  std::vector<size_t> at;
  for (const char* n : {"Q7A1 ", "Q8A1 ", "Q7A2 ", "Q8A2 ", "Q7A3 ", "Q8A3 ", "Q9M "}) at.push_back(map.find(n));
  for (size_t k = 0; k < at.size(); ++k) {
    EXPECT_NE(at[k], std::string::npos) << k;
    if (k) {
      EXPECT_LT(at[k - 1], at[k]) << k;
    }
  }
  if (!installed(kPspp)) GTEST_SKIP() << "pspp is not installed: the reading is skipped";
}

TEST_F(Export, ValuesWiderThanTheirFieldsAreMarkedAndLogged) {
  cases({{"1", "1", "1", "123", "123456789.5", "x", "1", "2", ""}}, 61);
  ASSERT_EQ(export_with("CARDS", {"N", "", "61", "", "", "0", "N", "", "OUT", "0", "80", "2"}), 0);
  EXPECT_TRUE(was_shown(7130)) << testing::PrintToString(tab_shown);
  std::string card = read_file(data_file("OUT.CRD"));
  EXPECT_NE(card.find("??????????"), std::string::npos) << card;  // spend: 10 columns of "?"
  EXPECT_EQ(card.find("12345"), std::string::npos) << card;
  std::string log = read_file(data_file("DEMO.LXT"));
  EXPECT_NE(log.find("case 61, question 5"), std::string::npos) << log;
}

// The SAS program's data block read by its INPUT statement's columns:
// pandas read_fwf with a column for each "@column name informat" line.
TEST_F(Export, SasProgramsDataIsReadByItsInputColumns) {
  if (!installed(kPython) || run_program(kPython, {"-c", "import pandas"}).exit_code != 0)
    GTEST_SKIP() << "pandas is not installed: the reading is skipped";
  ASSERT_EQ(export_with("SAS", {"N", "", "", "", "", "0", "N", "", "OUT", "N", "0"}), 0)
      << testing::PrintToString(tab_shown);
  std::string sas = read_file(data_file("OUT.SAS"));
  expect_golden("kind11.SAS", sas.substr(0, sas.find("CARDS4;")));
  write_file(data_file("read.script"),
             "import sys, re, pandas as pd, io\n"
             "t = open(sys.argv[1], newline='').read().replace('\\r\\n', '\\n')\n"
             "inp = t[t.index('input\\n'):t.index(' ;', t.index('input\\n'))]\n"
             "cols = [(int(m[0]) - 1, int(m[0]) - 1 + int(m[2]), m[1]) for m in re.findall(r'@(\\d+)\\s+(\\S+)\\s+\\$?(\\d+)', inp)]\n"
             "data = t[t.index('CARDS4;\\n') + 8:t.index(';;;;')]\n"
             "d = pd.read_fwf(io.StringIO(data), colspecs=[(a, b) for a, b, _ in cols], header=None,\n"
             "                names=[n.replace('_', '#') for _, _, n in cols], dtype=str, keep_default_na=False)\n"
             "d.to_csv(sys.argv[2], index=False)\n");
  ProcessResult r = run_program(kPython, {data_file("read.script"), data_file("OUT.SAS"), data_file("back.csv")});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  expect_rows(csv_rows(read_file(data_file("back.csv"))));
}

// Modes TAKEN and CARDS in the SAS program: a record for the case's own
// variables and one for each station taken, told apart by the card
// number that follows the identifier; the data step reads the card
// number, then the record's variables into the case's data set or the
// loop's. pandas reads each kind of record by the columns of its INPUT
// statement: the case's values, and one row per station taken with its
// key, station and "more" answer. The fixture's one loop level makes the
// two modes write alike.
TEST_F(Export, SasProgramsLoopRecordsAreReadByTheirInputColumns) {
  if (!installed(kPython) || run_program(kPython, {"-c", "import pandas"}).exit_code != 0)
    GTEST_SKIP() << "pandas is not installed: the reading is skipped";
  write_file(data_file("read.script"),
             "import sys, re, pandas as pd, io\n"
             "t = open(sys.argv[1], newline='').read().replace('\\r\\n', '\\n')\n"
             "col = r'@(\\d+)\\s+(\\S+)\\s+\\$?(\\d+)'\n"
             "head = re.findall(col, t[t.index('input\\n'):t.index(' @ ;')])\n"
             "card = (int(head[1][0]) - 1, int(head[1][0]) - 1 + int(head[1][2]))\n"
             "data = t[t.index('CARDS4;\\n') + 8:t.index(';;;;')].splitlines()\n"
             "for number, body, out in zip(re.findall(r'if Card = (\\d+) then do;', t),\n"
             "                             re.findall(r'then do;\\ninput\\n(.*?) ;', t, re.S), sys.argv[2:]):\n"
             "  cols = [(int(head[0][0]) - 1, int(head[0][2]), 'Case')] + \\\n"
             "         [(int(m[0]) - 1, int(m[0]) - 1 + int(m[2]), m[1]) for m in re.findall(col, body)]\n"
             "  lines = [l for l in data if int(l[card[0]:card[1]]) == int(number)]\n"
             "  d = pd.read_fwf(io.StringIO('\\n'.join(lines) + '\\n'), colspecs=[(a, b) for a, b, _ in cols], header=None,\n"
             "                  names=[n.replace('_', '#') for _, _, n in cols], dtype=str, keep_default_na=False)\n"
             "  d.to_csv(out, index=False)\n");
  std::string written;
  for (const char* argument : {"SAS TAKEN", "SAS CARDS"}) {
    SCOPED_TRACE(argument);
    ASSERT_EQ(export_with(argument, {"N", "", "", "", "", "0", "N", "", "OUT", "N", "0", "N"}), 0)
        << testing::PrintToString(tab_shown);
    std::string sas = read_file(data_file("OUT.SAS"));
    std::string setup = sas.substr(0, sas.find("CARDS4;"));
    if (written.empty()) expect_golden("kind11_taken.SAS", setup);
    else EXPECT_EQ(setup, written);
    written = setup;
    ProcessResult r = run_program(kPython, {data_file("read.script"), data_file("OUT.SAS"), data_file("own.csv"),
                                            data_file("loop.csv")});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    expect_rows(csv_rows(read_file(data_file("own.csv"))));
    std::vector<std::vector<std::string>> want = {{"Case", "Q7K", "G#", "H#"}};
    for (size_t k = 0; k < data.size(); ++k) {
      std::vector<int> sorted = data[k].stations;
      std::sort(sorted.begin(), sorted.end());
      for (int station : sorted)
        want.push_back({(k < 9 ? "0" : "") + std::to_string(k + 1), std::to_string(station), std::to_string(station),
                        station == data[k].stations.back() ? "2" : "1"});
    }
    EXPECT_EQ(csv_rows(read_file(data_file("loop.csv"))), want);
  }
  // Only the loop's questions: its records are the only ones, card 1.
  ASSERT_EQ(export_with("SAS", {"N", "7/8T", "", "", "", "0", "N", "", "OUT", "N", "0", "N"}), 0)
      << testing::PrintToString(tab_shown);
  std::string sas = read_file(data_file("OUT.SAS"));
  EXPECT_EQ(sas.find("output DEMO;"), std::string::npos) << sas;
  EXPECT_NE(sas.find("if Card = 1 then do;\r\ninput\r\n @5    Q7K    1."), std::string::npos) << sas;
  EXPECT_NE(sas.find("output DEMO_Q7;"), std::string::npos) << sas;
}

// "M" and a condition after an item of the question list: each of its
// questions is one variable, its answer that of the loop iteration in
// which the condition holds (the first the case took, in code order),
// none when it holds in none. 8M7(2) is the "more" answer of station 2,
// 7M8(2) the station whose "more" answer was no (the last one); the same
// question under two conditions gets two names. The text case file
// writes the chosen iteration's answer as the question's line.
TEST_F(Export, IterationConditionsChooseTheLoopIterationOfTheAnswer) {
  ASSERT_EQ(export_with("CSV", {"N", "1,8M7(2),7M8(2),8M7(3)", "", "", "", "0", "N", "", "OUT", "N", "N", "80"}), 0)
      << testing::PrintToString(tab_shown);
  std::vector<std::vector<std::string>> header = csv_rows(read_file(data_file("OUT.TXT")));
  std::vector<std::string> names;
  for (const auto& h : header) names.push_back(h[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"Case", "A#", "H#", "G#", "H#_2"}));
  std::vector<std::vector<std::string>> rows = csv_rows(read_file(data_file("OUT_.TXT")));
  ASSERT_EQ(rows.size(), data.size());
  auto more_of = [&](size_t k, int station) {
    const std::vector<int>& st = data[k].stations;
    auto it = std::find(st.begin(), st.end(), station);
    return it == st.end() ? "0" : it + 1 == st.end() ? "2" : "1";
  };
  for (size_t k = 0; k < data.size(); ++k) {
    EXPECT_EQ(rows[k], (std::vector<std::string>{std::to_string(k + 1), std::to_string(data[k].gender), more_of(k, 2),
                                                 std::to_string(data[k].stations.back()), more_of(k, 3)}))
        << "case " << k + 1;
  }
  ASSERT_EQ(export_with("TEXT", {"N", "7M8(2),8M7(2)", "", "", "", "0", "N", "", "OUT", "0"}), 0)
      << testing::PrintToString(tab_shown);
  SeqReader r;
  ASSERT_TRUE(seq_open(r, data_file("OUT.SEQ")));
  std::vector<std::string> a;
  for (size_t k = 0; k < data.size(); ++k) {
    ASSERT_EQ(qdt_scan_cases(r, 0, 0, 9, a), kSeqCase) << k;
    auto plain = [](std::string t) { return t.empty() ? t : t.substr(0, t.size() - 1); };
    EXPECT_EQ(plain(a[7]), std::to_string(data[k].stations.back())) << "case " << k + 1;
    std::string more = more_of(k, 2);
    EXPECT_EQ(plain(a[8]), more == "0" ? "" : more) << "case " << k + 1;
  }
}

// A condition that does not parse, or a table specification beside
// conditions, is refused and nothing is written.
TEST_F(Export, BadOrUntabulatedIterationConditionsAreRefused) {
  struct Case {
    const char* argument;
    std::vector<std::string> form;
    int message;
    const char* file;
  };
  for (const Case& c : std::vector<Case>{
           {"CSV", {"N", "1,8M7(2", "", "", "", "0", "N", "", "MOUT", "N", "N", "80"}, 1108, "MOUT.TXT"},
           {"CSV", {"N", "1,8M", "", "", "", "0", "N", "", "MOUT", "N", "N", "80"}, 1108, "MOUT.TXT"},
           {"CARDS", {"N", "1,8M7(2)", "", "", "", "0", "N", "", "MOUT", "0", "80", "2", "Y"}, 7138, "MOUT.CRD"}}) {
    tab_shown.clear();
    EXPECT_EQ(export_with(c.argument, c.form), -1) << c.form[1];
    EXPECT_EQ(tab_shown, std::vector<int>{c.message}) << c.form[1];
    EXPECT_FALSE(there(data_file(c.file))) << c.form[1];
  }
}

// The comma text's header names the columns of its data file.
std::vector<std::vector<std::string>> named_rows(const std::string& header, const std::string& data) {
  std::vector<std::vector<std::string>> rows{{}};
  for (const auto& h : csv_rows(header)) rows[0].push_back(h[0]);
  for (const auto& r : csv_rows(data)) rows.push_back(r);
  return rows;
}

class CommaText : public Export {
 protected:
  void SetUp() override {
    Export::SetUp();
    ASSERT_EQ(export_with("CSV", {"N", "", "", "", "", "0", "N", "", "OUT", "N", "N", "80"}), 0)
        << testing::PrintToString(tab_shown);
  }
  // A reader's rows printed back as CSV: the header's names, then the data.
  void expect_reader(const std::string& program, const std::string& script) {
    write_file(data_file("read.script"), script);
    ProcessResult r = run_program(program, {data_file("read.script"), data_file("OUT.TXT"), data_file("OUT_.TXT"),
                                            data_file("back.csv")});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    expect_rows(csv_rows(read_file(data_file("back.csv"))));
  }
};

TEST_F(CommaText, HeaderAndDataAsWritten) {
  expect_golden("kind12.TXT", read_file(data_file("OUT.TXT")));
  std::string data_text = read_file(data_file("OUT_.TXT"));
  EXPECT_EQ(static_cast<size_t>(std::count(data_text.begin(), data_text.end(), '\n')), data.size());
  expect_rows(named_rows(read_file(data_file("OUT.TXT")), data_text));
}

TEST_F(CommaText, PandasReadsItWithTheHeadersNames) {
  if (!installed(kPython) || run_program(kPython, {"-c", "import pandas"}).exit_code != 0)
    GTEST_SKIP() << "pandas is not installed: the reading is skipped";
  expect_reader(kPython,
                "import sys, pandas as pd\n"
                "h = pd.read_csv(sys.argv[1], header=None, dtype=str)\n"
                "d = pd.read_csv(sys.argv[2], header=None, names=list(h[0]), dtype=str, keep_default_na=False)\n"
                "assert len(d.columns) == len(h)\n"
                "d.to_csv(sys.argv[3], index=False)\n");
}

TEST_F(CommaText, RReadsItWithTheHeadersNames) {
  if (!installed(kRscript)) GTEST_SKIP() << "R is not installed: the reading is skipped";
  expect_reader(kRscript,
                "a <- commandArgs(trailingOnly = TRUE)\n"
                "h <- read.csv(a[1], header = FALSE, colClasses = 'character')\n"
                "d <- read.csv(a[2], header = FALSE, col.names = h$V1, colClasses = 'character', check.names = FALSE,"
                " na.strings = character(0))\n"
                "write.csv(d, a[3], row.names = FALSE)\n");
}

TEST_F(Export, TextCaseFileGivesBackEveryAnswer) {
  ASSERT_EQ(export_with("TEXT", {"N", "", "", "", "", "0", "N", "", "OUT", "0"}), 0) << testing::PrintToString(tab_shown);
  SeqReader r;
  ASSERT_TRUE(seq_open(r, data_file("OUT.SEQ")));
  EXPECT_EQ(r.list_text, "1/9");
  std::vector<std::string> a;
  for (size_t k = 0; k < data.size(); ++k) {
    ASSERT_EQ(qdt_scan_cases(r, 0, 0, 9, a), kSeqCase) << k;
    EXPECT_EQ(r.case_number, static_cast<long>(k + 1));
    std::vector<std::string> stored = answers(static_cast<int32_t>(k + 1), 9);
    for (int q = 1; q <= 9; ++q) {
      std::string want = stored[static_cast<size_t>(q - 1)];
      for (char& c : want)
        if (c == '\n') c = ' ';
      EXPECT_EQ(a[static_cast<size_t>(q)].substr(0, a[static_cast<size_t>(q)].size() - 1), want) << k << " " << q;
    }
  }
  EXPECT_EQ(qdt_scan_cases(r, 0, 0, 9, a), kSeqEnd);
}

// Label styles after the items of the text case file's question list: C
// writes each code as its label ("/" between the codes of a list, a line
// and a blank for each loop pass after the first), c puts the question's
// label on a line before them, X keeps the loop's field character between
// the passes; a special answer is its text, an open answer stands as it
// is; a question without a letter keeps its answer.
TEST_F(Export, LabelStylesWriteTheCodesLabels) {
  ASSERT_EQ(export_with("TEXT", {"N", "1C,2C,3c,6X,7C,8X,9", "", "", "", "0", "N", "", "STYLES", "0"}), 0)
      << testing::PrintToString(tab_shown);
  std::vector<std::string> lines;
  std::istringstream in(read_file(data_file("STYLES.SEQ")));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "1/3,6/9");
  const std::vector<std::string> gender{"Male", "Female"}, age{"18-29", "30-44", "45+", "Don't say"},
      channels{"TV", "Radio", "Paper, daily", "Say \"other\""}, station{"R1", "R2", "R3"};
  std::string sep(1, static_cast<char>(code_chars().code_base + 65));
  std::vector<std::string> want{lines[0]};
  for (size_t k = 0; k < data.size(); ++k) {
    const FixtureCase& c = data[k];
    std::vector<std::string> stored = answers(static_cast<int32_t>(k + 1), 9);
    ASSERT_LT(want.size(), lines.size());
    ASSERT_EQ(lines[want.size()].rfind("+" + std::to_string(k + 1) + ",", 0), 0u) << "case " << k + 1;
    want.push_back(lines[want.size()]);
    want.push_back(gender[static_cast<size_t>(c.gender - 1)]);
    want.push_back(c.age ? age[static_cast<size_t>(c.age - 1)] : "(special answer)");
    want.push_back("Channels");
    std::string listed = " ";
    for (int ch : c.channels) listed += (listed.size() > 1 ? "/" : "") + channels[static_cast<size_t>(ch - 1)];
    want.push_back(listed);
    std::string comment = c.comment;
    std::replace(comment.begin(), comment.end(), '\n', ' ');
    want.push_back(comment);
    for (size_t p = 0; p < c.stations.size(); ++p)
      want.push_back((p ? " " : "") + station[static_cast<size_t>(c.stations[p] - 1)]);
    std::string more;
    for (size_t p = 0; p < c.stations.size(); ++p) more += (p ? sep : "") + (p + 1 == c.stations.size() ? "No" : "Yes");
    want.push_back(more);
    want.push_back(stored[8]);
  }
  EXPECT_EQ(lines, want);
}

// The recode file (setting 78) gives the special answer a code of its
// own: "+1" is one above the question's codes, in the data and in the
// value labels with the text between the commas. A line that is no
// character's code and text refuses the export, naming the file and the
// line, and nothing is written.
TEST_F(Export, RecodeFileGivesTheSpecialAnswerACodeOfItsOwn) {
  set_setting_flag(kLayerInstall, kSettingRecodeFile, 1);
  std::string rpl = data_file("DEMO.RPL");
  write_file(rpl, std::to_string(code_chars().special_base) + " +1,Not said,\r\n");
  ASSERT_EQ(export_with("CSV", {"N", "2", "", "", "", "0", "N", "", "RECODE", "N", "N", "80"}), 0)
      << testing::PrintToString(tab_shown);
  std::vector<std::vector<std::string>> rows = csv_rows(read_file(data_file("RECODE_.TXT")));
  ASSERT_EQ(rows.size(), data.size());
  int special = 0;
  for (size_t k = 0; k < data.size(); ++k) {
    ASSERT_EQ(rows[k].size(), 2u) << k;
    EXPECT_EQ(rows[k][1], data[k].age ? std::to_string(data[k].age) : "5") << "case " << k + 1;
    special += data[k].age == 0;
  }
  EXPECT_GT(special, 0);
  ASSERT_EQ(export_with("SPSS", {"N", "2", "", "", "", "0", "N", "", "RECODE", "N", "N", "80"}), 0)
      << testing::PrintToString(tab_shown);
  std::string sps = read_file(data_file("RECODE.SPS"));
  EXPECT_NE(sps.find("\n  4 'Don''t say'\r\n  5 'Not said'\r\n"), std::string::npos) << sps;
  if (installed(kPspp)) {
    // PSPP counts the new code under its label.
    write_file(data_file("run.sps"), sps + "FREQUENCIES /VARIABLES=ALL.\nSAVE TRANSLATE /OUTFILE='" +
                                         data_file("back.csv") + "' /TYPE=CSV /REPLACE /FIELDNAMES.\n");
    ProcessResult r = run_program(kPspp, {"-o", data_file("out.txt"), data_file("run.sps")});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("warning"), std::string::npos) << r.output;
    EXPECT_NE(read_file(data_file("out.txt")).find("Not said"), std::string::npos);
    std::vector<std::vector<std::string>> back = csv_rows(read_file(data_file("back.csv")));
    ASSERT_EQ(back.size(), data.size() + 1);
    EXPECT_EQ(std::count_if(back.begin() + 1, back.end(), [](const auto& row) { return row.size() > 1 && row[1] == "5"; }),
              special);
  }
  for (const char* bad : {"x9 +1\r\n", "208\r\n", "300 +1\r\n"}) {
    write_file(rpl, std::string("208 +1,Not said,\r\n") + bad);
    tab_shown.clear();
    EXPECT_EQ(export_with("CSV", {"N", "2", "", "", "", "0", "N", "", "BADRPL", "N", "N", "80"}), -1) << bad;
    EXPECT_EQ(tab_shown, std::vector<int>{7139}) << bad;
    EXPECT_FALSE(there(data_file("BADRPL_.TXT"))) << bad;
    EXPECT_FALSE(there(data_file("BADRPL.TXT"))) << bad;
  }
}

TEST_F(Export, RandomDrawGivesExactlyTheNumberAsked) {
  for (int n : {1, 17, 60, 100}) {
    ASSERT_EQ(export_with("TEXT", {"N", "1/2", "", "", "", "0", "N", "", "OUT", std::to_string(n)}), 0);
    EXPECT_EQ(export_state().exported, std::min(n, 60)) << n;
  }
}

TEST_F(Export, RecordsOffsetAndSequentialNumbers) {
  ASSERT_EQ(export_with("CSV", {"N", "1", "5/7,10", "", "", "1000", "N", "", "OUT", "N", "N", "80"}), 0);
  std::vector<std::vector<std::string>> rows = csv_rows(read_file(data_file("OUT_.TXT")));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], "1005");
  EXPECT_EQ(rows[3][0], "1010");
  EXPECT_EQ(rows[3][1], std::to_string(data[9].gender));
  ASSERT_EQ(export_with("CSV", {"N", "1", "5/7,10", "", "", "1000", "Y", "", "OUT", "N", "N", "80"}), 0);
  rows = csv_rows(read_file(data_file("OUT_.TXT")));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3][0], "1004");
}

TEST_F(Export, FilterAndTypesChooseCasesAndQuestions) {
  ASSERT_EQ(export_with("CSV", {"N", "", "", "2", "", "0", "N", "1(2)", "OUT", "N", "N", "80"}), 0);
  std::vector<std::vector<std::string>> header = csv_rows(read_file(data_file("OUT.TXT")));
  ASSERT_EQ(header.size(), 3u);  // the case number, hours, spend
  EXPECT_EQ(header[1][0], "D#");
  EXPECT_EQ(header[2][0], "E#");
  long women = std::count_if(data.begin(), data.end(), [](const FixtureCase& c) { return c.gender == 2; });
  EXPECT_EQ(export_state().exported, women);
}

struct Refusal {
  const char* argument;
  std::vector<std::string> form;
  int message;
};

TEST_F(Export, BadInputIsRefusedAndWritesNothing) {
  const Refusal cases[] = {
      {"SPSS", {"N", "5/3", "", "", "", "0", "N", "", "BAD", "N", "N", "80"}, 1107},
      {"SPSS", {"N", "1,x", "", "", "", "0", "N", "", "BAD", "N", "N", "80"}, 7102},
      {"SPSS", {"N", "1/40", "", "", "", "0", "N", "", "BAD", "N", "N", "80"}, 1107},
      {"SPSS", {"N", "", "", "", "", "0", "N", "1((", "BAD", "N", "N", "80"}, 1108},
      {"SPSS", {"N", "", "1;3", "", "", "0", "N", "", "BAD", "N", "N", "80"}, 112},
      {"SPSS", {"N", "", "", "", "", "0", "N", "", "../BAD", "N", "N", "80"}, 7101},
      {"NOSUCH", {}, 7106},
      {"", {}, 7106},
  };
  for (const Refusal& c : cases) {
    EXPECT_EQ(export_with(c.argument, c.form), -1) << c.argument;
    EXPECT_TRUE(was_shown(c.message)) << c.message << " " << testing::PrintToString(tab_shown);
    EXPECT_FALSE(there(data_file("BAD.SPS"))) << c.message;
  }
}

// A job list file names the data files with their records and filters;
// a list that names a missing data file, or has a line without ":",
// writes nothing.
TEST_F(Export, JobListChoosesTheDataFilesAndTheirRecords) {
  set_setting_number(kLayerInstall, kSettingJobListSource.n, 1);
  write_file(data_file("PARTS.INC"), "* two parts of the data\nJ:DEMO\nC:1/5\n\nG:1(2)\nJ:DEMO\nC:10/12\n");
  typed = {{"N", "", "", "", "", "0", "N", "", "OUT", "N", "N", "80"}, {"PARTS"}};
  ASSERT_EQ(run(EXPORT, "CSV"), 0) << testing::PrintToString(tab_shown);
  std::vector<std::vector<std::string>> rows = csv_rows(read_file(data_file("OUT_.TXT")));
  std::vector<std::string> ids;
  for (const auto& r : rows) ids.push_back(r[0]);
  std::vector<std::string> want;
  for (int n = 10; n <= 12; ++n)
    if (data[static_cast<size_t>(n - 1)].gender == 2) want.push_back(std::to_string(n));
  for (int n = 1; n <= 5; ++n) want.push_back(std::to_string(n));
  EXPECT_EQ(ids, want);
  for (const char* list : {"J:DEMO\nJ:NOSUCH\n", "J:DEMO\nC 1/5\n", "J:DEMO\nC:1;5\n"}) {
    write_file(data_file("BAD.INC"), list);
    typed = {{"N", "", "", "", "", "0", "N", "", "BADOUT", "N", "N", "80"}, {"BAD"}};
    EXPECT_EQ(run(EXPORT, "CSV"), -1) << list;
    EXPECT_FALSE(there(data_file("BADOUT.TXT"))) << list;
    EXPECT_FALSE(there(data_file("BADOUT_.TXT"))) << list;
  }
}

// A word that names no mode, a mode of cards of their own asked of a kind
// whose records are not cards, or beside a table specification: refused,
// and nothing is written.
TEST_F(Export, AModeNotWrittenIsRefusedAndNothingWritten) {
  struct Case {
    const char* argument;
    std::vector<std::string> form;
    int message;
    const char* file;
  };
  std::vector<std::string> csv = {"N", "", "", "", "", "0", "N", "", "MODEOUT", "N", "N", "80"};
  std::vector<std::string> cards = {"N", "", "", "", "", "0", "N", "", "MODEOUT", "0", "80", "2", "Y"};
  std::vector<std::string> lettered = {"N", "1/6,7/8R", "", "", "", "0", "N", "", "MODEOUT", "0", "80", "2", "N"};
  for (const Case& c : std::vector<Case>{{"CSV NOSUCH", csv, 5451, "MODEOUT.TXT"},
                                         {"CSV TAKEN", csv, 7137, "MODEOUT.TXT"},
                                         {"SPSS CARDS", csv, 7137, "MODEOUT.SPS"},
                                         {"CARDS TAKEN", cards, 7138, "MODEOUT.CRD"},
                                         {"CARDS CARDS", cards, 7138, "MODEOUT.CRD"},
                                         {"CARDS ALL", lettered, 1098, "MODEOUT.CRD"}}) {
    tab_shown.clear();
    typed = {c.form};
    EXPECT_EQ(run(EXPORT, c.argument), -1) << c.argument;
    EXPECT_EQ(tab_shown, std::vector<int>{c.message}) << c.argument;
    EXPECT_FALSE(there(data_file(c.file))) << c.argument;
  }
}

// A column map line's card, first column and width, by the variable's
// name.
struct MapField {
  int card = 0, column = 0, width = 0;
};
std::map<std::string, MapField> map_fields(const std::string& map) {
  std::istringstream in(map);
  std::string line;
  std::map<std::string, MapField> out;
  for (int k = 0; std::getline(in, line); ++k) {
    if (k < 3 || line.size() < 40) continue;
    MapField f;
    std::istringstream nums(line.substr(39));
    nums >> f.card >> f.column >> f.width;
    out[line.substr(0, line.find(' '))] = f;
  }
  return out;
}

std::string field_of(const std::string& card, const MapField& f) {
  return card.substr(static_cast<size_t>(f.column - 1), static_cast<size_t>(f.width));
}

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::vector<std::string> card_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Modes TAKEN and CARDS put the loop on cards of their own: after a case's
// own cards, one card for each station it took, in code order, the
// station's code (the key) after the card number and the loop's fields in
// the columns the map gives. The fixture's one loop level makes the two
// modes write alike.
TEST_F(Export, ModesTakenAndCardsWriteACardForEachIterationTaken) {
  for (const char* argument : {"CARDS TAKEN", "CARDS CARDS"}) {
    ASSERT_EQ(export_with(argument, {"N", "", "", "", "", "0", "N", "", "OUT", "0", "50", "2"}), 0)
        << argument << testing::PrintToString(tab_shown);
    std::string map = read_file(data_file("OUT.MAP"));
    expect_golden("kind4_taken.MAP", map);
    std::map<std::string, MapField> f = map_fields(map);
    ASSERT_TRUE(f.count("Q7K") && f.count("Q7") && f.count("Q8") && f.count("Q1")) << map;
    EXPECT_EQ(f["Q7K"].card, f["Q7"].card);
    EXPECT_GT(f["Q7"].card, f["Q1"].card);
    std::string card_number = two(f["Q7"].card);
    std::vector<std::string> lines = card_lines(read_file(data_file("OUT.CRD")));
    size_t at = 0;
    for (size_t k = 0; k < data.size(); ++k) {
      std::string id = two(static_cast<int>(k) + 1);
      for (; at < lines.size() && lines[at].substr(2, 2) != card_number; ++at)
        ASSERT_EQ(lines[at].substr(0, 2), id) << argument << " line " << at;
      std::vector<int> sorted = data[k].stations;
      std::sort(sorted.begin(), sorted.end());
      for (int station : sorted) {
        ASSERT_LT(at, lines.size()) << argument << " case " << k + 1;
        const std::string& card = lines[at++];
        EXPECT_EQ(card.substr(0, 4), id + card_number) << argument << " case " << k + 1;
        EXPECT_EQ(field_of(card, f["Q7K"]), std::to_string(station)) << argument << " case " << k + 1;
        EXPECT_EQ(field_of(card, f["Q7"]), std::to_string(station)) << argument << " case " << k + 1;
        bool last = station == data[k].stations.back();
        EXPECT_EQ(field_of(card, f["Q8"]), last ? "2" : "1") << argument << " case " << k + 1;
      }
    }
    EXPECT_EQ(at, lines.size()) << argument;
    if (!installed(kPspp)) continue;
    // PSPP reads every card and keeps the loop's: one row per station
    // taken, its key and fields where the map puts them.
    auto col = [&](const char* n) {
      const MapField& m = f[n];
      return std::string(" ") + n + " " + std::to_string(m.column) + "-" + std::to_string(m.column + m.width - 1) + " (A)";
    };
    write_file(data_file("run.sps"), "DATA LIST FIXED FILE='" + data_file("OUT.CRD") + "' /ID 1-2 CARD 3-4" +
                                         col("Q7K") + col("Q7") + col("Q8") + " .\nSELECT IF CARD = " +
                                         std::to_string(f["Q7"].card) + ".\nSAVE TRANSLATE /OUTFILE='" +
                                         data_file("back.csv") + "' /TYPE=CSV /REPLACE /FIELDNAMES.\n");
    ProcessResult r = run_program(kPspp, {"-o", data_file("out.txt"), data_file("run.sps")});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("warning"), std::string::npos) << r.output;
    std::vector<std::vector<std::string>> rows = csv_rows(read_file(data_file("back.csv")));
    std::vector<std::vector<std::string>> want = {{"ID", "CARD", "Q7K", "Q7", "Q8"}};
    for (size_t k = 0; k < data.size(); ++k) {
      std::vector<int> sorted = data[k].stations;
      std::sort(sorted.begin(), sorted.end());
      for (int station : sorted)
        want.push_back({std::to_string(k + 1), std::to_string(f["Q7"].card), std::to_string(station),
                        std::to_string(station), station == data[k].stations.back() ? "2" : "1"});
    }
    EXPECT_EQ(rows, want) << argument;
  }
}

// An option letter after an item of the question list writes that item's
// loop as the mode word would: R as ALL, r as GIVEN, T as TAKEN. A letter
// that asks for cards of their own in another kind is refused, and so is
// a letter not written.
TEST_F(Export, OptionLettersWriteTheirItemsLoopAsTheModeWordWould) {
  auto cards = [&](const std::string& argument, const std::string& list, const std::string& name) {
    EXPECT_EQ(export_with(argument, {"N", list, "", "", "", "0", "N", "", name, "0", "50", "2"}), 0)
        << argument << " " << list << testing::PrintToString(tab_shown);
    return read_file(data_file(name + ".MAP")) + read_file(data_file(name + ".CRD"));
  };
  for (const auto& [letter, mode] : std::vector<std::pair<std::string, std::string>>{{"R", "ALL"}, {"r", "GIVEN"},
                                                                                      {"T", "TAKEN"}}) {
    std::string by_word = cards("CARDS " + mode, "", "WORD");
    EXPECT_EQ(cards("CARDS", "1/6,7/8" + letter + ",9", "LETTER"), by_word) << letter;
  }
  EXPECT_NE(cards("CARDS", "1/6,7/8R,9", "LETTER"), cards("CARDS", "", "PLAIN"));
  struct Refused {
    const char* argument;
    std::vector<std::string> form;
    int message;
  };
  for (const Refused& r : std::vector<Refused>{
           {"CSV", {"N", "1/6,7/8T,9", "", "", "", "0", "N", "", "REFUSED", "N", "N", "80"}, 7137},
           {"CARDS", {"N", "1/6,7/8X,9", "", "", "", "0", "N", "", "REFUSED", "0", "50", "2"}, 7102}}) {
    tab_shown.clear();
    EXPECT_EQ(export_with(r.argument, r.form), -1) << r.argument;
    EXPECT_EQ(tab_shown, std::vector<int>{r.message}) << r.argument;
    EXPECT_FALSE(there(data_file("REFUSED.TXT")));
    EXPECT_FALSE(there(data_file("REFUSED.CRD")));
  }
}

// A loop of children inside a loop of household members: a man with a
// young and an old child, a woman with a young one.
class NestedLoops : public ExportJob {
 protected:
  void SetUp() override {
    ExportJob::SetUp();
    questionnaire({spec_line('L', {"0"}, "1/4"), spec_line('R', {"1", "", "3"}, "3(1)"),
                   spec_line('R', {"2", "", "2"}, "2(1)"), q_line(1, "", "Member"), c_line(1, "Man"),
                   c_line(2, "Woman"), q_line(2, "", "Child"), c_line(1, "Young"), c_line(2, "Old"),
                   q_line(3, "", "More"), c_line(1, "Yes"), c_line(2, "No"), q_line(4, "", "Region"),
                   c_line(1, "North"), c_line(2, "South")});
    auto sep = [](int level) { return std::string(1, static_cast<char>(code_chars().code_base + 64 + level)); };
    cases({{"1" + sep(1) + "2", "1" + sep(2) + "2" + sep(1) + "1", "1" + sep(1) + "2", "1"}});
    questionnaire_load(kLoadExport);
  }
  std::vector<std::string> cards_of(const std::string& mode) {
    EXPECT_EQ(export_with("CARDS " + mode, {"N", "", "", "", "", "0", "N", "", "OUT", "0", "20", "2"}), 0)
        << testing::PrintToString(tab_shown);
    std::vector<std::string> out;
    for (std::string line : card_lines(read_file(data_file("OUT.CRD")))) {
      line.erase(line.find_last_not_of(' ') + 1);
      out.push_back(line);
    }
    return out;
  }
};

// TAKEN puts the members on cards of their own, the children laid out in
// every iteration inside them (the woman's missing old child an empty
// field); CARDS gives the children cards of their own too, each with the
// member's and the child's codes.
TEST_F(NestedLoops, TakenKeysTheOutermostLoopAndCardsEveryLevel) {
  // Identifier, card number, keys, then the fields.
  EXPECT_EQ(cards_of("TAKEN"), (std::vector<std::string>{"1011", "10211121", "10222102"}));
  std::map<std::string, MapField> f = map_fields(read_file(data_file("OUT.MAP")));
  EXPECT_EQ(f["Q2B2"].column, 7);
  EXPECT_EQ(cards_of("CARDS"), (std::vector<std::string>{"1011", "102111", "102222", "103111", "103122", "103211"}));
  f = map_fields(read_file(data_file("OUT.MAP")));
  EXPECT_EQ(f["Q1"].card, 2);
  EXPECT_EQ(f["Q2K"].card, 3);
  EXPECT_EQ(f["Q2"].card, 3);
  EXPECT_EQ(f["Q2"].column, 6);
}

// Mode GIVEN lays the cards out as ALL does; an iteration the case did not
// take stays blank where ALL writes its empty fields.
TEST_F(Export, ModeGivenLeavesTheIterationsNotTakenBlank) {
  std::vector<std::string> form = {"N", "", "", "", "", "0", "N", "", "ALLOUT", "0", "50", "2"};
  ASSERT_EQ(export_with("CARDS ALL", form), 0) << testing::PrintToString(tab_shown);
  form[8] = "GIVEN";
  ASSERT_EQ(export_with("CARDS GIVEN", form), 0) << testing::PrintToString(tab_shown);
  EXPECT_EQ(read_file(data_file("GIVEN.MAP")), read_file(data_file("ALLOUT.MAP")));
  std::map<std::string, MapField> f = map_fields(read_file(data_file("GIVEN.MAP")));
  std::vector<std::string> all = card_lines(read_file(data_file("ALLOUT.CRD")));
  std::vector<std::string> given = card_lines(read_file(data_file("GIVEN.CRD")));
  ASSERT_EQ(all.size(), given.size());
  int cards = static_cast<int>(all.size() / data.size());
  for (size_t k = 0; k < data.size(); ++k)
    for (int station = 1; station <= 3; ++station) {
      bool taken = std::count(data[k].stations.begin(), data[k].stations.end(), station) != 0;
      for (const char* q : {"Q7A", "Q8A"}) {
        const MapField& m = f[q + std::to_string(station)];
        size_t line = k * static_cast<size_t>(cards) + static_cast<size_t>(m.card - 1);
        std::string a = field_of(all[line], m), g = field_of(given[line], m);
        if (taken) {
          EXPECT_EQ(g, a) << "case " << k + 1 << " " << q << station;
        } else {
          EXPECT_EQ(g, std::string(static_cast<size_t>(m.width), ' ')) << "case " << k + 1 << " " << q << station;
          EXPECT_NE(a, g) << "case " << k + 1 << " " << q << station;
        }
      }
    }
}

TEST_F(Export, CancelledDialogWritesNothing) {
  typed.clear();
  EXPECT_EQ(run(EXPORT, "SPSS"), -1);
  EXPECT_FALSE(there(data_file("DEMO.SPS")));
}

}  // namespace
}  // namespace zq::test
