// The loader of the compiled table specification: tables, dimensions,
// labels, factors, passes and the faults of a damaged file.
#include <gtest/gtest.h>

#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "tab/engine/tabcase.h"
#include "tests/support/run_process.h"
#include "tests/tab/tab_fixture.h"

namespace zq::test {
namespace {

class Loader : public TabJob {
 protected:
  // Continuation records, each full of letters.
  static std::string continuation(int records) {
    std::string out;
    for (int k = 0; k < records; ++k) out += "/" + std::string(kVtRecord - 1, 'x');
    return out;
  }
  // The text a message prints without a screen, when the loader reaches it.
  std::string printed() {
    auto r = run_in_child([this] {
      tab_hooks().answer = nullptr;
      if (!tab_spec_open(vt_file())) return 1;
      while (tab_spec_load() > 0) {
      }
      return 0;
    });
    return r.output;
  }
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
      // continuations that take the table's text past 255 characters
      {bytes.substr(0, kVtRecord) + continuation(3) + bytes.substr(kVtRecord), 5603},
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

// Each limit of the loader is the box of its setting, with the table the
// setting names; it ends the run.
TEST_F(Loader, EachLimitIsTheBoxOfItsSetting) {
  // Age and Region have sub-groups: two of Region, one of Age.
  std::vector<std::string> q = questionnaire();
  q.insert(q.begin() + 9, spec_line('S', {"1", "", "2"}, "Younger"));
  q.insert(q.end() - 1, spec_line('S', {"1", "", "2"}, "North and South"));
  q.insert(q.end() - 1, spec_line('S', {"3"}, "East"));
  ASSERT_EQ(compile(q), 0) << testing::PrintToString(shown);
  static std::vector<std::pair<std::string, long>> boxes;
  tab_hooks().answer = [](int msg, const std::vector<TabArg>& args) {
    if (msg == 5605) boxes.emplace_back(args.at(0).text, args.at(1).number);
    return -1;
  };
  struct Case {
    NumberSetting limit;
    int64_t value;
    std::vector<std::string> lines;
    const char* table;
  } cases[] = {
      {kSettingWeightLimit, 1, {spec_line('W', {"1"}, "1"), spec_line('W', {"4"}, "1"), t_line("1", "", "H"), "E"},
       "the weight variables"},
      {kSettingCodePositionLimit, 8, {spec_line('W', {"1"}, "1"), spec_line('W', {"2"}, "1"), t_line("1", "", "H"), "E"},
       "the code positions"},
      {kSettingSubgroupEntryLimit, 2, {t_line("2", "", "H"), t_line("4", "", "H"), "E"}, "the sub-groups of a tabulation pass"},
      {kSettingSubgroupQuestionLimit, 1, {t_line("2", "", "H"), t_line("4", "", "H"), "E"}, "the questions with sub-groups"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    tab_spec_reset();
    load(c.lines);
    set_setting_number(kLayerInstall, c.limit.n, c.value);
    boxes.clear();
    EXPECT_EQ(tab_spec_load(), -1);
    EXPECT_EQ(tab_spec().fault, 5605);
    EXPECT_EQ(boxes, (std::vector<std::pair<std::string, long>>{{c.table, c.limit.n}}));
    set_setting_number(kLayerInstall, c.limit.n, 1000);
    ASSERT_TRUE(tab_spec_open(vt_file()));
    EXPECT_EQ(tab_spec_load(), 1);
  }
}

// A table of a cell bitmap is kept at exactly 250,000 cells and left out
// with message 841 at one row more; the table after it keeps its number.
TEST_F(Loader, ABitmapTableOverItsCellLimitIsLeftOut) {
  // Question 1 has 498 codes (500 positions), question 2 has 499.
  std::vector<std::string> q = {spec_line('L', {"0"}, "1/2"), q_line(1, "", "Wide")};
  for (int c = 1; c <= 498; ++c) q.push_back(c_line(c, "Code " + std::to_string(c)));
  q.push_back(q_line(2, "", "Wider"));
  for (int c = 1; c <= 499; ++c) q.push_back(c_line(c, "Code " + std::to_string(c)));
  ASSERT_EQ(compile(q), 0) << testing::PrintToString(shown);
  static std::vector<long> cells;
  cells.clear();
  tab_hooks().answer = [](int msg, const std::vector<TabArg>& args) {
    if (msg == 841) cells.push_back(args.at(0).number);
    return -1;
  };
  load({t_line("1", "@", "1"), t_line("2", "@", "1"), t_line("1", "", "2"), "E"});
  ASSERT_EQ(tab_spec_load(), 1);
  TabSpecState& s = tab_spec();
  ASSERT_EQ(s.tables.size(), 2u);
  EXPECT_EQ(s.tables[0].rows * s.tables[0].cols, 250000);
  EXPECT_EQ(s.tables[0].bitmap.size(), 250000u / 8 + 1);
  EXPECT_EQ(s.tables[1].number, 3);
  EXPECT_EQ(s.tables[1].down, 2);
  EXPECT_EQ(cells, std::vector<long>{501L * 500});
  EXPECT_NE(printed().find(" A table with a cell bitmap has 250500 cells, more than 250,000:\n it is left out."),
            std::string::npos)
      << printed();
}

// A table whose continuations take its text past 255 characters ends the
// run with message 5603, naming the file, the record and the table's text.
TEST_F(Loader, ATableTextOverItsLimitEndsTheRun) {
  load({t_line("1", "", "H", "1(1)"), "E"});
  std::string bytes;
  ASSERT_TRUE(read_whole_file(vt_file(), bytes));
  write_file(vt_file(), bytes.substr(0, kVtRecord) + continuation(3) + bytes.substr(kVtRecord));
  std::string out = printed();
  EXPECT_NE(out.find(" DEMOA.VT, record 1: the table's text is over 255\n characters: 1(1)"), std::string::npos)
      << out;
  // The text grew to 80 + 3 x 79 characters; two continuations are 238.
  write_file(vt_file(), bytes.substr(0, kVtRecord) + continuation(2) + bytes.substr(kVtRecord));
  ASSERT_TRUE(tab_spec_open(vt_file()));
  tab_shown.clear();
  EXPECT_EQ(tab_spec_load(), 1);
  EXPECT_TRUE(tab_shown.empty()) << testing::PrintToString(tab_shown);
}

// A weight field names a label by "L" in its first column. Right-aligned
// (" L1") or with any other letter it is no question list either: the
// loader names the record and loads nothing, where it would have weighted
// by question 1.
TEST_F(Loader, AWeightFieldWithALetterOutOfPlaceEndsTheRun) {
  load({spec_line('L', {"1"}, "5"), t_line("1", "", "H", "", "", "", "L01", "U"), "E"});
  std::string bytes;
  ASSERT_TRUE(read_whole_file(vt_file(), bytes));
  std::string record = bytes.substr(kVtRecord, kVtRecord);
  size_t field7 = static_cast<size_t>(vt_field_col(7));
  ASSERT_EQ(record.substr(field7, 4), "L01U");
  ASSERT_TRUE(tab_spec_open(vt_file()));
  ASSERT_EQ(tab_spec_load(), 1) << testing::PrintToString(tab_shown);
  EXPECT_EQ(tab_spec().tables[0].weights7, std::vector<int>{5});
  struct Case {
    size_t field;
    const char* text;
  } cases[] = {{7, " L1U"}, {7, "1L U"}, {5, " L1 "}, {5, "L0X "}};
  for (const Case& c : cases) {
    std::string changed = record;
    changed.replace(field7, 4, "   U");
    changed.replace(static_cast<size_t>(vt_field_col(static_cast<int>(c.field))), 4, c.text);
    write_file(vt_file(), bytes.substr(0, kVtRecord) + changed + bytes.substr(2 * kVtRecord));
    std::string out = printed();
    std::string field = c.text;
    if (c.field == 7) field.pop_back();
    field.erase(field.find_last_not_of(' ') + 1);
    EXPECT_NE(out.find(" DEMOA.VT, record 2: the weight field \"" + field + "\" (field " + std::to_string(c.field) + ")"),
              std::string::npos)
        << c.text << "\n" << out;
  }
}

}  // namespace
}  // namespace zq::test
