// The table modules among real station processes: TAB while eight
// stations write cases counts only whole cases and keeps no station
// waiting; RECODE and TABWEIGHT pass over a case another station holds and
// say so; HOLECOUNT finds the specification it is to write held by another
// station's edit and leaves it as it was.
#include <gtest/gtest.h>

#include "casedata/qdt/qdt.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edmessages.h"
#include "tab/construct/recode.h"
#include "tab/construct/tabweight.h"
#include "tab/engine/results.h"
#include "tab/engine/tabrun.h"
#include "tab/engine/tabsource.h"
#include "tab/spec/holecount.h"
#include "tab/spec/valtab.h"
#include "tests/support/sanitized.h"
#include "tests/support/station_fixture.h"
#include "tests/tab/analysis_fixture.h"

namespace zq::test {
namespace {

constexpr int kRounds = sanitized_rounds(20, 4);  // the sanitizers' build runs fewer rounds

class TabStations : public Analysis {
 protected:
  void SetUp() override {
    Analysis::SetUp();
    rt_config().network = true;
    rt_config().station = 1;
    JobState& j = job_state();
    j.table_letter = 'A';
    j.table_name = "A";
  }
  std::string data() const { return dir.path() + "DEMO.QDT"; }
};

// An interviewer's case loop: each case taken with a try, written whole
// (both answers the same code) and let go.
int interviewer(const std::string& file, int s) {
  QdtHandle h;
  if (qdt_open_file(h, file, 0) != 1) return 2;
  qdt_state().engine.rewrite = 2;
  qdt_state().engine.result = 2;  // stored alone, rewritten whole
  for (int r = 0; r < kRounds; ++r)
    for (int32_t c = 1; c <= 40; ++c) {
      if ((c + s + r) % 8 != 0) continue;
      if (!qdt_case_try(h, c)) continue;  // an interviewer takes another case, never waits
      std::string k = std::to_string(1 + (r + s) % 2);
      std::vector<std::string> a = {"", k + "^", k + "^", std::to_string(r) + "^"};
      h.current_case = c;
      if (qdt_write_case(h, 0, 3, a) != 0) return 3;
      qdt_case_release(h);
    }
  qdt_close(h);
  return 0;
}

TEST_F(TabStations, TabWhileStationsWriteCountsOnlyWholeCases) {
  questionnaire({spec_line('L', {"0"}, "1/3"), q_line(1, "", "A"), c_line(1, "One"), c_line(2, "Two"),
                 q_line(2, "", "B"), c_line(1, "One"), c_line(2, "Two"), q_line(3, "U", "Round")});
  // Written as an interviewer's cases are, with a result that the stations
  // may write over whole.
  QdtHandle& h = qdt_state().job_files[0];
  qdt_state().engine.result = 2;
  for (int32_t c = 1; c <= 40; ++c) {
    h.current_case = c;
    ASSERT_EQ(qdt_write_case(h, 0, 3, {"", "1^", "1^", "0^"}), 0);
  }
  ASSERT_EQ(compile_tables({spec_line('T', {"1", "", "2"}), "E"}), 0);
  std::vector<pid_t> pids;
  for (int s = 2; s <= 9; ++s) pids.push_back(fork_station(s, [&, s] { return interviewer(data(), s); }));
  for (int run_number = 0; run_number < 3; ++run_number) {
    ASSERT_EQ(tab_all(), 0) << testing::PrintToString(tab_shown);
    ResultsSet set;
    ASSERT_EQ(results_read(dir.path() + "DEMOA.", 3, set), "");
    const std::vector<double>& cells = set.tables[0][0].cells;  // 4 rows, 4 columns
    double counted = 0;
    for (int a = 0; a < 4; ++a)
      for (int d = 0; d < 4; ++d) {
        counted += cells[static_cast<size_t>(a * 4 + d)];
        if (a != d) {
          EXPECT_EQ(cells[static_cast<size_t>(a * 4 + d)], 0) << a << " " << d;
        }
      }
    // What TAB read is what it counted; the rest it was told were held.
    EXPECT_EQ(counted, tab_run_state().cases_read);
    EXPECT_EQ(tab_run_state().cases_read + tab_run_state().held + tab_run_state().unreadable, 40);
  }
  for (pid_t p : pids) EXPECT_EQ(station_exit_code(p), 0);
}

TEST_F(TabStations, RecodeAndTabweightPassOverAHeldCase) {
  // Question 2 is constructed from question 1 (a copy); question 3 the weight.
  questionnaire({spec_line('L', {"0"}, "1/3"), q_line(1, "", "A"), c_line(1, "One"), c_line(2, "Two"),
                           q_line(2, "", "B"), c_line(1, "One"), c_line(2, "Two"), spec_line('=', {"1"}, "1(1)"),
                           spec_line('=', {"2"}, "1(2)"), q_line(3, "U", "Weight")});
  cases({{"1", "", ""}, {"2", "", ""}, {"2", "", ""}});
  Signal held, go;
  pid_t h = fork_station(2, [&] {
    QdtHandle q;
    if (qdt_open_file(q, data(), 0) != 1 || qdt_case_try(q, 2) != 1) return 2;
    held.notify();
    go.wait();
    qdt_case_release(q);
    qdt_close(q);
    return 0;
  });
  ASSERT_EQ(held.wait(), '!');
  typed = {{"", "1", "", ""}};
  ASSERT_EQ(run(RECODE), 0);
  EXPECT_TRUE(was_shown(5660));
  EXPECT_EQ(recode_state().held, 1);
  EXPECT_EQ(answers(1, 3)[1], "1");
  EXPECT_EQ(answers(3, 3)[1], "2");
  ASSERT_EQ(compile_tables({spec_line('W', {"1", "T"}), spec_line(' ', {"1"}, "T1"), spec_line(' ', {"2"}, "T1"),
                            spec_line('L', {"1", "T", "", "", "", "", "3"}, "1"), spec_line('T', {"1", "", "H"}), "E"}),
            0);
  typed = {{"", "", "N"}, {"4"}, {"0"}};
  ASSERT_EQ(run(TABWEIGHT), 0) << testing::PrintToString(tab_shown);
  EXPECT_TRUE(was_shown(5680));
  EXPECT_EQ(tabweight_state().held, 1);
  EXPECT_EQ(tabweight_state().weighted, 2);
  go.notify();
  EXPECT_EQ(station_exit_code(h), 0);
  EXPECT_EQ(answers(2, 3)[2], "");  // the held case kept its answers
}

int asked_to_wait = 0;

TEST_F(TabStations, HolecountFindsTheSpecificationHeldByAnotherEdit) {
  questionnaire({spec_line('L', {"0"}, "1/1"), q_line(1, "", "A"), c_line(1, "One"), c_line(2, "Two")});
  write_file(dir.path() + "DEMOA.SPC", "T  1   H\nE\n");
  asked_to_wait = 0;
  edit_messages_state().answer = [](int msg, const std::vector<EditMsgArg>&) {
    if (msg == 81) ++asked_to_wait;
    return 0;
  };
  Signal opened, done;
  std::string spec = dir.path() + "DEMOA.SPC";
  pid_t editor = fork_station(2, [&] {
    if (!edbuf_load(spec, kSlotEditor, 1, 0)) return 1;
    opened.notify();
    done.wait();
    edbuf_close(false);
    return 0;
  });
  ASSERT_EQ(opened.wait(), '!');
  typed = {{"N", "1", "", "", ""}};
  EXPECT_EQ(run(HOLECOUNT), -1);
  EXPECT_GE(asked_to_wait, 1);
  EXPECT_TRUE(was_shown(5691));
  EXPECT_EQ(read_file(spec), "T  1   H\nE\n");
  done.notify();
  EXPECT_EQ(station_exit_code(editor), 0);
  typed = {{"N", "1", "", "", ""}};
  EXPECT_EQ(run(HOLECOUNT), 0);
  EXPECT_EQ(read_file(spec), "T  1   H\nT1   H           G\nE\n");
}

}  // namespace
}  // namespace zq::test
