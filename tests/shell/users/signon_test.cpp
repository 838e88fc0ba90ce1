// Sign-on and the rights it builds: the rights table the dispatcher tests,
// sign-on from the list without a terminal (choices and codes read from the
// standard input), a code chosen at the first sign-on, wrong codes and their
// waits, a damaged register, and stations signing on while the register is
// rewritten.
#include <cstdio>
#include <functional>
#include <fstream>

#include "runtime/core/bytes.h"
#include "runtime/core/output.h"
#include "shell/core/modules.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/users/signon.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/users/users_fixture.h"
#include "tests/support/run_process.h"

namespace zq {
namespace {

constexpr int kAdmins = 0, kSupervisors = 1, kInterviewers = 2, kNothing = 3;

class SignOn : public test::Register {
 protected:
  void SetUp() override {
    Register::SetUp();
    tmp_.copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
    std::remove(path("DEFAULT.BND").c_str());
    std::remove(path("RESTORE.BND").c_str());
    bnd_open();
    BndTables t;
    tables_load_groups(t);
    t.groups.push_back({0, "Supervisors", rights_of({kModuleJob, kModuleEntry, kModuleStats, kModuleSuper}), 1});
    t.groups.push_back({0, "Interviewers", rights_of({kModuleJob, kModuleEntry}), 2});
    t.groups.push_back({0, "Nothing", rights_of({}), 3});
    t.users.push_back(user(1, "Ada Admin", {kAdmins}, "admin"));
    t.users.push_back(user(2, "Sam Super|north", {kSupervisors}));
    t.users.push_back(user(3, "Ivy Inter", {kInterviewers}, "ivy"));
    t.users.push_back(user(4, "Nora None", {}));
    t.users.push_back(user(5, "Ned Nothing", {kNothing}));
    write_register(t);
    bnd_close();
  }

  // The station's settings: who signs on and which groups need no sign-on.
  void settings_are(const std::string& user_groups, const std::string& free_groups) {
    test::write_file(path("ZQ1.SRF"), settings_file({{kSettingUserGroups.n, 3, 0, user_groups},
                                                     {kSettingSignOnFreeGroups.n, 3, 0, free_groups}}));
    settings_free();
    settings_load_layer("DEFAULT", kLayerInstall);
    settings_load_layer("ZQ1", kLayerStation);
    settings_apply(0);
  }

