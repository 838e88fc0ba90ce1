// ENTRY run as a child process on a copy of the demo installation, its
// command file and answers given: the program's output, and the stored
// cases read back from the job's data file.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "tests/support/installation_scope.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq::test {

inline void put_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// Case n of a data file, the end marks dropped, the answers 1 .. count
// joined by blanks ("-" for an empty one); with bars, each byte from 0x80
// up (a mark) shown as '|'.
inline std::string stored_case(const std::string& path, int32_t n, int count, bool bars = false) {
  InstallationScope in(path);
  QdtHandle h;
  if (qdt_open_file(h, path, 0) != 1) return "(no file)";
  std::vector<std::string> a;
  h.current_case = n;
  int r = qdt_read_case(h, 0, count, a);
  qdt_close(h);
  if (r < 0) return "(none)";
  std::string out;
  for (size_t i = 1; i < a.size(); ++i) {
    std::string v = a[i];
    if (!v.empty() && static_cast<uint8_t>(v.back()) == code_chars().end) v.pop_back();
    for (char& ch : v)
      if (bars && static_cast<uint8_t>(ch) >= 0x80) ch = '|';
    out += (i > 1 ? " " : "") + (v.empty() ? std::string("-") : v);
  }
  return out;
}

// The program run on the installation with the command file ENTRY.CMD.
inline ProcessResult run_entry_command(const TempDir& dir, const std::string& input) {
  ChildOptions options;
  options.input = input;
  options.time_limit_seconds = 30;
  return run_program(ZQ_BINARY, {"P", dir.path(), "MENU:ENTRY.CMD"}, options);
}

}  // namespace zq::test
