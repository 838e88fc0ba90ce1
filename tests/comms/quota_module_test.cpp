// QUOTA: the lines of its list and listing, the .QUA snapshot file (its
// layout, reading it back, applying and comparing snapshots, damaged
// files), and the operations run by the real program on a copy of the
// demo installation without a terminal.
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "casedata/filter/filter.h"
#include "comms/quota/quota_module.h"
#include "runtime/core/bytes.h"
#include "tests/casedata/filter_fixture.h"
#include "tests/support/background_program.h"
#include "tests/support/golden_text.h"
#include "tests/support/installation_scope.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vq_writer.h"

namespace zq::test {
namespace {

QuotaEntry entry(uint16_t number, int kind, std::string condition, int32_t target, int32_t pending,
                 int32_t complete, std::string description = {}, uint16_t table = 0) {
  QuotaEntry e;
  e.cell.number = number;
  e.cell.table = table;
  e.cell.condition = std::move(condition);
  e.cell.target = target;
  e.cell.pending = pending;
  e.cell.complete = complete;
  e.kind = kind;
  e.description = std::move(description);
  return e;
}

TEST(QuotaLines, TheListLineHasItsColumns) {
  QuotaEntry e = entry(12, kQuotaInterview, "1(1)&2(3)", 40, 2, 38, "Women 18 to 24 in the north", 7);
  std::string line = quota_list_line(e);
  ASSERT_EQ(line.size(), 76u);
  EXPECT_EQ(line.substr(0, 18), "Women 18 to 24 in ");
  EXPECT_EQ(line.substr(19, 5), "12   ");
  EXPECT_EQ(line.substr(25, 4), "7   ");
  EXPECT_EQ(line.substr(30, 3), "Int");
  EXPECT_EQ(line.substr(35, 29), "1(1)&2(3)" + std::string(20, ' '));
  EXPECT_EQ(line.substr(65, 5), "40   ");
  EXPECT_EQ(line.substr(71, 5), "38   ");
  // No table number for a single cell.
  EXPECT_EQ(quota_list_line(entry(3, kQuotaSample, "", 5, 0, 0)).substr(25, 8), "     SMS");
}

TEST(QuotaLines, TheListingRightJustifiesWideAndNegativeNumbers) {
  struct Case {
    QuotaEntry e;
    std::string line;
  } cases[] = {
      {entry(1, kQuotaSample, "2(1)", 20, 3, 17), "    20        17       3    1    0  SMS Enabled  2(1)"},
      {entry(2, kQuotaInterview, "1(2)", 100000, -4, 70000, "Women", 3),
       "100000     70000      -4    2    3  Int Enabled  Women 1(2)"},
      {entry(3, kQuotaInterview, std::string(60, 'x'), 1, 0, 0),
       "     1         0       0    3    0  Int Enabled  " + std::string(49, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(quota_listing_line(c.e), c.line);
  QuotaEntry off = entry(4, kQuotaSample, "", 1, 0, 0);
  off.cell.flags = kCellDisabled;
  EXPECT_NE(quota_listing_line(off).find("SMS Disabled "), std::string::npos);
}

class QuotaSnapshots : public ::testing::Test {
 protected:
  std::string path() const { return dir_ / "JOB.QUA"; }
  void open(QuaFile& f) {
    std::string reason;
    InstallationScope in(dir_.path());
    ASSERT_TRUE(qua_open(f, path(), reason)) << reason;
  }
  static std::vector<QuotaEntry> cells(int count, int32_t base) {
    std::vector<QuotaEntry> out;
    for (int i = 1; i <= count; ++i)
      out.push_back(entry(static_cast<uint16_t>(i), kQuotaSample, "", 50, base + i, 2 * (base + i)));
    return out;
  }
  TempDir dir_;
};

TEST_F(QuotaSnapshots, ANewFileGetsItsHeaderAndSnapshotsFollowOneAnother) {
  QuaFile f;
  open(f);
  std::string bytes = read_file(path());
  ASSERT_EQ(bytes.size(), 80u);
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  EXPECT_EQ(le_u16(b, 0), 1);
  EXPECT_EQ(le_u16(b, 2), 80);
  EXPECT_EQ(le_u32(b, 4), 2u);
  EXPECT_EQ(le_u32(b, 8), 0u);
  EXPECT_EQ(le_u16(b, 12), 1);
  // Twelve cells take thirteen records; the next snapshot starts there.
  ASSERT_TRUE(qua_append(f, cells(12, 0), 1721053233));
  ASSERT_TRUE(qua_append(f, cells(3, 100), 1721060000));
  EXPECT_EQ(f.first_free, 2u + 13 + 4);
  bytes = read_file(path());
  ASSERT_EQ(bytes.size(), 80u * 18);
  b = reinterpret_cast<const unsigned char*>(bytes.data());
  EXPECT_EQ(le_u32(b, 4), 19u);
  EXPECT_EQ(le_u16(b, 80 * 1), 13);  // the first head, record 2
  EXPECT_EQ(le_u32(b, 80 * 1 + 2), 1721053233u);
  EXPECT_EQ(le_u16(b, 80 * 14), 4);  // the second, record 15
  EXPECT_EQ(le_u16(b, 80 * 2), 1);   // the first image: cell 1
  EXPECT_EQ(static_cast<int32_t>(le_u32(b, 80 * 2 + 20)), 2);
  for (size_t i = 24; i < 80; ++i) EXPECT_EQ(b[80 * 2 + i], 0) << i;
  // Another station reads them back.
  QuaFile g;
  open(g);
  uint32_t bad = 1;
  std::vector<QuotaSnapshot> all = qua_snapshots(g, bad);
  EXPECT_EQ(bad, 0u);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].head, 2u);
  EXPECT_EQ(all[1].head, 15u);
  EXPECT_EQ(all[1].time, 1721060000u);
  ASSERT_EQ(all[1].images.size(), 3u);
  EXPECT_EQ(all[1].images[2].number, 3);
  EXPECT_EQ(all[1].images[2].pending, 103);
  EXPECT_EQ(all[1].images[2].target, 50);
}

TEST_F(QuotaSnapshots, ShownAndComparedByCellNumber) {
  QuaFile f;
  open(f);
  ASSERT_TRUE(qua_append(f, cells(3, 0), 100));
  ASSERT_TRUE(qua_append(f, cells(2, 10), 200));
  uint32_t bad = 0;
  std::vector<QuotaSnapshot> all = qua_snapshots(f, bad);
  ASSERT_EQ(all.size(), 2u);
  // Itself: nothing gained.
  std::vector<QuotaEntry> now = cells(3, 50);
  quota_take_snapshot(now, all[0]);
  quota_subtract(now, all[0]);
  for (const QuotaEntry& e : now) EXPECT_EQ(e.cell.pending + e.cell.complete, 0) << e.cell.number;
  // The later one less the earlier one; cell 3, not in the later one, keeps
  // its current values less the earlier counts.
  now = cells(3, 50);
  quota_take_snapshot(now, all[1]);
  quota_subtract(now, all[0]);
  EXPECT_EQ(now[0].cell.pending, 10);
  EXPECT_EQ(now[0].cell.complete, 20);
  EXPECT_EQ(now[2].cell.pending, 50);
  // Now less a snapshot.
  now = cells(3, 50);
  quota_subtract(now, all[1]);
  EXPECT_EQ(now[1].cell.pending, 40);
  EXPECT_EQ(now[1].cell.complete, 80);
  EXPECT_EQ(now[2].cell.pending, 53);  // not in it: unchanged
}

TEST_F(QuotaSnapshots, DamagedFilesAreSaidAndNeverReadPast) {
  {
    QuaFile f;
    open(f);
    ASSERT_TRUE(qua_append(f, cells(3, 0), 100));
    ASSERT_TRUE(qua_append(f, cells(3, 0), 200));
  }
  // Cut inside the second snapshot: the first is read, the second is bad.
  ASSERT_EQ(truncate(path().c_str(), 80 * 8), 0);
  QuaFile f;
  open(f);
  uint32_t bad = 0;
  EXPECT_EQ(qua_snapshots(f, bad).size(), 1u);
  EXPECT_EQ(bad, 6u);
  // A head whose count runs past the first free record.
  std::string bytes = read_file(path());
  bytes[80 * 1] = 40;
  write_file(path(), bytes);
  QuaFile g;
  open(g);
  EXPECT_TRUE(qua_snapshots(g, bad).empty());
  EXPECT_EQ(bad, 2u);
  // A file that is no snapshot file is refused.
  write_file(path(), std::string(80, 'x'));
  QuaFile h;
  std::string reason;
  InstallationScope in(dir_.path());
  EXPECT_FALSE(qua_open(h, path(), reason));
  EXPECT_EQ(reason, "not a snapshot file");
}

// The real program on a copy of the demo whose job has cells.
class QuotaRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.copy_demo();
    // A compiled questionnaire for the job, which QUOTA needs.
    write_file(dir_ / "DEMO.VQ", vq_from_lines({q(1, "", "Sex"), c(1), c(2), q(2, "", "Age"), c(1), c(2)}).bytes());
    InstallationScope in(dir_.path());
    // The installation's default operator characters: OR ',', AND '&'.
    ASSERT_TRUE(filter_ops_use(test::default_ops()));
    QdtHandle h;
    ASSERT_EQ(qdt_open_file(h, data(), 0), 1);
    quota_cell_add(h, kQuotaSample, "L1=5(1)", 40, "North");
    quota_cell_add(h, kQuotaInterview, "1(1)", 25, "Men");
    quota_table_add(h, kQuotaInterview, 3, {{"2(1)", "2(2)"}}, 12);
    quota_count(h, ",2,3,", 4, 9);
    qdt_close(h);
  }
  std::string data() const { return dir_ / "DEMO.QDT"; }
  ProcessResult run(const std::string& operation, const std::string& input) {
    write_file(dir_ / "Q.CMD", "QUOTA " + operation + "\n");
    return run_program(ZQ_BINARY, {"P", dir_.path(), "MENU:Q.CMD"}, input);
  }
  std::vector<QuotaCell> cells() {
    InstallationScope in(dir_.path());
    QdtHandle h;
    std::vector<QuotaCell> out;
    if (qdt_open_file(h, data(), 0) != 1) return out;
    out = quota_cells(h);
    qdt_close(h);
    return out;
  }
  TempDir dir_;
};

// The output from its first line with the text on, times shown as '#'.
std::string listed(const std::string& output, const std::string& first) {
  size_t at = output.find(first);
  std::string text = at == std::string::npos ? output : output.substr(output.rfind('\n', at) + 1);
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] >= '0' && text[i] <= '9' && (text[i + 1] == ':' || text[i + 1] == '/') && i + 5 < text.size() &&
        text[i + 2] >= '0' && text[i + 2] <= '9') {
      size_t from = i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9' ? i - 1 : i;
      for (size_t k = from; k < from + 8 && k < text.size(); ++k)
        if (text[k] != ':' && text[k] != '/') text[k] = '#';
    }
  return text;
}

