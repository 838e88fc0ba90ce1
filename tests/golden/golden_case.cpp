/*
 * Reads a key script into start words, files, masks and steps, and passes the writing and
 * comparing of screens on to the shared test support. parse_script takes the text line by line; a
 * line with no known prefix goes to line_keys, which appends to the same step list as the
 * snapshots, so keys and screens keep the script's order. The first mistake ends the reading, and
 * the Script then holds its error beside whatever was gathered before it.
 */
#include "tests/golden/golden_case.h"

#include <algorithm>
#include <sstream>

#include "shell/input/keycodes.h"
#include "shell/screen/backend.h"
#include "tests/support/screen_block.h"

namespace zq::golden {

namespace {

// Dropping '\r' lets scripts with CRLF line ends read alike. Blanks typed at the end of a key line
// are lost too.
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
    // Tested before the search for '}', so "{{Enter}" types the seven characters {Enter} and
    // presses no key.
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
    // A name of one character or none counts as unknown, since such characters are typed without
    // braces.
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

// For blanks alone the search gives npos; the min turns that into the size, so substr returns an
// empty string and does not throw.
std::string trim_start(const std::string& s) { return s.substr(std::min(s.find_first_not_of(' '), s.size())); }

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
      // A snapshot counts as a step here as much as a key does.
      if (!s.steps.empty()) error = "start: comes before the first key";
      std::istringstream words(line.substr(6));
      for (std::string w; words >> w;) s.start_words.push_back(w);
    } else if (line.rfind("file:", 0) == 0) {
      std::istringstream words(line.substr(5));
      std::string from, to;
      if (!(words >> from >> to)) error = "file: names the file beside the script and its name in the installation";
      else s.files.emplace_back(from, to);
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
  return test::screen_block(number, masks);
}

std::string differences(const std::string& expected, const std::string& actual) {
  return test::screen_differences(expected, actual);
}

}  // namespace zq::golden
