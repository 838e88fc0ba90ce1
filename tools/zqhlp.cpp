// zqhlp: builds a help document (.HLP) from its readable source with the
// program's own document builder (shell/modules/docfile.h says the source's
// statements).
//
//   zqhlp -o OUTPUT SOURCE
//
// The source is UTF-8; characters outside ASCII are written in code page
// 437. Each error is printed as "SOURCE:line: what" and no file is written.
#include <fstream>
#include <iostream>
#include <sstream>

#include "shell/modules/docfile.h"
#include "tools/cp437_text.h"

int main(int argc, char** argv) {
  zq::tools::ToolArgs args = zq::tools::one_source_args(argc, argv, "zqhlp");
  std::ifstream in(args.source, std::ios::binary);
  if (!in) zq::tools::fail(args.source, "cannot be read");
  std::string source, line;
  for (int n = 1; std::getline(in, line); ++n)
    source += zq::tools::encode_cp437(line, args.source + ":" + std::to_string(n)) + "\n";
  zq::DocBuild r = zq::doc_build(source, zq::kDocReference);
  for (const zq::DocError& e : r.errors) std::cerr << args.source << ":" << e.line << ": " << e.text << "\n";
  if (!r.errors.empty()) return 1;
  zq::tools::write_output(args.output, r.bytes);
  return 0;
}
