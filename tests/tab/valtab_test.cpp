// VALTAB: the records a table specification compiles to, the checks of
// its lines and the listing.
#include <gtest/gtest.h>

#include "runtime/net/print.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/golden_text.h"
#include "tests/tab/tab_fixture.h"

namespace zq::test {
namespace {

class Valtab : public TabJob {};

// A string of blanks alone gives npos, and npos + 1 wraps to 0, so the erase empties it.
std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The expected records are not in source order. The H line comes before the tables, yet its record
// stands after them, right before the P record. The comment line, OFF and ON leave no record of
// their own.
TEST_F(Valtab, CompilesEveryLineKind) {
  // Table 3 stands between OFF and ON. It still gets its T record, but the P line asking for
  // tables 1 to 3 comes out as 1 to 2.
  int r = valtab({"* tables of the demo job",
                  spec_line('L', {"1"}, "Base: all respondents"),
                  spec_line('W', {"1"}, "1.0"),
                  spec_line(' ', {"1"}, "2.0"),
                  spec_line(' ', {"2"}, "0.5"),
                  spec_line('H', {"1"}, "Gender by age"),
                  t_line("1", "", "H"),
                  t_line("H", "", "2", "1(1)", "", "1"),
                  "OFF",
                  t_line("3", "", "2"),
                  "ON",
                  spec_line('P', {"1", "", "3", "X"}),
                  "E"});
  EXPECT_EQ(r, 0) << testing::PrintToString(shown);
  // An H in a table line is compiled to 6 here, whether it stands across or down: the first two T
  // records both carry the 6. The filter and weight fields of table 2 pass through unchanged,
  // which is why t_line builds that record too.
  std::vector<std::string> want = {
      "L  1                 Base: all respondents",
      "W  1                 1.0",
      "   1                 2.0",
      "   2                 0.5",
      "T  1   6",
      trimmed(t_line("6", "", "2", "1(1)", "", "1")),
      "T  3   2",
      "H  1                 Gender by age",
      "P  1   2X",
      "E"};
  EXPECT_EQ(vt_records(), want);
  ASSERT_EQ(valtab_state().tables.size(), 3u);
  // The index counts from 0, so this is table 3, the one under OFF.
  EXPECT_EQ(valtab_state().tables[2].print, 0);
}

// The F line gives no record of its own, so the first record is already table 1. A table without a
// filter gets the global one in parentheses; a table with one gets both, each in its own
// parentheses.
TEST_F(Valtab, GlobalFilterIsPartOfEveryTableFilter) {
  ASSERT_EQ(valtab({spec_line('F', {}, "2(1~2)"), t_line("1", "", "H"), t_line("1", "", "2", "4(1)"), "E"}), 0)
      << testing::PrintToString(shown);
  std::vector<std::string> recs = vt_records();
  ASSERT_GE(recs.size(), 3u);
  EXPECT_EQ(recs[0], "T  1   6             (2(1~2))");
  // The joining character is looked up in the filter state instead of being written out, so the
  // test follows the operator set in use.
  char and_c = filter_op(filter_state().ops, 163);
  EXPECT_EQ(recs[1], std::string("T  1   2             (2(1~2))") + and_c + "(4(1))");
}

TEST_F(Valtab, LongLinesLoseNoCharacter) {
  std::string label(200, 'x');
  // A running alphabet instead of one repeated letter: a character lost or doubled at a cut shifts
  // the rest and shows in the comparison.
  for (size_t i = 0; i < label.size(); ++i) label[i] = static_cast<char>('a' + i % 26);
  // The filter grows from 4 characters by 5 a turn: 4 + 46 * 5 = 234 is the first length not below
  // 230.
  std::string filter = "1(1)";
  while (filter.size() < 230) filter += ",1(1)";
  filter = filter.substr(0, 234);
  filter.back() = ')';
  ASSERT_EQ(valtab({spec_line('L', {"2"}, label), t_line("1", "", "2", filter), "E"}), 0)
      << testing::PrintToString(shown);
  std::vector<std::string> recs = vt_records();
  std::string lab_line = spec_line('L', {"2"}, label);
  ASSERT_GE(recs.size(), 4u);
  // Pieces of a label line end in a line feed, and a continuation opens with a slash. With both
  // counted, a full piece is 80 characters: 79 + 1 first, then 1 + 78 + 1. The next cut therefore
  // falls at 79 + 78 = 157.
  EXPECT_EQ(recs[0], lab_line.substr(0, 79) + "\n");
  EXPECT_EQ(recs[1], "/" + lab_line.substr(79, 78) + "\n");
  EXPECT_EQ(recs[2], "/" + lab_line.substr(157));
  std::string t = t_line("1", "", "2", filter);
  // A table line is cut without line feeds, so its pieces hold more: 80 characters, then 79 behind
  // each slash. The cuts fall at 80, 159 and 238.
  EXPECT_EQ(recs[3], t.substr(0, 80));
  EXPECT_EQ(recs[4], "/" + t.substr(80, 79));
  EXPECT_EQ(recs[5], "/" + t.substr(159, 79));
  EXPECT_EQ(recs[6], "/" + t.substr(238));
  // The loader puts both back whole.
  ASSERT_TRUE(open_for_tab());
  ASSERT_EQ(tab_spec_load(), 1);
  // The label is found under its own number, 2, while tables are kept by position from 0.
  EXPECT_EQ(tab_spec().labels[2], label);
  EXPECT_EQ(tab_spec().tables[0].filter, filter);
}

// Tables of one kind with a heading before one of them, then a P line
// over them all and the end.
std::vector<std::string> print_split_by_heading(int tables, int heading_at, const char* across, const char* down) {
  // Table numbers count from 1, as heading_at does: with 10 tables and heading_at 6, five tables
  // stand before the heading and five after it.
  std::vector<std::string> lines;
  for (int t = 1; t <= tables; ++t) {
    if (t == heading_at) lines.push_back(spec_line('H', {"2"}, "Second part"));
    lines.push_back(t_line(across, "", down));
  }
  // The temporary string lives until the whole statement ends, so the pointer from c_str() stays
  // good during the call.
  lines.push_back(spec_line('P', {"1", "", std::to_string(tables).c_str(), "X"}));
  lines.push_back("E");
  return lines;
}

TEST_F(Valtab, APrintLineIsCutAtAWaitingHeading) {
  std::vector<std::string> lines = print_split_by_heading(10, 6, "1", "2");
  ASSERT_EQ(valtab(lines), 0) << testing::PrintToString(shown);
  std::vector<std::string> recs = vt_records();
  // The last four records are enough: the ten T records come before them. The heading waits until
  // the P line is compiled, and there it divides tables 1 to 10 into 1 to 5 and 6 to 10.
  std::vector<std::string> tail(recs.end() - 4, recs.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"P  1   5X", "H  2                 Second part", "P  6  10X", "E"}));
}

