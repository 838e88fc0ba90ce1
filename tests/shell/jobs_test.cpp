// Jobs: the current names, the job files by kind, the job configuration
// file, JOB with and without a job name, the table-specification picker and
// GENSET.
#include "shell/core/jobs.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "shell/core/hooks.h"
#include "shell/core/program.h"
#include "shell/core/textlines.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/panel_state.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/run_process.h"

namespace zq {
namespace {

class Jobs : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    load_install();
    job_register();
    genset_register();
  }
};

TEST_F(Jobs, NamesComeFromTheJobSetting) {
  set_setting_text(-1, kSettingJob, vec_copy("survey12x?Second name:A description|altq"));
  job_names_derive();
  const JobState& j = job_state();
  EXPECT_EQ(j.job_name, "SURVEY12");
  EXPECT_EQ(j.alt_name, "Second name");
  EXPECT_EQ(j.description, "A description|altq");
  EXPECT_EQ(j.alt_questionnaire, "ALTQ");
  EXPECT_EQ(j.data_name, "SURVEY12");
  for (const char* bad : {"", "A/B", "A B", "..", "TOOLONGNAME", "a"}) EXPECT_FALSE(job_name_valid(bad)) << bad;
  for (const char* good : {"A", "DEMO", "X$-_9", "\x8E" "BC"}) EXPECT_TRUE(job_name_valid(good)) << good;
}

// The names form file names: a job name, an alternate questionnaire name or
// a table-specification letter that could name another directory is not used.
TEST_F(Jobs, NamesThatCouldLeaveTheDataPathsAreNotUsed) {
  set_setting_text(-1, kSettingJob, vec_copy("DEMO?Demo:Typed by a user|../../../tmp/x"));
  set_setting_text(-1, kSettingTableSpec, vec_copy("/:Not a letter"));
  job_names_derive();
  EXPECT_EQ(job_state().alt_questionnaire, "DEMO");
  EXPECT_EQ(job_state().table_letter, ' ');
  EXPECT_EQ(job_state().table_name, " ");
  for (const char* bad : {"../X?:d", "/TMP/X?:d", "A B:d"}) {
    set_setting_text(-1, kSettingJob, vec_copy(bad));
    job_names_derive();
    EXPECT_EQ(job_state().job_name, "") << bad;
    EXPECT_EQ(job_state().alt_questionnaire, "") << bad;
  }
}

TEST_F(Jobs, FilesAreNamedByKind) {
  JobState& j = job_state();
  EXPECT_EQ(job_file_open(kKindQDT, -1, 1, "DEMO"), 1);
  EXPECT_EQ(j.files[kKindQDT].name, dir.path() + "DEMO.QAR");
  job_file_close(kKindQDT);
  j.table_letter = 'B';
  j.table_name = "B";
  EXPECT_EQ(job_file_open(kKindVT, 0, 0, "DEMO"), 0);  // must exist, and does not
  dir.write("DEMOB.VT", std::string(80, 'T'));
  EXPECT_EQ(job_file_open(kKindVT, 0, 0, "demo"), 1);
  EXPECT_EQ(j.files[kKindVT].name, dir.path() + "DEMOB.VT");
  job_file_close(kKindVT);
  EXPECT_EQ(job_file_open(kKindY, 0, 0, "DEMO"), 1);
  EXPECT_EQ(j.files[kKindY].name, dir.path() + "DEMOB.ZAS");
  EXPECT_EQ(j.files[kKindY].channel, 0);
  EXPECT_EQ(job_file_open(-kKindSTA, 0, 1, "DEMO"), 0);  // text input of a missing file
}

TEST_F(Jobs, AnEmptyJobFileGoesOnlyWhenNoOtherStationCanHaveIt) {
  auto make_and_close = [&] {
    EXPECT_EQ(job_file_open(kKindQUE, 0, 1, "DEMO"), 1);
    job_file_close(kKindQUE);
    return dir.read("DEMO.QUE").empty() && !std::ifstream(dir / "DEMO.QUE");
  };
  EXPECT_TRUE(make_and_close());  // one station: deleted
  rt_config().network = true;
  EXPECT_FALSE(make_and_close());  // stations share it, and nobody can say: kept
  std::remove((dir / "DEMO.QUE").c_str());
  static bool elsewhere;
  elsewhere = true;
  neighbours().job_activity.job_open_elsewhere = [](std::string_view) { return elsewhere; };
  EXPECT_FALSE(make_and_close());
  std::remove((dir / "DEMO.QUE").c_str());
  elsewhere = false;
  EXPECT_TRUE(make_and_close());
}

