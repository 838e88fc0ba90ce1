// What the tools that build the data files share: the arguments of a tool
// that builds one file from one source, the lines of a source, the escapes
// \xHH (the byte HH) and \\ (a backslash) that let a source line hold any
// byte, the report of an error in a source, which ends the tool, and the
// writing of the file built.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "runtime/files/paths.h"

namespace zq::tools {

[[noreturn]] inline void fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  std::exit(1);
}

struct ToolArgs {
  std::string output, source;
  std::string names;  // the header of named constants, when asked for (-n)
};

// "-o OUTPUT SOURCE", or with names_header "-o OUTPUT [-n HEADER] SOURCE";
// any other use prints the usage and ends the tool.
inline ToolArgs one_source_args(int argc, char** argv, const char* tool, bool names_header = false) {
  bool with_names = names_header && argc == 6 && std::strcmp(argv[3], "-n") == 0;
  if ((argc != 4 && !with_names) || std::strcmp(argv[1], "-o") != 0) {
    std::cerr << "usage: " << tool << " -o OUTPUT " << (names_header ? "[-n HEADER] " : "") << "SOURCE\n";
    std::exit(2);
  }
  if (with_names) return {argv[2], argv[5], argv[4]};
  return {argv[2], argv[3], {}};
}

// Calls line(text, where) for each line of the source that is neither empty
// nor a comment ("##" first); where is "file:line". A carriage return before
// the line feed is not part of the line.
template <class F>
void each_source_line(const std::string& path, F line) {
  std::ifstream src(path, std::ios::binary);
  if (!src) fail(path, "cannot be read");
  std::string text;
  for (int n = 1; std::getline(src, text); ++n) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text.rfind("##", 0) == 0) continue;
    line(text, path + ":" + std::to_string(n));
  }
}

// The bytes as the whole file, replaced whole by the path layer, so that a
// tool that fails leaves no file cut short.
inline void write_output(const std::string& path, const std::string& bytes) {
  if (int err = replace_file(path, bytes)) fail(path, std::string("cannot be written: ") + std::strerror(err));
}

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The escape \xHH at s[i]: true with its byte in c and i moved to its last
// character; false (nothing moved) when s[i] does not start one.
inline bool hex_escape_at(const std::string& s, size_t& i, char& c) {
  if (s[i] != '\\' || i + 3 >= s.size() || s[i + 1] != 'x' || hex_digit(s[i + 2]) < 0 || hex_digit(s[i + 3]) < 0)
    return false;
  c = static_cast<char>(hex_digit(s[i + 2]) * 16 + hex_digit(s[i + 3]));
  i += 3;
  return true;
}

// The escape at s[i] (a backslash): its byte, and i moved to its last
// character. Any other backslash is an error of the source.
inline char escape_at(const std::string& s, size_t& i, const std::string& where) {
  if (i + 1 < s.size() && s[i + 1] == '\\') {
    ++i;
    return '\\';
  }
  char c = 0;
  if (hex_escape_at(s, i, c)) return c;
  fail(where, "a backslash must start \\xHH or \\\\");
}

}  // namespace zq::tools
