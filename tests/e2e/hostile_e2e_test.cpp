// Hostile installations, run by the real program without a terminal: what
// another user of a shared installation can plant there (a link in place of
// a file a station writes, a redo log of their own, an emptied register),
// and what a user without the right, or a hostile answer, can try. Nothing
// is written outside the installation or into a file the planter may not
// write, and each refusal names the file and why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/net/netshell_internal.h"
#include "tests/support/piped_entry.h"
#include "tests/support/vq_writer.h"

namespace zq {
namespace {

using test::ProcessResult;
using test::TempDir;

constexpr const char* kVictimBytes = "the victim's own bytes";

ProcessResult run(const TempDir& dir, const std::vector<std::string>& words, const std::string& input) {
  test::ChildOptions options;
  options.input = input;
  options.time_limit_seconds = 60;
  std::vector<std::string> args = {"P", dir.path()};
  args.insert(args.end(), words.begin(), words.end());
  return test::run_program(ZQ_BINARY, args, options);
}

// The demo job with a questionnaire of one open question, and a command file
// that interviews one case.
void small_job(const TempDir& dir) {
  using namespace test;
  put_file(dir.path() + "DEMO.VQ", vq_from_lines({q(1, "U", "Name")}).bytes());
  put_file(dir.path() + "ENTRY.CMD", "ENTRY INTERVIEW CASES\n");
}

// ---- A link in place of each file a station writes ----

struct LinkCase {
  const char* file;     // replaced by a link to a file outside the installation
  const char* command;  // the command file's lines
  const char* input;
  bool ends;            // the run ends, naming the file and the link
  bool users = false;   // the demo's register kept (its users sign on first)
};

class LinkInPlace : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkInPlace, TheFileOutsideIsNeverWritten) {
  const LinkCase& c = GetParam();
  TempDir dir, outside;
  if (c.users) dir.copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
  else dir.copy_demo();
  small_job(dir);
  dir.write("RUN.CMD", c.command);
  // The link leads to a copy of the file it stands for (so that what only
  // reads it takes it), or to a file of the victim's own.
  std::string bytes = std::filesystem::exists(dir / c.file) ? dir.read(c.file) : kVictimBytes;
  std::string victim = outside.write("VICTIM", bytes);
  std::filesystem::remove(dir / c.file);
  ASSERT_EQ(symlink(victim.c_str(), (dir / c.file).c_str()), 0);
  ProcessResult r = run(dir, {"MENU:RUN.CMD"}, c.input);
  EXPECT_FALSE(r.killed) << r.output;
  EXPECT_EQ(r.signal, 0) << r.output;
  EXPECT_EQ(test::read_file(victim), bytes) << c.file << "\n" << r.output;
  if (c.ends) {
    EXPECT_NE(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find(c.file), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("symbolic link"), std::string::npos) << r.output;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LinkInPlace,
    ::testing::Values(LinkCase{"DEMO.QDT", "ENTRY INTERVIEW CASES\n", "1\nAnn\n\n", true},
                      LinkCase{"DEMO.TRA", "ENTRY INTERVIEW CASES\n", "1\nAnn\n\n", true},
                      LinkCase{"zq.stn", "QUIT\n", "", true},
                      LinkCase{"DEFAULT.SRF", "QUIT\n", "", true},
                      LinkCase{"ZQ$ERR.LOG", "NOSUCHMODULE\nQUIT\n", "", false},
                      LinkCase{"ZQ1.QLG", "ENTRY INTERVIEW CASES\n", "1\nAnn\n\n", false},
                      LinkCase{"DEMO.VQ", "VALQUES NOLIST\n", "", false},
                      LinkCase{"DEFAULT.BND", "QUIT\n", "Ian Interviewer\n", true, true},
                      LinkCase{"RESTORE.BND", "QUIT\n", "Ian Interviewer\n", false, true}),
    [](const ::testing::TestParamInfo<LinkCase>& param) {
      std::string n = param.param.file;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// ---- A redo log planted by another user ----

// The log of connection 1 with one commit that writes the planted bytes at
// the start of the file (its name below the installation).
std::string planted_log(const std::string& dir, const std::string& name, const std::string& bytes) {
  struct stat st {};
  stat((dir + name).c_str(), &st);
  LogCommit c;
  c.seq = 5;
  c.files = {LogFile{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), name}};
  c.writes = {LogWrite{0, 0, bytes}};
  return net_log_header(1, 1, kLogInitial) + net_log_commit(1, c);
}

TEST(PlantedLog, AnotherUsersRedoLogIsNeverReplayedIntoFilesTheyMayNotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "planting a log as another user takes root (the test runs as a plain user)";
  constexpr uid_t kOther = 41235;
  TempDir dir;
  dir.copy_demo();
  small_job(dir);
  ASSERT_EQ(run(dir, {"MENU:ENTRY.CMD"}, "1\nAnn\n\n").exit_code, 0);
  std::string data = dir.read("DEMO.QDT");
  ASSERT_FALSE(data.empty());
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);  // the other user may write the directory
  std::string log = planted_log(dir.path(), "DEMO.QDT", "PLANTED BY ANOTHER USER");
  // The other user writes the log, and removes the connection file as if
  // the machine had restarted, so that every log is replayed.
  pid_t child = fork();
  if (child == 0) {
    if (setresgid(kOther, kOther, kOther) != 0 || setresuid(kOther, kOther, kOther) != 0) _exit(2);
    unlink((dir / "ZQTTS001.SYS").c_str());
    int fd = open((dir / "ZQTTS001.SYS").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, log.data(), log.size()) != static_cast<ssize_t>(log.size())) _exit(3);
    close(fd);
    unlink((dir / "ZQ$CONN.SYS").c_str());
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ProcessResult r = run(dir, {"MENU:ENTRY.CMD"}, "\n");
  EXPECT_NE(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("ZQTTS001.SYS is refused"), std::string::npos) << r.output;
  EXPECT_EQ(dir.read("DEMO.QDT"), data) << "nothing of the planted log is written";
  EXPECT_TRUE(std::filesystem::exists(dir / "ZQTTS001.BAD"));
  std::string errors = dir.read("ZQ$ERR.LOG");
  EXPECT_NE(errors.find("replay: the redo log ZQTTS001.SYS is refused: DEMO.QDT"), std::string::npos) << errors;
  // Set aside, it stops nobody again.
  ProcessResult next = run(dir, {"MENU:ENTRY.CMD"}, "\n");
  EXPECT_EQ(next.exit_code, 0) << next.output;
  EXPECT_EQ(dir.read("DEMO.QDT"), data);
}

// ---- An emptied register ----

TEST(LostRegister, ARegisterGoneWhileItsCopyHoldsUsersSignsNobodyOn) {
  struct Case {
    const char* what;
    long keep;  // the bytes of DEFAULT.BND kept; -1: removed
  } cases[] = {{"removed", -1}, {"emptied", 0}, {"cut below a record", 79}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
    dir.write("RUN.CMD", "QUIT\n");
    // A first sign-on keeps the register's copy.
    ASSERT_EQ(run(dir, {"MENU:RUN.CMD"}, "Ian Interviewer\n").exit_code, 0);
    ASSERT_FALSE(dir.read("RESTORE.BND").empty());
    dir.write("RUN.CMD", "$touch RAN\nQUIT\n");
    if (c.keep < 0) std::filesystem::remove(dir / "DEFAULT.BND");
    else std::filesystem::resize_file(dir / "DEFAULT.BND", static_cast<uintmax_t>(c.keep));
    ProcessResult r = run(dir, {"MENU:RUN.CMD"}, "Alex Admin\n");
    EXPECT_NE(r.exit_code, 0) << c.what << r.output;
    EXPECT_NE(r.output.find("Error 400"), std::string::npos) << c.what << r.output;
    EXPECT_NE(r.output.find("copy " + dir.path() + "RESTORE.BND over " + dir.path() + "DEFAULT.BND"), std::string::npos)
        << c.what << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "RAN")) << c.what;
  }
}

