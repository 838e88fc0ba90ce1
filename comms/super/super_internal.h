// What the parts of SUPER share among themselves.
#pragma once

#include <string>
#include <vector>

#include "runtime/strings/vstore.h"

namespace zq {

// The text with its first "{DS}" replaced by the value.
std::string super_fill(std::string text, const std::string& value);
// A list of lines under a heading in a window over the console: 13 when
// one is chosen, 0 when the list is left.
int super_heading_list(const std::string& heading, const std::vector<std::string>& lines, int* selected);
// A text field's value without its blanks at either end.
std::string super_trimmed(const StrVar& v);

}  // namespace zq
