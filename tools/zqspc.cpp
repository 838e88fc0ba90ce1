// zqspc: converts a specification between its text and its work file.
//
//   zqspc -o OUTPUT.SPC [-t TYPE] [-w WIDTH] SOURCE.txt   text to work file
//   zqspc -x [--cp437] -o OUTPUT.txt SOURCE.SPC          work file to text
//
// TYPE is the file type (0 questionnaire, 1 table, 2 sample specification;
// 0 when not given), WIDTH the number width of the lines (3 or 4; 3 when
// not given). The text is read as UTF-8 when it is UTF-8, else as code page
// 437, and written as UTF-8 unless --cp437 is given. The build keeps the
// demo job's specification as text and makes its work file with this tool.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "shell/editor/convert.h"
#include "shell/editor/edmessages.h"

namespace {

[[noreturn]] void usage() {
  std::cerr << "usage: zqspc -o OUTPUT.SPC [-t TYPE] [-w WIDTH] SOURCE.txt\n"
               "       zqspc -x [--cp437] -o OUTPUT.txt SOURCE.SPC\n";
  std::exit(2);
}

// What the buffer layer would show in a message window, on the standard error.
int report(int msg, const std::vector<zq::EditMsgArg>& args) {
  std::cerr << "zqspc: message " << msg;
  for (const zq::EditMsgArg& a : args) std::cerr << " " << (a.is_text ? a.text : std::to_string(a.number));
  std::cerr << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, source;
  bool to_text = false, cp437 = false;
  int type = 0, width = 3;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) output = argv[++i];
    else if (a == "-t" && i + 1 < argc) type = std::atoi(argv[++i]);
    else if (a == "-w" && i + 1 < argc) width = std::atoi(argv[++i]);
    else if (a == "-x") to_text = true;
    else if (a == "--cp437") cp437 = true;
    else if (!a.empty() && a[0] != '-' && source.empty()) source = a;
    else usage();
  }
  if (output.empty() || source.empty() || type < 0 || type > 2 || (width != 3 && width != 4)) usage();
  zq::rt_config().network = false;
  zq::edit_messages_state().answer = report;
  std::string failed = to_text ? zq::spec_work_to_text(source, output, cp437) : zq::spec_text_to_work(source, output, type, width);
  if (!failed.empty()) {
    std::cerr << "zqspc: " << failed << "\n";
    return 1;
  }
  return 0;
}
