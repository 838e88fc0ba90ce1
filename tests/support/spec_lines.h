// Specification lines made field by field (number width 3), for the tests
// and the benchmarks that write questionnaires and table specifications.
#pragma once

#include <initializer_list>
#include <string>

namespace zq::test {

// A specification line of number width 3: its type, fields 1 to 10 (as
// written, right-justified in the number fields) and the text of field 11.
inline std::string spec_line(char type, std::initializer_list<const char*> fields, const std::string& text = {}) {
  std::string line(1, type);
  int k = 1;
  for (const char* f : fields) {
    std::string v(f);
    size_t width = k % 2 ? 3 : 1;
    if (v.size() < width) v = std::string(width - v.size(), ' ') + v;
    line += v.substr(0, width);
    ++k;
  }
  while (k <= 10) {
    line += std::string(k % 2 ? 3 : 1, ' ');
    ++k;
  }
  return line + text;
}

// An insert group as the editor stores it: its kind, its content.
inline std::string group(char kind, const std::string& content) {
  return std::string("\x03\x27") + kind + content + "\x03\x28";
}

// Common lines: a question, a text, a code.
inline std::string q_line(int n, const char* letters = "", const std::string& label = {}) {
  std::string l(letters);
  std::string f2 = l.substr(0, 1), f3 = l.size() > 1 ? l.substr(1) : "";
  std::string line = spec_line('Q', {std::to_string(n).c_str()}, "");
  line.replace(4, f2.size(), f2);
  line.replace(5, f3.size(), f3);
  return line + label;
}
inline std::string c_line(int code, const std::string& text) {
  return spec_line('C', {std::to_string(code).c_str()}, text);
}

}  // namespace zq::test