TEST_F(Jobs, JobWithANameMakesItCurrentOrFails) {
  dir.write("ZETA.CFG", std::string(128, ' '));
  EXPECT_EQ(run_module(kModuleJob, "zeta"), 1);
  EXPECT_EQ(dispatcher_state().result, 0);
  EXPECT_EQ(job_state().job_name, "ZETA");
  EXPECT_EQ(setting_layer(11), kLayerUser);
  for (const char* bad : {"NOSUCH", "../DEMO", "DEMO/X"}) {
    EXPECT_EQ(run_module(kModuleJob, bad), 1);
    EXPECT_EQ(dispatcher_state().result, -1) << bad;
  }
  EXPECT_EQ(job_state().job_name, "ZETA");
  // A job the user may not use: the one before is current again.
  shell_hooks().UserRightsBuild = [](int) { return job_state().job_name == "DEMO" ? 1 : 0; };
  run_module(kModuleJob, "DEMO");
  EXPECT_EQ(job_state().job_name, "DEMO");
  run_module(kModuleJob, "ZETA");
  EXPECT_EQ(dispatcher_state().result, -1);
  EXPECT_EQ(job_state().job_name, "DEMO");
}

TEST_F(Jobs, GensetChoosesByTheFirstCharacter) {
  run_module(kModuleGenset, "b rest");
  EXPECT_EQ(job_state().table_letter, 'B');
  EXPECT_EQ(setting_text_view(kSettingTableSpec), "B:");
  run_module(kModuleGenset, "%");
  EXPECT_EQ(job_state().table_letter, '%');
  EXPECT_EQ(run_module(kModuleGenset, "*"), 1);
  EXPECT_EQ(job_state().table_letter, ' ');
  EXPECT_EQ(setting_text_view(kSettingTableSpec), ":");
  run_module(kModuleGenset, "7");
  EXPECT_EQ(job_state().table_letter, '7');
}

TEST_F(Jobs, ThePickerAndTheJobListRunPlainlyWithoutAScreen) {
  dir.write("ZETA.CFG", std::string(128, ' '));
  dir.write("ALPHA.CFG", std::string(128, ' '));
  dir.write("bad name.CFG", std::string(128, ' '));
  // The job list, sorted, without names that are no job names.
  auto r = test::run_in_child([&] { return run_module(kModuleJob, ""); }, "\n");
  size_t alpha = r.output.find("ALPHA"), demo = r.output.find("DEMO "), zeta = r.output.find("ZETA");
  ASSERT_NE(alpha, std::string::npos) << r.output;
  EXPECT_LT(alpha, demo);
  EXPECT_LT(demo, zeta);
  EXPECT_EQ(r.output.find("bad name"), std::string::npos) << r.output;
  // GENSET ? with the demo job's one table specification: picked as the first line.
  r = test::run_in_child([&] { return run_module(kModuleGenset, "?") == 1 && job_state().table_letter == 'A' ? 0 : 1; },
                         "1\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("A - Demographics by region"), std::string::npos) << r.output;
  // A new job's configuration file has 37 blank records; the picker adds the 38th.
  cfg_open("NEWJOB").close();
  EXPECT_EQ(dir.read("NEWJOB.CFG"), std::string(128 * 37, ' '));
  job_make_current("NEWJOB", "", "");
  r = test::run_in_child([&] { return file_set_pick(); }, "\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.read("NEWJOB.CFG").size(), 128u * 38);
}

// A job whose configuration file is damaged (random bytes, cut short,
// control characters, longer than any) is listed as damaged instead of its
// bytes, and choosing it, or its table specifications, says so naming the
// file and leaves the current job as it was. An empty one is a new job's.
TEST_F(Jobs, ADamagedConfigurationFileIsSaidSo) {
  std::string random(128 * 37, ' ');
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 13) % 256);
  std::string names = "Alt              Description";
  names.resize(128, ' ');
  struct Case {
    const char* name;
    std::string bytes;
    bool damaged;
  } cases[] = {
      {"RANDOM", random, true},
      {"SHORT", names.substr(0, 100), true},
      {"CONTROL", names.substr(0, 60) + "\x01" + names.substr(61) + std::string(128 * 36, ' '), true},
      {"LONG", std::string(128 * 39, ' '), true},
      {"GOOD", names + std::string(128 * 36, ' '), false},
      {"EMPTY", "", false},
  };
  for (const Case& c : cases) {
    dir.write(std::string(c.name) + ".CFG", c.bytes);
    EXPECT_EQ(cfg_damaged(c.name), c.damaged) << c.name;
    job_make_current("DEMO", "Demo", "Demonstration survey");
    auto r = test::run_in_child(
        [&] { return run_module(kModuleJob, c.name) == 1 && job_state().job_name == (c.damaged ? "DEMO" : c.name) ? 0 : 1; });
    EXPECT_EQ(r.exit_code, 0) << c.name << r.output;
    EXPECT_EQ(r.output.find(dir / c.name + ".CFG\n is damaged") != std::string::npos, c.damaged) << c.name << r.output;
  }
  auto r = test::run_in_child([&] { return run_module(kModuleJob, ""); }, "6\n\n");
  EXPECT_NE(r.output.find("  6 RANDOM   (its configuration file is damaged)\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("  4 GOOD     Alt              Description\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" The job's configuration file " + dir / "RANDOM.CFG"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find('\x01'), std::string::npos) << r.output;
  job_make_current("CONTROL", "", "");
  r = test::run_in_child([&] { return file_set_pick(); });
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(dir / "CONTROL.CFG\n is damaged"), std::string::npos) << r.output;
  EXPECT_EQ(dir.read("CONTROL.CFG").size(), 128u * 37);  // left as it was
}

