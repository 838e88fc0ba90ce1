// Texts of the shell's files: a line of a text file (command files, menu
// files, station files) without its line end (LF or CR LF), longer lines
// cut at a limit; and a text without the blanks (or, in fixed-length
// records, the blanks and zero bytes) that fill it out at its end, or
// without the control characters a line may end in.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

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

// What fills out a field of a record at its end.
inline constexpr std::string_view kRecordFill{" \0", 2};

// The text without the trailing characters of fill.
inline std::string_view trim_end(std::string_view text, std::string_view fill = " ") {
  size_t end = text.find_last_not_of(fill);
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// The text without the control characters (those below a blank) at its end.
inline std::string_view trim_controls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) < ' ') text.remove_suffix(1);
  return text;
}

}  // namespace zq
