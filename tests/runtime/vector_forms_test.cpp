// The string-vector forms of the dates, paths, temporary names, console and
// print routines: results are new temporaries, temporaries handed in are
// consumed, nothing is left over.
#include <gtest/gtest.h>
#include <unistd.h>

#include "runtime/files/channels.h"
#include "runtime/files/console.h"
#include "runtime/files/paths.h"
#include "runtime/files/print.h"
#include "runtime/files/tempname.h"
#include "runtime/net/print.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/platform/lists.h"
#include "tests/support/strings_fixture.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using test::in_use;
using test::take;
using zq::test::read_file;
using zq::test::TempDir;

class VectorForms : public test::StringsTest {
 protected:
  TempDir dir;
  // The count is taken before the base class tears the store down, since that would hide what was
  // left over. StrVar locals are gone by now, because the test body has returned.
  void TearDown() override {
    EXPECT_EQ(in_use(), 0) << "vectors left over";
    StringsTest::TearDown();
  }
};

TEST_F(VectorForms, Dates) {
  EXPECT_EQ(take(time_to_text(1)), "00:00:01 01/01/70 ");
  // Dates are read day first: 5/3/93 is 5 March, as the formatted text below shows.
  EXPECT_EQ(text_to_time(vec_copy("5/3/93")), parse_time_text("5/3/93"));
  // February has no day 31, and a date that does not exist gives -1.
  EXPECT_EQ(date_text(vec_copy("31/02/93"), 1900), -1);
  EXPECT_EQ(take(date_format(vec_copy("FL"), vec_copy("5/3/93"))), "5 March 1993");
  // Handle 0 as the date gives the same text as date_text_full.
  EXPECT_EQ(take(date_format(vec_borrow("F"), 0)), take(date_text_full()));
}

TEST_F(VectorForms, VstrToLong) {
  // Leading blanks are skipped, one sign is taken and reading stops at the first character that is
  // no digit.
  EXPECT_EQ(vstr_to_long(vec_copy("  -12ab")), -12);
  EXPECT_EQ(vstr_to_long(vec_copy("\t+7")), 7);
  EXPECT_EQ(vstr_to_long(vec_copy("")), 0);
  EXPECT_EQ(vstr_to_long(vec_copy("x1")), 0);
  EXPECT_EQ(vstr_to_long(vec_copy("4294967297")), 1);  // wraps in 32 bits
}

TEST_F(VectorForms, Paths) {
  // The configured directory stands in for the root of drive C: in the calls below.
  rt_config().config_dir = dir.path();
  dir.write("old.dat", "x");
  int conn = -1;
  // The lookup ignores case and returns the name as it is spelled on disk.
  EXPECT_EQ(take(full_path(vec_copy("C:\\old.DAT"), &conn)), dir / "old.dat");
  EXPECT_EQ(conn, 0);
  // Nothing of this name exists, so the parts are put in upper case, and ".." is kept rather than
  // resolved.
  EXPECT_EQ(take(net_path(vec_copy("C:\\a\\..\\b"), &conn)), dir / "A/../B");
  EXPECT_EQ(take(path_unc(vec_copy("S/V:\\X"))), "\\\\S\\V\\X");
  EXPECT_EQ(file_exists(vec_copy("C:\\OLD.DAT"), 0), 1);
  EXPECT_EQ(file_name_valid(vec_copy("C:\\A+B")), 0);
  EXPECT_EQ(Rename(vec_copy("C:\\OLD.DAT"), vec_copy("C:\\NEW.DAT"), 0), 1);
  StrVar p{CatSource("NEW.DAT")};
  paths_state().job_directory = [](int) { return std::string("/job/"); };
  // The variable is passed by address because its content is replaced: the bare name gets the job
  // directory in front.
  qualify_path(p.addr(), -1);
  EXPECT_EQ(p.view(), "/job/NEW.DAT");
}

TEST_F(VectorForms, TempNamesAndMarkers) {
  rt_config().station = 3;
  std::string name = take(temp_name(vec_copy(dir / "T"), vec_borrow(".TMP")));
  // Station 3 becomes "003" and the counter adds "001". The file exists as soon as the name is
  // returned, so the name is taken; the next call moves on to 002.
  EXPECT_EQ(name, dir / "T003$001.TMP");
  EXPECT_EQ(access(name.c_str(), F_OK), 0);
  int ch = temp_open(vec_copy(dir / "T"), vec_borrow(".TMP"), 'R', 4);
  EXPECT_EQ(vec_view(GetFCB(ch).name), dir / "T003$002.TMP");
  temp_close(ch);
  EXPECT_EQ(marker_find(vec_copy("a|b|c"), 'c'), 4);
}

TEST_F(VectorForms, ScreenRows) {
  console_state().hooks.screen_row = [](int, uint8_t* cells, int max) {
    // Each screen cell is two bytes, the character first and 0x1F second. Both limits are checked
    // so that the hook stays inside the buffer.
    for (int c = 0; c < 80 && c < max; ++c) cells[2 * c] = 'x', cells[2 * c + 1] = 0x1F;
    return 80;
  };
  // With 0 as second argument only the 80 characters come back; with 1 both bytes of each cell do,
  // which makes 160.
  EXPECT_EQ(take(screen_row_str(0, 0)), std::string(80, 'x'));
  EXPECT_EQ(vstr_len(screen_row_str(0, 1)), 160);  // released by vstr_len
  StrVar s{vstr_space(4)};
  // The four bytes of the string take two whole cells, and its length does not change.
  screen_row_to_str(s.get(), 0);  // only as much as the string holds
  EXPECT_EQ(s.view(), "x\x1Fx\x1F");
}

TEST_F(VectorForms, PrintRaw) {
  rt_config().config_dir = dir.path();  // a print file of the installation
  print_state().printer_name = dir / "out.prn";
  print_raw(1, vec_copy("raw"));
  // print_raw leaves its channel open, so it is closed here to get the bytes into the file before
  // reading. The lower-case printer name ends up as OUT.PRN.
  CLOSE(print_state().printer_channel);
  EXPECT_EQ(read_file(dir / "OUT.PRN"), "raw");
}

}  // namespace
}  // namespace zq
