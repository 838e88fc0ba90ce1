// A text compared with its golden file, byte for byte; with
// ZQ_GOLDEN_UPDATE=1 in the environment the file is written afresh instead
// (check the difference before committing it).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace zq::test {

inline void expect_golden_text(const std::string& path, const std::string& text) {
  if (std::getenv("ZQ_GOLDEN_UPDATE")) {
    write_file(path, text);
    return;
  }
  EXPECT_EQ(text, read_file(path)) << "golden file " << path;
}

}  // namespace zq::test
