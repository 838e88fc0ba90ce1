// BINDERY: imports of users from a text file, the interviewer list, the
// users pane without a terminal, and a second station refused while one
// keeps the register.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/output.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/users/bindery.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/users/users_fixture.h"
#include "tests/support/run_process.h"

namespace zq {
namespace {

class Bindery : public test::Register {
 protected:
  void SetUp() override {
    Register::SetUp();
    tmp_.copy_demo();
    settings_load_layer("DEFAULT", kLayerInstall);
    settings_apply(0);
    job_state().data_path[3] = dir_ + "/";
    bnd_open();
    BndTables t;
    tables_load_groups(t);
    t.groups.push_back({0, "Interviewers", rights_of({kModuleJob, kModuleEntry}), 2});
    t.users.push_back(user(1, "Ada Admin", {0}, "admin"));
    t.users.push_back(user(3, "Ivy Inter", {2}));
    write_register(t);
  }

  // BINDERY with an argument; what it printed.
  std::string bindery(const std::string& argument) {
    test::printed().clear();
    StrVar arg(vec_copy(argument));
    int16_t result = 1;
    ModuleCall call{kModuleBindery, arg, result, job_state()};
    BINDERY(call);
    return test::printed();
  }

  BndTables now() {
    BndTables t;
    tables_load_groups(t);
    tables_load_users(t, true);
    return t;
  }
};

TEST_F(Bindery, ImportAddsChangesAndDeletesUsers) {
  CodeHash h;
  ASSERT_TRUE(code_hash_make("x", h));
  test::write_file(path("IN.TXT"),
                   "add 17\n"
                   "{\n name Zed New\n text shift=late\n groups INTERVIEWERS Administrators\n"
                   " groups nosuch Interviewers\n}\n"  // a group that does not exist: the line is refused
                   "  change 3  \n{\nname Ivy Changed\ncode " + std::string(1000, 'c') + "\n}\n"
                   "add 1\n{\nname Not Taken\n}\n"      // user 1 exists: skipped with its block
                   "{\nname Nobody's\n}\n"             // a block of no command
                   "delete 1\n"
                   "add 0\nfly 5\n\n"                   // no user number (said), no command
                   "change 99\n{\nname Nobody\n}\n"
                   "add 18\n"
                   "add 17\n{\nname Zed Twice\n}\n");  // the file's own user again
  std::string out = bindery("IMPORT " + path("IN.TXT"));
  // One report at the end: what was done, and each line not applied with its reason.
  EXPECT_NE(out.find(path("IN.TXT") + ": 2 users added, 1 changed, 1 deleted;\n 6 lines not applied."), std::string::npos) << out;
  EXPECT_NE(out.find("Line 6, user 17: the groups are left as they were: there is no group nosuch"), std::string::npos) << out;
  EXPECT_NE(out.find("Line 11, user 3: the personal code is taken only as its Argon2id hash"), std::string::npos) << out;
  EXPECT_NE(out.find("Line 13, user 1: is in the register already"), std::string::npos) << out;
  EXPECT_NE(out.find("Line 21, user 0: is not a user number (1 to 65535)"), std::string::npos) << out;
  EXPECT_NE(out.find("Line 24, user 99: is not in the register"), std::string::npos) << out;
  EXPECT_NE(out.find("Line 29, user 17: is in the register already"), std::string::npos) << out;
  EXPECT_EQ(out.find("OK", out.find("OK") + 1), std::string::npos) << "one report: " << out;
  BndTables t = now();
  ASSERT_EQ(t.users.size(), 3u);
  EXPECT_EQ(t.users[0].number, 3);
  EXPECT_EQ(t.users[0].text, "Ivy Changed");
  EXPECT_FALSE(user_has_code(t.users[0]));
  EXPECT_EQ(t.users[1].number, 17);
  EXPECT_EQ(t.users[1].text, "Zed New|shift=late");
  EXPECT_TRUE(in_group(t.users[1].groups, 0));
  EXPECT_TRUE(in_group(t.users[1].groups, 2));
  EXPECT_EQ(t.users[2].number, 18);
  EXPECT_EQ(t.users[2].text, "");
  // The backup is the register's copy.
  EXPECT_EQ(test::read_file(path("RESTORE.BND")), file());
}

// Users are told apart by their names at sign-on: an import gives no user
// a name that another has (ignoring case), as the users pane does not; a
// user to be added with such a name is not added. A number outside 1 to
// 65535 is said, with its block passed over.
TEST_F(Bindery, ImportGivesNoUserTheNameOfAnother) {
  test::write_file(path("IN.TXT"),
                   "add 5\n{\nname ada admin\n}\n"       // another's name: not added
                   "change 3\n{\nname Ada Admin\n}\n"     // another's name: kept as it was
                   "change 1\n{\nname ADA ADMIN\n}\n"     // the user's own name
                   "add 70000\n{\nname Far Away\n}\n"    // no user number
                   "add 6\n{\nname Ann New\n}\n");
  std::string out = bindery("IMPORT " + path("IN.TXT"));
  EXPECT_NE(out.find("1 users added, 2 changed, 0 deleted;\n 3 lines not applied."), std::string::npos) << out;
  EXPECT_NE(out.find("Line 3, user 5: the name is left as it was: another user is called ada admin"), std::string::npos) << out;
  EXPECT_NE(out.find("Line 7, user 3: the name is left as it was: another user is called Ada Admin"), std::string::npos) << out;
  EXPECT_NE(out.find("Line 13, user 70000: is not a user number (1 to 65535)"), std::string::npos) << out;
  BndTables t = now();
  std::vector<std::string> users;
  for (const BndUserEntry& u : t.users) users.push_back(std::to_string(u.number) + " " + u.text);
  std::sort(users.begin(), users.end());
  EXPECT_EQ(users, (std::vector<std::string>{"1 ADA ADMIN", "3 Ivy Inter", "6 Ann New"}));
}

TEST_F(Bindery, ImportTakesACodeOnlyAsItsHash) {
  test::write_file(path("IN.TXT"),
                   "change 3\n{\ncode $argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                   "LpVB3msfwMKcvtN2F8RN65g4EqtjqWmR6Xi6OOuC7I8\n}\n"
                   "change 1\n{\ncode\n}\n");
  bindery("IMPORT " + path("IN.TXT"));
  BndTables t = now();
  ASSERT_EQ(t.users.size(), 2u);
  EXPECT_FALSE(user_has_code(t.users[0]));  // user 1: the code taken away
  CodeHash h;
  ASSERT_TRUE(user_code(t.users[1], h));
  EXPECT_EQ(h.memory_kib, 8u);
  EXPECT_EQ(h.passes, 1u);
}

TEST_F(Bindery, ImportStopsAt2000Users) {
  std::string in;
  for (int i = 100; i < 10100; ++i) in += "add " + std::to_string(i) + "\n";
  test::write_file(path("IN.TXT"), in);
  std::string out = bindery("IMPORT " + path("IN.TXT"));
  size_t first = out.find("2000 users already");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(out.find("2000 users already", first + 1), std::string::npos) << "said once";
  EXPECT_EQ(now().users.size(), 2000u);
}

TEST_F(Bindery, BadInputLeavesTheRegisterAsItWas) {
  std::string before = file();
  std::string out = bindery("IMPORT " + path("NOSUCH.TXT"));
  EXPECT_NE(out.find("cannot be read"), std::string::npos) << out;
  out = bindery("FROBNICATE");
  EXPECT_NE(out.find("does not know the operation FROBNICATE"), std::string::npos) << out;
  out = bindery("INTERVIEWERS");  // no _ZQINTS.SEQ
  EXPECT_NE(out.find("cannot be read"), std::string::npos) << out;
  EXPECT_EQ(file(), before);
}

TEST_F(Bindery, ExportedUsersImportIntoAnotherInstallationAsTheyWere) {
  BndTables t = now();
  t.groups.push_back({0, "Field Team", rights_of({kModuleEntry}), 5});
  t.groups.push_back({0, "Field", rights_of({kModuleJob}), 6});
  t.users.push_back(user(9, "Fay Field|shift=late", {2, 5, 6}, "fay"));
  t.users.push_back(user(4, "Flo Field", {6}));
  write_register(t);
  std::string out = bindery("EXPORT " + path("USERS.TXT"));
  EXPECT_EQ(out.find("cannot"), std::string::npos) << out;
  std::string text = test::read_file(path("USERS.TXT"));
  size_t code_at = text.find("\nCODE ") + 1;  // the first user's code line (the head names the field too)
  std::string ada_code = text.substr(code_at + 5, text.find('\n', code_at) - code_at - 5);
  EXPECT_EQ(ada_code.rfind("$argon2id$v=19$m=8,t=1,p=1$", 0), 0u) << text;
  size_t fay = text.find("ADD 9\n");
  ASSERT_NE(fay, std::string::npos) << text;
  // The head says how the file is read again; then the users.
  EXPECT_EQ(text.rfind("* The users of the register", 0), 0u) << text;
  EXPECT_NE(text.find("To change users here, write CHANGE for their ADD."), std::string::npos) << text;
  size_t body = text.find("\nADD 1\n") + 1;
  EXPECT_EQ(text.substr(body, code_at - body), "ADD 1\n{\nNAME Ada Admin\n");
  EXPECT_NE(text.find("}\nADD 3\n{\nNAME Ivy Inter\nGROUPS Interviewers\n}\nADD 4\n{\nNAME Flo Field\nGROUPS Field\n}\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("NAME Fay Field\nTEXT shift=late\nCODE $argon2id$"), std::string::npos) << text;
  EXPECT_NE(text.find("GROUPS Field Field Team Interviewers\n}\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("fay"), std::string::npos) << "no code in clear";
  struct stat st;
  ASSERT_EQ(stat(path("USERS.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);

  // Another installation with the same groups and no users imports them.
  bnd_reset();
  std::remove(path("DEFAULT.BND").c_str());
  std::remove(path("RESTORE.BND").c_str());
  bnd_open();
  BndTables other;
  tables_load_groups(other);
  for (const BndGroupEntry& g : t.groups)
    if (g.number != 0) other.groups.push_back({0, g.name, g.rights, g.number});
  write_register(other);
  bindery("IMPORT " + path("USERS.TXT"));
  BndTables back = now();
  BndTables was = t;
  tables_sort_users(was, true);
  ASSERT_EQ(back.users.size(), was.users.size());
  for (size_t i = 0; i < back.users.size(); ++i) {
    EXPECT_EQ(back.users[i].number, was.users[i].number);
    EXPECT_EQ(back.users[i].text, was.users[i].text);
    EXPECT_EQ(back.users[i].groups, was.users[i].groups) << back.users[i].text;
    EXPECT_EQ(user_has_code(back.users[i]), user_has_code(was.users[i])) << back.users[i].text;
  }
  CodeHash h;
  ASSERT_TRUE(user_code(back.users[0], h));
  EXPECT_TRUE(code_matches(h, "ADMIN"));
  ASSERT_TRUE(user_code(back.users[3], h));
  EXPECT_TRUE(code_matches(h, "fay"));
  // Exported again, the text is the same; without a file name, into the
  // installation's USERS.TXT, which an import without one reads.
  out = bindery("EXPORT " + path("AGAIN.TXT"));
  EXPECT_NE(out.find("4 users were written to " + path("AGAIN.TXT")), std::string::npos) << out;
  EXPECT_EQ(test::read_file(path("AGAIN.TXT")), text);
  std::remove(path("USERS.TXT").c_str());
  bindery("EXPORT");
  EXPECT_EQ(test::read_file(path("USERS.TXT")), text);
  test::write_file(path("USERS.TXT"), "delete 4\n");
  bindery("IMPORT");
  EXPECT_EQ(now().users.size(), 3u);
}

TEST_F(Bindery, AnExportEditedAndImportedAgainChangesTheUsers) {
  bindery("EXPORT " + path("USERS.TXT"));
  std::string text = test::read_file(path("USERS.TXT"));
  size_t ivy = text.find("ADD 3\n");
  ASSERT_NE(ivy, std::string::npos) << text;
  text.replace(ivy, 3, "CHANGE");
  size_t groups = text.find("GROUPS Interviewers", ivy);
  ASSERT_NE(groups, std::string::npos) << text;
  text.replace(groups, 19, "GROUPS Administrators Interviewers");
  test::write_file(path("USERS.TXT"), text);
  std::string out = bindery("IMPORT " + path("USERS.TXT"));
  EXPECT_NE(out.find("0 users added, 1 changed, 0 deleted;\n 1 lines not applied."), std::string::npos) << out;
  EXPECT_NE(out.find("user 1: is in the register already"), std::string::npos) << out;  // ADD 1 as exported
  BndTables t = now();
  ASSERT_EQ(t.users.size(), 2u);
  EXPECT_TRUE(in_group(t.users[1].groups, 0)) << "user 3 is an administrator now";
  EXPECT_TRUE(in_group(t.users[1].groups, 2));
}

TEST_F(Bindery, AnExportThatCannotBeWrittenSaysSoAndChangesNothing) {
  std::string before = file();
  std::string out = bindery("EXPORT " + path("NO/SUCH/DIR/USERS.TXT"));
  EXPECT_NE(out.find("cannot be written: nothing was exported"), std::string::npos) << out;
  EXPECT_EQ(file(), before);
}

TEST_F(Bindery, InterviewerListReplacesTheUsers) {
  test::write_file(path("_ZQINTS.SEQ"), "Interviewers of the spring wave\n12 Una One\n7 Sid Seven\n12 Una Again\n"
                                        "40 Fay Forty\nend of list /\n99 Not Read\n");
  // The question before the users are replaced is answered from the input.
  test::ProcessResult r = test::run_in_child(
      [this] {
        output_hooks().write = nullptr;
        bindery("INTERVIEWERS");
        return 0;
      },
      "replace\n");
  EXPECT_NE(r.output.find("Line 4: user 12 is in the register already"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Replace / Keep: replace\n"), std::string::npos) << r.output;
  BndTables t = now();
  ASSERT_EQ(t.users.size(), 3u);
  EXPECT_EQ(t.users[0].number, 7);
  EXPECT_EQ(t.users[0].text, "Sid Seven");
  EXPECT_EQ(t.users[2].number, 40);
  EXPECT_EQ(t.groups.size(), 2u);
  EXPECT_EQ(bindery_next_user_number(t), 41);
}

TEST_F(Bindery, UsersPaneWithoutATerminal) {
  // The second user (Ivy) by name, her menu's Number, a number another user
  // has (refused: the number is asked again), 70000 (out of range: asked
  // again), 8; leave the menu and the pane, which asks whether to save the
  // change: the first answer saves.
  std::string input = "2\n4\n1\n70000\n8\n\n\n1\n";
  test::ProcessResult r = test::run_in_child(
      [this] {
        output_hooks().write = nullptr;
        bnd_reset();
        test::forget_network();
        StrVar arg;
        int16_t result = 1;
        ModuleCall call{kModuleBindery, arg, result, job_state()};
        BINDERY(call);
        return 0;
      },
      input);
  EXPECT_NE(r.output.find("The number 1 is another user's"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("70000 is not taken here: type a whole number\n from 1 to 65535."), std::string::npos) << r.output;
  BndTables t = now();
  ASSERT_EQ(t.users.size(), 2u);
  EXPECT_EQ(t.users[1].number, 8);
  EXPECT_EQ(t.users[1].text, "Ivy Inter");
}

TEST_F(Bindery, ModuleRightsOfferEveryModuleOfTheTable) {
  // The groups pane, Interviewers, Module rights; then leave all three.
  test::ProcessResult r = test::run_in_child(
      [this] {
        output_hooks().write = nullptr;
        bnd_reset();
        test::forget_network();
        bindery("GROUPS");
        return 0;
      },
      "2\n3\n\n\n\n");
  for (const char* line : {"[ ] All\n", "[x] ENTRY\n", "[x] JOB\n", "[ ] BINDERY\n", "[ ] STATS\n", "[ ] INCDEF\n"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
  EXPECT_EQ(r.output.find("CVTEXT"), std::string::npos) << "a module no menu word reaches is not offered";
}

TEST_F(Bindery, OneStationAtATimeAndNeitherChangeIsLost) {
  test::write_file(path("A.TXT"), "add 20\n{\nname From A\n}\n");
  test::write_file(path("B.TXT"), "add 21\n{\nname From B\n}\n");
  test::Signal held, done;
  pid_t a = station(2, [&] {
    bnd_reset();
    bnd_open();
    uint32_t claim = 0;
    if (job_semaphore(bnd_state().path, kAccessFixing, &claim, nullptr, kPathAsGiven) != 0) return 1;
    held.notify();
    done.wait();
    sem_close_if(claim);
    return 0;
  });
  ASSERT_EQ(held.wait(), '!');
  bnd_reset();
  bnd_open();
  std::string out = bindery("IMPORT " + path("B.TXT"));
  EXPECT_NE(out.find("Another station is changing the user register"), std::string::npos) << out;
  EXPECT_EQ(now().users.size(), 2u);
  done.notify();
  EXPECT_EQ(finish(a), 0);
  bindery("IMPORT " + path("B.TXT"));
  bindery("IMPORT " + path("A.TXT"));
  BndTables t = now();
  ASSERT_EQ(t.users.size(), 4u);
  EXPECT_EQ(t.users[2].text, "From A");
  EXPECT_EQ(t.users[3].text, "From B");
}

}  // namespace
}  // namespace zq
