// zqvsm: builds a job's compiled sample specification (.VSM) from its text
// form (comms/schedule/vsm.h says both), through the reader that VALSMS
// checks the job's sample specification with. Every faulty line is said
// with its file and line, and nothing is written while one is.
//
//   zqvsm -o JOB.VSM SOURCE
#include <iostream>

#include "comms/schedule/vsm.h"
#include "tools/source_text.h"

int main(int argc, char** argv) {
  zq::tools::ToolArgs args = zq::tools::one_source_args(argc, argv, "zqvsm");
  zq::VsmTextReader reader;
  int faults = 0;
  zq::tools::each_source_line(args.source, [&](const std::string& text, const std::string& where) {
    std::string bad = zq::vsm_text_line(reader, text);
    if (bad.empty()) return;
    std::cerr << where << ": " << bad << "\n";
    ++faults;
  });
  if (faults) return 1;
  std::string bad = zq::vsm_text_end(reader);
  if (!bad.empty()) zq::tools::fail(args.source, bad);
  std::string bytes = zq::vsm_bytes(reader.spec);
  zq::VsmSpec back;
  bad = zq::vsm_parse(bytes, back);
  if (!bad.empty()) zq::tools::fail(args.source, "makes a file the server refuses: " + bad);
  zq::tools::write_output(args.output, bytes);
  return 0;
}
