// IREDIT: a question text and a code text of the demo's compiled
// questionnaire corrected in place (every record keeps its length, nothing
// else changes, a later load sees the new texts), texts refused, the item
// lines as a table, and the claim that keeps IREDIT and VALQUES apart
// between two stations.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "runtime/net/locks.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"
#include "spec/compiler/claim.h"
#include "spec/tools/iredit.h"
#include "tests/spec/tools_fixture.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

// Every test starts from a freshly compiled demo that is open with its index only. That is enough
// to find a question's items and correct their records.
class Iredit : public ToolsJob {
 protected:
  void SetUp() override {
    ToolsJob::SetUp();
    compile_demo();
    open_vq();
    ASSERT_EQ(questionnaire_load_checked(kLoadIndexOnly), "");
  }
  // Gives the nth item of a kind, counted from 0. The count goes down only on items of that kind,
  // because && skips nth-- for the others: with nth 1 the first match is passed and the second
  // returned. A miss marks the test failed but still returns an empty item.
  QItem item(int qn, char kind, int nth = 0) {
    const std::string& items = get_qrec(qn);
    for (int k = 0; k < qitem_count(items); ++k) {
      QItem it = qitem_at(items, k);
      if (it.kind == kind && nth-- == 0) return it;
    }
    ADD_FAILURE() << "no item " << kind << " in question " << qn;
    return {};
  }
  // The records that differ between two images of the file.
  static std::vector<size_t> changed_records(const std::string& a, const std::string& b, size_t length) {
    std::vector<size_t> out;
    // Record numbers start at 1, as in the items: with 80-byte records a difference at offset 160
    // is in record 3.
    for (size_t at = 0; at < std::max(a.size(), b.size()); at += length)
      if (a.substr(at, length) != b.substr(at, length)) out.push_back(at / length + 1);
    return out;
  }
};

TEST_F(Iredit, AQuestionTextAndACodeTextCorrectedInPlace) {
  std::string before = read_file(vq_path());
  QItem head = item(1, 'Q');
  EXPECT_EQ(iredit_editable(1, head), "Are you male or female?");
  // For a question the number counts records after its head, so 1 is the first text line. An empty
  // result means stored; anything else is the reason for a refusal.
  EXPECT_EQ(iredit_record_store(1, head, "Are you a man or a woman?"), "");
  QItem codes = item(1, 'C');
  std::string line = iredit_editable(1, codes);
  EXPECT_EQ(line.substr(line.size() - 6), "Female");
  // Only the last six characters are replaced. What stands before the word in the editable line
  // goes back unchanged.
  EXPECT_EQ(iredit_record_store(1, codes, line.substr(0, line.size() - 6) + "Woman"), "");
  std::string after = read_file(vq_path());
  // Equal sizes come first, because changed_records compares both images at the same offsets.
  ASSERT_EQ(after.size(), before.size());
  // The text lies in the record after the question's head, but the second code lies in the codes'
  // own record, which several code texts share.
  EXPECT_EQ(changed_records(before, after, 80), (std::vector<size_t>{head.record + 1u, codes.record}));
  // A later load, as an interview's, reads the new texts.
  job_file_close(kKindVQ);
  // The file was read before the correction. Closing it and resetting the record reader makes the
  // next load fetch its records anew.
  qrec_reset();
  open_vq();
  ASSERT_EQ(questionnaire_load_checked(kLoadInterview), "");
  EXPECT_EQ(question_text_lines(1), std::vector<std::string>{"Are you a man or a woman?"});
  std::vector<QuestionCode> c = question_codes(1);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].text, "Male");
  // Only five characters are compared, since the shorter word stands in the room that Female had.
  EXPECT_EQ(c[1].text.substr(0, 5), "Woman");
}

TEST_F(Iredit, AShorterTextIsPaddedALongerOneCutAndTheCodeKeepsItsMarks) {
  QItem head = item(2, 'Q');
  EXPECT_EQ(iredit_record_store(1, head, "Age?"), "");
  std::string record;
  ASSERT_TRUE(vq_record(head.record + 1u, record));
  EXPECT_EQ(record, padded("/Age?", 80));
  EXPECT_EQ(iredit_record_store(1, head, std::string(200, 'x')), "");
  ASSERT_TRUE(vq_record(head.record + 1u, record));
  // The leading slash takes one of the 80 bytes, which leaves 79 for the text.
  EXPECT_EQ(record, "/" + std::string(79, 'x'));
  QItem codes = item(2, 'C');
  std::string line = iredit_editable(0, codes);
  EXPECT_EQ(iredit_record_store(0, codes, line + std::string(100, 'y')), "");
  ASSERT_TRUE(vq_record(codes.record, record));
  // Code entries in a record end with a zero byte, so this cuts out the first entry. Its bar must
  // still be there after the overlong text was cut.
  std::string first = record.substr(0, record.find('\0'));
  EXPECT_NE(first.find('|'), std::string::npos) << first;
  // The next entry begins right behind the first in the same record. Had the 100 extra characters
  // not been cut to the entry's room, they would have run into it.
  EXPECT_EQ(iredit_editable(1, codes), iredit_record_text(1, codes));  // the next entry is whole
  EXPECT_NE(iredit_editable(1, codes).find("30 to 44"), std::string::npos);
}

