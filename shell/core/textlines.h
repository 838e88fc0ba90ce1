// Lines of the shell's text files (command files, menu files): a line
// without its line end (LF or CR LF), longer lines cut at a limit.
#pragma once

#include <cstdio>
#include <string>

namespace zq {

// False at the end of the file.
inline bool read_text_line(std::FILE* f, std::string& line, size_t max) {
  line.clear();
  int ch;
  bool any = false;
  while ((ch = std::fgetc(f)) != EOF) {
    any = true;
    if (ch == '\n') break;
    if (line.size() < max) line += static_cast<char>(ch);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

}  // namespace zq
