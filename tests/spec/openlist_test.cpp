// Open code lists: the directory the compiler makes in the case data file,
// the list records of the questions, lists shared with a source question,
// nothing made by a failed compilation, and the readers' view of them.
#include <gtest/gtest.h>

#include <cstring>

#include "casedata/qdt/qdt.h"
#include "runtime/core/bytes.h"
#include "spec/questionnaire/openlist.h"
#include "tests/spec/compile_fixture.h"
#include "tests/support/qdt_dump.h"

namespace zq::test {
namespace {

class OpenLists : public Compile {
 protected:
  std::string qdt_path() const { return dir.path() + "DEMO.QDT"; }
  // The list record of question q in the file's directory.
  uint32_t list_of(const QdtImage& f, int q) const {
    uint32_t first = le_u32(f.bytes.data(), kQdtAtCodeLists);
    int slots = code_list_directory_slots(static_cast<int>(f.length));
    return f.u32(first + static_cast<uint32_t>((q - 1) / slots), kQdtCodeListSlots + 4 * ((q - 1) % slots));
  }
};

std::vector<std::string> open_question(int n, int source = 0) {
  std::vector<std::string> lines = {q_line(n), "/Which one?", c_line(1, "First"), c_line(2, "Second")};
  if (source == 0) lines.push_back(c_line(3, "\\Other (named)"));
  else lines.push_back(spec_line('C', {"3", "", "3", "", std::to_string(source).c_str(), "", "3"}));
  return lines;
}

TEST_F(OpenLists, TheCompilerMakesTheDirectoryAndTheLists) {
  // Label 0 "G": the questions in the order of their lines, no gaps asked.
  std::vector<std::string> spec = {spec_line('L', {"0"}, "G")};
  for (const std::string& l : open_question(1)) spec.push_back(l);
  for (const std::string& l : open_question(70)) spec.push_back(l);
  ASSERT_EQ(compile(spec), 0) << testing::PrintToString(shown);
  QdtImage f = qdt_read_image(qdt_path());
  EXPECT_EQ(f.problems, std::vector<std::string>{});
  uint32_t first = le_u32(f.bytes.data(), kQdtAtCodeLists);
  ASSERT_NE(first, 0u);
  // One run of consecutive records, chained, enough for every question.
  int slots = code_list_directory_slots(static_cast<int>(f.length));
  uint32_t records = static_cast<uint32_t>(1000 / slots + 1);
  for (uint32_t k = 0; k < records; ++k) {
    EXPECT_EQ(f.kind(first + k), kQdtCodeListDirectory);
    EXPECT_EQ(f.u32(first + k, 2), k + 1 < records ? first + k + 1 : 0);
  }
  for (int q : {1, 70}) {
    uint32_t list = list_of(f, q);
    ASSERT_NE(list, 0u) << q;
    EXPECT_EQ(f.kind(list), kQdtCodeList);
    EXPECT_EQ(le_u16(f.at(list), kCodeListFirst), 3);  // the first open code
  }
  EXPECT_NE(list_of(f, 1), list_of(f, 70));
  // The case data layer still writes and reads cases beside them, and the
  // file holds together by its own check.
  ASSERT_EQ(job_file_open(kKindQDT, 0, 0, "DEMO"), 1);
  QdtHandle& h = qdt_state().job_files[0];
  h.current_case = 1;
  qdt_state().engine.result = -1;
  ASSERT_EQ(qdt_write_case(h, 0, 2, {"", "1^", "3^"}), 0);
  std::vector<std::string> read;
  EXPECT_GE(qdt_read_case(h, 0, 2, read), 0);
  EXPECT_EQ(read.size(), 3u);
  job_file_close(kKindQDT);
  QdtImage after = qdt_read_image(qdt_path());
  EXPECT_EQ(after.problems, std::vector<std::string>{});
  EXPECT_EQ(list_of(after, 70), list_of(f, 70));
}

TEST_F(OpenLists, AQuestionTakingItsListFromAnotherSharesIt) {
  std::vector<std::string> spec = open_question(1);
  for (const std::string& l : open_question(2, 1)) spec.push_back(l);
  ASSERT_EQ(compile(spec), 0) << testing::PrintToString(shown);
  QdtImage f = qdt_read_image(qdt_path());
  EXPECT_EQ(f.problems, std::vector<std::string>{});
  EXPECT_NE(list_of(f, 1), 0u);
  EXPECT_EQ(list_of(f, 2), list_of(f, 1));
  // Compiling again keeps the directory and the lists as they are.
  ASSERT_EQ(compile(spec), 0);
  QdtImage again = qdt_read_image(qdt_path());
  EXPECT_EQ(again.bytes, f.bytes);
}

TEST_F(OpenLists, AFailedCompilationLeavesTheCaseDataFileAsItWas) {
  std::vector<std::string> spec = open_question(1);
  spec.push_back(q_line(2));  // no codes: an error
  EXPECT_LT(compile(spec), 0);
  QdtImage f = qdt_read_image(qdt_path());
  EXPECT_EQ(le_u32(f.bytes.data(), kQdtAtCodeLists), 0u);
}

// Without the job's case data file open there is nowhere to keep the
// lists: the compilation fails and leaves its file unusable.
TEST_F(OpenLists, WithoutTheCaseDataFileTheCompilationFails) {
  ASSERT_EQ(compile(open_question(1)), 0);
  write_spec(open_question(1));
  shown.clear();
  ASSERT_EQ(job_file_open(kKindVQ, 0, 1, "DEMO"), 1);
  job_state().open_mask = kFileVQ;
  EXPECT_EQ(valques_compile(kListNone), -1);
  job_files_close();
  EXPECT_EQ(shown, (std::vector<int>{4718, 1712, 1716}));
  ASSERT_EQ(job_file_open(kKindVQ, 0, 0, "DEMO"), 1);
  EXPECT_NE(questionnaire_state(), 0);
}

TEST_F(OpenLists, ReadersFindACodesTextThroughTheList) {
  ASSERT_EQ(compile(open_question(1)), 0);
  // A code text as the interview adds one: a text record, and the list's
  // first entry and count.
  ASSERT_EQ(job_file_open(kKindQDT, 0, 0, "DEMO"), 1);
  QdtHandle& h = qdt_state().job_files[0];
  QdtImage f = qdt_read_image(qdt_path());
  uint32_t list = list_of(f, 1);
  uint32_t text = qdt_put_new(h);
  std::string rec(static_cast<size_t>(h.length), '\0');
  std::string words = "Bicycle  ";
  rec.replace(kCodeTextAt, words.size(), words);
  std::memcpy(qdt_record_buffer(h), rec.data(), rec.size());
  rec_access_long(kPut, h.channel, static_cast<int32_t>(text));
  ASSERT_EQ(rec_access_long(kGet, h.channel, static_cast<int32_t>(list)), 1);
  le_put_u16(qdt_record_buffer(h), kCodeListCount, 1);
  le_put_u32(qdt_record_buffer(h), kCodeListTexts, text);
  rec_access_long(kPut, h.channel, static_cast<int32_t>(list));
  EXPECT_EQ(open_list_text(1, 3), "Bicycle");
  EXPECT_EQ(open_list_text(1, 4), "");
  int first = 0, count = 0;
  EXPECT_TRUE(code_list_range(h, 1, first, count));
  EXPECT_EQ(first, 3);
  EXPECT_EQ(count, 1);
  job_file_close(kKindQDT);
}

}  // namespace
}  // namespace zq::test
