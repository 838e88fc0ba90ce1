// The dispatcher: registered entries, rights, journal records, the checker
// that follows a module, the per-module trace level, the character set and
// the guard block after a module, and the prerequisites of job files.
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
    neighbours().journal.module_journal = [](int cls, int subtype, const int32_t*) {
      if (cls == 128) g_journal.push_back({subtype, dispatcher_state().current_module});
    };
    neighbours().case_data.qdt_open_file = [](int, std::string_view, int) { return 1; };
    neighbours().case_data.qdt_close = [](int) {};
  }
  std::string dispatch(int m) {
    testing::internal::CaptureStdout();
    module_dispatch(m);
    return testing::internal::GetCapturedStdout();
  }
  static void table_spec(char letter) {
    job_state().table_letter = letter;
    job_state().table_name = std::string(1, letter);
  }
};

int about_module(ModuleCall& call) {
  g_seen.push_back(call.number);
  return 5;
}

TEST_F(Dispatch, RightsMapDecidesAndARefusalWritesNoJournal) {
  module_register({.number = kModuleGenset, .run = about_module, .result_kept = true});
  struct Case {
    std::string map;
    bool register_exists;
    bool allowed;
  } cases[] = {{"", false, true},   {"", true, false},  {std::string("\0\0", 2), true, false},
               {"\x01", true, true}, {std::string("\0\0\0\x20", 4), true, true},
               {std::string("\0\0\0\x10", 4), true, false}};
  for (const Case& c : cases) {
    dispatcher_state().rights = c.map;
    dispatcher_state().register_exists = c.register_exists;
    g_journal.clear();
    g_seen.clear();
    std::string out = dispatch(kModuleGenset);
    EXPECT_EQ(g_seen.size(), c.allowed ? 1u : 0u) << out;
    EXPECT_EQ(dispatcher_state().result, c.allowed ? 5 : -1);
    EXPECT_EQ(g_journal.size(), c.allowed ? 2u : 0u);
  }
}

// The entry's result becomes the result word only when the entry says so;
// an entry may set the word itself through its call.
TEST_F(Dispatch, ResultKeptOnlyWhereTheEntrySaysSo) {
  module_register({.number = kModuleTab, .run = about_module});
  module_register({.number = kModuleJob, .run = [](ModuleCall& call) {
                     call.result = -1;
                     return 7;
                   }});
  module_register({.number = kModuleGenset, .run = [](ModuleCall& call) {
                     g_seen.push_back(call.argument.view() == "b rest" ? 1 : 0);
                     return 0;
                   }, .result_kept = true});
  dispatch(kModuleTab);
  EXPECT_EQ(dispatcher_state().result, 1);
  dispatch(kModuleJob);
  EXPECT_EQ(dispatcher_state().result, -1);
  chooser_state().argument = vec_copy("b rest");
  dispatch(kModuleGenset);
  EXPECT_EQ(dispatcher_state().result, 0);
  EXPECT_EQ(g_seen, (std::vector<int>{kModuleTab, 1}));
}

int edit_module(ModuleCall& call) {
  g_seen.push_back(call.number);
  return 3;
}
int checking_step(ModuleCall& call) {
  g_seen.push_back(call.number);
  g_seen.push_back(call.result);  // the result word of the module it follows
  return -2;
}
constexpr ModuleCheckers kEditCheckers = {
    .questionnaire = kModuleValques, .table = kModuleValtab, .sample = kModuleValsms};

