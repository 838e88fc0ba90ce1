// Compiling specifications: what the compiled questionnaire holds.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "shell/core/textlines.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "tests/spec/compile_fixture.h"
#include "tests/support/vq_dump.h"

namespace zq::test {
namespace {

// Specifications are compiled into the job's directory, and the questionnaire that results is
// opened again and checked through the loader. load() has to follow a compile, and load_qrec()
// picks the question whose items, text and codes are then read, so its order matters. One case
// damages the compiled file and checks that the loader refuses it or reads it whole. Cases that
// compile or rewrite the file in a loop close kKindVQ at the end of each pass.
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
  // The literal is split because a hex escape takes every hex digit after it: "\xB3Age" would read
  // the A as part of the number.
  EXPECT_EQ(q.summaries[1], "#1\xB3" "Age(2)");
  ASSERT_TRUE(load_qrec(2));
  EXPECT_EQ(qrec_item(3), 0x41);
  QItem block = qrec_item_at(1);
  EXPECT_EQ(block.kind, 'C');
  EXPECT_EQ(block.count & 0xFF, 2);
  // The third code was written "East;EX", and its rebuilt line ends at "East", so the part from
  // ';' on is not in the text.
  job_record_line(2, 3, kKindVQ, block.record, 0);
  EXPECT_EQ(qrec_state().built, padded("C3", 21) + "East");
}


TEST_F(Compile, TheDemoSpecificationCompilesWithoutAFault) {
  // The demo file goes in byte for byte, so compile(), which writes its own lines, is not used and
  // the files are opened and closed by hand.
  write_file(spc_path(), read_file(std::string(ZQ_SOURCE_DIR) + "/data/demo/DEMO.SPC"));
  open_job_files();
  EXPECT_EQ(valques_compile(kListNone), 0) << testing::PrintToString(shown);
  job_files_close();
  EXPECT_EQ(faults(), std::vector<int>{});
  // One message in all: the closing note that faults() leaves out.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0][1].number, 21);  // "Questions: 21."
}

// The demo's questionnaire damaged after it was compiled: runs of random
// bytes, or bytes scattered over it, anywhere after the header. The loader
// either refuses it, saying which record (or which count of the header and
// tables) is at fault, or takes it with every question's text, codes and
// items whole, read without running past what was read: no question ever
// loses its text or its codes without a word.
TEST_F(Compile, ADamagedQuestionnaireIsRefusedWithItsRecordOrReadWhole) {
  write_file(spc_path(), read_file(std::string(ZQ_SOURCE_DIR) + "/data/demo/DEMO.SPC"));
  open_job_files();
  ASSERT_EQ(valques_compile(kListNone), 0) << testing::PrintToString(shown);
  job_files_close();
  const std::string good = read_file(vq_path());
  struct Shape {
    size_t texts, codes, items;
  };
  // A question that does not load gets no entry, so a lost one shows as a smaller map.
  auto shapes = [] {
    std::map<int, Shape> out;
    for (int qn = 1; qn < loaded_questionnaire().ques; ++qn) {
      if (!load_qrec(qn)) continue;
      size_t codes = question_codes(qn).size();
      out[qn] = {question_text_lines(qn).size(), codes, static_cast<size_t>(qrec_state().item_count)};
    }
    return out;
  };
  load();
  const std::map<int, Shape> whole = shapes();
  job_file_close(kKindVQ);
  // The fixed seed repeats the same damage on every run, so the round number in the trace is
  // enough to find a failure again.
  std::mt19937 random(20260101);
  int refused = 0, taken = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::string bad = good;
    size_t body = bad.size() - 80;
    if (round % 2 == 0) {
      // The start is at most 80 + body - 201, so the run's last byte falls at size - 2 at the
      // latest. The body must be longer than 200 bytes, or the unsigned subtraction wraps.
      size_t at = 80 + random() % (body - 200);
      for (size_t k = 0; k < 200; ++k) bad[at + k] = static_cast<char>(random());
    } else {
      for (int k = 0; k < 200; ++k) bad[80 + random() % body] = static_cast<char>(random());
    }
    write_file(vq_path(), bad);
    ASSERT_EQ(job_file_open(kKindVQ, 0, 0, "DEMO"), 1);
    std::string why = questionnaire_load_checked(kLoadInterview);
    if (!why.empty()) {
      ++refused;
      bool named = why.find("record ") != std::string::npos || why.find("header") != std::string::npos ||
                   why.find("tables") != std::string::npos || why.find("string") != std::string::npos;
      EXPECT_TRUE(named) << why;
    } else {
      ++taken;
      std::map<int, Shape> now = shapes();
      ASSERT_EQ(now.size(), whole.size());
      // now[qn] makes a Shape of zeros for a missing number, so a question swapped for another
      // fails here even though the map sizes agree.
      for (const auto& [qn, shape] : whole) {
        EXPECT_EQ(now[qn].texts, shape.texts) << "question " << qn;
        EXPECT_EQ(now[qn].codes, shape.codes) << "question " << qn;
        EXPECT_EQ(now[qn].items, shape.items) << "question " << qn;
      }
    }
    job_file_close(kKindVQ);
  }
  EXPECT_GT(refused, 250) << taken << " taken";
}

// The text pieces of a compiled question.
std::vector<std::string> texts_of(int qn) {
  std::vector<std::string> out;
  if (!load_qrec(qn)) return out;
  QItem head = qrec_item_at(0);
  std::string rec;
  // The pieces lie in the records straight after the head's: a count of 2 at record r reads r + 1
  // and r + 2.
  for (int k = 1; k <= head.count; ++k)
    if (vq_record(head.record + static_cast<uint32_t>(k), rec)) out.push_back(std::string(trim_end(rec)));
  return out;
}

TEST_F(Compile, SequenceLinesStepTheirGroupsByLevel) {
  // Groups of one level step together, so 1,2 beside 10,11 gives two lines. With "2:" the second
  // group steps once for each full run of the first, giving 2 x 2 = 4 lines.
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

// Names match whatever their case: "greeting" finds GREETING and "first" finds FIRST. An undefined
// text name stays as ^Tnothing, while the '!' group leaves nothing behind.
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
