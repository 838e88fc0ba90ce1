// A headless screen for tests: every layer reset, the screen started on a
// headless backend, run-time errors thrown.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/errors.h"
#include "runtime/platform/faults.h"
#include "shell/input/eventloop.h"
#include "shell/input/keyboard.h"
#include "shell/input/keycodes.h"
#include "shell/input/session.h"
#include "shell/screen/backend.h"
#include "shell/screen/mouse.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"
#include "tests/support/error_of.h"
#include "tests/support/reset_all.h"

namespace zq {

class HeadlessScreen : public ::testing::Test, protected test::ErrorNumbers {
 protected:
  void SetUp() override {
    test::reset_all_state();
    errors_state().throw_for_tests = true;
    ASSERT_TRUE(screen_start(&backend));
  }
  void TearDown() override { test::reset_all_state(); }
  // The screen row as text (UTF-8).
  static std::string row(int r) { return screen_lines()[static_cast<size_t>(r)]; }
  HeadlessBackend backend;
};

}  // namespace zq
