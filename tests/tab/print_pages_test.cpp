// PRINT's pages: the bottom lines of each page and of the run's last page,
// the page-eject text and the control codes of the print records, a page
// heading that needs more lines than a heading has, the column texts'
// breaks and vertical writing (a golden file), and the numbers of a table
// boxed in two-byte characters.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/files/tempname.h"
#include "runtime/net/print.h"
#include "shell/panels/panel_calls.h"
#include "tab/print/print_module.h"
#include "tests/support/cups_queue.h"
#include "tests/tab/print_fixture.h"

namespace zq::test {
namespace {

class PrintPages : public PrintJob {
 protected:
  void SetUp() override {
    PrintJob::SetUp();
    write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nJOB=Job =1,1\nTABLE=Table =1,30\nTITLE==2,1\n");
  }
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }
  static std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> out(1);
    for (char c : text) {
      if (c == at) out.emplace_back();
      else out.back() += c;
    }
    return out;
  }
};

// Pages of 40 lines with three bottom lines (flush left, flush right,
// centred) ten lines above each page's end, the last page's too, and
// under them the page number, a layout element of the footer (H 99 43
// with F); '#' as
// the page-eject text, followed on each new page by the control codes of
// an H 99 0 setting of value 1, which were also sent when read; an H 99 85
// setting of a negative value leaves the eject out before the next page.
TEST_F(PrintPages, EachPageEndsInItsBottomLinesAndTheEjectText) {
  tabulate({spec_line('H', {"99", "", "83", "", "39"}), spec_line('H', {"98", "", "2"}, "/Left foot"),
            spec_line('H', {"98", "", "2"}, "\\Right foot"), spec_line('H', {"98", "", "2"}, "Centre"),
            spec_line('H', {"99", "", "85", "", "35"}), spec_line('H', {"99", "", "0", "", "1"}, "27,64"),
            spec_line('H', {"99", "", "43", "F", "3"}, "Page =1,70"),
            t_line("4", "", "2"), t_line("1", "", "2"), t_line("4", "", "1"), spec_line('P', {"1", "", "2"}),
            spec_line('H', {"99", "", "85", "", "-35"}), spec_line('P', {"3"}), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  expect_golden("PRINT-feet.txt", text);
  ASSERT_EQ(text.rfind("\x1b@", 0), 0u) << "the codes sent when read";
  std::vector<std::string> pages = split(text.substr(2), '#');
  ASSERT_EQ(pages.size(), 2u) << "no eject before the third table's page\n" << text;
  EXPECT_EQ(pages[1].rfind("\x1b@Job ", 0), 0u) << "the codes at the new page's start";
  auto feet = [](int page) {
    return std::vector<std::string>{"Left foot", std::string(70, ' ') + "Right foot", std::string(37, ' ') + "Centre",
                                    std::string(69, ' ') + "Page " + std::to_string(page)};
  };
  std::vector<std::string> lines = lines_of(pages[0]);
  ASSERT_GE(lines.size(), 34u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 30, lines.begin() + 34), feet(1)) << "from line 31 of the page\n" << pages[0];
  // The second page holds two tables, the third one's after the feet of
  // the second; the run's last page ends in them too.
  lines = lines_of(pages[1]);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Left foot"), 2) << pages[1];
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), feet(3)) << pages[1];
  EXPECT_NE(std::find(lines.begin(), lines.end(), feet(2).back()), lines.end()) << pages[1];
}