TEST(LostRegister, OnlyAnInstallationThatNeverHadUsersRunsWithoutASignOnAndSaysSo) {
  TempDir dir;
  dir.copy_demo();  // neither the register nor its copy
  dir.write("RUN.CMD", "QUIT\n");
  ProcessResult r = run(dir, {"MENU:RUN.CMD"}, "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(dir.read("ZQ$ERR.LOG").find("holds no users: nobody signs on, and every module is allowed"),
            std::string::npos);
}

// ---- A '$' line from a user without the right ----

TEST(OutsideCommand, ADollarLineNeedsTheRightToEveryModule) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string sign_on;
    bool typed;  // the line typed at the module prompt, not read from a command file
    bool runs;
  } cases[] = {
      {"an interviewer's command file", {"MENU:RUN.CMD"}, "Ian Interviewer\n", false, false},
      {"an interviewer at the module prompt", {}, "Ian Interviewer\n", true, false},
      {"the administrator's command file", {"MENU:RUN.CMD"}, "Alex Admin\nsecret1\nsecret1\n", false, true},
      {"the administrator at the module prompt", {}, "Alex Admin\nsecret1\nsecret1\n", true, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
    std::string line = "$touch " + (dir / "MADE") + "\n";
    dir.write("RUN.CMD", line + "QUIT\n");
    ProcessResult r = run(dir, c.words, c.sign_on + (c.typed ? line + "QUIT\n" : ""));
    EXPECT_FALSE(r.killed) << c.what << r.output;
    EXPECT_EQ(std::filesystem::exists(dir / "MADE"), c.runs) << c.what << r.output;
    if (!c.runs) {
      EXPECT_NE(r.output.find("This outside command is not run"), std::string::npos) << c.what << r.output;
      EXPECT_NE(r.output.find("needs the right to every module"), std::string::npos) << c.what << r.output;
    }
  }
}

