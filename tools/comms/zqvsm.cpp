// zqvsm: builds a job's compiled sample specification (.VSM) from its text
// form (comms/schedule/vsm.h says both), through the server's own reader.
//
//   zqvsm -o JOB.VSM SOURCE
#include <fstream>
#include <iterator>

#include "comms/schedule/vsm.h"
#include "tools/source_text.h"

int main(int argc, char** argv) {
  zq::tools::ToolArgs args = zq::tools::one_source_args(argc, argv, "zqvsm");
  std::ifstream in(args.source, std::ios::binary);
  if (!in) zq::tools::fail(args.source, "cannot be read");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  zq::VsmSpec spec;
  std::string bad = zq::vsm_from_text(text, spec);
  if (!bad.empty()) zq::tools::fail(args.source, bad);
  std::string bytes = zq::vsm_bytes(spec);
  zq::VsmSpec back;
  bad = zq::vsm_parse(bytes, back);
  if (!bad.empty()) zq::tools::fail(args.source, "makes a file the server refuses: " + bad);
  zq::tools::write_output(args.output, bytes);
  return 0;
}
