// Compiling specifications: what the compiled questionnaire holds.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zq::test

namespace zq::test {
namespace {

TEST_F(Compile, TheDemoSpecification) {
  std::string text = read_file(std::string(ZQ_SOURCE_DIR) + "/data/demo/DEMO.SPC");
  write_file(spc_path(), text);
  open_job_files();
  int r = valques_compile(kListNone);
  job_files_close();
  EXPECT_EQ(r, 0) << testing::PrintToString(shown);
  std::printf("%s", vq_dump(vq_path()).c_str());
  for (size_t i = 0; i < shown.size(); ++i) {
    std::string v;
    for (const MsgArg& a : values[i]) v += (a.is_text ? a.text : std::to_string(a.number)) + " ";
    std::printf("%d: %s\n", shown[i], v.c_str());
  }
}

}  // namespace
}  // namespace zq::test
