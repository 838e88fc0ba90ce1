// The loader of the compiled table specification: tables, dimensions,
// labels, factors, passes and the faults of a damaged file.
#include <gtest/gtest.h>

#include "tab/engine/tabcase.h"
#include "tests/tab/tab_fixture.h"

namespace zq::test {
namespace {

class Loader : public TabJob {
 protected:
  void load(const std::vector<std::string>& lines) {
    ASSERT_EQ(valtab(lines), 0) << testing::PrintToString(shown);
    ASSERT_TRUE(open_for_tab());
  }
};

TEST_F(Loader, TablesLabelsAndFactors) {
  load({spec_line('L', {"3"}, "first part"), spec_line('W', {"2", "", "4"}, "0.25"),
        spec_line(' ', {"2", "/", "3"}, "4"), t_line("H", "", "2", "", "AG"), t_line("3", "@", "H"),
        spec_line('L', {"4"}, "after the first table"), "E"});
  ASSERT_EQ(tab_spec_load(), 1);
  TabSpecState& s = tab_spec();
  ASSERT_EQ(s.tables.size(), 2u);
  // H across: 1 + 2 rows and the across entry G; 4 age codes + 2 columns and entry A.
  EXPECT_EQ(s.tables[0].rows, 4);
  EXPECT_EQ(s.tables[0].cols, 7);
  EXPECT_EQ(s.tables[0].across, 6);
  EXPECT_EQ(static_cast<uint8_t>(s.tables[0].text[1]), 6);
  EXPECT_EQ(s.tables[1].bitmap.size(), static_cast<size_t>(6 * 3 / 8 + 1));
  EXPECT_EQ(s.labels[3], "first part");
  EXPECT_EQ(s.labels[4], "");  // after the first table: no effect
  EXPECT_DOUBLE_EQ(tab_factor(3, 1), 0.25);
  EXPECT_DOUBLE_EQ(tab_factor(4, 2), 4);
  EXPECT_DOUBLE_EQ(tab_factor(4, 3), 4);
  EXPECT_DOUBLE_EQ(tab_factor(1, 1), 1);
  EXPECT_EQ(tab_spec_load(), 0);
}

TEST_F(Loader, StatisticsCountsAndParts) {
  StatCounts c = tab_stat_count("ABG");
  EXPECT_EQ(c.down, 2);
  EXPECT_EQ(c.across, 1);
  c = tab_stat_count("Ax=5,C");
  EXPECT_EQ(c.down, 2);
  // A ';' before field 9 leaves the filter at field 11.
  std::string t = "T  1;  2" + std::string(13, ' ') + "1(1)";
  EXPECT_EQ(table_parts(t, 3, nullptr).filter_at, 21u);
  std::string u = "T  1   2" + std::string(9, ' ') + "AG;1(1)";
  TableParts p = table_parts(u, 3, nullptr);
  EXPECT_EQ(p.stats, "AG");
  EXPECT_EQ(u.substr(p.filter_at), "1(1)");
}

TEST_F(Loader, DamagedFilesEndTheRunWithTheirName) {
  load({t_line("1", "", "H"), "E"});
  std::string bytes;
  ASSERT_TRUE(read_whole_file(vt_file(), bytes));
  struct Case {
    std::string bytes;
    int message;
  } cases[] = {
      {bytes.substr(0, kVtRecord), 5601},       // no end record
      {bytes.substr(0, kVtRecord + 7), 5600},   // not whole records
      {std::string(kVtRecord, ' ').replace(0, 1, "E"), 5604},
      {"L 95" + std::string(kVtRecord - 4, ' ') + bytes, 5602},
  };
  for (const Case& c : cases) {
    write_file(vt_file(), c.bytes);
    tab_shown.clear();
    bool opened = tab_spec_open(vt_file());
    if (opened) {
      EXPECT_EQ(tab_spec_load(), -1) << c.message;
    }
    ASSERT_FALSE(tab_shown.empty()) << c.message;
    EXPECT_EQ(tab_shown.back(), c.message);
  }
}

}  // namespace
}  // namespace zq::test
