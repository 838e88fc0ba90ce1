#include "tests/golden/golden_case.h"

#include <algorithm>
#include <sstream>

#include "shell/input/keycodes.h"
#include "shell/screen/backend.h"

namespace zq::golden {

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kLetterCount = sizeof kLetters - 1;

std::string trim_end(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// The keys of one line of the script; false with the reason when a key
// name is not closed or not known.
bool line_keys(const std::string& line, std::vector<Step>& steps, std::string& error) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '{') {
      steps.push_back({false, static_cast<unsigned char>(line[i])});
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] == '{') {
      steps.push_back({false, '{'});
      ++i;
      continue;
    }
    size_t end = line.find('}', i);
    if (end == std::string::npos) {
      error = "a key name is not closed with '}'";
      return false;
    }
    std::string name = line.substr(i + 1, end - i - 1);
    int code = name.size() > 1 ? key_code_of(name) : 0;
    if (code == 0) {
      error = "no key is named {" + name + "}";
      return false;
    }
    steps.push_back({false, code});
    i = end;
  }
  return true;
}

std::string trim_start(const std::string& s) { return s.substr(std::min(s.find_first_not_of(' '), s.size())); }

// A row with the text each mask matches shown as '#', one for each
// character (not byte) of the part masked.
std::string masked(std::string row, const std::vector<std::regex>& masks) {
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

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace

Script parse_script(const std::string& text, const std::string& name) {
  Script s;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = trim_end(line);
    if (line.empty() || line[0] == '#') continue;
    std::string error;
    if (line.rfind("start:", 0) == 0) {
      if (!s.steps.empty()) error = "start: comes before the first key";
      std::istringstream words(line.substr(6));
      for (std::string w; words >> w;) s.start_words.push_back(w);
    } else if (line.rfind("mask:", 0) == 0) {
      try {
        s.masks.emplace_back(trim_start(line.substr(5)));
      } catch (const std::regex_error& e) {
        error = std::string("the mask is not a regular expression: ") + e.what();
      }
    } else if (line == "---") {
      s.steps.push_back({true, 0});
    } else {
      line_keys(line, s.steps, error);
    }
    if (!error.empty()) {
      s.error = name + ":" + std::to_string(number) + ": " + error;
      return s;
    }
  }
  return s;
}

std::string screen_block(int number, const std::vector<std::regex>& masks) {
  std::string out = "screen " + std::to_string(number) + "\n";
  for (const std::string& row : screen_lines()) out += trim_end(masked(row, masks)) + "\n";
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
        if (used == kLetterCount) return out + "attributes in hex\n" + join_lines(attrs);
        letter_of[a] = static_cast<int>(used++);
        legend += std::string(" ") + kLetters[letter_of[a]] + "=" + row.substr(c, 2);
      }
      cells += kLetters[letter_of[a]];
    }
    cells += "\n";
  }
  return out + "attributes" + legend + "\n" + cells;
}

std::string differences(const std::string& expected, const std::string& actual) {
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

}  // namespace zq::golden
