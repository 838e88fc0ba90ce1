// Tables computed from other tables: table expressions stored over a
// target table's cells, and a second results set the combined tables come
// from.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "shell/panels/panel_calls.h"
#include "tab/engine/results.h"
#include "tab/print/print_expression.h"
#include "tab/print/print_module.h"
#include "tab/print/print_spec.h"
#include "tests/tab/print_fixture.h"

namespace zq::test {
namespace {

class PrintExpression : public PrintJob {
 protected:
  // Tables 1 to 3 gender by age, table 4 region by age.
  static std::vector<std::string> tables() {
    return {t_line("1", "", "2"), t_line("1", "", "2"), t_line("1", "", "2"), t_line("4", "", "2"), "E"};
  }
  // The job's results (tables), and as the set OTHER the same tables with
  // every cell doubled.
  void tabulate_two_sets(const std::vector<std::string>& lines = tables()) {
    tabulate(lines);
    std::string own = results_base(), other = print_results_base("OTHER");
    std::filesystem::copy_file(results_directory_path(own), results_directory_path(other),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(table_print().files.size(), 1u);
    std::string bytes = read_file(results_path(own, 0));
    // The header record (the tables, the cell count, the offsets), a text
    // record a table, then the cells, 31 to a record.
    size_t tables = static_cast<uint8_t>(bytes[0]), count = static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8;
    for (size_t k = 0; k < count; ++k) {
      size_t at = (1 + tables) * 256 + (k / 31) * 256 + (k % 31) * 8;
      double v = 0;
      std::memcpy(&v, bytes.data() + at, 8);
      v *= 2;
      std::memcpy(bytes.data() + at, &v, 8);
    }
    write_file(results_path(other, 0), bytes);
  }
  // Across position a of table t (its matrix loaded from the set now
  // current), from down index 1 to the down total.
  static std::vector<double> column(int t, int a) {
    print_matrix_free();
    EXPECT_EQ(print_table_load(t), 0);
    EXPECT_TRUE(print_cells_load());
    std::vector<double> out;
    for (int i = 1; i <= table_print().down_codes + 2; ++i) out.push_back(print_cell(a, i));
    print_matrix_free();
    return out;
  }
  static std::string own_file() { return read_file(results_path(results_base(), 0)); }
  // Males by age (code 0, the four ages, the total).
  const std::vector<double> males{0, 1, 0, 1, 1, 3};
};

TEST_F(PrintExpression, StepsStoreTheirTablesOverTheTarget) {
  tabulate(tables());
  print_table_expression("3=1+2, 2=1*10#");
  EXPECT_TRUE(tab_shown.empty()) << testing::PrintToString(tab_shown);
  EXPECT_EQ(column(3, 1), (std::vector<double>{0, 2, 0, 2, 2, 6}));
  EXPECT_EQ(column(3, 3), (std::vector<double>{0, 4, 2, 2, 2, 10})) << "the totals formed again from the cells";
  EXPECT_EQ(column(2, 1), (std::vector<double>{0, 10, 0, 10, 10, 30}));
  EXPECT_EQ(column(1, 1), males) << "the sources as they were";
  // A step without an operator copies its table; one of the same table
  // twice combines it with itself.
  print_table_expression("1=3,2=1/1");
  EXPECT_EQ(column(1, 1), (std::vector<double>{0, 2, 0, 2, 2, 6}));
  EXPECT_EQ(column(2, 1), (std::vector<double>{0, 1, 0, 1, 1, 3})) << "0 where the table has 0";
  EXPECT_TRUE(table_print().matrix.empty());
}

TEST_F(PrintExpression, AStoredTableIsPrintedWithItsComputedCells) {
  // The expression runs where it stands among the print records: table 3
  // is printed first as it was counted, then as computed.
  tabulate({t_line("1", "", "2"), t_line("1", "", "2"), t_line("1", "", "2"), spec_line('P', {"3"}),
            spec_line('H', {"98", "", "8", "", "4"}, "3=1+2"), spec_line('P', {"3"}), "E"});
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  size_t at = text.rfind("Total");
  ASSERT_NE(at, std::string::npos) << text;
  std::string row = text.substr(at, text.find('\n', at) - at);
  EXPECT_NE(row.find(" 10"), std::string::npos) << "five cases counted twice: " << row;
  size_t first = text.find("\nTotal") + 1;
  ASSERT_LT(first, at);
  EXPECT_NE(text.substr(first, text.find('\n', first) - first).find(" 5"), std::string::npos);
}

TEST_F(PrintExpression, FaultsEndTheExpressionAndLeaveTheTargetAsItWas) {
  tabulate(tables());
  struct Case {
    const char* text;
    int panel;
  };
  for (const Case& c : {Case{"1+2", kPanelPrintExpressionNoTarget.msg}, Case{"3=4+4", kPanelPrintShapesDiffer.msg},
                        Case{"3=9+1", kPanelPrintNoSuchTable.msg}, Case{"3=1+9", kPanelPrintNoSuchTable.msg},
                        Case{"A B\\3=1+2", kPanelPrintResultsName.msg}, Case{"MISSING\\3=1+2", kPanelPrintNoResults.msg}}) {
    SCOPED_TRACE(c.text);
    std::string before = own_file();
    tab_shown.clear();
    print_table_expression(c.text);
    EXPECT_TRUE(shown_msg(c.panel)) << testing::PrintToString(tab_shown);
    EXPECT_EQ(own_file(), before);
    EXPECT_EQ(table_print().results_base, results_base()) << "the job's own set taken again";
  }
  // The step before a fault stays stored; the one behind it does not run.
  print_table_expression("3=1+2,2=4+4,1=3");
  EXPECT_EQ(column(3, 1), (std::vector<double>{0, 2, 0, 2, 2, 6}));
  EXPECT_EQ(column(1, 1), males);
}

TEST_F(PrintExpression, NamedSetsHoldTheTargetOrTheSources) {
  tabulate_two_sets();
  std::string own = results_base(), other = print_results_base("OTHER");
  // Named before '=': the target's set, and the sources' too.
  print_table_expression("OTHER\\3=1+2");
  EXPECT_EQ(table_print().results_base, own);
  EXPECT_EQ(column(3, 1), males) << "the job's own table 3 as it was";
  ASSERT_TRUE(print_results_use(other));
  EXPECT_EQ(column(3, 1), (std::vector<double>{0, 4, 0, 4, 4, 12}));
  ASSERT_TRUE(print_results_use(own));
  // Named after it: the sources' set, the target in the set of the start.
  print_table_expression("3=OTHER\\1*3#");
  EXPECT_EQ(table_print().results_base, own);
  EXPECT_EQ(column(3, 1), (std::vector<double>{0, 6, 0, 6, 6, 18}));
  // With a second set the table combined into the first comes from it.
  table_print().second_results = other;
  print_table_expression("2=1-1");
  table_print().second_results.clear();
  EXPECT_EQ(column(2, 1), (std::vector<double>{0, -1, 0, -1, -1, -3}));
}

TEST_F(PrintExpression, APrintRecordCombinesTablesOfTheSecondSetIntoItsFirst) {
  tabulate_two_sets({t_line("1", "", "2"), t_line("1", "", "2"), spec_line('P', {"1"}), spec_line('H', {"98", "", "8", "", "2"}, "OTHER"),
                     spec_line('P', {"1", "", "2", "+"}), "E"});
  PrintRun r;
  r.first = 1;
  r.last = 2;
  r.op = '+';
  r.own_set = results_base();
  r.second_set = print_results_base("OTHER");
  ASSERT_TRUE(print_table_run(r));
  EXPECT_EQ(table_print().results_base, results_base()) << "the own set taken again";
  EXPECT_EQ(table_print().table, 1);
  std::vector<double> sum;
  for (int i = 1; i <= 6; ++i) sum.push_back(print_cell(1, i));
  EXPECT_EQ(sum, (std::vector<double>{0, 3, 0, 3, 3, 9}));
  // The same through the print records (the second table printed): five
  // cases and ten in the total row.
  ASSERT_EQ(print_tables(3), 1) << testing::PrintToString(tab_shown);
  std::string text = read_file(print_text_path());
  size_t at = text.rfind("Total");
  ASSERT_NE(at, std::string::npos) << text;
  std::string row = text.substr(at, text.find('\n', at) - at);
  EXPECT_NE(row.find(" 15"), std::string::npos) << row;
  // A name that is no plain name is said, and no second set is taken.
  for (const char* name : {"../OTHER", "A B", ""}) {
    SCOPED_TRACE(name);
    tab_shown.clear();
    print_heading_record(spec_line('H', {"98", "", "8", "", "2"}, name));
    EXPECT_TRUE(shown_msg(kPanelPrintResultsName.msg));
    EXPECT_TRUE(table_print().second_results.empty());
  }
}

}  // namespace
}  // namespace zq::test
