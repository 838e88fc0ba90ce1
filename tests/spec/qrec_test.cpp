// Question records: the buffer and its copy, items across records, code
// entries rebuilt as lines, the attribute and 'S' lookups, the names.
#include <gtest/gtest.h>

#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "tests/spec/spec_fixture.h"

namespace zq::test {
namespace {

class Qrec : public SpecJob {
 protected:
  void load(const HandQuestionnaire& d) {
    write_vq(hand_compile(d));
    open_vq();
    questionnaire_load(kLoadInterview);
  }
};

HandQuestionnaire codes_questionnaire() {
  HandQuestionnaire d;
  d.questions = {
      {.qn = 1, .label = "Brand", .codes = {"Alpha", "Beta", "=S|Gamma", "=12|Delta", "=RS|Omega"},
       .attributes = {{2, 0x41}, {5, 0x10}}},
      {.qn = 2, .label = "Other", .first_code = 10, .codes = {"Ten", "Eleven"}},
  };
  return d;
}

TEST_F(Qrec, ASecondLoadOfTheSameQuestionReadsTheFileOnce) {
  load(codes_questionnaire());
  std::string first = get_qrec(1);
  // Spoil the file under the reader: the copy is served.
  std::string file = read_file(vq_path());
  uint16_t r = loaded_questionnaire().qindex[1];
  file.replace((r - 1) * 80, 80, std::string(80, 'Z'));
  write_file(vq_path(), file);
  EXPECT_EQ(get_qrec(1), first);
  EXPECT_EQ(qrec_state().line.substr(0, 3), "Q1 ");
  // Another question, then the first again: read afresh.
  get_qrec(2);
  EXPECT_EQ(get_qrec(1).substr(0, 7), std::string(7, 'Z'));
}

// 31 items (the head and 30 attribute items) take 218 bytes: three records.
TEST_F(Qrec, AQuestionWhoseItemsSpanThreeRecordsIsReadWhole) {
  HandQuestionnaire d;
  HandQuestion q{.qn = 1, .label = "Many", .codes = std::vector<std::string>(30, "c")};
  for (int c = 1; c <= 30; ++c) q.attributes.push_back({c, static_cast<uint16_t>(c)});
  d.questions = {q};
  load(d);
  ASSERT_TRUE(load_qrec(1));
  EXPECT_EQ(qrec_state().item_count, 1 + 2 + 30);  // two code blocks
  EXPECT_EQ(qrec_item(30), 30);
  EXPECT_EQ(qrec_item(1), 1);
}

TEST_F(Qrec, AttributeBitsOfACode) {
  load(codes_questionnaire());
  ASSERT_TRUE(load_qrec(1));
  EXPECT_EQ(qrec_item(2), 0x41);
  EXPECT_EQ(qrec_item(5), 0x10);
  EXPECT_EQ(qrec_item(3), 0);
}

TEST_F(Qrec, CodeEntriesBecomeCodeLines) {
  load(codes_questionnaire());
  ASSERT_TRUE(load_qrec(1));
  QItem block = qrec_item_at(1);
  ASSERT_EQ(block.kind, 'C');
  ASSERT_EQ(block.count & 0xFF, 4);  // five codes in one record
  EXPECT_EQ(job_record_line(1, 2, kKindVQ, block.record, 0), 0);
  EXPECT_EQ(qrec_state().built, padded("C2", 21) + "Beta");
  EXPECT_EQ(job_record_line(3, 4, kKindVQ, block.record, 0), 0);
  EXPECT_EQ(qrec_state().built, padded("C4  =12", 21) + "Delta");
  // The separator splits the text; the strip set goes with flag 1.
  qrec_state().separator = 'l';
  qrec_state().strip = "D";
  EXPECT_EQ(job_record_line(3, 4, kKindVQ, block.record, 1), 0);
  EXPECT_EQ(qrec_state().built, padded("C4  =12", 21) + "e");
  EXPECT_EQ(qrec_state().rest, "ta");
  // A line filter refuses records that do not hold its text.
  qrec_state().separator = 0;
  qrec_state().line_filter = "omega;x";
  EXPECT_EQ(job_record_line(0, 1, kKindVQ, block.record, 0), 0);
  qrec_state().line_filter = "zeta";
  EXPECT_EQ(job_record_line(0, 1, kKindVQ, block.record, 0), 1);
  qrec_state().line_filter = ":zeta";
  EXPECT_EQ(job_record_line(0, 1, kKindVQ, block.record, 0), 0);
}

TEST_F(Qrec, TheSLetterOfACodesEntry) {
  load(codes_questionnaire());
  ASSERT_TRUE(load_qrec(1));
  struct Case {
    int code, expected;
  } cases[] = {
      {1, 0},   // no '=' in field 2
      {3, 1},   // '=' and field 3 "S"
      {4, 0},   // '=' but no S in "12"
      {5, 2},   // "RS": position 2
      {9, 1},   // no block holds it
      {0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(code_has_s(c.code), c.expected) << c.code;
}

TEST_F(Qrec, AnOpenListTheModuleMayNotReadIsRefusedNotTheProgram) {
  HandQuestionnaire d;
  d.questions = {{.qn = 1, .label = "Brand", .first_code = 1, .open_list = true}};
  load(d);
  ASSERT_TRUE(load_qrec(1));
  qrec_state().no_open_lists = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(code_has_s(3), kCodeHasSRefused);
  std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_NE(shown.find("open list"), std::string::npos) << shown;
}

TEST_F(Qrec, DataEntryTitles) {
  struct Case {
    const char* name;
    const char* title;
  } cases[] = {
      {"SURVEY.VQ", "D/E: SURVEY"},   {"SURVEY_3.VQ", "D/E: SURVEY"}, {"SURVEY_A.VQB", "D/E: SURVEY"},
      {"SURVEY", "D/E: SURVEY"},      {"A_B", "D/E: A"},              {"DIR.X/SURVEY", "D/E: DIR.X/SURVEY"},
  };
  for (const Case& c : cases) EXPECT_EQ(de_title(c.name), c.title) << c.name;
  EXPECT_EQ(vstr_remove_chars("a-b_c-", "-_"), "abc");
}

}  // namespace
}  // namespace zq::test
