// zqtz: builds the time-zone table TIMEZONE.TBL from its text source,
// through the sample layer's own reader and writer of the table.
//
//   zqtz -o TIMEZONE.TBL SOURCE
//
// Source (lines beginning with "##" and empty lines are comments):
//   zone <id> <code> <+hh:mm> <name>     a zone and its offset from the
//                                        servers' own zone
//   prefix <digits> <zone id> [nocall]   numbers that begin with the digits
//                                        call into that zone; nocall: they
//                                        may not be called
//   default <zone id> [nocall]           the zone of every other number
#include <fstream>
#include <iterator>

#include "sample/zones/zones.h"
#include "tools/source_text.h"

int main(int argc, char** argv) {
  zq::tools::ToolArgs args = zq::tools::one_source_args(argc, argv, "zqtz");
  std::ifstream in(args.source, std::ios::binary);
  if (!in) zq::tools::fail(args.source, "cannot be read");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  zq::TimeZoneTable table;
  std::string bad = zq::tz_from_text(text, table);
  if (!bad.empty()) zq::tools::fail(args.source, bad);
  zq::tools::write_output(args.output, zq::tz_bytes(table));
  return 0;
}
