// Screens of the real program under tmux held against golden files: the
// pane once it is settled, and the golden file of a screen (under
// tests/e2e/screens; ZQ_GOLDEN_UPDATE=1 writes it afresh).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/tmux.h"

namespace zq::test {

// The pane once it shows every one of the texts and stays the same for a
// moment (a screen reaches the terminal in more than one write).
inline std::string settled(Tmux& t, const std::vector<std::string>& texts) {
  std::string screen = t.wait_for_all(texts);
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string again = t.capture();
    if (again == screen) break;
    screen = again;
  }
  for (const std::string& text : texts) EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  return screen;
}

// Where a text first stands on the pane: its row and column from 0, the
// columns counted in characters (a frame's line is three bytes); row -1
// when it is not there.
struct PanePlace {
  int row = -1, col = -1;
};
inline int pane_columns(std::string_view bytes) {
  int n = 0;
  for (char c : bytes) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}
inline PanePlace pane_place(const std::string& screen, const std::string& text) {
  std::istringstream lines(screen);
  std::string line;
  for (int row = 0; std::getline(lines, line); ++row) {
    size_t at = line.find(text);
    if (at != std::string::npos) return {row, pane_columns(std::string_view(line).substr(0, at))};
  }
  return {};
}

inline void expect_golden(const std::string& name, const std::string& actual) {
  std::filesystem::path file = std::filesystem::path(ZQ_SOURCE_DIR) / "tests" / "e2e" / "screens" / (name + ".screen");
  const char* update = std::getenv("ZQ_GOLDEN_UPDATE");
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file << " is missing: run with ZQ_GOLDEN_UPDATE=1, check it, commit it";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), actual) << file << " differs (ZQ_GOLDEN_UPDATE=1 rewrites it)";
}

}  // namespace zq::test
