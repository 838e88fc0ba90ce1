// zqkbd: compiles a key-map source (.KBD) into the compiled key map (.KMP)
// with the program's own compiler, the logical keys named as the key
// catalogue names them.
//
//   zqkbd -o OUTPUT SOURCE
//
// Each error of the source is printed as "SOURCE:line: what" and no file is
// written.
#include <fstream>
#include <iostream>
#include <sstream>

#include "shell/input/kbd.h"
#include "shell/input/keycodes.h"
#include "tools/source_text.h"

int main(int argc, char** argv) {
  zq::tools::ToolArgs args = zq::tools::one_source_args(argc, argv, "zqkbd");
  std::ifstream in(args.source, std::ios::binary);
  if (!in) zq::tools::fail(args.source, "cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  zq::key_names_from_catalogue();
  zq::KbdResult r = zq::kbd_compile(text.str());
  for (const zq::KbdError& e : r.errors)
    std::cerr << args.source << ":" << e.line << ": " << e.text << (e.name.empty() ? "" : " " + e.name) << "\n";
  if (!r.errors.empty()) return 1;
  zq::tools::write_output(args.output, r.kmp);
  return 0;
}