TEST_F(Valtab, FaultsAreCountedAndLeaveNoTable) {
  // Each case holds the lines of one faulty specification and the number of a message it must
  // show.
  struct Case {
    std::vector<std::string> lines;
    int message;
  } cases[] = {
      {{"Z something", "E"}, 1710},
      {{spec_line('H', {"20"}, "bad heading"), t_line("1", "", "2"), spec_line('P', {"1", "", "1", "X"}), "E"}, 1533},
      {{spec_line('H', {"99", "", "13"}), t_line("1", "", "2"), "E"}, 1537},
      {{spec_line('H', {"99", "", "89"}), t_line("1", "", "2"), "E"}, 1537},
      {{spec_line('W', {"1"}), spec_line('W', {"1"}), "E"}, 1536},
      {{t_line("1", "", "2", "", "", "2"), "E"}, 1535},
      {{t_line("1", "", "2", "1(1"), "E"}, 5610},
      // A label written right-aligned in a weight field, or another letter
      // in it: no question list, where " L1" would weight by question 1.
      {{spec_line('L', {"1"}, "5"), t_line("1", "", "2", "", "", "L1"), "E"}, 5615},
      {{spec_line('L', {"1"}, "5"), t_line("1", "", "2", "", "", "", "L1"), "E"}, 5615},
      {{t_line("1", "", "2", "", "", "", "2X"), "E"}, 5615},
      {{t_line("1", "", "2", "", "", "", "LX"), "E"}, 5615},
  };
  for (const Case& c : cases) {
    int r = valtab(c.lines);
    EXPECT_LT(r, 0) << c.message;
    // The message is looked for anywhere among those shown, so a case may show others as well.
    EXPECT_NE(std::find(shown.begin(), shown.end(), c.message), shown.end())
        << c.message << " " << testing::PrintToString(shown);
    std::vector<std::string> recs = vt_records();
    ASSERT_FALSE(recs.empty());
    // With E as the first record, no label, weight or table of the failed compile is left ahead of
    // it, even where the other lines of the case are correct.
    EXPECT_EQ(recs[0], "E") << c.message;
  }
}

TEST_F(Valtab, IncludesAndTheirEnd) {
  // The E inside the included file ends that file alone: table 3, which follows the include, is
  // still compiled and takes the next number. The include names the file without its extension.
  write_file(dir.path() + "MORE.SPC", t_line("2", "", "H") + "\nE\n");
  ASSERT_EQ(valtab({t_line("1", "", "H"), "/INCLUDE MORE", t_line("3", "", "H"), "E"}), 0)
      << testing::PrintToString(shown);
  std::vector<std::string> recs = vt_records();
  EXPECT_EQ(recs, (std::vector<std::string>{"T  1   6", "T  2   6", "T  3   6", "E"}));
  // An include of itself stops with an error.
  write_file(dir.path() + "SELF.SPC", "/INCLUDE SELF\nE\n");
  EXPECT_LT(valtab({"/INCLUDE SELF", "E"}), 0);
  EXPECT_EQ(vt_records()[0], "E");
}

