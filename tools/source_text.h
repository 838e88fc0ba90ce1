// Reading the text of the data sources: the escapes \xHH (the byte HH) and
// \\ (a backslash) that let a source line hold any byte, and the report of
// an error in a source, which ends the tool.
#pragma once

#include <cstdlib>
#include <iostream>
#include <string>

namespace zq::tools {

[[noreturn]] inline void fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  std::exit(1);
}

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The escape at s[i] (a backslash): its byte, and i moved to its last
// character. Any other backslash is an error of the source.
inline char escape_at(const std::string& s, size_t& i, const std::string& where) {
  if (i + 1 < s.size() && s[i + 1] == '\\') {
    ++i;
    return '\\';
  }
  if (i + 3 < s.size() && s[i + 1] == 'x' && hex_digit(s[i + 2]) >= 0 && hex_digit(s[i + 3]) >= 0) {
    char c = static_cast<char>(hex_digit(s[i + 2]) * 16 + hex_digit(s[i + 3]));
    i += 3;
    return c;
  }
  fail(where, "a backslash must start \\xHH or \\\\");
}

}  // namespace zq::tools
