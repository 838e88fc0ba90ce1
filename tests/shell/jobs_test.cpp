// Jobs: the current names, the job files by kind, the job configuration
// file, JOB with and without a job name, the table-specification picker and
// GENSET.
#include "shell/core/jobs.h"

#include <gtest/gtest.h>

#include "shell/core/hooks.h"
#include "shell/core/program.h"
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

}  // namespace
}  // namespace zq
