// The demo installation's menu files as the build made them, parsed, and
// the module word a command line starts with: for tests that run every
// entry of the demo's menus.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/core/menu.h"

namespace zq::test {

#ifdef ZQ_BUILD_DIR
inline std::vector<MenuFile> demo_menus() {
  std::vector<MenuFile> out;
  std::string dir = std::string(ZQ_BUILD_DIR) + "/demo";
  std::vector<std::string> paths;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".MNU") paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  for (const std::string& p : paths) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    out.push_back(menu_parse(lines));
  }
  return out;
}
#endif

// The word a command line starts with, upper case.
inline std::string first_word(const std::string& line) {
  std::string w = line.substr(0, line.find(' '));
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

// An entry's lines as a test's name: letters, digits and '_'.
inline std::string case_name(const std::vector<std::string>& lines) {
  std::string n;
  for (const std::string& l : lines) {
    if (!n.empty()) n += "_then_";
    for (char c : l) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return n;
}

// An item whose first line opens a submenu runs no module itself.
inline bool opens_submenu(const MenuItem& it) { return it.commands.empty() || it.commands[0][0] == '%'; }

}  // namespace zq::test