TEST_F(QuotaRun, PrintListsTheCellsAsTheGoldenText) {
  auto r = run("PRINT", "2\n\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  expect_golden_text(std::string(ZQ_SOURCE_DIR) + "/tests/golden/comms/quota_print.txt", listed(r.output, "Quota cells"));
}

TEST_F(QuotaRun, TheListOfTheCellsAsTheGoldenText) {
  auto r = run("LIST", "0\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  expect_golden_text(std::string(ZQ_SOURCE_DIR) + "/tests/golden/comms/quota_list.txt", listed(r.output, "Quota cells"));
}

// LIST without a terminal: a cell's target changed in its form, a new
// cell added from the list's last line, a cell deleted; each saved when
// the list is left, on new records, with the counts kept.
TEST_F(QuotaRun, ListChangesAddsAndDeletesCells) {
  std::vector<QuotaCell> before = cells();
  auto r = run("LIST", "2\n\n\n\n\n50\n\n\n\n0\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Add a new cell"), std::string::npos) << r.output;
  std::vector<QuotaCell> after = cells();
  ASSERT_EQ(after.size(), 4u) << r.output;
  EXPECT_EQ(after[1].number, 2);
  EXPECT_EQ(after[1].target, 50);
  EXPECT_EQ(after[1].pending, 4);
  EXPECT_EQ(after[1].complete, 9);
  EXPECT_NE(after[1].record, before[1].record);
  // A condition that does not read is said, and the form comes again.
  r = run("LIST", "5\n1\nNew one\n5(1\n1\n7\n\n\n0\n1\nNew one\n5(2)\n1\n7\n\n\n0\n0\n");
  EXPECT_NE(r.output.find("does not read at position"), std::string::npos) << r.output;
  after = cells();
  ASSERT_EQ(after.size(), 5u) << r.output;
  EXPECT_EQ(after[1].number, 5);  // a sample cell, after cell 1
  EXPECT_EQ(after[1].condition, "5(2)");
  EXPECT_EQ(after[1].target, 7);
  r = run("LIST", "Del 3\nYes\n0\n");
  after = cells();
  ASSERT_EQ(after.size(), 4u) << r.output;
  for (const QuotaCell& c : after) EXPECT_NE(c.number, 2) << r.output;
}

// COPY: a cell of another job's case data file offered in the cell form
// and added with a new number and no counts; a job without a case data
// file, or a name that is no job's, copies nothing and makes no file.
TEST_F(QuotaRun, CopyTakesCellsOfAnotherJob) {
  {
    InstallationScope in(dir_.path());
    QdtHandle h;
    ASSERT_EQ(qdt_open_file(h, dir_ / "OTHER.QDT", 0), 1);
    quota_cell_add(h, kQuotaInterview, "1(2)", 15, "Women");
    quota_count(h, ",1,", 3, 4);
    qdt_close(h);
  }
  auto r = run("COPY", "OTHER\n1\n\n\n\n\n\n\n\n\n0\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::vector<QuotaCell> after = cells();
  ASSERT_EQ(after.size(), 5u) << r.output;
  EXPECT_EQ(after[2].number, 5);
  EXPECT_EQ(after[2].condition, "1(2)");
  EXPECT_EQ(after[2].target, 15);
  EXPECT_EQ(after[2].pending, 0);
  EXPECT_EQ(after[2].complete, 0);
  for (const char* name : {"NOSUCH", "../DEMO"}) {
    r = run("COPY", std::string(name) + "\n");
    EXPECT_EQ(cells().size(), 5u) << r.output;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "NOSUCH.QDT"));
}

// GENERATE: the questions listed, two of them named, and a cell offered
// for every pair of their codes (the second question's code varying
// fastest), each saved in the lowest table number not in use.
TEST_F(QuotaRun, GenerateMakesATableOfEveryCombinationOfCodes) {
  std::string form = "\n\n\n\n10\n\n\n\n";
  auto r = run("GENERATE", "\n1 2\n" + form + form + form + form);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("1  Sex"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("2  Age"), std::string::npos) << r.output;
  InstallationScope in(dir_.path());
  QdtHandle h;
  ASSERT_EQ(qdt_open_file(h, data(), 0), 1);
  std::vector<QuotaEntry> after = quota_entries(h, 100);
  qdt_close(h);
  ASSERT_EQ(after.size(), 8u) << r.output;
  std::vector<std::string> conditions;
  for (const QuotaEntry& e : after) {
    if (e.cell.table != 1) continue;
    EXPECT_EQ(e.kind, kQuotaInterview);
    EXPECT_EQ(e.cell.target, 10);
    EXPECT_EQ(e.description, "code code");
    EXPECT_GE(e.cell.number, 5);
    conditions.push_back(e.cell.condition);
  }
  EXPECT_EQ(conditions, (std::vector<std::string>{"1(1)&2(1)", "1(1)&2(2)", "1(2)&2(1)", "1(2)&2(2)"}));
  // A question number that is not listed, or none, makes nothing.
  r = run("GENERATE", "\n7\n");
  EXPECT_EQ(cells().size(), 8u) << r.output;
  // Questions marked U or E are not offered: with no other, nothing is.
  write_file(dir_ / "DEMO.VQ", vq_from_lines({q(1, "U", "Sex"), c(1), c(2), q(2, "E", "Age"), c(1)}).bytes());
  r = run("GENERATE", "\n1 2\n" + form);
  EXPECT_NE(r.output.find("has no question to make cells from"), std::string::npos) << r.output;
  EXPECT_EQ(cells().size(), 8u) << r.output;
}

TEST(QuotaGenerate, TheNumbersTyped) {
  struct Case {
    const char* typed;
    std::vector<int> numbers;
  } cases[] = {
      {"", {}},
      {"1 2 3", {1, 2, 3}},
      {" 4,5;6 ", {4, 5, 6}},
      {"q7 and 12", {7, 12}},
      {"1 2 3 4 5 6 7 8 9 10 11 12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"99999999999999999999", {1000000}},
  };
  for (const Case& c : cases) EXPECT_EQ(quota_question_numbers(c.typed), c.numbers) << c.typed;
}

TEST(QuotaGenerate, TheLowestFreeTableNumber) {
  std::vector<QuotaEntry> entries = {entry(1, kQuotaSample, "", 1, 0, 0),
                                     entry(2, kQuotaInterview, "1(1)", 1, 0, 0, "", 1),
                                     entry(3, kQuotaInterview, "1(2)", 1, 0, 0, "", 2),
                                     entry(4, kQuotaInterview, "1(3)", 1, 0, 0, "", 4)};
  EXPECT_EQ(quota_free_table(entries), 3);
  entries.clear();
  for (uint16_t t = 1; t <= 99; ++t) entries.push_back(entry(t, kQuotaInterview, "1(1)", 1, 0, 0, "", t));
  EXPECT_EQ(quota_free_table(entries), 0);
}

TEST(QuotaGenerate, CombinationsInCodeOrderTheLastQuestionFastest) {
  ASSERT_TRUE(filter_ops_use(test::default_ops()));
  std::vector<QuotaQuestion> questions = {
      {4, "Region", {{1, "North  ", ""}, {3, "East", ""}}},
      {12, "Age", {{1, "18-29", ""}, {2, "30-44", ""}, {5, "65+", ""}}},
  };
  std::vector<std::pair<std::string, std::string>> made;
  std::vector<size_t> at;
  while (quota_next_combination(at, questions)) {
    QuotaEntry e = quota_combination_cell(questions, at, 7);
    EXPECT_EQ(e.kind, kQuotaInterview);
    EXPECT_EQ(e.cell.table, 7);
    made.push_back({e.cell.condition, e.description});
  }
  std::vector<std::pair<std::string, std::string>> want = {
      {"4(1)&12(1)", "North 18-29"}, {"4(1)&12(2)", "North 30-44"}, {"4(1)&12(5)", "North 65+"},
      {"4(3)&12(1)", "East 18-29"},  {"4(3)&12(2)", "East 30-44"},  {"4(3)&12(5)", "East 65+"}};
  EXPECT_EQ(made, want);
  // A question without codes, or no question, gives no cell.
  questions.push_back({20, "Open", {}});
  at.clear();
  EXPECT_FALSE(quota_next_combination(at, questions));
  at.clear();
  EXPECT_FALSE(quota_next_combination(at, {}));
}

TEST_F(QuotaRun, ZeroKeepsTheCellsWhereTheyAre) {
  std::vector<QuotaCell> before = cells();
  auto r = run("ZERO", "No\n");
  EXPECT_EQ(cells()[1].complete, 9) << r.output;
  r = run("ZERO", "Yes\n");
  std::vector<QuotaCell> after = cells();
  ASSERT_EQ(after.size(), 4u) << r.output;
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].record, before[i].record);
    EXPECT_EQ(after[i].pending, 0);
    EXPECT_EQ(after[i].complete, 0);
  }
}

