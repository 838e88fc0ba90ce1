// Test fixture for the file channels and everything that writes or reads
// through them: the string-store fixture plus a temporary directory, and the
// channel, text-writer, print and message-file state put back afterwards.
#pragma once

#include <memory>
#include <string>

#include "runtime/files/channels.h"
#include "runtime/files/msgfile.h"
#include "runtime/files/print.h"
#include "runtime/files/textout.h"
#include "runtime/strings/scan.h"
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
    channels_reset();
    channels_state().hooks.retry_pause = no_pause;
    textout_reset();
    print_reset();
    scan_reset();
  }

  void TearDown() override {
    msg_shutdown();
    channels_reset();
    textout_reset();
    print_reset();
    scan_reset();
    tmp.reset();
    StringsTest::TearDown();
  }

  std::string path(const std::string& name) const { return dir + name; }
  // OPEN of a file in the test's directory.
  int open(const std::string& name, char mode, int length = 0) {
    return OPEN(vec_copy(path(name)), mode, length);
  }
};

}  // namespace zq::test
