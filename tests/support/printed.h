// What the run time printed "on the screen" while a test ran.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/output.h"

namespace zq::test {

inline std::string& printed() {
  static std::string text;
  return text;
}
inline void capture_printed(std::string_view t) { printed().append(t); }

// From here on the run time's printing is collected in printed() (emptied).
inline void capture_output() {
  printed().clear();
  output_hooks().write = capture_printed;
}

}  // namespace zq::test
