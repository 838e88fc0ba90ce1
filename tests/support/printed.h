// What the run time printed "on the screen" while a test ran, and the number
// of the run-time error that a piece of a test raises.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/errors.h"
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

// The number of the run-time error that f raises (errors thrown for tests),
// 0 when it raises none.
template <class F>
int error_of(F f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e.number;
  }
  return 0;
}

}  // namespace zq::test
