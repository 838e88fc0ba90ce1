// The one way files of the installation are opened for writing: below the
// root without any link, only plain files, nothing outside the installation
// but a fresh file claimed there; and the channels, whole-file replacements
// and temporary files that go through it.
#include "runtime/files/install_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "runtime/files/paths.h"
#include "runtime/files/tempname.h"
#include "tests/support/files_fixture.h"

namespace zq {
namespace {

using namespace test;

class InstallOpen : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    tmp->mkdir("JOB");
    tmp->write("JOB/DATA.QDT", "data");
    tmp->write("FILE.DAT", "file");
    outside_ = std::make_unique<TempDir>();
    victim_ = outside_->write("VICTIM", "victim's");
  }
  void TearDown() override {
    outside_.reset();
    FilesTest::TearDown();
  }
  // errno of install_open, 0 when it opened the file.
  static int refusal(const std::string& p, int flags) {
    Fd fd = install_open(p, flags);
    return fd ? 0 : errno;
  }
  void link_to(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), path(name).c_str()), 0) << name;
  }

  std::unique_ptr<TempDir> outside_;
  std::string victim_;
};

TEST_F(InstallOpen, TableOfNamesAndWhatStandsThere) {
  link_to(victim_, "LINKED.DAT");
  link_to("/nowhere/at/all", "DANGLING.DAT");
  link_to(outside_->path(), "OUTDIR");
  link_to(dir + "JOB", "JOBLINK");
  ASSERT_EQ(mkfifo(path("PIPE.DAT").c_str(), 0660), 0);
  struct Case {
    std::string name;
    int flags;
    int err;
  } cases[] = {
      {path("FILE.DAT"), O_RDWR, 0},
      {path("JOB/DATA.QDT"), O_WRONLY | O_APPEND, 0},
      {path("JOB/NEW.QDT"), O_RDWR | O_CREAT, 0},
      {path("LINKED.DAT"), O_RDWR, ELOOP},
      {path("LINKED.DAT"), O_WRONLY | O_CREAT | O_TRUNC, ELOOP},
      {path("DANGLING.DAT"), O_WRONLY | O_CREAT, ELOOP},
      {path("OUTDIR/VICTIM"), O_RDWR, ELOOP},       // a link on the way out
      {path("JOBLINK/DATA.QDT"), O_RDWR, ELOOP},    // a link on the way, even to the inside
      {path("JOB"), O_RDWR, EISDIR},
      {path("PIPE.DAT"), O_WRONLY, EINVAL},         // never waited on
      {path("PIPE.DAT"), O_RDWR, EINVAL},
      {path("NONE/NEW.DAT"), O_RDWR | O_CREAT, ENOENT},
      {victim_, O_RDWR, EXDEV},                      // outside the installation
      {outside_->path() + "NEW", O_WRONLY | O_CREAT | O_TRUNC, EXDEV},
      {outside_->path() + "FRESH", O_WRONLY | O_CREAT | O_EXCL, 0},  // a fresh file claimed there
      {victim_, O_WRONLY | O_CREAT | O_EXCL, EEXIST},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.name, c.flags), c.err) << c.name << " " << c.flags;
  EXPECT_EQ(read_file(victim_), "victim's");
  EXPECT_EQ(read_file(path("JOB/DATA.QDT")), "data");
}

TEST_F(InstallOpen, AFileFoundIsWrittenAndKeepsItsWaitingFlags) {
  Fd fd = install_open(path("FILE.DAT"), O_WRONLY | O_APPEND);
  ASSERT_TRUE(fd);
  EXPECT_EQ(fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0) << "opened without waiting, used as asked";
  ASSERT_EQ(::write(fd.get(), "+", 1), 1);
  EXPECT_EQ(read_file(path("FILE.DAT")), "file+");
  Fd made = install_open(path("MADE.DAT"), O_WRONLY | O_CREAT | O_EXCL, 0640);
  ASSERT_TRUE(made);
  struct stat st;
  ASSERT_EQ(fstat(made.get(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777 & ~0640, 0u);
}

TEST_F(InstallOpen, TheReasonNamesWhatWasRefused) {
  EXPECT_NE(install_open_reason(ELOOP).find("symbolic link"), std::string::npos);
  EXPECT_EQ(install_open_reason(EXDEV), "it lies outside the installation " + dir);
  EXPECT_EQ(install_open_reason(EINVAL), "it is not a plain file");
  EXPECT_EQ(install_open_error_text(ENOENT), "Open Failure (No such file or directory)");
  EXPECT_TRUE(install_open_refused(ELOOP));
  EXPECT_FALSE(install_open_refused(ENOENT));
}

// Every writing mode of OPEN goes through it: run-time error 76 names the
// file and why; reading modes open what they are given.
TEST_F(InstallOpen, ChannelsOpenedForWritingRefuseWithError76) {
  link_to(victim_, "CASES.QDT");
  for (char mode : {'O', 'R', 'A', '\n'}) {
    try {
      OPEN(vec_copy(path("CASES.QDT")), mode, 16);
      ADD_FAILURE() << mode;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, 76) << mode;
      EXPECT_EQ(e.args[0].text, path("CASES.QDT")) << mode;
      EXPECT_NE(e.args[1].text.find("symbolic link"), std::string::npos) << mode << e.args[1].text;
    }
    try {
      OPEN(vec_copy(victim_), mode, 16);
      ADD_FAILURE() << mode;
    } catch (const RunTimeError& e) {
      EXPECT_NE(e.args[1].text.find("outside the installation"), std::string::npos) << mode << e.args[1].text;
    }
  }
  EXPECT_EQ(read_file(victim_), "victim's");
  int ch = OPEN(vec_copy(path("CASES.QDT")), 'I', 0);  // reading follows what it is given
  EXPECT_GT(ch, 0);
  CLOSE(ch);
}

TEST_F(InstallOpen, ReplacementsAndTemporaryFilesStayBelowTheRoot) {
  link_to(outside_->path(), "OUTDIR");
  EXPECT_EQ(replace_file(path("OUTDIR/VICTIM"), "planted"), ELOOP);
  EXPECT_EQ(read_file(victim_), "victim's");
  EXPECT_EQ(replace_file(path("JOB/DATA.QDT"), "new"), 0);
  EXPECT_EQ(read_file(path("JOB/DATA.QDT")), "new");
  // Outside the installation a file replaced whole is made fresh beside it.
  EXPECT_EQ(replace_file(outside_->path() + "USERS.TXT", "exported"), 0);
  EXPECT_EQ(read_file(outside_->path() + "USERS.TXT"), "exported");
  EXPECT_EQ(error_of([&] { temp_open_text(path("OUTDIR/T"), ".TMP", 'R', 16); }), 229);
  for (const auto& e : std::filesystem::directory_iterator(outside_->path()))
    EXPECT_TRUE(e.path().filename() == "VICTIM" || e.path().filename() == "USERS.TXT") << e.path();
}

}  // namespace
}  // namespace zq
