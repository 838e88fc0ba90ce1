// Test fixture for the file channels and everything that writes or reads
// through them: the string-store fixture (every state reset) plus a
// temporary directory, which is the installation (files are written only
// inside one).
#pragma once

#include <memory>
#include <string>

#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "tests/support/strings_fixture.h"
#include "tests/support/temp_dir.h"

namespace zq::test {

inline void no_pause(int) {}

class FilesTest : public StringsTest {
 protected:
  std::unique_ptr<TempDir> tmp;
  std::string dir;  // the test's directory, ending in '/'

  void SetUp() override {
    StringsTest::SetUp();
    tmp = std::make_unique<TempDir>();
    dir = tmp->path();
    rt_config().config_dir = dir;
    channels_state().hooks.retry_pause = no_pause;
  }

  // The channels are closed before their directory goes.
  void TearDown() override {
    StringsTest::TearDown();
    tmp.reset();
  }

  std::string path(const std::string& name) const { return dir + name; }
  // OPEN of a file in the test's directory.
  int open(const std::string& name, char mode, int length = 0) {
    return OPEN(vec_copy(path(name)), mode, length);
  }
};

}  // namespace zq::test