TEST_F(QuotaRun, DeleteAndTheModeWord) {
  auto r = run("MODE", "1\n");
  InstallationScope in(dir_.path());
  {
    QdtHandle h;
    ASSERT_EQ(qdt_open_file(h, data(), 0), 1);
    EXPECT_EQ(quota_heads(h).mode, 1) << r.output;
    qdt_close(h);
  }
  r = run("DELETE", "No\n");
  EXPECT_EQ(cells().size(), 4u) << r.output;
  r = run("DELETE", "Yes\n");
  EXPECT_TRUE(cells().empty()) << r.output;
}

TEST_F(QuotaRun, SnapshotsTakenAndComparedWithNow) {
  // The list offers only the line that takes one: take it, then leave.
  auto r = run("HISTORY", "1\nYes\n0\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(read_file(dir_ / "DEMO.QUA").size(), 80u * 6) << r.output;
  {
    InstallationScope in(dir_.path());
    QdtHandle h;
    ASSERT_EQ(qdt_open_file(h, data(), 0), 1);
    quota_count(h, ",2,", 1, 2);
    qdt_close(h);
  }
  // The snapshot compared with now: cell 2 gained 1 pending and 2 complete.
  r = run("HISTORY", "1\nWith now\n2\n\n0\n");
  expect_golden_text(std::string(ZQ_SOURCE_DIR) + "/tests/golden/comms/quota_gained.txt",
                     listed(r.output, "Quota counts gained"));
}

TEST_F(QuotaRun, TheRecountWalksTheDemoSampleAndMovesNothingWithoutAFullCell) {
  std::string before = read_file(dir_ / "DEMO.SMS");
  auto r = run("RECOUNT", "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(", list Fresh: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("0 records moved"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(dir_ / "DEMO.SMS").size(), before.size());
}

// Busy: a real server serving the job, or a real station interviewing it.
TEST_F(QuotaRun, WhileTheJobIsBusyDeletingIsRefusedAndZeroingAskedAgain) {
  write_file(dir_ / "SERVER.CMD", "SERVER\n");
  {
    BackgroundProgram server(ZQ_BINARY, {"P", dir_.path(), "S9", "MENU:SERVER.CMD"}, dir_ / "server.out");
    ASSERT_TRUE(server.wait_for("served.")) << read_file(dir_ / "server.out");
    auto r = run("DELETE", "Yes\n");
    EXPECT_NE(r.output.find("cannot be added,"), std::string::npos) << r.output;
    EXPECT_EQ(cells().size(), 4u);
    r = run("GENERATE", "\n1 2\n");
    EXPECT_NE(r.output.find("cannot be added,"), std::string::npos) << r.output;
    EXPECT_EQ(cells().size(), 4u);
    r = run("ZERO", "Yes\n");
    EXPECT_NE(r.output.find("all the same?"), std::string::npos) << r.output;
    EXPECT_EQ(cells()[1].complete, 0);
    EXPECT_EQ(server.finish("leave\n"), 0);
  }
  write_file(dir_ / "ENTRY.CMD", "ENTRY INTERVIEW CASES\n");
  BackgroundProgram station(ZQ_BINARY, {"P", dir_.path(), "S4", "MENU:ENTRY.CMD"}, dir_ / "entry.out");
  station.say("1\n");
  ASSERT_TRUE(station.wait_for("Sex")) << read_file(dir_ / "entry.out");
  auto r = run("DELETE", "Yes\n");
  EXPECT_NE(r.output.find("cannot be added,"), std::string::npos) << r.output;
  EXPECT_EQ(cells().size(), 4u);
  station.kill_now();
  r = run("DELETE", "Yes\n");
  EXPECT_TRUE(cells().empty()) << r.output;
}

// A job with more cells than QUOTA holds (setting 283 less one): saving
// the list anew would lose the cells left out, so the user is told, the
// list changes targets and enabling where the cells lie, and COPY and
// GENERATE add nothing. Every cell is still there afterwards.
TEST_F(QuotaRun, MoreCellsThanTheModuleHoldsAreNeverLost) {
  constexpr int kCells = 120;
  {
    InstallationScope in(dir_.path());
    QdtHandle h;
    ASSERT_EQ(qdt_open_file(h, data(), 0), 1);
    for (int n = 5; n <= kCells; ++n) quota_cell_add(h, kQuotaInterview, "1(1)", n, "More");
    qdt_close(h);
  }
  // Setting 283 at 50 for every station: its DEFAULT.SRF record, the type
  // word 2 (a number), then the value.
  std::string srf = read_file(dir_ / "DEFAULT.SRF");
  size_t at = 128 * 283;
  if (srf.size() < at + 128) srf.resize(at + 128, '\0');
  le_put_u16(srf.data(), at, 2);
  le_put_i32(srf.data(), at + 2, 50);
  write_file(dir_ / "DEFAULT.SRF", srf);
  // Cell 1 chosen: its form takes enabling and the target only.
  auto r = run("LIST", "1\n\n50\n0\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("more quota cells than QUOTA holds (49"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Add a new cell"), std::string::npos) << r.output;
  std::vector<QuotaCell> after = cells();
  ASSERT_EQ(after.size(), static_cast<size_t>(kCells)) << r.output.substr(0, 2000);
  EXPECT_EQ(after[0].target, 50) << r.output.substr(r.output.size() > 2500 ? r.output.size() - 2500 : 0);
  EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const QuotaCell& c) { return c.number == kCells; }), 1);
  r = run("GENERATE", "\n1 2\n");
  EXPECT_NE(r.output.find("more quota cells than QUOTA holds"), std::string::npos) << r.output.substr(0, 2000);
  EXPECT_EQ(cells().size(), static_cast<size_t>(kCells));
}

