/*
 * Feeds names written with drive letters, backslashes and mixed case through the path functions
 * and compares the host paths, shared names and error codes that come back. The fixture makes a
 * temporary directory the current one and puts the installation in inst/ below it, so a relative
 * name resolves beside the installation and C: inside it. Drive mappings, hooks and the last error
 * live in one shared state, which is reset around each test.
 */
#include "runtime/files/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/netshell.h"
#include "tests/support/printed.h"
#include "tests/support/reset_all.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using zq::test::capture_output;
using zq::test::printed;
using zq::test::read_file;
using zq::test::TempDir;

class Paths : public ::testing::Test {
 protected:
  TempDir dir;
  std::string root;
  char saved_cwd[4096] = {};
  void SetUp() override {
    test::reset_all_state();
    // Run-time errors are thrown as RunTimeError, so a test can catch one and look at its number
    // and arguments.
    errors_state().throw_for_tests = true;
    root = dir.mkdir("inst/");
    rt_config().config_dir = root;
    // The current directory belongs to the whole process, so it is saved here and put back in
    // TearDown before the temporary directory is removed.
    ASSERT_NE(getcwd(saved_cwd, sizeof saved_cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    capture_output();
  }
  void TearDown() override {
    EXPECT_EQ(chdir(saved_cwd), 0);
    test::reset_all_state();
  }
};

TEST_F(Paths, RelativeNamesAndDots) {
  dir.mkdir("sub/deeper");
  EXPECT_EQ(full_path_text("new.dat"), dir / "NEW.DAT");
  EXPECT_EQ(full_path_text("sub\\deeper\\..\\x.dat"), dir / "sub/X.DAT");
  EXPECT_EQ(full_path_text(".\\sub\\.\\new\\y.dat"), dir / "sub/NEW/Y.DAT");
  // net_path_text leaves ".." standing and upper-cases even the existing sub, where full_path_text
  // folds the dots and takes the case found on disk.
  EXPECT_EQ(net_path_text("sub\\..\\a.b"), dir / "SUB/../A.B");
  // ".." climbing out of the current directory keeps the case of what it reaches.
  std::string parent = dir.path().substr(0, dir.path().rfind('/', dir.path().size() - 2) + 1);
  EXPECT_EQ(full_path_text("..\\other.x"), parent + "OTHER.X");
}

TEST_F(Paths, DriveLettersMapThroughTheSetting) {
  std::string jobs = dir.mkdir("jobs/");
  paths_state().drive_dir['J' - 'A'] = jobs;
  EXPECT_EQ(full_path_text("J:\\DEMO\\x.qdt"), jobs + "DEMO/X.QDT");
  // Without a backslash after the colon the name still starts at the drive's directory.
  EXPECT_EQ(full_path_text("j:x.qdt"), jobs + "X.QDT");
  EXPECT_EQ(full_path_text("C:\\ZQ$ERR.LOG"), root + "ZQ$ERR.LOG");  // default: the installation
}

TEST_F(Paths, ExistingFilesAreFoundWhateverTheirCase) {
  dir.write("inst/Jobs/demo.qdt", "x");
  EXPECT_EQ(full_path_text("C:\\JOBS\\DEMO.QDT"), root + "Jobs/demo.qdt");
  EXPECT_EQ(full_path_text("C:\\jobs\\Demo.Qdt"), root + "Jobs/demo.qdt");
  // Case is matched part by part: JOBS is found as Jobs, then NEW and f.x are not there and are
  // upper-cased.
  EXPECT_EQ(full_path_text("C:\\JOBS\\NEW\\f.x"), root + "Jobs/NEW/F.X");
  dir.write("inst/Jobs/DEMO.QDT", "y");  // an exact match wins
  EXPECT_EQ(full_path_text("C:\\JOBS\\DEMO.QDT"), root + "Jobs/DEMO.QDT");
  EXPECT_EQ(full_path_text("C:\\JOBS\\demo.qdt"), root + "Jobs/demo.qdt");
}

TEST_F(Paths, StationsWithDifferentDrivesShareOneName) {
  std::string jobs = dir.mkdir("inst/JOBS/");
  paths_state().drive_dir['K' - 'A'] = jobs;
  std::string a = shared_path("K:\\DEMO.QDT");
  // Drops the K: mapping, so the second station knows the directory only through L:, which is one
  // level higher.
  paths_reset();
  paths_state().drive_dir['L' - 'A'] = root;
  std::string b = shared_path("L:\\jobs\\demo.qdt");
  EXPECT_EQ(a, "ZQ/SYS:\\JOBS\\DEMO.QDT");
  EXPECT_EQ(a, b);
  // The shared name leads back to the file although K: is no longer mapped.
  EXPECT_EQ(full_path_text(a), jobs + "DEMO.QDT");
  EXPECT_EQ(shared_path("/elsewhere/X"), "/ELSEWHERE/X");
  EXPECT_THROW(
      {
        try {
          full_path_text("OTHER/SYS:\\X");
        } catch (const RunTimeError& e) {
          // The number is checked here and the error thrown on, because EXPECT_THROW must still
          // see it.
          EXPECT_EQ(e.number, 8);
          throw;
        }
      },
      RunTimeError);
}

TEST_F(Paths, ConnectionOfTheServerThatHoldsTheFile) {
  int conn = -1;
  full_path_text("C:\\A.DAT", &conn);
  EXPECT_EQ(conn, 0);  // networking off
  rt_config().network = true;
  full_path_text("C:\\A.DAT", &conn);
  EXPECT_EQ(conn, net_path_connection(root + "A.DAT"));
  EXPECT_NE(conn, 0);
  // The file is beside inst/, not in it, so the connection is 0 even with networking on.
  full_path_text(dir / "outside.dat", &conn);
  EXPECT_EQ(conn, 0);
  net_reset();
}

TEST_F(Paths, ConfinementSeesThroughDots) {
  EXPECT_TRUE(path_is_within(full_path_text("C:\\JOBS\\X"), root));
  EXPECT_FALSE(path_is_within(full_path_text("C:\\JOBS\\..\\..\\X"), root));
  // This is inst2/X, a sibling whose text begins like the root; a bare prefix comparison without
  // the slash would let it in.
  EXPECT_FALSE(path_is_within(root.substr(0, root.size() - 1) + "2/X", root));
  EXPECT_TRUE(path_is_within(root.substr(0, root.size() - 1), root));
}

TEST_F(Paths, UncForm) {
  EXPECT_EQ(path_unc_text("SRV/SYS:\\DIR\\F.X"), "\\\\SRV\\SYS\\DIR\\F.X");
  EXPECT_EQ(path_unc_text("SRV/SYS:DIR/F.X"), "\\\\SRV\\SYS\\DIR\\F.X");
  EXPECT_EQ(path_unc_text("C:\\DIR\\F.X"), "C:\\DIR\\F.X");
  EXPECT_EQ(path_unc_text("F.X"), "F.X");
}

int g_notice_message = 0;
std::string g_notice_name;
void notice(int m, std::string_view n) {
  g_notice_message = m;
  g_notice_name = n;
}

TEST_F(Paths, FileExistsOnlyForPlainFiles) {
  dir.write("plain.dat", "x");
  dir.write(".hidden", "x");
  dir.mkdir("adir");
  paths_state().missing_file_notice = notice;
  EXPECT_TRUE(file_exists_text("PLAIN.DAT", 12));
  EXPECT_EQ(g_notice_message, 0);
  EXPECT_FALSE(file_exists_text("adir"));
  EXPECT_FALSE(file_exists_text(".hidden"));
  EXPECT_FALSE(file_exists_text("missing.dat"));
  // The error code is set even when no message number is passed; the notice needs a number, as the
  // call with 12 shows.
  EXPECT_EQ(paths_state().last_error, 2);
  EXPECT_EQ(g_notice_message, 0);
  EXPECT_FALSE(file_exists_text("missing.dat", 12));
  EXPECT_EQ(g_notice_message, 12);
  // The notice receives the name as the caller wrote it, not the resolved path.
  EXPECT_EQ(g_notice_name, "missing.dat");
  EXPECT_FALSE(file_exists_text(std::string(300, 'A')));
}

TEST_F(Paths, FileNameValid) {
  dir.write("old.dat", "x");
  dir.mkdir("adir");
  // An existing plain file is as valid as a new name; an existing directory, or a name in a
  // directory that is not there, is not.
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {"NEW.DAT", true},       {"OLD.DAT", true},     {"A*B", false},
      {"A?B", false},          {"A,B", false},        {"A+B", false},
      {"A B", false},          {"A[1]", false},       {"A|B", false},
      {"#$%&-_~@.X", true},    {"adir", false},       {"nodir\\NEW.DAT", false},
      {"adir\\NEW.DAT", true}, {std::string(300, 'A'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(file_name_valid_text(c.name), c.valid) << c.name;
}

TEST_F(Paths, RenameMovesAcrossDirectoriesAndNeverOverwrites) {
  dir.write("a/one.txt", "1");
  dir.write("b/two.txt", "2");
  // The directories are found as a and b, but the new file name has no match on disk and is made
  // in upper case.
  EXPECT_TRUE(rename_text("A\\ONE.TXT", "B\\ONE.TXT", 0));
  EXPECT_EQ(read_file(dir / "b/ONE.TXT"), "1");
  EXPECT_FALSE(rename_text("B\\ONE.TXT", "B\\TWO.TXT", 0));
  EXPECT_EQ(paths_state().last_error, 80);
  EXPECT_EQ(read_file(dir / "b/two.txt"), "2");
  EXPECT_EQ(read_file(dir / "b/ONE.TXT"), "1");
  // The same refusal with 1 as last argument raises error 15 instead of returning false, and
  // carries code 80 as its third argument.
  try {
    (void)rename_text("B\\ONE.TXT", "B\\TWO.TXT", 1);
    ADD_FAILURE() << "no error 15";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 15);
    ASSERT_EQ(e.args.size(), 3u);
    EXPECT_EQ(e.args[0].text, dir / "b/ONE.TXT");
    EXPECT_EQ(e.args[2].i, 80);
  }
  EXPECT_FALSE(rename_text("NOTHERE", "X", 0));
  EXPECT_EQ(paths_state().last_error, 2);
}

TEST_F(Paths, RenameTracesAtLevelOne) {
  dir.write("a.txt", "1");
  rt_config().trace_level = 1;
  EXPECT_TRUE(rename_text("A.TXT", "B.TXT", 0));
  // The trace shows resolved paths: the source with its case on disk, the target upper-cased.
  EXPECT_EQ(printed(), "\nRename (" + dir / "a.txt" + ", " + dir / "B.TXT" + ")  = 1");
}

std::string job_dir(int index) { return index == -1 ? "/job/" : "/job/data" + std::to_string(index) + "/"; }

TEST_F(Paths, QualifyPath) {
  paths_state().job_directory = job_dir;
  EXPECT_EQ(qualify_path_text("X.DAT", -1), "/job/X.DAT");
  EXPECT_EQ(qualify_path_text("X.DAT", 3), "/job/data3/X.DAT");
  // A name with a directory part bypasses the job directory and resolves against the current one.
  EXPECT_EQ(qualify_path_text("SUB\\X.DAT", 3), dir / "SUB/X.DAT");
}

}  // namespace
}  // namespace zq
