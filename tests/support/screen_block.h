// The screen as a golden block: "screen N", the text rows (trailing blanks
// dropped, masks applied), then "attributes" with a legend (letter=hex
// attribute, in order of first use) and one letter per cell; and the lines
// in which two such texts differ, for a failure report. The golden runner
// and the panel tests compare screens in this form.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shell/screen/backend.h"

namespace zq::test {

namespace screen_block_detail {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kLetterCount = sizeof kLetters - 1;

inline std::string trim_end(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// A row with the text each mask matches shown as '#', one for each
// character (not byte) of the part masked.
inline std::string masked(std::string row, const std::vector<std::regex>& masks) {
  for (const std::regex& m : masks) {
    std::string out;
    auto from = row.cbegin();
    for (std::sregex_iterator it(row.begin(), row.end(), m), end; it != end; ++it) {
      const std::ssub_match& part = (*it).size() > 1 && (*it)[1].matched ? (*it)[1] : (*it)[0];
      out.append(from, part.first);
      for (auto c = part.first; c != part.second; ++c)
        if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) out += '#';
      from = part.second;
    }
    out.append(from, row.cend());
    row = out;
  }
  return row;
}

inline std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace screen_block_detail

inline std::string screen_block(int number, const std::vector<std::regex>& masks = {}) {
  std::string out = "screen " + std::to_string(number) + "\n";
  for (const std::string& row : screen_lines()) out += screen_block_detail::trim_end(screen_block_detail::masked(row, masks)) + "\n";
  std::vector<std::string> attrs = screen_attr_lines();  // two hex digits a cell
  std::string legend, cells;
  int letter_of[256];
  for (int& l : letter_of) l = -1;
  size_t used = 0;
  for (const std::string& row : attrs) {
    for (size_t c = 0; c + 1 < row.size(); c += 2) {
      int a = std::stoi(row.substr(c, 2), nullptr, 16);
      if (letter_of[a] < 0) {
        // A screen of more kinds than letters is shown in hex, two digits a cell.
        if (used == screen_block_detail::kLetterCount) return out + "attributes in hex\n" + screen_block_detail::join_lines(attrs);
        letter_of[a] = static_cast<int>(used++);
        legend += std::string(" ") + screen_block_detail::kLetters[letter_of[a]] + "=" + row.substr(c, 2);
      }
      cells += screen_block_detail::kLetters[letter_of[a]];
    }
    cells += "\n";
  }
  return out + "attributes" + legend + "\n" + cells;
}

inline std::string screen_differences(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected), a(actual);
  std::string out, le, la;
  for (int n = 1;; ++n) {
    bool more_e = static_cast<bool>(std::getline(e, le)), more_a = static_cast<bool>(std::getline(a, la));
    if (!more_e && !more_a) break;
    if (more_e && more_a && le == la) continue;
    out += "line " + std::to_string(n) + ":\n  expected: " + (more_e ? le : "(none)") +
           "\n  actual:   " + (more_a ? la : "(none)") + "\n";
  }
  return out;
}

}  // namespace zq::test