// A layout element whose column follows a '/' stands in the footer lines:
// the page number at the foot of each page, ten lines above its end.
TEST_F(PrintPages, ALayoutElementAfterASlashStandsAtThePagesFoot) {
  write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nJOB=Job =1,1\nTITLE==2,1\nPAGE=Page =1/1\n");
  tabulate({spec_line('H', {"99", "", "83", "", "39"}), t_line("1", "", "2"), t_line("4", "", "2"), spec_line('P', {"1", "", "2"}),
            "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> pages = split(read_file(print_text_path()), '\f');
  ASSERT_EQ(pages.size(), 2u);
  for (size_t k = 0; k < pages.size(); ++k) {
    std::vector<std::string> lines = lines_of(pages[k]);
    ASSERT_EQ(lines.size(), 31u) << pages[k];
    EXPECT_EQ(lines[0], "Job DEMOA") << "not in the heading";
    EXPECT_EQ(lines[30], "Page " + std::to_string(k + 1)) << pages[k];
  }
}

// A heading record placed below the heading's 40 lines ends the run at its
// table: said, naming the table; the tables before it are printed whole.
TEST_F(PrintPages, AHeadingBelowItsFortyLinesEndsTheRunAtItsTable) {
  tabulate({t_line("1", "", "2"), t_line("4", "", "2"), spec_line('P', {"1"}),
            spec_line('H', {"6", "", "41", "", "1"}, "Too low"), spec_line('P', {"2"}), "E"});
  EXPECT_EQ(print_tables(3), -1);
  EXPECT_TRUE(shown_msg(kPanelPrintHeadingLines.msg)) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  EXPECT_NE(text.find("Age by Gender"), std::string::npos) << text;
  EXPECT_EQ(text.find("Age by Region"), std::string::npos) << text;
  EXPECT_EQ(text.find("Too low"), std::string::npos);
  EXPECT_EQ(text.back(), '\n') << "the first table's page is whole, no eject after it";
  EXPECT_NE(text.find("\nTotal"), std::string::npos);
}

// After an H 98 0 record the printing ends at the next page's end and
// begins again: the spooler receives the pages before it and those after
// it as two jobs, each between the printer's start and end texts.
TEST_F(PrintPages, APageEndRecordSplitsThePrintingIntoTwoJobs) {
  if (!CupsQueue::available()) GTEST_SKIP() << "CUPS is not installed";
  CupsQueue cups;
  ASSERT_EQ(cups.start("SPLITQ"), "");
  tabulate({t_line("4", "", "2"), t_line("1", "", "2"), t_line("4", "", "1"), p_line("1", "", "30"),
            spec_line('H', {"98", "", "0"}), p_line("2", "3", "30"), "E"});
  PrinterDefinition& d = print_dest_state().def;
  d.destination = 3;
  d.queue = "ZQ/SPLITQ";
  d.copies = 1;
  d.start_text = "<start>";
  d.end_text = "<end>";
  temp_name_state().directory = cups.dir().path() + "tmp/";
  print_dest_state().print_dir = cups.dir().path();
  print_dest_state().job_name = "DEMO";
  ASSERT_EQ(print_tables(1), 1) << testing::PrintToString(tab_shown);
  std::string first = cups.job(1), second = cups.job(2);
  // The record is read after the first table, whose page ends next.
  EXPECT_NE(first.find("<start>Job DEMOA                    Table 1\n"), std::string::npos) << first;
  EXPECT_EQ(first.find("Table 2\n"), std::string::npos) << first;
  ASSERT_GE(first.size(), 7u);
  EXPECT_EQ(first.substr(first.size() - 7), "\f<end>\f") << "the eject, then the end of a job";
  EXPECT_NE(second.find("<start>Job DEMOA                    Table 2\n"), std::string::npos) << second;
  EXPECT_NE(second.find("\fJob DEMOA                    Table 3\n"), std::string::npos) << "one job from there on\n" << second;
  EXPECT_EQ(second.find("Table 1\n"), std::string::npos) << second;
}

// With option 15 a table begins on the page in progress, three empty lines
// below the table before it, while its heading, its column heading block
// and 11 of its lines still fit; else on a page of its own.
TEST_F(PrintPages, Option15LetsTablesShareAPage) {
  // Pages of 50 lines, of which the bottom 12 are kept free: two tables of
  // 12 lines share a page (12 + 3 + 7 + 11 is not above 38), a third
  // does not (27 + 3 + 7 + 11 is).
  tabulate({spec_line('H', {"99", "", "83", "", "49"}), t_line("4", "", "2"), t_line("1", "", "2"), t_line("4", "", "1"),
            p_line("1", "3", "15"), p_line("1", "2", ""), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  std::vector<std::string> pages = split(text, '\f');
  ASSERT_EQ(pages.size(), 4u) << "the last two without the option, a page a table\n" << text;
  EXPECT_NE(pages[0].find("Total                          5       2       2       1\n\n\n\nJob DEMOA                    Table 2\n"),
            std::string::npos)
      << pages[0];
  EXPECT_EQ(pages[1].rfind("Job DEMOA                    Table 3\n", 0), 0u) << pages[1];
}

// More decimals than a column holds end the run at that table, said with
// the table, the decimals and the positions: a count's 6 decimals fit a
// column of 8; a percentage's 7 do not (it needs its percent character
// too).
TEST_F(PrintPages, MoreDecimalsThanAColumnHoldsEndTheRunAtTheTable) {
  tabulate({t_line("1", "", "2"), t_line("4", "", "2"), t_line("4", "", "1"), p_line("1", "", "", "3/6"),
            p_line("2", "", "", "2/7"), p_line("3", "", "", "3/8"), "E"});
  static std::vector<std::vector<TabArg>> said;
  said.clear();
  tab_hooks().answer = [](int msg, const std::vector<TabArg>& args) {
    if (msg == kPanelPrintDecimals.msg) said.push_back(args);
    return -1;
  };
  EXPECT_EQ(print_tables(3), -1);
  ASSERT_EQ(said.size(), 1u);
  const std::vector<TabArg>& v = said[0];
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].number, 2) << "the percentages' 7 decimals of table 2";
  EXPECT_EQ(v[1].number, 7);
  EXPECT_EQ(v[2].number, 8);
  std::string text = read_file(print_text_path());
  EXPECT_NE(text.find("Age by Gender"), std::string::npos);
  EXPECT_NE(text.find("2.000000"), std::string::npos) << text;
  EXPECT_EQ(text.find("Age by Region"), std::string::npos) << text;
}

// Message 1201 names each table as it is printed, except on the screen.
TEST_F(PrintPages, EachTableIsNamedAsItIsPrinted) {
  tabulate({t_line("1", "", "2"), t_line("4", "", "2"), spec_line('P', {"1", "", "2"}), "E"});
  ASSERT_EQ(print_tables(3), 1);
  EXPECT_EQ(std::count(tab_shown.begin(), tab_shown.end(), kPanelPrintTableProgress.msg), 2) << testing::PrintToString(tab_shown);
}

// The column texts of Region: a hyphenation point at the line's end, a
// forced break, a text written vertically, and in two cells across (H 99
// 86); with option 53 the hyphen ends the broken line, with
// option 36 the lines are centred.
TEST_F(PrintPages, ColumnTextsBreakAtTheirMarksAndStandVertically) {
  std::vector<std::string> q = grouped_questionnaire();
  auto code = [&](int n, const char* was, const char* text) {
    *std::find(q.begin(), q.end(), c_line(n, was)) = c_line(n, text);
  };
  code(1, "North", "North:ern");
  code(2, "South", "South : or so");
  code(3, "East", ":EASTERN");
  ASSERT_EQ(compile(q), 0) << testing::PrintToString(shown);
  tabulate({t_line("4", "", "1"), p_line("1", "", "43"), p_line("1", "", "43,53,36"),
            spec_line('H', {"99", "", "86", "", "2"}), p_line("1", "", "43"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  expect_golden("PRINT-columns.txt", text);
  std::vector<std::string> pages = split(text, '\f');
  ASSERT_EQ(pages.size(), 3u);
  // Stub 24, columns of 8, each text in the 7 positions at the right:
  // North (from 32), South (from 40), East (from 48).
  auto has = [&](size_t page, const std::string& l) {
    std::vector<std::string> ls = lines_of(pages[page]);
    return std::find(ls.begin(), ls.end(), l) != ls.end();
  };
  // The texts stand on the block's last lines.
  EXPECT_TRUE(has(0, std::string(50, ' ') + "E T N")) << pages[0];
  EXPECT_TRUE(has(0, std::string(35, ' ') + "North   South  A E")) << pages[0];
  EXPECT_TRUE(has(0, std::string(27, ' ') + "Total    -ern   or so  S R")) << pages[0];
  EXPECT_TRUE(has(1, std::string(33, ' ') + "North-   South   A E")) << "option 53, centred\n" << pages[1];
  EXPECT_TRUE(has(1, std::string(26, ' ') + "Total    ern    or so   S R")) << pages[1];
  EXPECT_TRUE(has(2, std::string(52, ' ') + "E E")) << "two cells across\n" << pages[2];
  EXPECT_TRUE(has(2, std::string(27, ' ') + "Total    -ern   or so    T")) << pages[2];
}

// A column group that the page's edge would split, and that begins at the
// panel's third column or later, moves whole to the next panel: Age's
// group over 30-44 and 45-64 on pages of three columns.
TEST_F(PrintPages, AColumnGroupIsNeverSplitByThePanelsEdge) {
  std::vector<std::string> q = grouped_questionnaire();
  auto at = std::find(q.begin(), q.end(), c_line(4, "65+"));
  q.insert(at + 1, spec_line('S', {"2", "", "3"}, "Middle aged"));
  ASSERT_EQ(compile(q), 0) << testing::PrintToString(shown);
  tabulate({spec_line('H', {"99", "", "80", "", "48"}), t_line("2", "", "1"), spec_line('P', {"1"}), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> pages = split(read_file(print_text_path()), '\f');
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("18-29\n"), std::string::npos) << pages[0];
  EXPECT_EQ(pages[0].find("30-44"), std::string::npos) << "Total and 18-29 only\n" << pages[0];
  for (const char* text : {"Middle aged", "30-44", "45-64", "65+"}) EXPECT_NE(pages[1].find(text), std::string::npos) << text << "\n" << pages[1];
}

// Option 37 repeats the table's first column (the total) at the start of
// each further panel, option 38 its second; the statistics rows follow
// the panel's columns.
TEST_F(PrintPages, Options37And38RepeatTheFirstColumnsOnEachPanel) {
  // Pages of 48 characters: the stub (24) and three columns of 8.
  tabulate({spec_line('H', {"99", "", "80", "", "48"}), t_line("2", "", "4"), t_line("2", "", "4"),
            p_line("1", "", "37", "21=Mean"), p_line("2", "", "37,38", "21=Mean"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> pages = split(read_file(print_text_path()), '\f');
  ASSERT_EQ(pages.size(), 5u) << read_file(print_text_path());
  auto line_of = [&](size_t page, const std::string& start) {
    for (const std::string& l : lines_of(pages[page]))
      if (l.rfind(start, 0) == 0) return l;
    return std::string();
  };
  // Table 1: Total 18-29 30-44 | Total 45-64 65+.
  EXPECT_NE(line_of(1, std::string(27, ' ') + "Total   45-64     65+"), "") << pages[1];
  // Table 2: Total 18-29 30-44 | Total 18-29 45-64 | Total 18-29 65+: a
  // further panel holds one column after the two repeated.
  EXPECT_NE(line_of(3, std::string(27, ' ') + "Total   18-29   45-64"), "") << pages[3];
  EXPECT_NE(line_of(4, std::string(27, ' ') + "Total   18-29     65+"), "") << pages[4];
  for (size_t page : {1u, 3u, 4u}) {
    std::string total = line_of(page, "Total "), mean = line_of(page, "Mean");
    ASSERT_NE(mean, "") << pages[page];
    EXPECT_EQ(mean.size(), total.size()) << "a mean under each column\n" << pages[page];
  }
}

// In a box of two-byte characters a number takes one position less than
// its column, and one less again where a boundary stands in front of it:
// every row keeps its vertical lines.
TEST_F(PrintPages, TwoByteBoxNumbersLeaveTheBoundariesStanding) {
  ASSERT_EQ(compile(grouped_questionnaire()), 0) << testing::PrintToString(shown);
  tabulate({spec_line('H', {"99", "", "88", "", "2"}), t_line("4", "", "2"), p_line("1", "", "18", "3/5"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string bar = "\x84\xa0";
  for (const std::string& l : lines_of(read_file(print_text_path()))) {
    if (l.rfind("18-29", 0) != 0 && l.rfind("65+", 0) != 0 && l.rfind("Total", 0) != 0) continue;
    for (size_t at : {24u, 32u, 48u, 56u}) EXPECT_EQ(l.substr(at, 2), bar) << at << ": " << l;
    EXPECT_EQ(l.substr(50, 6).find_first_not_of(" 0123456789.*"), std::string::npos) << l;
  }
}

// The page check: a page of L lines keeps 12 at its foot, so a table of N
// lines fits on a page of N + 13 lines; on one of N + 12 its last block
// (the total row with its item lines) needs exactly the lines left, and
// the page breaks before it.
TEST_F(PrintPages, ALineThatNeedsExactlyTheLinesLeftBreaksThePage) {
  tabulate({spec_line('H', {"99", "", "83", "", "199"}), t_line("4", "", "2"), spec_line('P', {"1"}, "13,14,15"), "E"});
  // The page length of the H 99 83 record (its value is one less).
  auto print_with = [&](int length) {
    std::string vt = read_file(vt_file());
    size_t at = vt.find("H 99  83");
    EXPECT_NE(at, std::string::npos);
    std::string v = std::to_string(length - 1);
    vt.replace(at + static_cast<size_t>(vt_field_col(5)), 3, std::string(3 - v.size(), ' ') + v);
    write_file(vt_file(), vt);
    EXPECT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
    return split(read_file(print_text_path()), '\f');
  };
  std::vector<std::string> one = print_with(200);
  ASSERT_EQ(one.size(), 1u);
  std::vector<std::string> lines = lines_of(one[0]);
  int n = static_cast<int>(lines.size());
  ASSERT_GE(n, 24) << "a table long enough for the full reserve\n" << one[0];
  EXPECT_EQ(print_with(n + 13).size(), 1u);
  std::vector<std::string> two = print_with(n + 12);
  ASSERT_EQ(two.size(), 2u);
  // The total row's block (its count and three item lines) went over.
  auto total_row = [](const std::string& page) {
    std::vector<std::string> l = lines_of(page);
    return std::any_of(l.begin(), l.end(), [](const std::string& x) { return x.rfind("Total ", 0) == 0; });
  };
  EXPECT_FALSE(total_row(two[0])) << two[0];
  EXPECT_TRUE(total_row(two[1])) << two[1];
}

}  // namespace
}  // namespace zq::test
