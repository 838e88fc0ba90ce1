/*
 * Checks how a file and a record get the one name that stations lock, from the text a caller
 * writes down to the offset of the lock. The LockNames tests call plain functions on strings,
 * while the PathNames tests make real directories, files and a link, since a name depends on what
 * the disk holds. Drive letters come from the shared path state, which a test fills in before it
 * asks for names.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "runtime/files/paths.h"
#include "runtime/net/netfile.h"
#include "tests/support/station_fixture.h"

namespace zq::test {
namespace {

// A null text and an empty one must give the same name, with no trailing blank, or two callers
// would lock different things. The last record is the largest 32-bit value and must not print as
// -1.
TEST(LockNames, BuiltFromSourceRecordAndText) {
  struct Case {
    const char* source;
    uint32_t record;
    const char* text;
    const char* name;
  } cases[] = {
      {"JOBS/DEMO.QDT", 17, nullptr, "JOBS/DEMO.QDT 17"},
      {"JOBS/DEMO.QDT", 17, "", "JOBS/DEMO.QDT 17"},
      {"JOBS/DEMO.QDT", 17, "HDR", "JOBS/DEMO.QDT 17 HDR"},
      {"ACT MOD", 0, nullptr, "ACT MOD 0"},
      {"X", 4294967295u, nullptr, "X 4294967295"},
  };
  for (const Case& c : cases) EXPECT_EQ(lock_name_build(c.source, c.record, c.text), c.name);
}

// The two names differ only in the last of 1000 characters, so plain cutting would make them
// equal.
TEST(LockNames, LongNamesFitTheLimitAndStayDistinct) {
  std::string a(1000, 'A'), b = a;
  b.back() = 'B';
  std::string fa = net_fit_name(a), fb = net_fit_name(b);
  EXPECT_EQ(fa.size(), kNetNameMax);
  EXPECT_EQ(fa, net_fit_name(a));
  EXPECT_NE(fa, fb);
  EXPECT_EQ(fa.substr(0, 237), a.substr(0, 237));
  EXPECT_EQ(net_fit_name("short"), "short");
  EXPECT_EQ(net_fit_name(std::string(254, 'x')), std::string(254, 'x'));
}

TEST(LockNames, HashIsPartOfTheFileFormat) {
  // Stations on other machines compute the same offsets: the values are fixed.
  EXPECT_EQ(net_hash64(""), 0xefd01f60ba992926ull);
  // Below 2^62 the offset stays positive in a signed 64-bit file offset.
  EXPECT_LT(net_lock_offset("JOBS/DEMO.QDT 17"), 1ull << 62);
  EXPECT_NE(net_lock_offset("A 1"), net_lock_offset("A 2"));
}

class PathNames : public Installation {
 protected:
  void TearDown() override {
    paths_reset();
    Installation::TearDown();
  }
};

TEST_F(PathNames, FilesInsideTheRootAreRelativeAndUpperCased) {
  std::filesystem::create_directories(path("jobs/demo"));
  std::ofstream(path("jobs/demo/demo.qdt")) << "x";
  EXPECT_EQ(installation_relative(path("jobs/demo/demo.qdt")), "jobs/demo/demo.qdt");
  EXPECT_EQ(installation_relative(path("jobs/./demo/../demo/demo.qdt")), "jobs/demo/demo.qdt");
  // A file that does not exist yet gets its name too, with backslashes turned round.
  EXPECT_EQ(installation_relative(path("jobs\\demo\\new.qdt")), "jobs/demo/new.qdt");
  EXPECT_EQ(net_file_name(path("jobs/demo/demo.qdt")), "JOBS/DEMO/DEMO.QDT");
  std::filesystem::create_directory_symlink(path("jobs"), path("link"));
  EXPECT_EQ(installation_relative(path("link/demo/demo.qdt")), "jobs/demo/demo.qdt");
  EXPECT_EQ(installation_relative("/etc/hostname"), "/etc/hostname");
}

// The path layer and the network layer name a file one way, however the
// station wrote it: a drive letter, a host path, another case.
TEST_F(PathNames, OneNameForTheServerFormTheLockAndTheJournal) {
  std::filesystem::create_directories(path("jobs/demo"));
  std::ofstream(path("jobs/demo/demo.qdt")) << "x";
  // The table is indexed from 'A', so K is entry 10, and "K:\demo" lands in jobs/demo.
  paths_state().drive_dir['K' - 'A'] = path("jobs/");
  EXPECT_EQ(installation_relative("K:\\demo\\demo.qdt"), "jobs/demo/demo.qdt");
  EXPECT_EQ(net_file_name("K:\\DEMO\\DEMO.QDT"), net_file_name(path("jobs/demo/demo.qdt")));
  EXPECT_EQ(shared_path("K:\\DEMO\\DEMO.QDT"), "ZQ/SYS:\\jobs\\demo\\demo.qdt");
  EXPECT_EQ(full_path_text(shared_path(path("jobs/demo/demo.qdt"))), path("jobs/demo/demo.qdt"));
}

}  // namespace
}  // namespace zq::test