// The condition of a new cell added through LIST, checked against the
// job's compiled questionnaire: an interview cell whose condition names a
// question or a code the questionnaire does not have is said (message
// 2871) and kept only when the user keeps it; a question marked U takes
// any code; a sample cell's condition is checked for its form only.
TEST_F(QuotaRun, InterviewCellsAreCheckedAgainstTheQuestionsAndCodes) {
  write_file(dir_ / "DEMO.VQ",
             vq_from_lines({q(1, "", "Sex"), c(1), c(2), q(2, "", "Age"), c(1), c(2), q(3, "U", "Town"), c(1)}).bytes());
  struct Case {
    std::string condition;
    int kind;  // 1 sample, 2 interview
    bool said;
  } cases[] = {
      {"1(2)", 2, false},        // a code of its question
      {"1(1~2)&2(2)", 2, false}, // a range of codes, and a second question
      {"2(>5)", 2, false},       // a bound compared, no code
      {"3(9)", 2, false},        // a question marked U
      {"7(1)", 2, true},         // a question the questionnaire does not have
      {"2(5)", 2, true},         // a code outside the question's codes
      {"1(1)&2(1~3)", 2, true},  // a range's end outside them
      {"7(9)", 1, false},        // a sample cell
  };
  size_t count = cells().size();
  for (const Case& c : cases) {
    // The new cell's form: enabled, description, condition, kind, target,
    // complete, pending, table; then the list is left.
    std::string form = "1\nNew\n" + c.condition + "\n" + std::to_string(c.kind) + "\n7\n\n\n0\n";
    // A new sample cell with a target changes what is full: no recount.
    std::string after_list = c.kind == 1 ? "No\n" : "";
    auto r = run("LIST", std::to_string(count + 1) + "\n" + form + (c.said ? "Keep it\n" : "") + "0\n" + after_list);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    bool said = r.output.find("does not have") != std::string::npos;
    EXPECT_EQ(said, c.said) << c.condition << "\n" << r.output;
    std::vector<QuotaCell> after = cells();
    ASSERT_EQ(after.size(), ++count) << c.condition << "\n" << r.output;
    bool stored = false;
    for (const QuotaCell& cell : after) stored |= cell.condition == c.condition;
    EXPECT_TRUE(stored) << c.condition << "\n" << r.output;
  }
  // Told to change it, the user gets the form again, and the condition
  // typed then is the one stored.
  auto r = run("LIST", std::to_string(count + 1) + "\n1\nNew\n2(9)\n2\n7\n\n\n0\nChange it\n1\nNew\n2(1)\n2\n7\n\n\n0\n0\n");
  EXPECT_NE(r.output.find("does not have"), std::string::npos) << r.output;
  std::vector<QuotaCell> after = cells();
  ASSERT_EQ(after.size(), count + 1) << r.output;
  for (const QuotaCell& cell : after) EXPECT_NE(cell.condition, "2(9)") << r.output;
}

