// Test fixture for the string store and the string functions: every state
// reset, errors thrown, printing captured, and every vector left over freed
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/heap.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/strings/vstore.h"
#include "runtime/strings/vstore_state.h"
#include "runtime/strings/vstr.h"
#include "tests/support/error_of.h"
#include "tests/support/printed.h"
#include "tests/support/reset_all.h"

namespace zq::test {

// Handles in use: handed out and not on the free-handle stack.
inline int in_use() {
  int n = 0;
  for (int s = 0; s < kVecSections; ++s) n += strings_state().use[s];
  return n - strings_state().stacked;
}

// True when, after a stack flush, no section exists any more.
inline bool all_sections_released() {
  vector_stack_flush();
  for (int s = 0; s < kVecSections; ++s)
    if (strings_state().types[s] || strings_state().use[s]) return false;
  return true;
}

// The characters of a result, which is released when it is a temporary.
inline std::string take(StringVector h) { return vec_take(h); }

class StringsTest : public ::testing::Test, protected ErrorNumbers {
 protected:
  void SetUp() override {
    reset_all_state();
    errors_state().throw_for_tests = true;
    capture_output();
  }

  // Vectors that a test (or an error it provoked) left in use go with the
  // heaps that hold them.
  void TearDown() override { reset_all_state(); }
};

}  // namespace zq::test