// ---- Hostile answers to an outside command (overlay field 36) ----

// Question 2 copies IN.TXT to where question 1's answer says, run with an
// argument vector in the job's directory; its output file is its answer.
TEST(OverlayCommand, NoAnswerBecomesAnOptionOfTheCommand) {
  struct Case {
    std::string answer;
    bool refused;
  };
  TempDir outside;
  std::vector<Case> cases = {
      {"--target-directory=" + outside.path(), true},
      {"-t" + outside.path(), true},
      {"-", true},
      {"--", true},
      {"COPY.TXT", false},
      {"a b; touch PWNED", false},
      {"$(touch PWNED)", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.copy_demo();
    using namespace test;
    put_file(dir.path() + "DEMO.VQ",
             vq_from_lines({q(1, "U", "Where"), q(2, "U", "Copied"), a(36, 1, 0, "cp IN.TXT ^1 <IN.TXT,copied >OUT.TXT")})
                 .bytes());
    put_file(dir.path() + "ENTRY.CMD", "ENTRY INTERVIEW CASES\n");
    ProcessResult r = test::run_entry_command(dir, "1\n" + c.answer + "\n\n");
    EXPECT_FALSE(r.killed) << c.answer << r.output;
    EXPECT_EQ(r.output.find("begins with '-'") != std::string::npos, c.refused) << c.answer << r.output;
    EXPECT_TRUE(std::filesystem::is_empty(outside.path())) << c.answer;
    EXPECT_FALSE(std::filesystem::exists(dir / "PWNED")) << c.answer;
    if (!c.refused) {
      EXPECT_EQ(dir.read(c.answer), "copied\n") << c.answer << r.output;
    }
  }
}

}  // namespace
}  // namespace zq