// Without its compiled questionnaire QUOTA is not started on the job: the
// file is named and no cell changes. A file that is no compiled
// questionnaire is said in the same way.
TEST_F(QuotaRun, WithoutTheQuestionnaireTheFileIsNamedAndNothingChanges) {
  std::vector<QuotaCell> before = cells();
  for (std::string bytes : {std::string(), std::string("not a questionnaire\n")}) {
    if (bytes.empty()) std::filesystem::remove(dir_ / "DEMO.VQ");
    else write_file(dir_ / "DEMO.VQ", bytes);
    auto r = run("LIST", "5\n1\nNew\n1(1)\n2\n7\n\n\n0\n0\n");
    EXPECT_NE(r.output.find("DEMO.VQ"), std::string::npos) << r.output;
    EXPECT_EQ(cells().size(), before.size()) << r.output;
  }
}

// The common routine called on a job whose questionnaire this station has
// not opened (as the supervisor's console calls it): message 6805 names
// the file, and the conditions are checked for their form only.
TEST_F(QuotaRun, TheConsolesCallSaysTheQuestionnaireIsNotOpen) {
  InstallationScope in(dir_.path());
  QuotaModuleState s;
  s.job = "DEMO";
  EXPECT_FALSE(quota_questionnaire_load(s));
  QuotaEntry e = entry(9, kQuotaInterview, "7(1)", 5, 0, 0);
  EXPECT_EQ(quota_condition_check(e, false), 0);
  e.cell.condition = "7(1";
  EXPECT_GT(quota_condition_check(e, false), 0);
}

