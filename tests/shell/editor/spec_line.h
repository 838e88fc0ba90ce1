// Specification lines for tests, written by their fields: a line of number
// width 3 with the type, fields at their columns (1 at column 1, 2 at 4,
// 3 at 5, ... 10 at 20) and the text at 21; and an insert group's bytes.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "shell/input/linefields.h"

namespace zq::test {

inline std::string spec_line(char type, std::vector<std::pair<int, std::string>> fields, const std::string& text = "") {
  std::string line(1, type);
  for (const auto& [k, value] : fields) {
    size_t col = static_cast<size_t>(field_col_w(k, 3));
    if (line.size() < col) line.resize(col, ' ');
    line.replace(col, std::min(value.size(), line.size() - col), value);
  }
  if (!text.empty()) {
    line.resize(static_cast<size_t>(field_col_w(kLastField, 3)), ' ');
    line += text;
  }
  return line;
}

inline std::string insert_group(char kind, const std::string& content) {
  return mark_stored(kMarkGroupOpen) + kind + content + mark_stored(kMarkGroupClose);
}

}  // namespace zq::test