TEST_F(Iredit, ControlBytesAndAttributesAreRefusedAndNothingIsWritten) {
  std::string before = read_file(vq_path());
  QItem head = item(1, 'Q');
  // Escape, tab, a byte 3 mark and delete are each refused in a question text. The code text below
  // takes the same check, and comparing the whole file at the end covers all five attempts.
  for (const char* text : {"with\x1B escape", "a\ttab", "mark\x03\x27", "del\x7F"})
    EXPECT_NE(iredit_record_store(1, head, text), "") << text;
  QItem codes = item(1, 'C');
  EXPECT_NE(iredit_record_store(0, codes, "C  1\x01"), "");
  EXPECT_EQ(read_file(vq_path()), before);
}

// Texts at 0-based columns.
std::string at(std::initializer_list<std::pair<size_t, std::string>> parts) {
  // The line grows with blanks as far as a part needs and never shrinks. So {0, "Q"}, {1, " 12"},
  // {31, "3"} gives Q, the number in columns 1 to 3, blanks up to column 30 and then 3.
  std::string s;
  for (const auto& [col, text] : parts) {
    if (s.size() < col + text.size()) s.resize(col + text.size(), ' ');
    s.replace(col, text.size(), text);
  }
  return s;
}

// For Q, = and V the number in column 31 is the item's last value plus one: 2 shows as 3 and 0 as
// 1. A code item with 0 or kOpenList there shows its letter alone.
TEST(IreditLines, TheLinesOfTheItems) {
  struct Case {
    QItem item;
    std::string line;
  };
  const Case cases[] = {
      {{'Q', 12, 40, 2}, at({{0, "Q"}, {1, " 12"}, {31, "3"}})},
      {{'=', 5, 40, 0}, at({{0, "="}, {1, "  5"}, {31, "1"}})},
      {{'C', 1, 41, 3}, at({{0, "C"}, {23, "  4"}})},
      {{'C', 7, 41, 0}, "C"},
      {{'C', 4, 41, kOpenList}, "C"},
      {{'F', 3, 0x43, 0}, at({{0, "F"}, {13, "  3"}, {31, "EL----X"}})},
      {{'V', 0, 42, 1}, at({{0, "V"}, {31, "2"}})},
  };
  // No file is loaded here, so the width is set by hand in the shared questionnaire, and the reset
  // at the end keeps it from later tests.
  loaded_questionnaire().width = 3;
  for (const Case& c : cases) {
    std::string l = iredit_item_line(c.item);
    // The full width is checked before the trailing blanks go, as the expected lines are written
    // without them.
    EXPECT_EQ(l.size(), 79u);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    EXPECT_EQ(l, c.line) << c.item.kind;
  }
  loaded_questionnaire_reset();
}

std::vector<std::string> two_lines() { return {q_line(1, "", "One"), "/Text", c_line(1, "Yes"), c_line(2, "No")}; }

// This process is station 1 on a network. A Holder plays the other station and keeps its claim
// from hold until release.
class IreditStations : public ToolsJob {
 protected:
  void SetUp() override {
    ToolsJob::SetUp();
    compile_demo();
    rt_config().network = true;
    rt_config().station = 1;
  }
  using Holder = HoldingStation;
  static void hold(Holder& h, int number, const std::function<void()>& take) {
    // The comma operator runs take first and then yields the character that hold_station wants
    // back.
    hold_station(h, number, [&] { return take(), '!'; });
  }
  static void release(Holder& h) { release_station(h); }
};

TEST_F(IreditStations, IreditAndValquesExcludeEachOther) {
  std::string base = vq_path();
  {
    // Station 2 corrects texts: it holds the compiler's claim.
    Holder h;
    // The claim is never deleted, so no destructor can end it when the lambda returns. The holder
    // has to keep it while this station tries to compile.
    hold(h, 2, [base] { (void)(new CompileClaim)->take(base); });
    EXPECT_EQ(compile(two_lines()), -1);
    ASSERT_EQ(faults(), std::vector<int>{4707});
    // The first value shown with 4707 is the number of the station that holds the claim.
    EXPECT_EQ(values[0][0].number, 2);
    release(h);
  }
  {
    // Station 3 compiles: IREDIT on this station is refused, naming it.
    Holder h;
    hold(h, 3, [base] { (void)(new CompileClaim)->take(base); });
    // The messages of the refused compilation are still in these lists and would mix with those of
    // IREDIT.
    shown.clear();
    values.clear();
    open_job_files();
    EXPECT_EQ(run_module(kModuleIredit, ""), -1);
    ASSERT_EQ(shown, std::vector<int>{4707});
    EXPECT_EQ(values[0][0].number, 3);
    release(h);
  }
}

}  // namespace
}  // namespace zq::test