  // Sign-on in a child whose standard input is the text given; its result
  // and what it printed, with the signed-on user's number and rights.
  test::ProcessResult sign_on_with(const std::string& input) {
    return test::run_in_child(
        [] {
          bnd_reset();
          test::forget_network();
          output_hooks().write = nullptr;
          int r = -9;
          try {
            r = UserRightsBuild(0);
          } catch (const RunTimeError& e) {
            std::printf("\nrun-time error %d: %s\n", e.number, e.message.c_str());
          }
          const DispatcherState& d = dispatcher_state();
          std::printf("\nresult %d user %d rights %02x%02x%02x%02x\n", r, sign_on_state().number,
                      d.rights.size() > 0 ? static_cast<unsigned char>(d.rights[0]) : 0,
                      d.rights.size() > 1 ? static_cast<unsigned char>(d.rights[1]) : 0,
                      d.rights.size() > 2 ? static_cast<unsigned char>(d.rights[2]) : 0,
                      d.rights.size() > 3 ? static_cast<unsigned char>(d.rights[3]) : 0);
          return 0;
        },
        input);
  }
};

int g_ran = 0;
int counting_module(ModuleCall&) { return ++g_ran; }

TEST_F(SignOn, RightsDecideEveryModule) {
  output_hooks().write = test::capture_printed;
  settings_are("", "Administrators:Supervisors:Interviewers:Nothing");
  for (int m : {kModuleJob, kModuleEntry, kModuleStats, kModuleBindery, kModuleHelp, kModuleAbout, kModuleGenset})
    module_register({.number = static_cast<ModuleNumber>(m), .run = counting_module});
  struct Case {
    int user;
    int module;
    bool allowed;
  } cases[] = {
      {1, kModuleBindery, true},  {1, kModuleGenset, true},   // the "all" bit
      {2, kModuleStats, true},    {2, kModuleBindery, false}, {2, kModuleEntry, true},
      {3, kModuleEntry, true},    {3, kModuleStats, false},   {3, kModuleBindery, false},
      {4, kModuleJob, false},     {4, kModuleBindery, false}, {4, kModuleAbout, true},   // in no group
      {5, kModuleJob, false},     {5, kModuleHelp, true},     {5, kModuleGenset, false},  // no rights
      {99, kModuleBindery, false}, {99, kModuleAbout, true},  // not in the register
  };
  for (const Case& c : cases) {
    rt_config().station = c.user;  // UserGroups empty: the station's number is the user
    sign_on_reset();
    ASSERT_EQ(UserRightsBuild(0), 1);
    EXPECT_EQ(sign_on_state().number, c.user);
    g_ran = 0;
    test::printed().clear();
    module_dispatch(c.module);
    EXPECT_EQ(g_ran, c.allowed ? 1 : 0) << "user " << c.user << " module " << c.module;
    bool refused = test::printed().find("You may not run the module") != std::string::npos;
    EXPECT_EQ(refused, !c.allowed) << "user " << c.user << " module " << c.module;
    EXPECT_EQ(dispatcher_state().result, c.allowed ? 1 : -1);
  }
}

TEST_F(SignOn, UnaskedUsersGetOnlyWhatGroupsNeedingNoSignOnGrant) {
  struct Case {
    const char* user_groups;
    const char* free_groups;
    int station, user;
    bool bindery, entry;
  } cases[] = {
      {"=1", "", 7, 1, false, false},               // nothing is free: nothing granted
      {"=1", "Interviewers", 7, 1, false, false},  // the admin is no interviewer
      {"=3", "Interviewers", 7, 3, false, true},
      {"", "interviewers", 3, 3, false, true},     // names ignore case
      {"=1", "Administrators", 7, 1, true, true},
  };
  for (const Case& c : cases) {
    settings_are(c.user_groups, c.free_groups);
    rt_config().station = c.station;
    sign_on_reset();
    ASSERT_EQ(UserRightsBuild(0), 1);
    EXPECT_EQ(sign_on_state().number, c.user) << c.user_groups;
    EXPECT_EQ(module_allowed(kModuleBindery), c.bindery) << c.user_groups << " " << c.free_groups;
    EXPECT_EQ(module_allowed(kModuleEntry), c.entry) << c.user_groups << " " << c.free_groups;
  }
}

TEST_F(SignOn, FromTheListWithoutATerminal) {
  settings_are("Interviewers:Administrators", "");
  struct Case {
    const char* input;
    const char* expect;
  } cases[] = {
      {"1\nadmin\n", "result 1 user 1 rights 01000000"},   // Ada Admin, the code typed in any case
      {"1\nADMIN\n", "result 1 user 1 rights 01000000"},
      {"2\nivy\n", "result 1 user 3 rights 04000001"},     // JOB and ENTRY
      {"2\nwrong\n2\nivy\n", "result 1 user 3 rights 04000001"},
      // The input ends at the list: the program stops with the reason.
      {"2\nwrong\n", "run-time error 292"},
      {"", "run-time error 292"},
      {"9\n", "result 0 user 0"},                          // no such line: the list is left
      {"1\n\x1b", "result 0 user 0"},                      // Esc in the code window
  };
  for (const Case& c : cases) {
    test::ProcessResult r = sign_on_with(c.input);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find(c.expect), std::string::npos) << c.input << "\n" << r.output;
    // Nothing of a typed code is shown.
    EXPECT_EQ(r.output.find("ivy\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("admin\n"), std::string::npos) << r.output;
  }
  // Only the listed groups' members are offered, by name.
  test::ProcessResult r = sign_on_with("");
  EXPECT_NE(r.output.find("  1 Ada Admin\n  2 Ivy Inter\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Sam Super"), std::string::npos);
}

TEST_F(SignOn, WrongCodesAreLoggedAndTheLastSignOnIsWritten) {
  settings_are("Interviewers", "");
  test::ProcessResult r = sign_on_with("1\nno\n1\nnot\n1\nivy\n");
  EXPECT_NE(r.output.find("result 1 user 3"), std::string::npos) << r.output;
  std::string log = test::read_file(path("ZQ$ERR.LOG"));
  EXPECT_NE(log.find("Wrong personal code for user 3 (1 in a row)"), std::string::npos) << log;
  EXPECT_NE(log.find("Wrong personal code for user 3 (2 in a row)"), std::string::npos) << log;
  EXPECT_EQ(log.find("not"), std::string::npos) << "a typed code is never logged";
  bnd_open();
  BndCursor c;
  uint32_t when = 0;
  for (uint32_t rec = bnd_first(c, kBndUserHead); rec; rec = bnd_next(c))
    if (le_u16(bnd_record().data(), kBndAtNumber) == 3) when = le_u32(bnd_record().data(), kBndAtSignOn);
  EXPECT_GT(when, 1700000000u);
}

TEST_F(SignOn, TriesAfterWrongCodesWaitLongerEachTime) {
  settings_are("Interviewers", "");
  std::string input;
  for (int i = 0; i < 6; ++i) input += "1\nbad\n";
  input += "1\nivy\n";
  test::ProcessResult r = test::run_in_child(
      [] {
        static std::string waits;
        output_hooks().write = nullptr;
        sign_on_state().pause_seconds = [](int s) { waits += std::to_string(s) + " "; };
        int result = UserRightsBuild(0);
        std::printf("\nresult %d waits %s\n", result, waits.c_str());
        return 0;
      },
      input);
  EXPECT_NE(r.output.find("result 1 waits 1 2 4 8 \n"), std::string::npos) << r.output;
}

TEST_F(SignOn, AUserWhoseGroupsWantACodeChoosesOneAtTheFirstSignOn) {
  settings_are("Supervisors:Interviewers", "");
  // Sam has no code; his groups grant more than interviewing.
  test::ProcessResult r = sign_on_with("2\nfirst\nother\nfirst\nfirst\n");
  EXPECT_NE(r.output.find("The two codes differ"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("result 1 user 2"), std::string::npos) << r.output;
  // From now on the code is asked, and only a hash of it is kept.
  r = sign_on_with("2\nwrong\n");
  EXPECT_NE(r.output.find("That is not the personal code"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("result 1"), std::string::npos) << r.output;
  r = sign_on_with("2\nFIRST\n");
  EXPECT_NE(r.output.find("result 1 user 2"), std::string::npos) << r.output;
  EXPECT_EQ(file().find("FIRST"), std::string::npos);
  EXPECT_EQ(file().find("first"), std::string::npos);
}

TEST_F(SignOn, AJobThatNamesOtherGroupsAsksForSignOnAgain) {
  settings_are("Interviewers", "");
  test::ProcessResult r = test::run_in_child(
      [this] {
        output_hooks().write = nullptr;
        int first = UserRightsBuild(0);
        // A job whose settings let only supervisors use it; then one that
        // lets interviewers.
        test::write_file(path("ZQ1.SRF"), settings_file({{kSettingUserGroups.n, 3, 0, "Supervisors"}}));
        settings_load_layer("ZQ1", kLayerStation);
        int second = -9;
        try {
          second = UserRightsBuild(1);
        } catch (const RunTimeError& e) {
          std::printf("\nrun-time error %d\n", e.number);
        }
        std::printf("\nfirst %d second %d user %d\n", first, second, sign_on_state().number);
        return 0;
      },
      "1\nivy\n");
  EXPECT_NE(r.output.find("first 1"), std::string::npos) << r.output;
  // The list of the job's groups is shown; the input ends there.
  EXPECT_NE(r.output.find("  1 Sam Super\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("run-time error 292"), std::string::npos) << r.output;
  // A job whose groups the user is in changes nothing.
  r = test::run_in_child(
      [this] {
        output_hooks().write = nullptr;
        int first = UserRightsBuild(0);
        test::write_file(path("ZQ1.SRF"), settings_file({{kSettingUserGroups.n, 3, 0, "Supervisors:Interviewers"}}));
        settings_load_layer("ZQ1", kLayerStation);
        std::printf("\nfirst %d second %d user %d\n", first, UserRightsBuild(1), sign_on_state().number);
        return 0;
      },
      "1\nivy\n");
  EXPECT_NE(r.output.find("first 1 second 1 user 3"), std::string::npos) << r.output;
}

TEST_F(SignOn, RightsOfModulesPastTheTableGrantNothing) {
  // A group whose rights name only module numbers past the module table.
  bnd_open();
  BndTables t;
  tables_load_groups(t);
  tables_load_users(t, false);
  std::string beyond(16, '\0');
  for (int m = kModuleCount; m < 128; ++m) set_group(beyond, m, true);
  t.groups.push_back({0, "Beyond", beyond, 9});
  t.users.push_back(user(6, "Bea Beyond", {9}));
  write_register(t);
  settings_are("", "Beyond");
  rt_config().station = 6;
  ASSERT_EQ(UserRightsBuild(0), 1);
  for (int m = 1; m < kModuleCount; ++m) EXPECT_EQ(module_allowed(m), module_everyone_may_run(m)) << m;
}

TEST_F(SignOn, TenThousandUsers) {
  bnd_open();
  BndTables t;
  tables_load_groups(t);
  tables_load_users(t, false);
  for (int i = 0; i < 10000; ++i)
    t.users.push_back(user(static_cast<uint16_t>(100 + i), "User " + std::to_string(i), {kInterviewers}));
  write_register(t);
  bnd_close();
  settings_are("=5100", "Interviewers");
  ASSERT_EQ(UserRightsBuild(0), 1);
  EXPECT_EQ(sign_on_state().name, "User 5000");
  EXPECT_TRUE(module_allowed(kModuleEntry));
  EXPECT_FALSE(module_allowed(kModuleBindery));
  // From the list of all of them: Ivy comes before the "User" names.
  settings_are("Interviewers", "");
  test::ProcessResult r = sign_on_with("1\nivy\n");
  EXPECT_NE(r.output.find("result 1 user 3"), std::string::npos) << r.output.substr(0, 2000);
  EXPECT_NE(r.output.find("User 9999\n"), std::string::npos);
}

// A register that is gone, cut short of its header or left without users is
// lost, not a new installation, while its copy RESTORE.BND holds users:
// nobody signs on, and the error names both files and how to restore it.
TEST_F(SignOn, ARegisterLostWhileItsCopyHoldsUsersSignsNobodyOn) {
  std::string whole = file();
  BndTables none;
  bnd_open();
  tables_load_groups(none);
  bnd_close();
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"removed", [&] { std::remove(path("DEFAULT.BND").c_str()); }},
      {"empty", [&] { test::write_file(path("DEFAULT.BND"), ""); }},
      {"79 bytes", [&] { test::write_file(path("DEFAULT.BND"), whole.substr(0, 79)); }},
      {"without users", [&] {
         test::write_file(path("DEFAULT.BND"), whole);
         bnd_open();
         bnd_wait();
         tables_write_users(none);  // the copy is not refreshed
         bnd_signal();
         bnd_close();
       }},
  };
  ASSERT_FALSE(test::read_file(path("RESTORE.BND")).empty());
  for (const Case& c : cases) {
    c.make();
    settings_are("Interviewers", "");
    sign_on_reset();
    bnd_reset();
    int number = 0;
    std::string message;
    try {
      UserRightsBuild(0);
    } catch (const RunTimeError& e) {
      number = e.number;
      message = e.message;
    }
    EXPECT_EQ(number, 400) << c.what;
    EXPECT_NE(message.find(path("DEFAULT.BND")), std::string::npos) << c.what << message;
    EXPECT_NE(message.find("copy " + path("RESTORE.BND") + " over"), std::string::npos) << c.what << message;
    EXPECT_NE(message.find("holds 5 users"), std::string::npos) << c.what << message;
    EXPECT_FALSE(sign_on_state().signed_on) << c.what;
  }
}

// Only an installation that never had users (no register, no copy) runs
// without a sign-on, and the station's error log says so.
TEST_F(SignOn, AnInstallationThatNeverHadUsersSignsNobodyOnAndSaysSo) {
  std::remove(path("DEFAULT.BND").c_str());
  std::remove(path("RESTORE.BND").c_str());
  settings_are("Interviewers", "");
  sign_on_reset();
  EXPECT_EQ(UserRightsBuild(0), 1);
  EXPECT_FALSE(sign_on_state().signed_on);
  EXPECT_TRUE(module_allowed(kModuleBindery));
  EXPECT_NE(test::read_file(path("ZQ$ERR.LOG")).find("holds no users: nobody signs on, and every module is allowed"),
            std::string::npos);
}

TEST_F(SignOn, ADamagedRegisterSignsNobodyOn) {
  std::string f = file();
  le_put_u32(f.data() + 3 * 80, kBndAtNext, 2);  // the user list into record 2
  test::write_file(path("DEFAULT.BND"), f);
  settings_are("", "Administrators");
  rt_config().station = 1;
  EXPECT_EQ(error_of([] { UserRightsBuild(0); }), 233);
  EXPECT_FALSE(sign_on_state().signed_on);
}

TEST_F(SignOn, SignOnsWhileTheRegisterIsRewrittenAreKept) {
  constexpr int kRounds = 15;
  pid_t writer = station(2, [] {
    bnd_reset();
    for (int i = 0; i < kRounds; ++i) {
      bnd_open();
      BndTables t;
      tables_load_groups(t);
      tables_load_users(t, false);
      t.users.push_back(user(static_cast<uint16_t>(100 + i), "New " + std::to_string(i), {kInterviewers}));
      bnd_wait();
      tables_write_users(t);
      register_changed();
      bnd_signal();
    }
    return 0;
  });
  pid_t signer = station(3, [] {
    bnd_reset();
    bnd_open();
    for (int i = 0; i < kRounds; ++i)
      if (!sign_on_time_write_at(3, 1000 + static_cast<uint32_t>(i))) return 1;
    return 0;
  });
  EXPECT_EQ(finish(writer), 0);
  EXPECT_EQ(finish(signer), 0);
  bnd_reset();
  bnd_open();
  BndTables t;
  tables_load_users(t, true);
  ASSERT_EQ(t.users.size(), 5u + kRounds);
  BndCursor c;
  uint32_t when = 0;
  for (uint32_t rec = bnd_first(c, kBndUserHead); rec; rec = bnd_next(c))
    if (le_u16(bnd_record().data(), kBndAtNumber) == 3) when = le_u32(bnd_record().data(), kBndAtSignOn);
  EXPECT_EQ(when, 1000u + kRounds - 1);
  // Codes survive the rewrites, and the records of the old lists were freed.
  CodeHash h;
  ASSERT_TRUE(user_code(t.users[2], h));
  EXPECT_TRUE(code_matches(h, "ivy"));
  EXPECT_LT(le_u32(bnd_header_read().data(), kBndAtNextNew), 80u);
}

}  // namespace
}  // namespace zq
