// The number of the run-time error a call raises (errors thrown for tests),
// 0 when it raises none.
#pragma once

#include "runtime/core/errors.h"

namespace zq::test {

template <class F>
int error_number_of(F f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e.number;
  }
  return 0;
}

// For fixtures: error_of(call) in the tests' bodies.
struct ErrorNumbers {
  template <class F>
  static int error_of(F f) {
    return error_number_of(f);
  }
};

}  // namespace zq::test