TEST_F(Dispatch, OwnJournalModuleHasNoRecordsAndTheCheckerFollowsInsideTheRecords) {
  module_register({.number = kModuleEntry, .run = about_module, .own_journal = true});
  dispatch(kModuleEntry);
  EXPECT_TRUE(g_journal.empty());
  module_register({.number = kModuleEdit, .run = edit_module, .result_kept = true, .checkers = kEditCheckers});
  module_register({.number = kModuleValques, .run = about_module, .check = checking_step});
  table_spec(' ');
  g_seen.clear();
  dispatch(kModuleEdit);
  ASSERT_EQ(g_journal.size(), 4u);
  EXPECT_EQ(g_journal[0].subtype, 1);
  EXPECT_EQ(g_journal[0].module, kModuleEdit);
  EXPECT_EQ(g_journal[1].subtype, 2);
  EXPECT_EQ(g_journal[2].subtype, 1);
  EXPECT_EQ(g_journal[2].module, kModuleValques);
  EXPECT_EQ(g_journal[3].subtype, 2);
  EXPECT_EQ(g_seen, (std::vector<int>{kModuleEdit, kModuleValques, 3}));  // the checking step, given EDIT's result
  EXPECT_EQ(dispatcher_state().result, -2);
}

// The table-specification name chooses the checker; none follows a result
// of 0, nor a checker without a checking step or whose files are missing.
TEST_F(Dispatch, TheCheckerIsChosenByWhatWasEdited) {
  module_register({.number = kModuleEdit, .run = [](ModuleCall&) { return static_cast<int>(g_seen.size() < 100); },
                   .result_kept = true, .checkers = kEditCheckers});
  module_register({.number = kModuleValques, .run = about_module, .check = checking_step});
  module_register({.number = kModuleValtab, .run = about_module, .check = checking_step});
  module_register({.number = kModuleValsms, .run = about_module});  // no checking step
  dir.write("DEMO.VQ", std::string(80, 'V'));  // VALTAB's questionnaire must exist
  struct Case {
    char letter;
    int checker;  // 0: none
  } cases[] = {{' ', kModuleValques}, {'A', kModuleValtab}, {'7', kModuleValtab}, {'%', 0}};
  for (const Case& c : cases) {
    table_spec(c.letter);
    g_seen.clear();
    dispatch(kModuleEdit);
    if (c.checker) EXPECT_EQ(g_seen, (std::vector<int>{c.checker, 1})) << c.letter;
    else EXPECT_TRUE(g_seen.empty()) << c.letter;
    EXPECT_EQ(dispatcher_state().result, c.checker ? -2 : 1) << c.letter;
  }
  // A result of 0: nothing follows.
  table_spec(' ');
  g_seen.assign(100, 0);
  dispatch(kModuleEdit);
  EXPECT_EQ(g_seen.size(), 100u);
  EXPECT_EQ(dispatcher_state().result, 0);
  // The checker's files cannot be had: it does not run.
  std::remove((dir / "DEMO.VQ").c_str());
  table_spec('A');
  g_seen.clear();
  dispatch(kModuleEdit);
  EXPECT_TRUE(g_seen.empty());
}

// An editor that is not there has written nothing: no checker follows it,
// and no job file of the checker is made.
TEST_F(Dispatch, NoCheckerFollowsAnEditorThatIsNotThere) {
  module_register({.number = kModuleValques, .run = about_module, .check = checking_step});
  table_spec(' ');
  std::string out = dispatch(kModuleEdit);
  EXPECT_NE(out.find("The module EDIT is not available yet."), std::string::npos) << out;
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(dispatcher_state().result, -1);
  EXPECT_EQ(g_journal.size(), 2u);
  EXPECT_FALSE(std::ifstream(dir / "DEMO.VQ").good());
}

// What the chooser gives a module of its kind (a blank table specification
// for a module of the job) lasts for the module's run: afterwards the name
// is the one stored again, which the status screen shows.
TEST_F(Dispatch, TheTableSpecificationOfAModulesKindLastsForItsRun) {
  module_register({.number = kModuleStats, .run = [](ModuleCall& call) {
                     g_seen.push_back(call.job.table_letter);
                     return 1;
                   }});
  table_spec_set('A', "Demographics");
  table_spec(' ');  // as the chooser sets it for a module of the job
  dispatch(kModuleStats);
  EXPECT_EQ(g_seen, (std::vector<int>{' '}));
  EXPECT_EQ(job_state().table_letter, 'A');
  EXPECT_EQ(job_state().table_description, "Demographics");
  // So after a module the user may not run.
  dispatcher_state().register_exists = true;
  table_spec(' ');
  dispatch(kModuleStats);
  EXPECT_EQ(job_state().table_letter, 'A');
}

