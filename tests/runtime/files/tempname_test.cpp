// Temporary file names: claimed by creating the file, skipping names that
// are taken, and files on a channel that go when they are closed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/print.h"
#include "runtime/files/tempname.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using zq::test::read_file;
using zq::test::TempDir;

class TempNames : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    rt_config_reset();
    temp_name_reset();
    errors_reset();
    errors_state().throw_for_tests = true;
    rt_config().station = 7;
  }
  void TearDown() override {
    rt_config_reset();
    errors_reset();
  }
};

TEST_F(TempNames, NameFormAndCreation) {
  temp_name_state().counter = 41;
  std::string name = temp_name_text(dir / "T", ".TMP");
  EXPECT_EQ(name, dir / "T007$042.TMP");
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);  // claimed at once
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(TempNames, TakenNamesAndLinksAreSkippedAndTheCounterWraps) {
  temp_name_state().counter = 998;
  dir.write("T007$999.TMP", "someone else's");
  ASSERT_EQ(symlink("/tmp/elsewhere", (dir / "T007$000.TMP").c_str()), 0);
  EXPECT_EQ(temp_name_text(dir / "T", ".TMP"), dir / "T007$001.TMP");
  EXPECT_EQ(read_file(dir / "T007$999.TMP"), "someone else's");
}

TEST_F(TempNames, NoDirectoryIsError229) {
  try {
    temp_name_text(dir / "nodir/T", ".TMP");
    ADD_FAILURE();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 229);
    EXPECT_EQ(e.args[0].text, dir / "nodir/T");
  }
}

// A temporary file on a channel: opened on a fresh name, deleted when closed.
TEST_F(TempNames, TempOpenAndClose) {
  temp_name_state().counter = 4;
  int ch = temp_open_text(dir / "W", ".WRK", 'R', 8);
  EXPECT_EQ(vec_view(GetFCB(ch).name), dir / "W007$005.WRK");
  EXPECT_EQ(GetFCB(ch).record_length, 8);
  int again = temp_open_text(dir / "W", ".WRK", 'O', 0);
  EXPECT_EQ(vec_view(GetFCB(again).name), dir / "W007$006.WRK");
  FPRINT(again, "S", {"scratch"});
  temp_close(again);
  EXPECT_NE(access((dir / "W007$006.WRK").c_str(), F_OK), 0);
  EXPECT_EQ(channels_state().fcb[again].name, 0);
  temp_close(again);  // no longer open: nothing
  temp_close(0);
  EXPECT_EQ(access((dir / "W007$005.WRK").c_str(), F_OK), 0);
  temp_close(ch);
  EXPECT_NE(access((dir / "W007$005.WRK").c_str(), F_OK), 0);
  channels_reset();
}

// The channel writes into the file the name was claimed with: a link put in
// its place afterwards leads nowhere.
TEST_F(TempNames, TheChannelKeepsTheDescriptorThatClaimedTheName) {
  temp_name_state().counter = 0;
  std::string victim = dir.write("VICTIM", "mine");
  int ch = temp_open_text(dir / "W", ".WRK", 'O', 0);
  std::string name(vec_view(GetFCB(ch).name));
  ASSERT_EQ(rename(name.c_str(), (dir / "MOVED").c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
  FPRINT(ch, "S", {"scratch"});
  CLOSE(ch);
  EXPECT_EQ(read_file(victim), "mine");
  EXPECT_EQ(read_file(dir / "MOVED"), "scratch\n");
  channels_reset();
}

}  // namespace
}  // namespace zq
