// Golden screen cases: a key script (NAME.keys) and the screens it must
// show (NAME.screen), compared exactly. The script's lines:
//   # text          a comment (blank lines are skipped too)
//   start: WORDS    start-up words after "P <installation> USER:TESTER"
//                   (before any key)
//   file: FROM TO   the file FROM beside the script copied into the
//                   installation as TO before the start (a job's
//                   specification with faults, say)
//   mask: PATTERN   text that differs from machine to machine (a regular
//                   expression; its first group, or all of it, is shown as
//                   '#' characters, one for each character it covers)
//   ---             the screen as the program next waits for a key
//   anything else   characters typed as they stand, {Name} a key by its key
//                   name ({Enter}, {Esc}, {Dn}, {F10}, {Alt H}, {Shift Tab}),
//                   {{ a '{' typed
// The last screen is always the one the program shows when it waits for a
// key after the script is used up.
#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace zq::golden {

struct Step {
  bool snapshot = false;  // a screen taken here, else a key
  int key = 0;            // the key code
};

struct Script {
  std::vector<std::string> start_words;
  std::vector<std::pair<std::string, std::string>> files;  // from beside the script, to the installation
  std::vector<std::regex> masks;
  std::vector<Step> steps;
  std::string error;  // what is wrong with the script ("file:line: ..."), empty when none
};

Script parse_script(const std::string& text, const std::string& name);

// The screen now as a golden block: "screen N", the text rows (trailing
// blanks dropped, masks applied), then "attributes" with a legend
// (letter=hex attribute, in order of first use) and one letter per cell.
std::string screen_block(int number, const std::vector<std::regex>& masks = {});

// Each line of expected and actual that differs, numbered, for a failure report.
std::string differences(const std::string& expected, const std::string& actual);

}  // namespace zq::golden
