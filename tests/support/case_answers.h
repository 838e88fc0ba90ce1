// A case's answers as read back from its data file, in the form the tests
// compare: each question's answer without its end mark, "-" for one left
// empty, joined by blanks (entry 0, the case's own data, left out).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq::test {

inline std::string answers_text(const std::vector<std::string>& a,
                                std::string (*shown)(std::string_view) = nullptr) {
  std::string out;
  for (size_t i = 1; i < a.size(); ++i) {
    std::string t = a[i];
    if (!t.empty() && t.back() == '^') t.pop_back();
    if (i > 1) out += ' ';
    out += t.empty() ? std::string("-") : shown ? shown(t) : t;
  }
  return out;
}

}  // namespace zq::test