TEST_F(Dispatch, ModulesWithoutCodeSayWhatTheyAreAndFail) {
  std::string out = dispatch(kModuleStats);  // nothing registered in this test
  EXPECT_NE(out.find("The module STATS is not available yet."), std::string::npos) << out;
  EXPECT_EQ(dispatcher_state().result, -1);
  module_register_unavailable({kModuleServer});
  out = dispatch(kModuleServer);
  EXPECT_NE(out.find("The module SERVER is not available yet."), std::string::npos) << out;
  EXPECT_EQ(dispatcher_state().result, -1);
  EXPECT_EQ(g_journal.size(), 4u);
}

// Two subsystems claiming one module, or a number the table does not name,
// is a fault of the build: the program stops at once and says which.
TEST_F(Dispatch, AModuleRegisteredTwiceStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  module_register_unavailable({kModuleServer});
  EXPECT_DEATH(module_register_unavailable({kModuleServer}), "module 42 \\(SERVER\\) registered twice");
  EXPECT_DEATH(module_register({.number = static_cast<ModuleNumber>(27), .run = about_module}), "module 27");
}

TEST_F(Dispatch, PerModuleTraceAndStartCharacterSetAfterAModule) {
  dispatcher_state().deb_module = kModuleTab;
  dispatcher_state().deb_level = 20;
  module_register({.number = kModuleTab, .run = [](ModuleCall&) {
                     g_seen.push_back(rt_config().trace_level);
                     rt_config().charset = 1;
                     return 1;
                   }});
  module_register({.number = kModuleAbout, .run = [](ModuleCall&) {
                     g_seen.push_back(rt_config().trace_level);
                     return 1;
                   }});
  static int reloaded = -1;
  neighbours().case_data.job_code_chars = [](int set) { reloaded = set; };
  job_state().table_letter = 'A';
  dispatch(kModuleTab);
  dispatch(kModuleAbout);
  EXPECT_EQ(g_seen, (std::vector<int>{20, 0}));
  EXPECT_EQ(rt_config().trace_level, 0);
  EXPECT_EQ(rt_config().charset, 0);
  EXPECT_EQ(reloaded, 0);
}

TEST_F(Dispatch, ADamagedGuardIsNamedAndRestored) {
  module_register({.number = kModuleAbout, .run = [](ModuleCall&) {
                     dispatcher_state().guard[3] = 'X';
                     return 1;
                   }});
  std::string out = dispatch(kModuleAbout);
  EXPECT_NE(out.find("\nProgram:ABOUT - press [ret]"), std::string::npos) << out;
  char want[kGuardLength];
  guard_fill(want);
  EXPECT_EQ(std::string(dispatcher_state().guard, kGuardLength), std::string(want, kGuardLength));
}

TEST_F(Dispatch, PrerequisitesOpenAndCheckTheJobFiles) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(module_prereq(kModuleJumpmap), 0);  // the compiled questionnaire must exist
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("The file " + dir.path() + "DEMO.VQ is missing."), std::string::npos) << out;
  EXPECT_EQ(job_state().open_mask, 0);
  dir.write("DEMO.VQ", std::string(80, 'V'));
  EXPECT_EQ(module_prereq(kModuleJumpmap), 1);
  EXPECT_EQ(job_state().open_mask, kFileVQ);
  job_files_close();
  // TAB: a table specification that is not checked is reported.
  job_state().table_letter = 'A';
  job_state().table_name = "A";
  dir.write("DEMOA.VT", "E" + std::string(79, ' '));
  testing::internal::CaptureStdout();
  EXPECT_EQ(module_prereq(kModuleTab), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("The table specification is empty or not checked yet."), std::string::npos) << out;
  // A file the module may create is created, and goes again when left empty.
  EXPECT_EQ(module_prereq(kModuleValques), 1);
  EXPECT_TRUE(std::ifstream(dir / "DEMO.VQ").good());
  job_files_close();
}

}  // namespace
}  // namespace zq
