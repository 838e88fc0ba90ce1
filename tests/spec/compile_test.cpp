// Compiling specifications: what the compiled questionnaire holds.
#include <gtest/gtest.h>

#include "shell/core/textlines.h"
#include "tests/spec/compile_fixture.h"
#include "tests/support/vq_dump.h"

namespace zq::test {
namespace {

TEST_F(Compile, ASmallQuestionnaire) {
  int r = compile({
      q_line(1, "", "Age. How old"),
      "/How old are you?",
      c_line(1, "Under 30"),
      c_line(2, "30 or more"),
      q_line(2, "", "Region"),
      "/Where do you live?",
      c_line(1, "North"),
      c_line(2, "South"),
      c_line(3, "East;EX"),
  });
  EXPECT_EQ(r, 0) << testing::PrintToString(shown);
  EXPECT_EQ(faults(), std::vector<int>{});
  load();
  const LoadedQuestionnaire& q = loaded_questionnaire();
  EXPECT_EQ(q.ques, 4);
  EXPECT_EQ(q.t2[1], 2);
  EXPECT_EQ(q.t2[2], 3);
  EXPECT_EQ(q.summaries[1], "#1\xB3" "Age(2)");
  ASSERT_TRUE(load_qrec(2));
  EXPECT_EQ(qrec_item(3), 0x41);
  QItem block = qrec_item_at(1);
  EXPECT_EQ(block.kind, 'C');
  EXPECT_EQ(block.count & 0xFF, 2);
  job_record_line(2, 3, kKindVQ, block.record, 0);
  EXPECT_EQ(qrec_state().built, padded("C3", 21) + "East");
}


TEST_F(Compile, TheDemoSpecificationCompilesWithoutAFault) {
  write_file(spc_path(), read_file(std::string(ZQ_SOURCE_DIR) + "/data/demo/DEMO.SPC"));
  open_job_files();
  EXPECT_EQ(valques_compile(kListNone), 0) << testing::PrintToString(shown);
  job_files_close();
  EXPECT_EQ(faults(), std::vector<int>{});
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0][1].number, 21);  // "Questions: 21."
}

// The demo's questionnaire with its question records overwritten here and
// there by pseudo-random bytes (the header and the tables intact): the
// readers take every question, its items, code lines and lookups without
// running past what they read.
TEST_F(Compile, TheReadersGoOnOverDamagedQuestionRecords) {
  write_file(spc_path(), read_file(std::string(ZQ_SOURCE_DIR) + "/data/demo/DEMO.SPC"));
  open_job_files();
  ASSERT_EQ(valques_compile(kListNone), 0) << testing::PrintToString(shown);
  job_files_close();
  const std::string good = read_file(vq_path());
  const size_t body_end = (le_u16(good.data(), kVqAtTables) - 1u) * 80u;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::string bad = good;
    for (int k = 0; k < 60; ++k) bad[80 + next() % (body_end - 80)] = static_cast<char>(next() >> 16);
    write_file(vq_path(), bad);
    load();
    int questions = 0;
    for (int qn = 1; qn < loaded_questionnaire().ques; ++qn) {
      if (!load_qrec(qn)) continue;
      ++questions;
      for (int k = 0; k < qrec_state().item_count; ++k) {
        QItem it = qrec_item_at(k);
        if (it.kind != 'C' || it.count == kOpenList) continue;
        for (int c = 0; c <= (it.count & 0xFF); ++c) (void)job_record_line(2, it.first + c, kKindVQ, it.record, 0);
      }
      for (int code = 0; code <= 12; ++code) {
        (void)qrec_item(code);
        (void)code_has_s(code);
      }
    }
    EXPECT_GT(questions, 0);
    job_file_close(kKindVQ);
  }
}


// The text pieces of a compiled question.
std::vector<std::string> texts_of(int qn) {
  std::vector<std::string> out;
  if (!load_qrec(qn)) return out;
  QItem head = qrec_item_at(0);
  std::string rec;
  for (int k = 1; k <= head.count; ++k)
    if (vq_record(head.record + static_cast<uint32_t>(k), rec)) out.push_back(std::string(trim_end(rec)));
  return out;
}

TEST_F(Compile, SequenceLinesStepTheirGroupsByLevel) {
  struct Case {
    std::string second;
    std::vector<std::string> texts;
  } cases[] = {
      {"10,11", {"/001 and 010", "/002 and 011"}},
      {"2:10,11", {"/001 and 010", "/002 and 010", "/001 and 011", "/002 and 011"}},
      {" 2:7/8", {"/001 and   7", "/002 and   7", "/001 and   8", "/002 and   8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    ASSERT_EQ(compile({q_line(1), "/" + group('<', "1,2") + " and " + group('<', c.second), c_line(1, "Yes"),
                       c_line(2, "No")}),
              0)
        << testing::PrintToString(shown);
    load();
    EXPECT_EQ(texts_of(1), c.texts);
    job_file_close(kKindVQ);
  }
}

TEST_F(Compile, InsertGroupsAndTextDefinitions) {
  ASSERT_EQ(compile({"*#T  GREETING        Good morning",
                     "Q" + group('Q', "FIRST") + std::string(17, ' ') + "First",
                     "/Say " + group('T', "greeting") + " and " + group('T', "nothing") + group('!', "hidden"),
                     c_line(1, "Yes"), c_line(2, "No"),
                     q_line(2), "/See question " + group('Q', "first") + ", label " + group('L', "7"),
                     c_line(1, "Yes"), c_line(2, "No")}),
            0)
      << testing::PrintToString(shown);
  load();
  EXPECT_EQ(texts_of(1), (std::vector<std::string>{"/Say Good morning and ^Tnothing"}));
  EXPECT_EQ(texts_of(2), (std::vector<std::string>{"/See question 001, label L07"}));
}

}  // namespace
}  // namespace zq::test
