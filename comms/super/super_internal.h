// What the parts of SUPER share among themselves.
#pragma once

#include <string>

namespace zq {

// The text with its first "{DS}" replaced by the value.
std::string super_fill(std::string text, const std::string& value);

}  // namespace zq