// Another station, the real program as station 2, does its part just
// before this one shows the panel g_before: a job or a table specification
// made by both at once.
std::string g_install, g_other_input;
int g_before = 0;
StringVector other_station_first(int n) {
  PanelHooks& h = panels_state().hooks;
  auto self = h.message_text;
  h.message_text = nullptr;
  std::string text = panel_message(n);
  if (n == g_before) {
    g_before = 0;
    test::run_program(ZQ_BINARY, {"P", g_install, "S", "2"}, g_other_input);
  }
  h.message_text = self;
  return vec_copy(text);
}

// Two stations make the job RACE at once: the other station's file is
// there when this one creates it, so this one asks before its names replace
// the other's; No keeps them.
TEST_F(Jobs, TwoStationsMakingTheSameJob) {
  struct Case {
    const char* answer;
    const char* names;
  } cases[] = {{"no", "Theirs           Made by station 2"}, {"yes", "Mine             Made by station 1"}};
  g_install = dir.path();
  for (const Case& c : cases) {
    std::remove((dir / "RACE.CFG").c_str());
    g_other_input = "JOB\nIns\nRACE\nTheirs\nMade by station 2\nQUIT\n";
    auto r = test::run_in_child(
        [] {
          panels_state().hooks.message_text = other_station_first;
          g_before = kPanelNewJob.msg;
          run_module(kModuleJob, "");
          return 0;
        },
        std::string("Ins\nRACE\nMine\nMade by station 1\n") + c.answer + "\n\n");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find(" Another station has just made the job RACE\n (\"Theirs\", \"Made by station 2\").\n"),
              std::string::npos)
        << r.output;
    std::string cfg = dir.read("RACE.CFG");
    EXPECT_EQ(cfg.size(), 128u * 37) << c.answer;
    EXPECT_EQ(cfg.substr(0, 34), c.names) << c.answer;
  }
}

// Two stations make table specification B of the demo job at once: looked
// at again under its lock just before the write, the other's is found and
// this station asks before replacing it; No asks for another letter.
TEST_F(Jobs, TwoStationsMakingTheSameTableSpecification) {
  std::string demo = dir.read("DEMO.CFG");
  g_install = dir.path();
  struct Case {
    const char* answers;
    const char* b;
  } cases[] = {{"no\nC\nOther\n", "Theirs"}, {"yes\n", "Mine"}};
  for (const Case& c : cases) {
    dir.write("DEMO.CFG", demo);
    g_other_input = "GENSET\n2\nB\nTheirs\nQUIT\n";
    auto r = test::run_in_child(
        [] {
          panels_state().hooks.message_text = other_station_first;
          g_before = kPanelNewTableSpec.msg;
          file_set_pick();
          return 0;
        },
        std::string("2\nB\nMine\n") + c.answers);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find(" Table specification B is \"Theirs\".\n Replace it by \"Mine\"?\n"), std::string::npos)
        << r.output;
    std::string cfg = dir.read("DEMO.CFG");
    EXPECT_EQ(std::string(trim_end(cfg.substr(128 * 2, 128))), c.b) << c.answers;
  }
}

}  // namespace
}  // namespace zq
