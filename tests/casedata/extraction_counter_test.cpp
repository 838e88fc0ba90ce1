// The data file's extraction counter (header word 22): raised by one under
// the header lock, kept on the file, and never wrapped to 0 ("never
// extracted"): at its end it is refused.
#include "runtime/core/bytes.h"
#include "tests/casedata/qdt_fixture.h"

namespace zq::test {
namespace {

TEST_F(CaseFile, ExtractionCounterRisesAndStopsAtItsEnd) {
  open();
  EXPECT_EQ(qdt_extraction_number(h_, false), 0);
  EXPECT_EQ(qdt_extraction_number(h_, true), 1);
  EXPECT_EQ(qdt_extraction_number(h_, true), 2);
  EXPECT_EQ(le_u16(read_file(file_).data(), 22), 2);
  qdt_close(h_);
  open();
  EXPECT_EQ(qdt_extraction_number(h_, false), 2);
  std::string bytes = read_file(file_);
  bytes[22] = static_cast<char>(0xFE);
  bytes[23] = static_cast<char>(0xFF);
  qdt_close(h_);
  write_file(file_, bytes);
  open();
  EXPECT_EQ(qdt_extraction_number(h_, true), kQdtExtractionLast);
  EXPECT_EQ(qdt_extraction_number(h_, true), -1);
  EXPECT_EQ(qdt_extraction_number(h_, false), kQdtExtractionLast);
}

}  // namespace
}  // namespace zq::test