TEST_F(Valtab, NumberedListingOnThePrinter) {
  // With destination 1 the listing goes to a file in print_dir named after job_name, read back
  // below as LISTING.PRN. These settings must be in place before the compile, which does the
  // printing.
  print_dest_state().print_dir = dir.path();
  print_dest_state().job_name = "LISTING";
  print_dest_state().def.destination = 1;
  print_dest_state().def.spool_name.clear();
  ASSERT_EQ(valtab({"* two tables", t_line("1", "", "H"), t_line("2", "", "H"), "E"}, kListPrinter), 0);
  const std::string& l = valtab_state().listing;
  EXPECT_NE(l.find("NUMBERED TAB SPECS "), std::string::npos);
  EXPECT_NE(l.find("JOB:DEMOA"), std::string::npos);
  // A comment line is listed with blanks where the number stands and is not counted: the table
  // after it is number 1. The listing shows H as it was written, not the 6 of the compiled record.
  EXPECT_NE(l.find("\n     * two tables\n"), std::string::npos) << l;
  EXPECT_NE(l.find("\n1    T  1   H\n"), std::string::npos) << l;
  EXPECT_NE(l.find("\n2    T  2   H\n"), std::string::npos) << l;
  EXPECT_EQ(read_file(dir.path() + "LISTING.PRN"), l + "\f");  // the printing ends the page
}

// Ten thousand tables where the number width of 3 allows 999: refused
// with the limit, and the compiled file says the compile failed.
TEST_F(Valtab, TooManyTablesStopTheCompile) {
  std::vector<std::string> lines(10000, t_line("1", "", "H"));
  lines.push_back("E");
  EXPECT_LT(valtab(lines), 0);
  EXPECT_NE(std::find(shown.begin(), shown.end(), 1531), shown.end()) << testing::PrintToString(shown);
  std::vector<std::string> recs = vt_records();
  ASSERT_FALSE(recs.empty());
  // None of the tables accepted before the limit was reached may remain in front of the end
  // record.
  EXPECT_EQ(recs[0], "E");
}

// Small specifications, each compiled with its numbered listing: the
// compiled records (trailing blanks cut, a record's line end shown as \n)
// and the listing, compared with their golden file.
TEST_F(Valtab, GoldenRecordsAndListings) {
  // The clock is fixed before the first compile, so nothing that depends on the time can differ
  // from the golden text between runs.
  FixedClock clock(local_seconds(2024, 7, 15, 14, 20, 33));
  std::string label(200, ' ');
  for (size_t i = 0; i < label.size(); ++i) label[i] = static_cast<char>('a' + i % 26);
  // Each turn adds 5 characters, from 4 up to 244. As 5 leaves 1 when divided by 4, the code steps
  // through 1, 2, 3, 4 and round again: length 4 gives 1, length 9 gives 2.
  std::string filter = "1(1)";
  while (filter.size() < 240) filter += ",2(" + std::to_string(filter.size() % 4 + 1) + ")";
  struct Case {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"total", {"* the total both ways", t_line("H", "", "1"), t_line("2", "", "H"), t_line("H", "", "H"), "E"}},
      {"long-table", {t_line("1", "", "2", filter), t_line("3", "", "H"), "E"}},
      {"off-on", {t_line("1", "", "H"), "OFF", t_line("2", "", "H"), t_line("3", "", "H"), "ON", t_line("4", "", "H"),
                  spec_line('P', {"1", "", "4", "X"}), "E"}},
      {"print-split", print_split_by_heading(4, 3, "2", "H")},
      {"long-label", {spec_line('L', {"2"}, label), spec_line('H', {"1"}, "Labelled"), t_line("1", "", "H"),
                      "E"}},
  };
  print_dest_state().print_dir = dir.path();
  print_dest_state().job_name = "LISTING";
  print_dest_state().def.destination = 1;
  print_dest_state().def.spool_name.clear();
  for (const Case& c : cases) {
    ASSERT_EQ(valtab(c.lines, kListPrinter), 0) << c.name << " " << testing::PrintToString(shown);
    std::string text = "records\n";
    for (std::string r : vt_records()) {
      // The replacement is a backslash and the letter n, with no line feed in it, so each turn
      // removes one and the loop ends. Without this a record's own line end would look like the
      // start of another record.
      for (size_t at; (at = r.find('\n')) != std::string::npos;) r.replace(at, 1, "\\n");
      text += r + "\n";
    }
    text += "listing\n" + valtab_state().listing;
    // The case name is part of the file name, so renaming a case means renaming its golden file:
    // "total" is compared with VALTAB-total.txt.
    expect_golden_text(std::string(ZQ_SOURCE_DIR) + "/tests/golden/tab/VALTAB-" + c.name + ".txt", text);
  }
}

}  // namespace
}  // namespace zq::test
