// Test fixture for the string store and the string functions: errors throw,
// printing is captured, and every vector left over is freed afterwards.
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
    errors_reset();
    errors_state().throw_for_tests = true;
    rt_config_reset();
    strings_reset();
    string_functions_reset();
    capture_output();
  }

  void TearDown() override {
    free_left_over_blocks();
    strings_reset();
    string_functions_reset();
    output_hooks() = OutputHooks{};
    rt_config_reset();
    errors_reset();
  }

  // Blocks of vectors that a test (or an error it provoked) left in use.
  static void free_left_over_blocks() {
    StringsState& st = strings_state();
    for (int s = 0; s < kVecSections; ++s) {
      if (!st.types[s]) continue;
      for (int i = 0; i < kVecSectionSlots; ++i) {
        uint8_t t = st.types[s][i];
        bool owns = t != 0 && (!(t & kVecTempBit) || (t & kVecOwnedBit));
        char* p = st.descs[s][i].data;
        if (owns && p && p != st.empty_text) free_(p);
        st.types[s][i] = 0;
      }
    }
  }
};

}  // namespace zq::test
