// The check of a panel text without showing it: the variables its
// directives take (their kinds in order) and what is wrong with the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

struct PanelCheck {
  std::string vars;                   // kind letters (s i l f; '*' any kind)
  std::vector<std::string> problems;  // one line each; empty when the text is sound
};

// Checks a panel text as it stands in the message source (key references
// "{^name}" are no directives: the message file expands them).
PanelCheck panel_check(std::string_view text);

// True when the kinds a caller passes fit the kinds a text takes.
bool panel_kinds_fit(std::string_view wanted, std::string_view passed);

}  // namespace zq
