// Files replaced whole: the new bytes or the old file, never a file cut
// short, and nothing left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/files/paths.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using test::FileSizeLimit;
using test::read_file;
using test::TempDir;

class FileReplace : public ::testing::Test {
 protected:
  TempDir dir;
  // The names in the directory, for what a replacement leaves behind.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  static mode_t mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
};

// Synced, and (for output a run makes again) unsynced.
using Replace = int (*)(const std::string&, std::string_view);
const Replace kReplaces[] = {replace_file, replace_output_file};

TEST_F(FileReplace, NewBytesReplaceTheOldFileWhichKeepsItsPermissions) {
  for (Replace replace : kReplaces) {
    std::string file = dir.write("OUT.BIN", "old bytes, longer than the new ones");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    EXPECT_EQ(replace(file, "new"), 0);
    EXPECT_EQ(read_file(file), "new");
    EXPECT_EQ(mode_of(file), 0640u);
    EXPECT_EQ(names(), std::vector<std::string>{"OUT.BIN"});
  }
}

TEST_F(FileReplace, AFileNotThereYetIsMade) {
  EXPECT_EQ(replace_file(dir / "NEW.BIN", std::string("\0\1\2", 3)), 0);
  EXPECT_EQ(read_file(dir / "NEW.BIN"), std::string("\0\1\2", 3));
  EXPECT_EQ(names(), std::vector<std::string>{"NEW.BIN"});
}

TEST_F(FileReplace, AWriterThatStopsBeforeTheCommitLeavesTheOldFile) {
  std::string file = dir.write("TEXT.SPC", "the saved text\n");
  {
    FileReplacement r(file);
    ASSERT_EQ(r.error(), 0);
    EXPECT_EQ(r.write("half of the "), 0);
    ASSERT_EQ(::write(r.fd(), "new", 3), 3);  // a writer of its own on the descriptor
  }
  EXPECT_EQ(read_file(file), "the saved text\n");
  EXPECT_EQ(names(), std::vector<std::string>{"TEXT.SPC"});
}

TEST_F(FileReplace, FailuresLeaveTheOldFileAndNothingBesideIt) {
  struct Case {
    const char* what;
    std::string path;
    int err;
  };
  dir.mkdir("A.DIR/inside");
  std::vector<Case> cases = {
      {"no such directory", dir / "NONE/OUT.BIN", ENOENT},
      {"a directory in the way", dir / "A.DIR", EISDIR},
  };
  for (Replace replace : kReplaces) {
    for (const Case& c : cases) {
      EXPECT_EQ(replace(c.path, "bytes"), c.err) << c.what;
      EXPECT_EQ(names(), std::vector<std::string>{"A.DIR"}) << c.what;
      EXPECT_TRUE(std::filesystem::exists(dir / "A.DIR/inside")) << c.what;
    }
  }
}

// A write that fails (here past the process's file size limit, as a full
// disk would) is kept: the commit fails with it and replaces nothing.
TEST_F(FileReplace, AFailedWriteFailsTheCommit) {
  std::string file = dir.write("FULL.BIN", "kept");
  int write_err, commit_err;
  {
    FileSizeLimit limit(4);
    FileReplacement r(file);
    write_err = r.write("more than four bytes");
    commit_err = r.commit();
  }
  EXPECT_EQ(write_err, EFBIG);
  EXPECT_EQ(commit_err, EFBIG);
  EXPECT_EQ(read_file(file), "kept");
  EXPECT_EQ(names(), std::vector<std::string>{"FULL.BIN"});
}

TEST_F(FileReplace, ALinkInThePlaceOfTheFileIsReplacedNotFollowed) {
  std::string target = dir.write("TARGET.TXT", "elsewhere");
  std::string link = dir / "LINK.TXT";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(replace_file(link, "written"), 0);
  EXPECT_EQ(read_file(target), "elsewhere");
  EXPECT_EQ(read_file(link), "written");
  EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// A file is read whole whatever its size, against the size its status gives
// (none for a file of the kernel's, which is read to its end all the same).
TEST_F(FileReplace, AFileIsReadWholeAtAnySize) {
  for (size_t size : std::initializer_list<size_t>{0, 1, 8191, 8192, 8193, 300001}) {
    std::string bytes(size, '\0');
    for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>(k * 7 % 251);
    std::string file = dir.write("F" + std::to_string(size), bytes);
    std::string got = "left over";
    ASSERT_TRUE(read_whole_file(file, got)) << size;
    EXPECT_EQ(got, bytes) << size;
  }
  std::string status;
  ASSERT_TRUE(read_whole_file("/proc/self/status", status));
  EXPECT_NE(status.find("Name:"), std::string::npos);
  EXPECT_NE(status.find("VmRSS"), std::string::npos);
  std::string none;
  EXPECT_FALSE(read_whole_file(dir / "MISSING", none));
}

}  // namespace
}  // namespace zq
