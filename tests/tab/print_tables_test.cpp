// PRINT to the job's text file: tables with their page headings, column
// heading blocks, counts and column percentages (a golden file); a wide
// table in panels; tables combined; damaged results and control files.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <filesystem>

#include "runtime/files/tempname.h"
#include "runtime/net/print.h"
#include "shell/core/jobs.h"
#include "shell/core/startup.h"
#include "shell/panels/panel_calls.h"
#include "tab/engine/results.h"
#include "tab/print/print_module.h"
#include "tests/support/cups_queue.h"
#include "tests/tab/print_fixture.h"

namespace zq::test {
namespace {

class PrintTables : public PrintJob {
 protected:
  void SetUp() override {
    PrintJob::SetUp();
    write_file(dir.path() + "DEMOA.PCF",
               "* the tests' layout\n:LAYOUT\nJOB=Job =1,1\nTABLE=Table =1,30\nTITLE==2,1\n");
  }
  // Age with its row groups: "Under 65" (18-29 to 45-64) holds "Under 45"
  // (18-29 and 30-44).
  static std::vector<std::string> age_groups() {
    std::vector<std::string> q = grouped_questionnaire();
    std::vector<std::string> groups{spec_line('S', {"1", "", "3"}, "Under 65"), spec_line('S', {"1", "", "2"}, "Under 45")};
    // Behind Age's last code, 65+.
    auto at = std::find(q.begin(), q.end(), c_line(4, "65+"));
    q.insert(at + 1, groups.begin(), groups.end());
    return q;
  }
  // The pages of the text file.
  std::vector<std::string> pages() const {
    std::vector<std::string> out(1);
    for (char c : read_file(print_text_path())) {
      if (c == '\f') out.emplace_back();
      else out.back() += c;
    }
    return out;
  }
};

TEST_F(PrintTables, TablesPrintedToTheTextFile) {
  tabulate({t_line("1", "", "H"), t_line("1", "", "2"), t_line("1", "", "3"), t_line("4", "", "2"),
            spec_line('P', {"1", "", "4"}, "13"), "E"});
  EXPECT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  EXPECT_TRUE(shown_msg(kPanelPrintDone.msg));
  expect_golden("PRINT.txt", read_file(print_text_path()));
  EXPECT_EQ(pages().size(), 4u) << "a page a table";
}

// Heading records add their texts to the layout's element of their kind,
// each on its own line and column (line 0 the element's own); a kind the
// layout does not place is not printed.
TEST_F(PrintTables, HeadingRecordsStandWithTheirLayoutElements) {
  tabulate({spec_line('H', {"6", "", "3", "", "5"}, "Second title line"), spec_line('H', {"1", "", "0", "", "12"}, "(copy)"),
            spec_line('H', {"4", "", "1", "", "1"}, "No element"), t_line("1", "", "2"), spec_line('P', {"1"}), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  EXPECT_EQ(text.rfind("Job DEMOA  (copy)            Table 1\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n    Second title line\n\n"), std::string::npos) << "the title's element is on line 2\n" << text;
  EXPECT_EQ(text.find("No element"), std::string::npos) << text;
}

// The same tables to the printer, a queue of a real spooler: the job is the
// text file's pages between the printer's start and end texts.
TEST_F(PrintTables, ThePrintersQueueReceivesTheTablesBetweenItsStartAndEndTexts) {
  if (!CupsQueue::available()) GTEST_SKIP() << "CUPS is not installed";
  CupsQueue cups;
  ASSERT_EQ(cups.start("TABLESQ"), "");
  tabulate({t_line("1", "", "H"), t_line("1", "", "2"), t_line("1", "", "3"), t_line("4", "", "2"),
            spec_line('P', {"1", "", "4"}, "13"), "E"});
  PrinterDefinition& d = print_dest_state().def;
  d.destination = 3;
  d.queue = "ZQ/TABLESQ";
  d.copies = 1;
  d.banner = "TABLES";
  d.start_text = "<start>";
  d.end_text = "<end>";
  temp_name_state().directory = cups.dir().path() + "tmp/";
  print_dest_state().print_dir = cups.dir().path();
  print_dest_state().job_name = "DEMO";
  ASSERT_EQ(print_tables(1), 1) << testing::PrintToString(tab_shown);
  // After the tables, on a page of its own, the index of printed tables:
  // each table's heading lines but that of the job's name.
  EXPECT_EQ(cups.job(), "title=TABLES copies=1\n<start>" + read_file(golden_path("PRINT.txt")) +
                            "\f\nGender\nAge by Gender\nChannels by Gender\nAge by Region\n<end>\f")
      << cups.error_log();
  EXPECT_FALSE(std::filesystem::exists(print_index_path())) << "the index file is not kept";
}

// The index's lines hold the page each table begins on when the layout
// places the page number.
TEST_F(PrintTables, ThePrintersIndexNamesEachTablesPage) {
  if (!CupsQueue::available()) GTEST_SKIP() << "CUPS is not installed";
  CupsQueue cups;
  ASSERT_EQ(cups.start("INDEXQ"), "");
  write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nJOB=Job =1,1\nTITLE==2,1\nPAGE=Page =2,40\n");
  // Pages of 15 lines from the second table on.
  tabulate({t_line("1", "", "2"), spec_line('H', {"99", "", "83", "", "15"}), t_line("4", "", "2"), t_line("1", "", "3"),
            spec_line('P', {"1", "", "3"}), "E"});
  PrinterDefinition& d = print_dest_state().def;
  d.destination = 3;
  d.queue = "ZQ/INDEXQ";
  d.copies = 1;
  temp_name_state().directory = cups.dir().path() + "tmp/";
  print_dest_state().print_dir = cups.dir().path();
  print_dest_state().job_name = "DEMO";
  ASSERT_EQ(print_tables(1), 1) << testing::PrintToString(tab_shown);
  std::string job = cups.job();
  size_t at = job.rfind("\f\n");
  ASSERT_NE(at, std::string::npos) << job;
  // The page length set before the second table leaves a row or two a page.
  std::string pad(26, ' ');
  EXPECT_EQ(job.substr(at), "\f\nAge by Gender" + pad + "Page 1\nAge by Region" + pad + "Page 2\nChannels by Gender" +
                                pad.substr(5) + "Page 8\n\f")
      << job;
}

// With option 30 the printer's run has no index.
TEST_F(PrintTables, Option30LeavesThePrintersIndexOut) {
  if (!CupsQueue::available()) GTEST_SKIP() << "CUPS is not installed";
  CupsQueue cups;
  ASSERT_EQ(cups.start("NOINDEXQ"), "");
  tabulate({t_line("1", "", "2"), p_line("1", "", "30"), "E"});
  PrinterDefinition& d = print_dest_state().def;
  d.destination = 3;
  d.queue = "ZQ/NOINDEXQ";
  d.copies = 1;
  temp_name_state().directory = cups.dir().path() + "tmp/";
  print_dest_state().print_dir = cups.dir().path();
  print_dest_state().job_name = "DEMO";
  ASSERT_EQ(print_tables(1), 1) << testing::PrintToString(tab_shown);
  std::string job = cups.job();
  EXPECT_NE(job.find("65+"), std::string::npos) << job;
  EXPECT_EQ(job.find('\f'), job.size() - 1) << "one page, no index page after it: " << job;
}

TEST_F(PrintTables, AWideTableIsPrintedInPanelsWithTheStubRepeated) {
  // A page of 40 characters holds the stub (24) and two columns of 8.
  tabulate({spec_line('H', {"99", "", "80", "", "40"}), t_line("4", "", "2"), spec_line('P', {"1"}), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), 2u) << read_file(print_text_path());
  EXPECT_NE(p[0].find("North"), std::string::npos);
  EXPECT_EQ(p[0].find("East"), std::string::npos);
  EXPECT_NE(p[1].find("East"), std::string::npos);
  for (const std::string& page : p) {
    EXPECT_NE(page.find("18-29"), std::string::npos) << "the stub on every panel";
    EXPECT_NE(page.find("Table 1"), std::string::npos);
  }
}

// Item 1 of a P record numbers its first table and its next page. A P
// record marked B is read again for each further panel of its table, so
// that every panel begins at the record's page number; without B the
// panels count their pages on. The next record's table counts on from both.
TEST_F(PrintTables, ABRecordIsReadAgainForEachPanelOfItsTable) {
  write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nJOB=Job =1,1\nTABLE=Table =1,14\nPAGE=Page =1,27\nTITLE==2,1\n");
  // A page of 40 characters holds the stub (24) and two columns of 8.
  tabulate({spec_line('H', {"99", "", "80", "", "40"}), t_line("4", "", "2"), t_line("H", "", "1"),
            spec_line('P', {"1", "", "", "", "", "B"}, "1/7/5"), spec_line('P', {"2"}), "E"});
  struct Case {
    char mark;
    std::vector<std::string> page_numbers;
  } cases[] = {{'B', {"Page 5", "Page 5", "Page 6"}}, {' ', {"Page 5", "Page 6", "Page 7"}}};
  for (const Case& c : cases) {
    // The first P record's mark (field 6) as the case has it.
    std::string vt = read_file(vt_file());
    size_t p = 0;
    while (p < vt.size() && vt.compare(p, 4, "P  1") != 0) p += kVtRecord;
    ASSERT_LT(p, vt.size());
    vt[p + static_cast<size_t>(vt_field_col(6))] = c.mark;
    write_file(vt_file(), vt);
    ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
    std::vector<std::string> pg = pages();
    ASSERT_EQ(pg.size(), 3u) << read_file(print_text_path());
    for (size_t k = 0; k < pg.size(); ++k) {
      std::string head = pg[k].substr(0, pg[k].find('\n'));
      EXPECT_NE(head.find(c.page_numbers[k]), std::string::npos) << c.mark << " page " << k << ": " << head;
      EXPECT_NE(head.find(k < 2 ? "Table 7" : "Table 8"), std::string::npos) << c.mark << " page " << k << ": " << head;
    }
    EXPECT_NE(pg[0].find("North"), std::string::npos);
    EXPECT_EQ(pg[0].find("East"), std::string::npos);
    EXPECT_NE(pg[1].find("East"), std::string::npos);
    EXPECT_NE(pg[2].find("Male"), std::string::npos);
    if (c.mark == 'B') expect_golden("PRINT-reread.txt", read_file(print_text_path()));
  }
}

// A P record marked S prints its tables side by side: the first panel of
// each in turn, then the next panel of each.
// A B record whose items end in a statistics row: each panel, read again,
// ends in its own mean row.
TEST_F(PrintTables, ABRecordsPanelsEachEndInTheirStatisticsRows) {
  tabulate({spec_line('H', {"99", "", "80", "", "40"}), t_line("4", "", "2"),
            spec_line('P', {"1", "", "", "", "", "B"}, "21"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> pg = pages();
  ASSERT_EQ(pg.size(), 2u) << read_file(print_text_path());
  // The means of Age (codes 1 to 4) in each panel's columns.
  const char* means[] = {"       2       2", "       2       3"};
  for (size_t k = 0; k < pg.size(); ++k) {
    std::string page = pg[k];
    page.erase(page.find_last_not_of('\n') + 1);
    std::string last = page.substr(page.rfind('\n') + 1);
    ASSERT_GE(last.size(), 24u) << page;
    EXPECT_EQ(last.substr(24), means[k]) << page;
    EXPECT_LT(page.find("\nTotal"), page.rfind('\n')) << "the mean row under the total\n" << page;
  }
}

TEST_F(PrintTables, TablesSideBySidePrintPanelByPanel) {
  // A page of 40 characters holds the stub (24) and two columns of 8.
  tabulate({spec_line('H', {"99", "", "80", "", "40"}), t_line("4", "", "2"), t_line("4", "", "1"),
            spec_line('P', {"1", "", "2", "S"}, "13"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> pg = pages();
  ASSERT_EQ(pg.size(), 4u) << read_file(print_text_path());
  // Tables side by side print their rows' item lines without the counts.
  size_t young = pg[0].find("\n18-29");
  ASSERT_NE(young, std::string::npos) << pg[0];
  std::string first = pg[0].substr(young + 1, pg[0].find('\n', young + 1) - young - 1);
  EXPECT_EQ(first.substr(24), "     40%     50%") << pg[0];
  struct Page {
    const char* table;
    const char* row;
    const char* column;
  } want[] = {{"Table 1", "18-29", "North"}, {"Table 2", "Male", "North"}, {"Table 1", "18-29", "East"},
              {"Table 2", "Male", "East"}};
  for (size_t k = 0; k < pg.size(); ++k) {
    EXPECT_NE(pg[k].find(want[k].table), std::string::npos) << k << "\n" << pg[k];
    EXPECT_NE(pg[k].find(want[k].row), std::string::npos) << k << "\n" << pg[k];
    EXPECT_NE(pg[k].find(want[k].column), std::string::npos) << k << "\n" << pg[k];
  }
  EXPECT_EQ(pg[0].find("East"), std::string::npos);
  EXPECT_EQ(pg[3].find("North"), std::string::npos);
}

// Value-text lists give cells texts: counts of 1 in the code rows (H 98
// 3), percentages below 30 and of exactly 50 (H 98 4); the total row keeps
// its numbers. An H 98 1 record prints two rows from the row of code 2.
TEST_F(PrintTables, ValueTextsAndTheRowLimit) {
  tabulate({spec_line('H', {"98", "", "3"}, "|1,one"), spec_line('H', {"98", "", "4"}, "=30,low,|50,half"),
            spec_line('H', {"98", "", "1", "", "2", "", "2"}), t_line("4", "", "2"), spec_line('P', {"1"}, "13"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  expect_golden("PRINT-value-texts.txt", text);
  auto row = [&](const std::string& stub) {
    size_t at = text.find("\n" + stub);
    return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  };
  auto cells = [](const std::string& line) {
    std::vector<std::string> out;
    for (size_t at = 24; at < line.size(); at += 8) out.push_back(line.substr(at, 8));
    return out;
  };
  EXPECT_EQ(cells(row("30-44")), (std::vector<std::string>{"     one", "       *", "     one", "       *"}));
  EXPECT_EQ(cells(row("45-64")), (std::vector<std::string>{"     one", "       *", "       *", "     one"}));
  EXPECT_EQ(cells(row("Total")).front(), "       5");
  size_t at = text.find("\n30-44");
  std::string percents = text.substr(text.find('\n', at + 1) + 1);
  percents = percents.substr(0, percents.find('\n'));
  EXPECT_EQ(percents.substr(24), "     low            half") << percents;
  EXPECT_EQ(row("18-29"), "") << "before the first row";
  EXPECT_EQ(row("65+"), "") << "past the limit";
}

// Code 0 (an age answered 0) has no text of its own: an H 99 11 setting
// gives its stub text; option 9 prints its row first.
TEST_F(PrintTables, TheTextOfCode0ComesFromItsSetting) {
  std::vector<std::vector<std::string>> cs = cases();
  cs[3][1] = "0";
  tabulate({spec_line('H', {"99", "", "11"}, "No answer"), t_line("1", "", "2"),
            p_line("1", "", "9"), "E"},
           cs);
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  size_t zero = text.find("\nNo answer");
  ASSERT_NE(zero, std::string::npos) << text;
  EXPECT_LT(zero, text.find("\n18-29")) << "the row of code 0 first\n" << text;
  std::string row = text.substr(zero + 1, text.find('\n', zero + 1) - zero - 1);
  EXPECT_EQ(row.substr(24), "       1       1       *") << row;
}

// Rows sorted by the North column, larger first; with option 70 the row
// of 30-44, a tenth of the total column's base and so below the 15 per
// cent of H 98 11, is left out of the sorting and follows the others.
TEST_F(PrintTables, Option70LeavesRowsBelowTheThresholdOutOfTheSorting) {
  std::vector<std::vector<std::string>> cs;
  auto add = [&](const char* age, const char* region, int n) {
    for (int k = 0; k < n; ++k) cs.push_back({"1", age, "1", region, "10"});
  };
  add("1", "2", 3);
  add("2", "1", 1);
  add("3", "1", 2);
  add("3", "2", 2);
  add("4", "2", 2);
  tabulate({spec_line('H', {"98", "", "11"}, "15"), t_line("4", "", "2"), p_line("1", "", "", "4/1"),
            p_line("1", "", "70", "4/1"), "E"},
           cs);
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  std::vector<std::vector<std::string>> orders(1);
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find('\n', at), text.size());
    std::string l = text.substr(at, end - at);
    if (l.find('\f') != std::string::npos) orders.emplace_back();
    for (const char* stub : {"18-29", "30-44", "45-64", "65+"})
      if (l.find(stub) != std::string::npos && l.find(stub) < 24) orders.back().push_back(stub);
    at = end + 1;
  }
  ASSERT_EQ(orders.size(), 2u) << text;
  EXPECT_EQ(orders[0], (std::vector<std::string>{"45-64", "30-44", "18-29", "65+"})) << text;
  EXPECT_EQ(orders[1], (std::vector<std::string>{"45-64", "18-29", "65+", "30-44"})) << text;
}

// An item with p3 of -6 makes its rows cumulative: the frequency line
// prints each column's running sum of the counts so far (a zero count its
// zero character; once the sum has reached the table's first base row, 0),
// and the item line the running sum as a percentage.
TEST_F(PrintTables, CumulativeLinesPrintRunningSums) {
  tabulate({t_line("4", "", "2"), t_line("H", "", "3", "", "1"), spec_line('P', {"1", "", "2"}, "13//-6"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  expect_golden("PRINT-cumulative.txt", text);
  auto line_after = [&](const std::string& stub, int n) {
    size_t at = text.find("\n" + stub);
    for (int k = 0; k < n && at != std::string::npos; ++k) at = text.find('\n', at + 1);
    return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  };
  EXPECT_EQ(line_after("30-44", 0).substr(24), "       3       *       2       *");
  EXPECT_EQ(line_after("30-44", 1).substr(24), "     60%     50%    100%");
  EXPECT_EQ(line_after("65+", 0).substr(24), "       5       2       *       *");
  EXPECT_EQ(line_after("65+", 1).substr(24), "    100%    100%    100%    100%");
  // Channels, with its base row of the four cases that name one: the
  // running sum reaches it at Two, and the later counts print 0.
  std::vector<std::string> counts;
  for (const char* stub : {"One", "Two", "Three", "Other"}) counts.push_back(line_after(stub, 0).substr(24));
  EXPECT_EQ(counts, (std::vector<std::string>{"       2", "       4", "       0", "       0"}));
}

// A table with a base row (a statistics list of kind 1: the cases that
// name a channel) prints it once, below the column heading block and above
// the code rows, labelled by the control file's first base text; a type 13
// item prints in it too. With option 13 the base row is left out.
TEST_F(PrintTables, BaseRowsPrintOnceAboveTheBody) {
  write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nJOB=Job =1,1\nTABLE=Table =1,30\nTITLE==2,1\n:BASES\nNaming one\n");
  tabulate({t_line("4", "", "3", "", "1"), t_line("4", "", "3", "", "1"), p_line("1", "", "", "13"),
            p_line("2", "", "13", "13"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), 2u) << read_file(print_text_path());
  expect_golden("PRINT-base-rows.txt", read_file(print_text_path()));
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(p[0], "\nNaming one"), 1u) << p[0];
  size_t base = p[0].find("\nNaming one"), rule = p[0].find("\n                        ----");
  ASSERT_NE(base, std::string::npos);
  EXPECT_LT(rule, base) << "below the column heading block";
  EXPECT_LT(base, p[0].find("\nOne")) << "above the code rows";
  // Its counts by region: all four cases, one in North, two in South, one in East.
  std::string row = p[0].substr(base + 1, p[0].find('\n', base + 1) - base - 1);
  EXPECT_EQ(row.substr(24), "       4       1       2       1") << row;
  EXPECT_EQ(count(p[1], "Naming one"), 0u) << "option 13 leaves it out\n" << p[1];
  EXPECT_NE(p[1].find("\nOne"), std::string::npos);
}

// A label behind the base row's letter replaces the control file's; kinds
// 5 to 8 print their control file line (k - 4) after the words of message
// 6926. Base rows print their counts as whole numbers; a type 11 item
// prints only in the base row that it takes as its base.
TEST_F(PrintTables, BaseRowLabelsAndTheirItemLines) {
  write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nJOB=Job =1,1\nTABLE=Table =1,30\nTITLE==2,1\n:BASES\nNaming one\n");
  // The label runs past field 9: the statistics list ends at the ';'.
  std::string labelled = t_line("4", "", "3");
  labelled.resize(17, ' ');
  labelled += "1=Those with a channel,;";
  tabulate({labelled, t_line("4", "", "3", "", "D"), p_line("1", "2", "", "11"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), 2u) << read_file(print_text_path());
  size_t at = p[0].find("\nThose with a channel");
  ASSERT_NE(at, std::string::npos) << p[0];
  EXPECT_EQ(p[0].find("Naming one"), std::string::npos) << p[0];
  // Its item line of type 11: against itself, 100%.
  size_t next = p[0].find('\n', at + 1);
  std::string items = p[0].substr(next + 1, p[0].find('\n', next + 1) - next - 1);
  EXPECT_NE(items.find("100%"), std::string::npos) << p[0];
  EXPECT_NE(p[1].find("\nAlso: Naming one"), std::string::npos) << p[1];
}

// Each panel of a wide table and each further page of a panel begins with
// the base rows, after its column heading block.
TEST_F(PrintTables, BaseRowsBeginEachPanelAndPage) {
  write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nJOB=Job =1,1\nTABLE=Table =1,30\nTITLE==2,1\n:BASES\nNaming one\n");
  // A page of 40 characters holds the stub (24) and two columns of 8; one
  // of 30 lines holds a part of the rows.
  tabulate({spec_line('H', {"99", "", "80", "", "40"}), spec_line('H', {"99", "", "83", "", "30"}),
            t_line("4", "", "3", "", "1"), p_line("1", "", "", "13"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> p = pages();
  ASSERT_GT(p.size(), 2u) << read_file(print_text_path());
  expect_golden("PRINT-base-rows-pages.txt", read_file(print_text_path()));
  for (const std::string& page : p) {
    size_t base = page.find("\nNaming one");
    ASSERT_NE(base, std::string::npos) << page;
    EXPECT_EQ(page.find("Naming one", base + 2), std::string::npos) << "once a page\n" << page;
    EXPECT_LT(page.find("\n                        ----"), base) << page;
  }
}

// The lines of a base row by the print record's options: its counts, then
// its item lines (type 11 against itself, 13 against the column's total).
TEST_F(PrintTables, OptionsChooseTheLinesOfABaseRow) {
  write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nJOB=Job =1,1\nTABLE=Table =1,30\nTITLE==2,1\n:BASES\nNaming one\n");
  const std::string counts = "Naming one                     4       1       2       1";
  const std::string own = "                            100%    100%    100%    100%";
  const std::string of_total = "                             57%     50%    100%     33%";
  const std::string own_stub = "Naming one                  100%    100%    100%    100%";
  struct Case {
    const char* options;
    const char* items;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", "11,13", {counts, own, of_total}},
      {"13", "11,13", {}},
      {"34", "11,13", {counts}},
      {"33", "11,13", {own_stub}},
      {"2", "11,13", {own_stub, of_total}},
      {"2,63", "11,13", {counts, own, of_total}},
      {"84", "11,13", {counts, own, of_total}},
      {"84", "13,11", {}},
  };
  // One print record a case, each printing the table on a page of its own.
  std::vector<std::string> lines{t_line("4", "", "3", "", "1")};
  for (const Case& c : cases) lines.push_back(p_line("1", "", c.options, c.items));
  lines.push_back("E");
  tabulate(lines);
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), cases.size()) << read_file(print_text_path());
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(std::string("options ") + cases[k].options + " items " + cases[k].items);
    const std::string& text = p[k];
    // The lines between the column heading block's rule and the first code row.
    size_t rule = text.find("\n                        ----");
    ASSERT_NE(rule, std::string::npos) << text;
    size_t from = text.find('\n', rule + 1) + 1, to = text.find("\nOne", from - 1);
    ASSERT_NE(to, std::string::npos) << text;
    std::vector<std::string> got;
    for (size_t at = from; at <= to;) {
      size_t end = text.find('\n', at);
      got.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    EXPECT_EQ(got, cases[k].lines) << text;
  }
}

// The data interchange file of a table with a base row holds it above the
// code rows, as the page does; chart text holds no base rows.
TEST_F(PrintTables, DataFilesHoldTheBaseRowsButChartTextNot) {
  write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nTABLE=Table =1,1\nTITLE==1,12\n:BASES\nNaming one\n");
  tabulate({t_line("4", "", "3", "", "1"), p_line("1", "", "", "13"), "E"});
  ASSERT_EQ(print_tables(6), 1) << testing::PrintToString(tab_shown);  // DIF
  const JobState& j = job_state();
  std::string dif = read_file(job_host_path(j.data_path[2], j.job_name) + "/A-0001.DIF");
  size_t base = dif.find("\"Naming one\""), one = dif.find("\"One\"");
  ASSERT_NE(base, std::string::npos) << dif;
  EXPECT_LT(base, one) << dif;
  ASSERT_EQ(print_tables(4), 1) << testing::PrintToString(tab_shown);  // chart text
  std::string chart = read_file(print_text_path());
  EXPECT_NE(chart.find("One"), std::string::npos) << chart;
  EXPECT_EQ(chart.find("Naming one"), std::string::npos) << chart;
}

// In the box of option 18 the base rows stand inside it, parted from the
// body by a rule of the box, on the table's first page and on its next.
TEST_F(PrintTables, BaseRowsStandInTheBox) {
  write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nJOB=Job =1,1\nTABLE=Table =1,30\nTITLE==2,1\n:BASES\nNaming one\n");
  std::string kept = startup_state().printer.box_text;
  startup_state().printer.box_text = "124 61 45 97 98 99 100 101 102 43 103 104 0";
  tabulate({spec_line('H', {"99", "", "83", "", "30"}), t_line("4", "", "3", "", "1"), p_line("1", "", "18", "13"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  startup_state().printer.box_text = kept;
  std::string text = read_file(print_text_path());
  expect_golden("PRINT-base-rows-box.txt", text);
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), 2u) << text;
  for (const std::string& page : p) {
    size_t base = page.find("\nNaming one");
    ASSERT_NE(base, std::string::npos) << page;
    // Its count and percentage lines, then the rule.
    size_t after = page.find('\n', page.find('\n', base + 1) + 1);
    EXPECT_EQ(page.substr(after + 1, 34), std::string(24, ' ') + "g-------+-") << page;
  }
}

TEST_F(PrintTables, TablesCombinedPrintAsOne) {
  tabulate({t_line("1", "", "2"), t_line("1", "", "2"), spec_line('P', {"1", "", "2", "+"}), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), 1u) << "one table printed";
  // Five cases counted twice: the total row's total is 10.
  size_t at = p[0].rfind("Total");
  ASSERT_NE(at, std::string::npos);
  std::string row = p[0].substr(at, p[0].find('\n', at) - at);
  EXPECT_NE(row.find(" 10 "), std::string::npos) << row;
}

TEST_F(PrintTables, ADamagedTableIsSaidAndTheOthersArePrinted) {
  tabulate({t_line("1", "", "2"), t_line("4", "", "2"), spec_line('P', {"1", "", "2"}), "E"});
  std::string path = results_path(table_print().results_base, 0);
  std::string bytes = read_file(path);
  // Table 2 begins one cell late and the file holds one cell more: table 1
  // is a cell longer than its questions give, table 2 as long.
  bytes[12] = static_cast<char>(bytes[12] + 1);
  bytes[4] = static_cast<char>(bytes[4] + 1);
  write_file(path, bytes);
  ASSERT_EQ(print_tables(3), 1);
  EXPECT_TRUE(shown_msg(kPanelPrintCellCount.msg));
  std::string text = read_file(print_text_path());
  EXPECT_EQ(text.find("Table 1"), std::string::npos) << "nothing of the table whose cells were not read";
  EXPECT_NE(text.find("Table 2"), std::string::npos);
  EXPECT_EQ(read_file(path), bytes) << "the results are left as they were";
}

TEST_F(PrintTables, WithoutResultsOrWithABadControlFileNothingIsWritten) {
  tabulate({t_line("1", "", "2"), spec_line('P', {"1"}), "E"});
  std::string pcf = dir.path() + "DEMOA.PCF";
  std::string eleven = ":BASES\n";
  for (int k = 1; k <= 11; ++k) eleven += "Base " + std::to_string(k) + "\n";
  write_file(pcf, eleven);
  EXPECT_EQ(print_tables(3), -1);
  EXPECT_TRUE(shown_msg(kPanelPrintSectionFull.msg));
  EXPECT_FALSE(std::filesystem::exists(print_text_path()));
  std::filesystem::remove(pcf);
  ASSERT_TRUE(std::filesystem::remove(results_directory_path(results_base())));
  tab_shown.clear();
  EXPECT_EQ(print_tables(3), -1);
  EXPECT_TRUE(shown_msg(kPanelPrintNoResults.msg));
  EXPECT_FALSE(std::filesystem::exists(print_text_path()));
}

TEST_F(PrintTables, RowsAreRankedByTheSortColumnOrByLabel) {
  std::vector<std::vector<std::string>> cs;
  for (const char* age : {"3", "3", "3", "1", "2", "2", "4", "4", "4", "4"}) cs.push_back({"1", age, "", age[0] == '4' ? "2" : "1", ""});
  tabulate({t_line("4", "", "2"), t_line("4", "", "2"), t_line("4", "", "2"), spec_line('P', {"1"}, "4"),
            spec_line('P', {"2"}, "4/1"), p_line("3", "", "86", "4"), "E"},
           cs);
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  auto order = [](const std::string& page) {
    std::vector<std::pair<size_t, std::string>> at;
    for (const char* label : {"18-29", "30-44", "45-64", "65+"}) at.emplace_back(page.find(std::string("\n") + label), label);
    std::sort(at.begin(), at.end());
    std::string out;
    for (const auto& [k, l] : at) out += l + " ";
    return out;
  };
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(order(p[0]), "65+ 45-64 30-44 18-29 ") << "by the total column";
  EXPECT_EQ(order(p[1]), "45-64 30-44 18-29 65+ ") << "by North, where 65+ has none";
  EXPECT_EQ(order(p[2]), "18-29 30-44 45-64 65+ ") << "by label";
}

// Each item line prints the row's cells against the base its type names:
// 15 a row of the column, 16 a cell of another column, 17 nothing, 18 an
// index against the first column counted on the row, 19 a column of each
// block of columns.
TEST_F(PrintTables, ItemLinesPrintEachCellAgainstTheBaseItsTypeNames) {
  // Age (rows) by Region: 18-29 has North 1 and South 1 of the columns'
  // totals 2, 2 and 1 (East); 30-44 has South 1.
  tabulate({t_line("4", "", "2"), spec_line('P', {"1"}, "13,15/4,16/1/1,17,18,19/0/2"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  expect_golden("PRINT-items.txt", text);
  auto lines_after = [&](const std::string& label) {
    std::vector<std::string> out;
    size_t at = text.find("\n" + label);
    for (size_t k = 0; k < 7 && at != std::string::npos; ++k) {
      size_t end = text.find('\n', at + 1);
      out.push_back(text.substr(at + 1, end - at - 1));
      at = end;
    }
    return out;
  };
  std::vector<std::string> young = lines_after("18-29");
  ASSERT_EQ(young.size(), 7u) << text;
  EXPECT_EQ(young[1], young[2]) << "row 4 is the total row: the column's share";
  EXPECT_EQ(young[3], "                            200%    100%    100%") << "16/1/1: against North's 18-29";
  EXPECT_EQ(young[4], "") << "17 prints empty";
  // The index against the total column: North 1 of 2 against 2 of 5.
  EXPECT_EQ(young[5], "                            100%    125%    125%");
  // Blocks of two columns, each against its first: Total and North, South
  // and East (East has none).
  EXPECT_EQ(young[6], "                            100%     50%    100%");
  std::vector<std::string> middle = lines_after("30-44");
  ASSERT_EQ(middle.size(), 7u) << text;
  EXPECT_EQ(middle[3], "                            100%            100%") << "16/1/1: the same base in every column";
  EXPECT_EQ(middle[5], "                            100%            250%");
}

// Items 11 and 12 print each cell against the base that the table's
// statistics list names at their place: "1" first, a base row (the cases
// counted in the column), "6" second, a base column (the cases counted in
// the row); a place with no base prints empty cells.
TEST_F(PrintTables, ItemLines11And12PrintAgainstTheTablesBases) {
  // Channels (multi-coded) by gender: men 1,3 / 1,2,4 / none; women 2 / 4.
  tabulate({t_line("1", "", "3", {}, "16"), p_line("1", "", "", "11,12,14,13"), t_line("1", "", "3"), p_line("2", "", "", "11"),
            "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  expect_golden("PRINT-bases.txt", text);
  auto lines_after = [&](const std::string& label, size_t n, size_t from = 0) {
    std::vector<std::string> out;
    size_t at = text.find("\n" + label, from);
    for (size_t k = 0; k < n && at != std::string::npos; ++k) {
      size_t end = text.find('\n', at + 1);
      out.push_back(text.substr(at + 1, end - at - 1));
      at = end;
    }
    return out;
  };
  std::vector<std::string> one = lines_after("One", 5);
  ASSERT_EQ(one.size(), 5u) << text;
  // Two men of the four people with a channel have One: 50% of all, and
  // both men with a channel (the third has none).
  EXPECT_EQ(one[1], "                             50%    100%") << "11: against the cases counted in each column";
  EXPECT_EQ(one[2], one[3]) << "12: the row's cases, as 14 the row's total, since gender is single-coded";
  EXPECT_NE(one[1], one[4]) << "11 against the people, 13 against the answers";
  std::vector<std::string> plain = lines_after("One", 2, text.find("Table 2"));
  ASSERT_EQ(plain.size(), 2u) << text;
  EXPECT_EQ(plain[1], "") << "no base named: the line prints empty";
}

// The column question's groups stand over their columns under spanners:
// Region's subgroup over North and South (East in none); without
// subgroups one group of all codes under the question's title, and with
// option 43 none.
TEST_F(PrintTables, ColumnGroupsStandOverTheirColumnsUnderSpanners) {
  ASSERT_EQ(compile(grouped_questionnaire()), 0)
      << testing::PrintToString(shown);
  tabulate({t_line("4", "", "2"), t_line("1", "", "2"), t_line("1", "", "2"), spec_line('P', {"1", "", "2"}),
            p_line("3", "", "43"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  expect_golden("PRINT-spanners.txt", read_file(print_text_path()));
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), 3u);
  // Stub 24, columns of 8: the spanner over North and South takes the 15
  // positions after the boundary in front of North (positions 34 to 48).
  auto line_with = [](const std::string& page, const std::string& text) {
    size_t at = page.find(text);
    if (at == std::string::npos) return std::string();
    size_t from = page.rfind('\n', at) + 1;
    return page.substr(from, page.find('\n', at) - from);
  };
  std::string rule = line_with(p[0], "*-");
  EXPECT_EQ(rule, std::string(33, ' ') + "*-------------*") << p[0];
  EXPECT_EQ(line_with(p[0], "South\n"), std::string(38, ' ') + "South") << "the text wrapped and centred";
  EXPECT_NE(line_with(p[0], "North and"), "");
  EXPECT_EQ(line_with(p[1], "*-"), std::string(33, ' ') + "*-------------*") << "Male and Female under Gender";
  EXPECT_NE(line_with(p[1], "Gender\n"), "");
  EXPECT_EQ(line_with(p[2], "*-"), "") << "option 43: no spanner";
}

// Each row group of the row question is set off by a blank line (a rule
// with option 41) under its text; with option 1 it ends in its subtotal
// row, which sums its rows and takes the row items as any row; option 59
// indents the rows by their level; with option 67 a group is closed only
// at the table's end.
TEST_F(PrintTables, RowGroupsEndInTheirSubtotalRows) {
  ASSERT_EQ(compile(age_groups()), 0) << testing::PrintToString(shown);
  tabulate({t_line("1", "", "2"), t_line("1", "", "2"), t_line("1", "", "2"), p_line("1", "", "1,59", "13"),
            spec_line('P', {"2"}), p_line("3", "", "1,41,67"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  expect_golden("PRINT-subtotals.txt", read_file(print_text_path()));
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), 3u);
  auto lines_of = [](const std::string& page, const std::string& start) {
    std::vector<std::string> out;
    for (size_t at = page.find("\n" + start); at != std::string::npos; at = page.find("\n" + start, at + 1)) {
      size_t from = at + 1;
      out.push_back(page.substr(from, page.find('\n', from) - from));
    }
    return out;
  };
  // Cases by age and gender: 18-29 a man and a woman, 30-44 a woman, 45-64
  // and 65+ a man. Under 45: 3 (1 and 2); under 65: 4 (2 and 2).
  std::vector<std::string> sub = lines_of(p[0], "  Subtotal");
  ASSERT_EQ(sub.size(), 1u) << p[0];
  EXPECT_EQ(sub[0], "  Subtotal                     3       1       2") << "indented two levels";
  sub = lines_of(p[0], " Subtotal");
  ASSERT_EQ(sub.size(), 1u) << p[0];
  EXPECT_EQ(sub[0], " Subtotal                      4       2       2");
  EXPECT_EQ(lines_of(p[0], "  18-29").size(), 1u) << "the rows indented by their level";
  EXPECT_EQ(lines_of(p[0], "65+").size(), 1u) << "a row outside every group: no indent";
  EXPECT_EQ(lines_of(p[1], "Subtotal").size(), 0u) << "without option 1 no subtotal rows";
  EXPECT_NE(p[1].find("\n\nUnder 65\n\nUnder 45\n18-29"), std::string::npos) << p[1];
  // Option 67: both groups stay open to the table's end, taking in every
  // row from their first on.
  std::vector<std::string> late = lines_of(p[2], "Subtotal");
  ASSERT_EQ(late.size(), 2u) << p[2];
  EXPECT_LT(p[2].find("65+"), p[2].find("Subtotal")) << p[2];
  for (const std::string& l : late) EXPECT_EQ(l, "Subtotal                       5       3       2");
  EXPECT_NE(p[2].find("\n----"), std::string::npos) << "option 41: rules";
}

// Ten row groups open at once end the print before that table prints; the
// tables before it stay printed whole.
TEST_F(PrintTables, MoreThanNineLevelsOfRowGroupsEndThePrint) {
  // A score of ten codes, its groups 1 to 10, 1 to 9, ... 1 to 1.
  std::vector<std::string> q = grouped_questionnaire();
  q.push_back(q_line(6, "", "Score"));
  for (int c = 1; c <= 10; ++c) q.push_back(c_line(c, "Score " + std::to_string(c)));
  for (int c = 10; c >= 1; --c) q.push_back(spec_line('S', {"1", "", std::to_string(c).c_str()}, "Up to " + std::to_string(c)));
  ASSERT_EQ(compile(q), 0) << testing::PrintToString(shown);
  tabulate({t_line("1", "", "4"), t_line("1", "", "6"), spec_line('P', {"1", "", "2"}), "E"});
  EXPECT_EQ(print_tables(3), -1);
  EXPECT_TRUE(shown_msg(kPanelPrintSubtotalLevels.msg));
  std::string text = read_file(print_text_path());
  EXPECT_NE(text.find("Table 1"), std::string::npos);
  EXPECT_EQ(text.find("Table 2"), std::string::npos) << text;
}

// With option 18 each panel stands in a box of the printer's box
// characters: the top rule over the column heading block, vertical lines at
// the stub's edge, the column group's edges and the right edge, the rule
// under the column texts joined to them, rules between row groups (option
// 41) joined to them too, and the bottom rule under the total row.
TEST_F(PrintTables, Option18DrawsTheTableBox) {
  // The vertical line '|', the heading's '=', the body's '-', the corners
  // a b c d, the tees e (bottom) f (top), the cross '+', the tees g (left)
  // h (right).
  std::string kept = startup_state().printer.box_text;
  startup_state().printer.box_text = "124 61 45 97 98 99 100 101 102 43 103 104 0";
  ASSERT_EQ(compile(age_groups()), 0) << testing::PrintToString(shown);
  tabulate({t_line("4", "", "2"), p_line("1", "", "18,41"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  startup_state().printer.box_text = kept;
  std::string text = read_file(print_text_path());
  expect_golden("PRINT-box.txt", text);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  auto line_of = [&](const std::string& start) {
    for (const std::string& l : lines)
      if (l.rfind(start, 0) == 0) return l;
    return std::string();
  };
  // The stub of 24 and four columns of 8 (Total, North, South, East), the
  // group over North and South: boundaries at 24, 32, 48 and 56.
  auto rule = [](char left, char horizontal, char inner, char right) {
    std::string l = std::string(24, ' ') + left + std::string(7, horizontal) + inner + std::string(15, horizontal) + inner +
                    std::string(7, horizontal) + right;
    return l;
  };
  EXPECT_EQ(line_of(std::string(24, ' ') + "a"), rule('a', '=', 'f', 'b')) << text;
  EXPECT_EQ(line_of(std::string(24, ' ') + "g="), rule('g', '=', '+', 'h')) << text;
  EXPECT_EQ(line_of(std::string(24, ' ') + "g-"), rule('g', '-', '+', 'h')) << "the rule between groups";
  EXPECT_EQ(line_of(std::string(24, ' ') + "c"), rule('c', '-', 'e', 'd')) << text;
  std::string row = line_of("18-29");
  ASSERT_EQ(row.size(), 57u) << row;
  for (size_t at : {24u, 32u, 48u, 56u}) EXPECT_EQ(row[at], '|') << row;
  EXPECT_EQ(line_of("Total").back(), '|');
  EXPECT_LT(text.find("\nTotal"), text.find(std::string(24, ' ') + "c")) << "the bottom rule under the total row";
}

// The text in the Japanese code page (932) read as UTF-8 through the C
// library's converter, as a reader of the printed file would read it.
std::string from_cp932(const std::string& text) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "no converter";
  std::string in = text, out(text.size() * 3 + 16, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t left = in.size(), room = out.size();
  size_t r = iconv(cd, &from, &left, &to, &room);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "not in the code page at byte " + std::to_string(in.size() - left);
  out.resize(out.size() - room);
  return out;
}

// With a two-byte box set chosen (H 99 88) the box is drawn in two-byte
// characters, each two positions wide: the file reads in the Japanese code
// page as light box-drawing lines, a vertical line at each boundary.
TEST_F(PrintTables, TwoByteBoxCharactersDrawTheBoxInTheJapaneseCodePage) {
  ASSERT_EQ(compile(age_groups()), 0) << testing::PrintToString(shown);
  tabulate({spec_line('H', {"99", "", "88", "", "2"}), t_line("4", "", "2"), p_line("1", "", "18,41"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  expect_golden("PRINT-box2.txt", text);
  std::string utf8 = from_cp932(text);
  // Boundaries at 24, 32, 48 and 56, each character two positions wide.
  auto rule = [](const char* left, const char* inner, const char* right) {
    auto run = [](int n) {
      std::string r;
      for (int k = 0; k < n; ++k) r += "\u2500";
      return r;
    };
    return "\n" + std::string(24, ' ') + left + run(3) + inner + run(7) + inner + run(3) + right + "\n";
  };
  EXPECT_NE(utf8.find(rule("\u250c", "\u252c", "\u2510")), std::string::npos) << utf8;
  EXPECT_NE(utf8.find(rule("\u251c", "\u253c", "\u2524")), std::string::npos) << "the rules inside\n" << utf8;
  EXPECT_NE(utf8.find(rule("\u2514", "\u2534", "\u2518")), std::string::npos) << "the bottom rule\n" << utf8;
  const std::string v = "\u2502";
  EXPECT_NE(utf8.find("\n18-29" + std::string(19, ' ') + v + "     2" + v + "     1       1" + v + "     *" + v + "\n"),
            std::string::npos)
      << utf8;
  EXPECT_NE(utf8.find(std::string(24, ' ') + v + "      " + v + "\u2500"), std::string::npos) << "the spanner's rule\n" << utf8;
}

// A chart text of a table with more columns than a chart shows gets the
// chart's note; its labels are cut to 12 characters.
TEST_F(PrintTables, ChartTextNotesATableWiderThanAChart) {
  std::vector<std::string> q{spec_line('L', {"0"}, "1/2"), q_line(1, "", "Day")};
  for (const char* d : {"Monday morning", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday", "Holiday"})
    q.push_back(c_line(static_cast<int>(q.size() - 1), d));
  q.push_back(q_line(2, "", "Age"));
  q.push_back(c_line(1, "Young"));
  q.push_back(c_line(2, "Old"));
  ASSERT_EQ(compile(q), 0) << testing::PrintToString(shown);
  tabulate({t_line("1", "", "2"), p_line("1", "", "3"), "E"}, {{"1", "1"}, {"2", "2"}, {"8", "1"}});
  ASSERT_EQ(print_tables(4), 1) << testing::PrintToString(tab_shown);
  std::string chart = read_file(print_text_path());
  EXPECT_NE(chart.find("\nCOLUMNS \"Total\" \"Monday morni\" \"Tuesday\""), std::string::npos) << chart;
  EXPECT_NE(chart.find("\nCHART BARS\nNOTE \"the chart shows the first 8 columns\"\nSERIES R1 R2 R3:\n"), std::string::npos)
      << chart;
}

// Typed mode: the print records come from the keyboard, one a dialog; an
// empty line is asked again, and Esc (or the input's end) ends them.
std::vector<std::string>& typed_lines() {
  static std::vector<std::string> lines;
  return lines;
}

TEST_F(PrintTables, TypedPrintRecordsPrintTheirTables) {
  tabulate({t_line("1", "", "2"), t_line("4", "", "2"), spec_line('P', {"1", "", "2"}), "E"});
  tab_hooks().dialog = [](int msg, std::vector<std::string>& v) {
    if (msg != kPanelPrintTyped.msg || typed_lines().empty()) return false;
    v[0] = typed_lines().front();
    typed_lines().erase(typed_lines().begin());
    return v[0] != "<Esc>";
  };
  std::string lower = spec_line('P', {"2"});
  lower[0] = 'p';
  typed_lines() = {"", lower, "<Esc>", spec_line('P', {"1"})};
  ASSERT_EQ(print_tables(3, true), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), 1u) << "table 2 only: Esc ended the records";
  EXPECT_NE(p[0].find("Region"), std::string::npos) << p[0];
  EXPECT_EQ(typed_lines().size(), 1u) << "nothing asked after Esc";
  // The compiled records are not read: without a line typed no table is
  // printed, and the run ends as at E.
  typed_lines().clear();
  std::filesystem::remove(print_text_path());
  EXPECT_EQ(print_tables(3, true), 1);
  EXPECT_EQ(read_file(print_text_path()).find("Gender"), std::string::npos);
}

TEST_F(PrintTables, DestinationWords) {
  tabulate({t_line("1", "", "2"), spec_line('P', {"1"}), "E"});
  EXPECT_EQ(print_tables(0), 1) << "no word: nothing";
  EXPECT_EQ(print_tables(9), 1) << "the typed mode's word alone: nothing";
  EXPECT_FALSE(std::filesystem::exists(print_text_path()));
  EXPECT_EQ(print_tables(5), 1) << "TEXT: the text file too";
  EXPECT_TRUE(std::filesystem::exists(print_text_path()));
  std::filesystem::remove(print_text_path());
  EXPECT_EQ(print_tables(4), 1) << "DATA, the chart text, there too";
  EXPECT_EQ(read_file(print_text_path()).rfind("@0\nTITLE: ", 0), 0u);
}

}  // namespace
}  // namespace zq::test

namespace zq::test {
namespace {

// The lines of a printed text from the line beginning with `from` up to
// the line before the one beginning with `to`.
std::vector<std::string> lines_between(const std::string& text, const std::string& from, const std::string& to) {
  std::vector<std::string> out;
  size_t at = text.find("\n" + from);
  if (at == std::string::npos) return out;
  for (++at; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(at, end - at);
    if (!to.empty() && l.rfind(to, 0) == 0) break;
    out.push_back(l);
    at = end + 1;
  }
  return out;
}

// Option 2 leaves out the counts of the code rows and of the total row:
// a row prints its item lines alone, its stub on the first of them, and a
// row without items prints nothing; the subtotal row keeps its counts.
TEST_F(PrintTables, Option2LeavesOutTheCountsOfCodeAndTotalRows) {
  ASSERT_EQ(compile(age_groups()), 0) << testing::PrintToString(shown);
  tabulate({t_line("4", "", "2"), t_line("4", "", "2"), t_line("4", "", "2"), p_line("1", "", "2", "13"),
            p_line("2", "", "2"), p_line("3", "", "1,2", "13"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  expect_golden("PRINT-option-2.txt", read_file(print_text_path()));
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), 3u) << read_file(print_text_path());
  // Age by region: 18-29 two of five, one in North and one in South.
  EXPECT_EQ(lines_between(p[0], "18-29", "30-44"), (std::vector<std::string>{"18-29                        40%     50%     50%"}))
      << p[0];
  std::vector<std::string> total = lines_between(p[0], "Total ", "");
  ASSERT_FALSE(total.empty()) << p[0];
  EXPECT_EQ(total[0], "Total                       100%    100%    100%    100%") << p[0];
  // No items: no row prints a line.
  EXPECT_EQ(p[1].find("\n18-29"), std::string::npos) << p[1];
  EXPECT_EQ(p[1].find("\nTotal"), std::string::npos) << p[1];
  // The subtotal rows print their counts above their percentages.
  std::vector<std::string> sub = lines_between(p[2], "Subtotal", "");
  ASSERT_GE(sub.size(), 2u) << p[2];
  EXPECT_EQ(sub[0].substr(24), "       3       1       2       *") << p[2];
  EXPECT_EQ(sub[1].substr(24), "     60%     50%    100%") << p[2];
}

// Two base rows, the second not the base of item 11: option 83 prints an
// empty line in place of the item after it, and with option 84 nothing;
// option 66 with option 8 puts a significance line under a base row's
// counts.
TEST_F(PrintTables, OptionsForTheLinesOfTwoBaseRows) {
  write_file(dir.path() + "DEMOA.PCF", ":LAYOUT\nJOB=Job =1,1\nTABLE=Table =1,30\nTITLE==2,1\n:BASES\nNaming one\nNaming two\n");
  struct Case {
    const char* options;
    const char* items;
  };
  const std::vector<Case> cases = {
      {"", "11,13"}, {"83", "11,13"}, {"84", "12,11,13"}, {"83,84", "12,11,13"}, {"8", ""}, {"8,66", ""},
  };
  std::vector<std::string> lines{t_line("4", "", "3", "", "12")};
  for (const Case& c : cases) lines.push_back(p_line("1", "", c.options, c.items));
  lines.push_back("E");
  tabulate(lines);
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), cases.size()) << read_file(print_text_path());
  std::string all;
  for (size_t k = 0; k < cases.size(); ++k) {
    const std::string& text = p[k];
    size_t rule = text.find("\n                        ----");
    ASSERT_NE(rule, std::string::npos) << text;
    size_t from = text.find('\n', rule + 1) + 1, to = text.find("\nOne", from - 1);
    ASSERT_NE(to, std::string::npos) << text;
    all += std::string("options ") + cases[k].options + " items " + cases[k].items + "\n" + text.substr(from, to + 1 - from);
  }
  expect_golden("PRINT-base-row-options.txt", all);
}

// A row limit of one row: the row of 65+, whose code line carries the
// letter L, prints past it with option 56 and not without.
TEST_F(PrintTables, Option56PrintsFlaggedCodesPastTheRowLimit) {
  std::vector<std::string> q = grouped_questionnaire();
  *std::find(q.begin(), q.end(), c_line(4, "65+")) = c_line(4, "65+;L");
  ASSERT_EQ(compile(q), 0) << testing::PrintToString(shown);
  tabulate({spec_line('H', {"98", "", "1", "", "1"}), t_line("4", "", "2"), t_line("4", "", "2"),
            spec_line('P', {"1"}), p_line("2", "", "56"), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::vector<std::string> p = pages();
  ASSERT_EQ(p.size(), 2u) << read_file(print_text_path());
  for (size_t k = 0; k < p.size(); ++k) {
    EXPECT_NE(p[k].find("\n18-29"), std::string::npos) << p[k];
    EXPECT_EQ(p[k].find("\n30-44"), std::string::npos) << p[k];
    EXPECT_EQ(p[k].find("\n45-64"), std::string::npos) << p[k];
    EXPECT_EQ(p[k].find("\n65+") != std::string::npos, k == 1) << p[k];
  }
}

}  // namespace
}  // namespace zq::test
