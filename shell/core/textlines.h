// The shell's small text routines: a line of a text file (command files,
// menu files, station files) without its line end (LF or CR LF), longer
// lines cut at a limit; the words and the lines of a text; and a text
// without what fills it out at its end (blanks, in fixed-length records
// blanks and zero bytes, at a line's end control characters).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

// The words of a text between blanks (and tabs).
inline std::vector<std::string> split_blanks(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c != ' ' && c != '\t') {
      word += c;
      continue;
    }
    if (!word.empty()) out.push_back(word);
    word.clear();
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

// The lines of a text between line feeds (an empty text is one empty line).
inline std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t pos = 0; pos <= text.size();) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    lines.emplace_back(text.substr(pos, eol - pos));
    pos = eol + 1;
  }
  return lines;
}

// The text without the control characters (those below a blank) at its end.
inline std::string_view trim_controls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) < ' ') text.remove_suffix(1);
  return text;
}

}  // namespace zq
