// The dispatcher: rights, journal records, the EDIT chain, the PRINT loop,
// the per-module trace level, the character set and the guard block after a
// module, and the prerequisites of job files.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/rtconfig.h"
#include "tests/shell/shell_fixture.h"

namespace zq {
namespace {

struct JournalRecord {
  int subtype, module;
};
std::vector<JournalRecord> g_journal;
std::vector<int> g_seen;  // what the fake modules saw

class Dispatch : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    load_install();
    g_journal.clear();
    g_seen.clear();
    neighbours().module_journal = [](int cls, int subtype, const int32_t*) {
      if (cls == 128) g_journal.push_back({subtype, dispatcher_state().current_module});
    };
    neighbours().qdt_open_file = [](int, std::string_view, int) { return 1; };
    neighbours().qdt_close = [](int) {};
  }
  std::string dispatch(int m) {
    testing::internal::CaptureStdout();
    module_dispatch(m);
    return testing::internal::GetCapturedStdout();
  }
};

int about_module() {
  g_seen.push_back(28);
  return 5;
}

TEST_F(Dispatch, RightsMapDecidesAndARefusalWritesNoJournal) {
  module_register(28, about_module);
  struct Case {
    std::string map;
    bool register_exists;
    bool allowed;
  } cases[] = {{"", false, true},   {"", true, false},  {std::string("\0\0", 2), true, false},
               {"\x01", true, true}, {std::string("\0\0\0\x10", 4), true, true},
               {std::string("\0\0\0\x08", 4), true, false}};
  for (const Case& c : cases) {
    dispatcher_state().rights = c.map;
    dispatcher_state().register_exists = c.register_exists;
    g_journal.clear();
    g_seen.clear();
    std::string out = dispatch(28);
    EXPECT_EQ(g_seen.size(), c.allowed ? 1u : 0u) << out;
    EXPECT_EQ(dispatcher_state().result, c.allowed ? 5 : -1);
    EXPECT_EQ(g_journal.size(), c.allowed ? 2u : 0u);
  }
}

TEST_F(Dispatch, EntryHasNoJournalAndEditChainsItsChecker) {
  module_register(kModuleEntry, [] {
    g_seen.push_back(kModuleEntry);
    return 1;
  });
  dispatch(kModuleEntry);
  EXPECT_TRUE(g_journal.empty());
  module_register(kModuleEdit, [] { return 3; });
  neighbours().valques_check = [](int result) {
    g_seen.push_back(result);
    return -2;
  };
  job_state().table_letter = ' ';
  job_state().table_name = " ";
  dispatch(kModuleEdit);
  ASSERT_EQ(g_journal.size(), 4u);
  EXPECT_EQ(g_journal[0].subtype, 1);
  EXPECT_EQ(g_journal[0].module, kModuleEdit);
  EXPECT_EQ(g_journal[1].subtype, 2);
  EXPECT_EQ(g_journal[2].subtype, 1);
  EXPECT_EQ(g_journal[2].module, kModuleValques);
  EXPECT_EQ(g_journal[3].subtype, 2);
  EXPECT_EQ(g_seen.back(), 3);  // the checker is given EDIT's result
  EXPECT_EQ(dispatcher_state().result, -2);
}

// An editor that is not there has written nothing: no checker follows it,
// and no job file of the checker is made.
TEST_F(Dispatch, NoCheckerFollowsAnEditorThatIsNotThere) {
  neighbours().valques_check = [](int result) {
    g_seen.push_back(result);
    return result;
  };
  job_state().table_letter = ' ';
  job_state().table_name = " ";
  std::string out = dispatch(kModuleEdit);
  EXPECT_NE(out.find("The module EDIT is not available yet."), std::string::npos) << out;
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(dispatcher_state().result, -1);
  EXPECT_EQ(g_journal.size(), 2u);
  EXPECT_FALSE(std::ifstream(dir / "DEMO.VQ").good());
}

