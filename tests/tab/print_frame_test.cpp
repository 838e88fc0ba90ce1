// PRINT's frame: the print control file, the print options, the print
// records read table by table, and the tables loaded from the results
// files TAB wrote, combined cell by cell; damaged results files.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/panels/panel_calls.h"
#include "tab/engine/results.h"
#include "tab/print/print_control.h"
#include "tab/print/print_spec.h"
#include "tests/tab/print_fixture.h"

namespace zq::test {
namespace {

// Fixture for the frame tests. Parser, options, loader and matrix all keep their state in
// table_print(), so the checks read that state after a call, and a later step in a test builds on
// what the earlier ones left there.
class PrintFrame : public PrintJob {
 protected:
  // A row of the matrix (across position a) from down index 1 to the total.
  static std::vector<double> column(int a) {
    std::vector<double> out;
    // The upper bound is taken from the state, so a table has to be loaded before this is called.
    // With the four age codes i runs from 1 to 6 and six values come back.
    for (int i = 1; i <= table_print().down_codes + 2; ++i) out.push_back(print_cell(a, i));
    return out;
  }
  static std::vector<std::string> records(std::initializer_list<std::string> lines) {
    std::vector<std::string> out;
    // The elements of an initializer_list are const, so each line is taken by value before it is
    // padded. The resize would also cut a line longer than 80 characters.
    for (std::string l : lines) {
      l.resize(80, ' ');
      out.push_back(l);
    }
    return out;
  }
};

// Parses lines held in memory first, then lets print_control_read find the file by itself, first
// without and then with a control file of the job.
TEST_F(PrintFrame, TheControlFileFillsItsSectionsAndLabelSlots) {
  std::vector<std::string> lines = {"* the house style",
                                    "before any heading is passed over",
                                    ":LAYOUT",
                                    "JOB=Job: =1,1",
                                    "no equals sign: passed over",
                                    "TITLE==2,-1",
                                    "COLOUR=red",
                                    ":BASES",
                                    "All respondents",
                                    ":STATS",
                                    "Mean",
                                    ":OPTIONS",
                                    "18",
                                    "3,18",
                                    "5",
                                    ":NOTES",
                                    "under a heading that is not listed",
                                    ":INDEX",
                                    "TABLE=Table =1,1"};
  EXPECT_EQ(print_control_parse("/x/DEMOA.PCF", lines), "");
  const PrintControl& c = table_print().control;
  // Three of the four lines under :LAYOUT are kept. The one without '=' is dropped, while the
  // unknown COLOUR stays as an entry of kind 0.
  ASSERT_EQ(c.layout.size(), 3u);
  EXPECT_EQ(c.layout[0].kind, 1);
  // The key ends at the first '=', so the value may hold further ones: "JOB=Job: =1,1" gives "Job:
  // =1,1".
  EXPECT_EQ(c.layout[0].value, "Job: =1,1");
  EXPECT_EQ(c.layout[1].kind, 6);
  EXPECT_EQ(c.layout[2].kind, 0) << "a key message 1235 does not list";
  EXPECT_TRUE(shown_msg(kPanelPrintUnknownKey.msg));
  EXPECT_EQ(c.bases, std::vector<std::string>{"All respondents"});
  EXPECT_EQ(c.stats, std::vector<std::string>{"Mean"});
  // Slots are counted from 0: "18" goes to slot 0, "3,18" to slot 1 and "5" to slot 2.
  EXPECT_EQ(table_print().labels[2], "5");
  ASSERT_EQ(c.index.size(), 1u);
  EXPECT_EQ(c.index[0].kind, 5);

  // Ten lines of a section are taken, an eleventh ends the reading.
  for (const char* section : {":OPTIONS", ":BASES", ":LAYOUT"}) {
    SCOPED_TRACE(section);
    std::vector<std::string> full = {section};
    for (int k = 1; k <= 10; ++k) full.push_back("TITLE=" + std::to_string(k));
    EXPECT_EQ(print_control_parse("/x/A.PCF", full), "");
    full.push_back("TITLE=11");
    // Cleared on every pass, so that the panel found below belongs to this section and not to the
    // one before it.
    tab_shown.clear();
    std::string why = print_control_parse("/x/A.PCF", full);
    EXPECT_EQ(why, "/x/A.PCF: " + std::string(section) + " has more than 10 lines (line 12)");
    EXPECT_TRUE(shown_msg(kPanelPrintSectionFull.msg));
  }
  // A blank line of :OPTIONS takes its slot.
  EXPECT_EQ(print_control_parse("/x/A.PCF", {":OPTIONS", " ", "", "9"}), "");
  EXPECT_EQ(table_print().labels[2], "9");
  // The installation's DEFAULT.PCF, the job having none: all five sections.
  EXPECT_EQ(print_control_read(), "");
  EXPECT_NE(table_print().control.path.find("DEFAULT.PCF"), std::string::npos);
  EXPECT_GE(table_print().control.layout.size(), 5u);
  EXPECT_FALSE(table_print().control.bases.empty());
  EXPECT_FALSE(table_print().control.stats.empty());
  EXPECT_FALSE(table_print().control.index.empty());
  EXPECT_EQ(table_print().labels[2], "18");
  // The job's own control file comes first.
  write_file(dir.path() + "DEMOA.PCF", ":BASES\nOwn base\n");
  EXPECT_EQ(print_control_read(), "");
  // Comparing the whole list shows that a new reading replaces the bases of DEFAULT.PCF and does
  // not add to them.
  EXPECT_EQ(table_print().control.bases, std::vector<std::string>{"Own base"});
  // Comments only: empty tables.
  EXPECT_EQ(print_control_parse("/x/A.PCF", {"* nothing"}), "");
  EXPECT_TRUE(table_print().control.layout.empty());
}

TEST_F(PrintFrame, OptionsToggleTestAndClear) {
  // Numbers from 1 to 96 are options. The 0, 97 and -2 in this list are passed over without
  // disturbing the others.
  print_options_toggle("3,3,5,0,97,-2,96");
  EXPECT_EQ(PrintOption(3), 0) << "two toggles";
  EXPECT_EQ(PrintOption(5), 1);
  EXPECT_EQ(PrintOption(96), 1);
  EXPECT_EQ(PrintOption(0), 0);
  EXPECT_EQ(PrintOption(97), 0);
  // With a mode PrintOption changes the option and returns its new state: 17 is set and gives 1,
  // then toggled and gives 0.
  EXPECT_EQ(PrintOption(17, kOptionSet), 1);
  EXPECT_EQ(PrintOption(17, kOptionToggle), 0);
  EXPECT_EQ(PrintOption(16, kOptionToggle), 1);
  // Option n is held in bit n - 1 of the first word, so 16 and 5 are bits 15 and 4. Option 96 is
  // also on, but lies in a later word.
  EXPECT_EQ(table_print().options[0], 1u << 15 | 1u << 4);
  print_options_clear();
  EXPECT_EQ(PrintOption(5), 0);
}

// The job is compiled only to have one open. Its records are then replaced by hand-made ones, and
// the label slots are filled directly in place of a control file.
TEST_F(PrintFrame, PrintRecordsAreReadTableByTable) {
  ASSERT_EQ(valtab({t_line("1", "", "H"), "E"}), 0);
  ASSERT_TRUE(open_for_tab());
  TablePrintState& s = table_print();
  s.labels[2] = "5";
  s.labels[7] = "1/2,4/-1/3,11=Base,3/2";
  tab_spec().records = records({
      "T  1   H",
      spec_line('L', {"7"}, "1/1,3/1"),
      spec_line('H', {"1", "", "1", "", "0"}, "The first heading"),
      spec_line('H', {"98", "", "6"}, "2.5,1,0,3.0,2.0"),
      spec_line('H', {"99", "", "81", "", "30"}),
      spec_line('H', {"99", "", "5"}),
      spec_line('W', {"1"}),
      spec_line(' ', {"1"}, "0.5"),
      spec_line(' ', {"2"}),
      spec_line('P', {"2", "", "3", "", "", "B", "7,9"}, "L7"),
      spec_line('P', {"0"}),
      spec_line('P', {"5", "", "4", "+", "", "", " "}, "2/1"),
      "E",
  });
  print_spec_start();
  // One call reads on through the settings records to the next P record that names a table, and
  // stops at its first table. The checks down to the next call all see the effect of the records
  // before that P.
  ASSERT_TRUE(print_spec_advance());
  EXPECT_EQ(s.first_table, 2);
  EXPECT_EQ(s.last_table, 3);
  EXPECT_EQ(s.current_table, 2);
  EXPECT_TRUE(s.rewind);
  EXPECT_TRUE(print_option(5) && print_option(7) && print_option(9)) << "slot 2's list, then the record's";
  EXPECT_EQ(s.item_text, "1/1,3/1") << "the L record replaced slot 7";
  // Item 1 of the list is written "1/1", which gives it one decimal.
  EXPECT_EQ(s.decimals_first, 1);
  EXPECT_EQ(s.headings, std::vector<std::string>{"1,1,0=The first heading"});
  EXPECT_DOUBLE_EQ(s.z_threshold, 2.5);
  EXPECT_EQ(s.significance_base, 1);
  // The text "2.5,1,0,3.0,2.0" is taken by position: 2.5 is the threshold, 1 the base, and the
  // fourth value, 3.0, the first of this array. A sixth value would fill index 2, but the text
  // ends at the fifth.
  EXPECT_DOUBLE_EQ(s.significance[0], 3.0);
  EXPECT_DOUBLE_EQ(s.significance[2], 0.0) << "a missing value counts as 0";
  EXPECT_EQ(s.stub_width, 30);
  EXPECT_TRUE(shown_msg(kPanelPrintNoSuchSetting.msg));
  ASSERT_GE(s.factors.size(), 3u);
  EXPECT_DOUBLE_EQ(s.factors[1], 0.5);
  // 1e29 marks a code without a factor, which keeps it apart from a factor of 0.
  EXPECT_DOUBLE_EQ(s.factors[2], 1e29) << "no factor text";
  // Still the same P record, 2 to 3: the call moves on to the next table without reading a further
  // record.
  ASSERT_TRUE(print_spec_advance());
  EXPECT_EQ(s.current_table, 3);
  // The next P record names no table: passed over, said; the one after it
  // has its last table below its first, so only its first is printed.
  ASSERT_TRUE(print_spec_advance());
  EXPECT_TRUE(shown_msg(kPanelPrintFirstTable.msg));
  EXPECT_EQ(s.first_table, 5);
  EXPECT_EQ(s.last_table, 5);
  EXPECT_EQ(s.combine, '+');
  EXPECT_TRUE(print_option(5)) << "a blank list takes slot 2's alone";
  // Option 7 came from the earlier P record and must not carry over into this one.
  EXPECT_FALSE(print_option(7));
  EXPECT_EQ(s.decimals_second, 1);
  EXPECT_FALSE(print_spec_advance()) << "E ends the run";
  EXPECT_EQ(s.stop, 1);
}

TEST_F(PrintFrame, NoEndRecordEndsTheRunNamingTheFile) {
  ASSERT_EQ(valtab({t_line("1", "", "H"), "E"}), 0);
  ASSERT_TRUE(open_for_tab());
  tab_spec().records = records({spec_line('P', {"1"})});
  print_spec_start();
  ASSERT_TRUE(print_spec_advance());
  // Running out of records returns false just as E does. The failure text is what tells the two
  // endings apart.
  EXPECT_FALSE(print_spec_advance());
  EXPECT_TRUE(shown_msg(kPanelPrintNoEnd.msg));
  EXPECT_NE(table_print().failure.find("DEMOA.VT"), std::string::npos) << table_print().failure;
}

TEST_F(PrintFrame, TablesAreLoadedWithTheirTotals) {
  tabulate({t_line("1", "", "H"), t_line("1", "", "2"), t_line("4", "", "2"), "E"});
  // Table 2: gender across, age down.
  ASSERT_EQ(print_table_load(2), 0);
  // Loading takes two steps: print_table_load selects the table, then print_cells_load fills the
  // matrix with its cells.
  ASSERT_TRUE(print_cells_load());
  const TablePrintState& s = table_print();
  EXPECT_EQ(s.across_codes, 2);
  EXPECT_EQ(s.down_codes, 4);
  // Down index 1 is code 0; the down total is at codes + 2.
  EXPECT_EQ(column(1), (std::vector<double>{0, 1, 0, 1, 1, 3}));
  // The two women are aged 30-44 and 18-29, so indexes 2 and 3 hold 1 each and the total is 2.
  EXPECT_EQ(column(2), (std::vector<double>{0, 1, 1, 0, 0, 2}));
  EXPECT_EQ(column(3), (std::vector<double>{0, 2, 1, 1, 1, 5})) << "the across total";
  // A table past the last tabulated: said, and the flag set.
  EXPECT_EQ(print_table_load(9), 1);
  EXPECT_TRUE(shown_msg(kPanelPrintNoSuchTable.msg));
  // A table that does not exist returns 1, whereas a results file that cannot be used returns -1.
  EXPECT_TRUE(table_print().table_missing);
}

TEST_F(PrintFrame, TablesOfOneShapeCombineCellByCell) {
  tabulate({t_line("1", "", "2"), t_line("1", "", "2"), t_line("4", "", "2"), "E"});
  ASSERT_EQ(print_table_load(1), 0);
  ASSERT_TRUE(print_cells_load());
  ASSERT_EQ(print_table_load(2), 0);
  // The matrix holds table 1, and the table selected last, 2, is added to it. With the second
  // argument true, as further down, the third argument is the operand instead: dividing by 2 turns
  // 6 back into 3.
  ASSERT_TRUE(print_cells_combine('+', false, 0, false, false, 1));
  EXPECT_EQ(column(1), (std::vector<double>{0, 2, 0, 2, 2, 6}));
  EXPECT_EQ(column(3), (std::vector<double>{0, 4, 2, 2, 2, 10})) << "totals summed too";
  ASSERT_TRUE(print_cells_combine('/', true, 2, false, false, 1));
  EXPECT_EQ(column(1), (std::vector<double>{0, 1, 0, 1, 1, 3}));
  ASSERT_TRUE(print_cells_combine('/', true, 0, false, false, 1));
  EXPECT_EQ(column(1), (std::vector<double>{0, 0, 0, 0, 0, 0})) << "a division by 0 gives 0";
  // Region by age has three columns where gender has two: refused, naming
  // both tables, and the matrix left as it was.
  ASSERT_EQ(print_table_load(1), 0);
  // The division by 0 left the matrix all zeros, so adding table 1 gives its plain counts.
  // Selecting a table does not itself touch the matrix.
  ASSERT_TRUE(print_cells_combine('+', false, 0, false, false, 1));
  ASSERT_EQ(print_table_load(3), 0);
  EXPECT_FALSE(print_cells_combine('+', false, 0, false, false, 1));
  EXPECT_TRUE(shown_msg(kPanelPrintShapesDiffer.msg));
  EXPECT_EQ(column(1), (std::vector<double>{0, 1, 0, 1, 1, 3}));
}

TEST_F(PrintFrame, DamagedResultsFilesAreSaidAndTheirTablesNotPrinted) {
  tabulate({t_line("1", "", "2"), t_line("4", "", "2"), "E"});
  std::string path = results_path(table_print().results_base, 0);
  std::string good = read_file(path);
  struct Case {
    const char* what;
    std::string bytes;
    int panel;
  };
  std::string cut = good.substr(0, good.size() - 256);
  std::string odd = good.substr(0, good.size() - 7);
  std::string count = good;
  // A record holds 31 cells, so this count asks for one record more than the file has.
  count[4] = static_cast<char>(count[4] + 31);   // the header's cell count raised past the file
  std::string offsets = good;
  offsets[12] = static_cast<char>(offsets[12] + 1);  // table 2 begins one cell late
  for (const Case& c : {Case{"cut by a record", cut, kPanelPrintTableUnread.msg},
                        Case{"cut inside a record", odd, kPanelPrintTableUnread.msg},
                        Case{"a cell count past the file", count, kPanelPrintTableUnread.msg},
                        Case{"offsets that disagree with the tables", offsets, kPanelPrintCellCount.msg}}) {
    SCOPED_TRACE(c.what);
    write_file(path, c.bytes);
    // Forgets the results file opened in the last pass, so that the loads below work from the
    // bytes just written.
    table_print().open = PrintResultsFile{};
    tab_shown.clear();
    int r1 = print_table_load(1), r2 = print_table_load(2);
    // Which of the two tables is hit depends on the damage, so one failure is enough.
    EXPECT_TRUE(r1 == -1 || r2 == -1);
    EXPECT_TRUE(shown_msg(c.panel)) << testing::PrintToString(tab_shown);
    EXPECT_EQ(read_file(path), c.bytes) << "the file is left as it was";
  }
  // A missing directory names itself.
  std::filesystem::remove(results_directory_path(table_print().results_base));
  // The load reports failure as text, empty on success, and here the text has to name the
  // directory that was removed.
  EXPECT_NE(print_directory_load().find("Y0"), std::string::npos);
}

}  // namespace
}  // namespace zq::test