// QUOTA LIST on the demo job as it is installed, its questionnaire
// compiled as the demo's command file does it: a cell on a code the region question has is taken at
// once; one on a code it lacks is said first.
TEST(QuotaDemo, TheDemoJobsQuestionnaireChecksTheCells) {
  TempDir dir;
  dir.copy_demo();
  ProcessResult compiled = run_program(ZQ_BINARY, {"P", dir.path(), "MENU:COMPILE.CMD"}, "");
  ASSERT_TRUE(std::filesystem::exists(dir / "DEMO.VQ")) << compiled.output;
  write_file(dir / "Q.CMD", "QUOTA LIST\n");
  auto demo_cells = [&] {
    InstallationScope in(dir.path());
    QdtHandle h;
    std::vector<QuotaCell> out;
    if (qdt_open_file(h, dir / "DEMO.QDT", 0) != 1) return out;
    out = quota_cells(h);
    qdt_close(h);
    return out;
  };
  // The list's line after the last cell adds one.
  auto add = [&](const std::string& condition, const std::string& answer) {
    std::string last = std::to_string(demo_cells().size() + 1);
    return run_program(ZQ_BINARY, {"P", dir.path(), "MENU:Q.CMD"},
                       last + "\n1\nRegion\n" + condition + "\n2\n7\n\n\n0\n" + answer + "0\n");
  };
  auto r = add("3(4)", "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("does not have"), std::string::npos) << r.output;
  r = add("3(5)", "Keep it\n");
  EXPECT_NE(r.output.find("does not have"), std::string::npos) << r.output;
  std::vector<std::string> conditions;
  for (const QuotaCell& c : demo_cells()) conditions.push_back(c.condition);
  EXPECT_NE(std::find(conditions.begin(), conditions.end(), "3(4)"), conditions.end()) << r.output;
  EXPECT_NE(std::find(conditions.begin(), conditions.end(), "3(5)"), conditions.end()) << r.output;
}

}  // namespace
}  // namespace zq::test
