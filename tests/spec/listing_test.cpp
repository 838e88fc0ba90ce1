// What a compilation of the demo specification shows and writes, compared
// with golden files: the listing on the standard output, the printed
// listing in the printer's spool file, and the compiled questionnaire as
// text. ZQ_GOLDEN_UPDATE=1 writes the files afresh.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/net/print.h"
#include "tests/spec/compile_fixture.h"
#include "tests/support/golden_text.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/vq_dump.h"

namespace zq::test {
namespace {

std::string golden_path(const std::string& name) { return std::string(ZQ_SOURCE_DIR) + "/tests/spec/golden/" + name; }

// The text against its golden file (written instead when updating).
void expect_golden(const std::string& name, const std::string& text) { expect_golden_text(golden_path(name), text); }

class Listing : public Compile {
 protected:
  std::string demo_spec() const { return read_file(std::string(ZQ_SOURCE_DIR) + "/data/demo/DEMO.SPC"); }
  int compile_demo(int mode) {
    write_file(spc_path(), demo_spec());
    open_job_files();
    int r = valques_compile(mode);
    job_files_close();
    return r;
  }
};

TEST_F(Listing, TheDemoListingOnTheStandardOutput) {
  testing::internal::CaptureStdout();
  int r = compile_demo(kListScreen);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(r, 0) << testing::PrintToString(shown);
  expect_golden("DEMO.listing.txt", out);
}

TEST_F(Listing, TheDemoListingOnThePrinter) {
  FixedClock clock(local_seconds(2024, 7, 15, 14, 20, 33));
  print_dest_state().print_dir = dir.path();
  print_dest_state().job_name = "LISTING";
  print_dest_state().def.destination = 1;
  print_dest_state().def.spool_name.clear();
  ASSERT_EQ(compile_demo(kListPrinter), 0) << testing::PrintToString(shown);
  expect_golden("DEMO.printed.txt", read_file(dir.path() + "LISTING.PRN"));
}

TEST_F(Listing, TheDemoCompiledQuestionnaire) {
  ASSERT_EQ(compile_demo(kListNone), 0) << testing::PrintToString(shown);
  expect_golden("DEMO.VQ.txt", vq_dump(vq_path()));
}

}  // namespace
}  // namespace zq::test
