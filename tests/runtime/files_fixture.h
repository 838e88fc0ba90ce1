// Test fixture for the file channels and everything that writes or reads
// through them: the string-store fixture plus a temporary directory, and the
// channel, text-writer, print and message-file state put back afterwards.
#pragma once

#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "runtime/core/msgfile.h"
#include "runtime/files/channels.h"
#include "runtime/files/print.h"
#include "runtime/files/textout.h"
#include "runtime/strings/scan.h"
#include "strings_fixture.h"
#include "tests/support/temp_dir.h"

namespace zq::testing_files {

using testing_strings::error_of;
using testing_strings::g_printed;
using testing_strings::take;

inline void no_pause(int) {}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class FilesTest : public testing_strings::StringsTest {
 protected:
  std::unique_ptr<test::TempDir> tmp;
  std::string dir;

  void SetUp() override {
    StringsTest::SetUp();
    tmp = std::make_unique<test::TempDir>();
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

  std::string path(const std::string& name) const { return dir + "/" + name; }
  // OPEN of a file in the test's directory.
  int open(const std::string& name, char mode, int length = 0) {
    return OPEN(vec_copy(path(name)), mode, length);
  }
};

}  // namespace zq::testing_files