TEST_F(Dispatch, ModulesWithoutCodeSayWhatTheyAreAndFail) {
  std::string out = dispatch(41);  // STATS: nothing registered in this test
  EXPECT_NE(out.find("The module STATS is not available yet."), std::string::npos) << out;
  EXPECT_EQ(dispatcher_state().result, -1);
}

TEST_F(Dispatch, PerModuleTraceAndStartCharacterSetAfterAModule) {
  dispatcher_state().deb_module = 11;
  dispatcher_state().deb_level = 20;
  module_register(11, [] {
    g_seen.push_back(rt_config().trace_level);
    rt_config().charset = 1;
    return 1;
  });
  module_register(28, [] {
    g_seen.push_back(rt_config().trace_level);
    return 1;
  });
  static int reloaded = -1;
  neighbours().job_code_chars = [](int set) { reloaded = set; };
  job_state().table_letter = 'A';
  dispatch(11);
  dispatch(28);
  EXPECT_EQ(g_seen, (std::vector<int>{20, 0}));
  EXPECT_EQ(rt_config().trace_level, 0);
  EXPECT_EQ(rt_config().charset, 0);
  EXPECT_EQ(reloaded, 0);
}

TEST_F(Dispatch, PrintRunsItsTablesUntilTheStopFlag) {
  static int16_t stop = 0;
  static std::vector<std::string> calls;
  static int specs, setups;
  specs = setups = 0;
  calls.clear();
  NeighbourServices& n = neighbours();
  n.print_stop_flag = &stop;
  n.print_begin = [] { calls.push_back("begin"), stop = 0; };
  n.print_next_spec = [] { calls.push_back("spec"), stop = ++specs > 2; };
  n.print_body_counter_clear = [] { calls.push_back("clear"); };
  n.PrintTableSetup = [] { calls.push_back("setup"), stop = ++setups % 2; };
  n.PrintTableBody = [] { calls.push_back("body"); };
  n.print_end = [] { calls.push_back("end"); };
  dispatch(kModulePrint);
  std::vector<std::string> want = {"begin", "spec", "clear", "setup", "body", "setup",
                                   "spec",  "clear", "setup", "body", "setup", "spec", "end"};
  EXPECT_EQ(calls, want);
}

TEST_F(Dispatch, ADamagedGuardIsNamedAndRestored) {
  module_register(28, [] {
    dispatcher_state().guard[3] = 'X';
    return 1;
  });
  std::string out = dispatch(28);
  EXPECT_NE(out.find("\nProgram:ABOUT - press [ret]"), std::string::npos) << out;
  char want[kGuardLength];
  guard_fill(want);
  EXPECT_EQ(std::string(dispatcher_state().guard, kGuardLength), std::string(want, kGuardLength));
}

TEST_F(Dispatch, PrerequisitesOpenAndCheckTheJobFiles) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(module_prereq(53), 0);  // JUMPMAP: the compiled questionnaire must exist
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("The file " + dir.path() + "DEMO.VQ is missing."), std::string::npos) << out;
  EXPECT_EQ(job_state().open_mask, 0);
  dir.write("DEMO.VQ", std::string(80, 'V'));
  EXPECT_EQ(module_prereq(53), 1);
  EXPECT_EQ(job_state().open_mask, kFileVQ);
  job_files_close();
  // TAB: a table specification that is not checked is reported.
  job_state().table_letter = 'A';
  job_state().table_name = "A";
  dir.write("DEMOA.VT", "E" + std::string(79, ' '));
  testing::internal::CaptureStdout();
  EXPECT_EQ(module_prereq(11), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("The table specification is empty or not checked yet."), std::string::npos) << out;
  // A file the module may create is created, and goes again when left empty.
  EXPECT_EQ(module_prereq(kModuleValques), 1);
  EXPECT_TRUE(std::ifstream(dir / "DEMO.VQ").good());
  job_files_close();
}

}  // namespace
}  // namespace zq
