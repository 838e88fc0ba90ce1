// The real program under tmux at 80 x 25: the screen test mode shows a framed
// window with a title over text and the names of the keys typed, and the
// terminal is clean again after the program ends, whichever way it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::Tmux;

const std::string kZq = std::string(ZQ_BINARY) + " :SCREENTEST";

bool terminal_clean(const std::string& screen) {
  return screen.find("\u2550") == std::string::npos && screen.find(" icanon") != std::string::npos &&
         screen.find(" echo ") != std::string::npos;
}

TEST(ScreenE2E, FramedWindowKeyNamesAndCleanExit) {
  Tmux t(kZq);
  const std::vector<std::string> drawn = {"Background text of row 2\n", "Backgroun\u2554\u2550\u2550", " Screen test ",
                                          "Esc ends the test", "Backgroun\u255A\u2550",
                                          "Background text of row 20"};
  std::string screen = t.wait_for_all(drawn);
  for (const std::string& text : drawn) EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  t.keys("F1 C-Left M-x S-F2 a Enter BSpace");
  const std::vector<std::string> lines = {"Key [F1] = 315",       "Key [Ctrl Left] = 371", "Key [Alt X] = 301",
                                          "Key [Shift F2] = 341", "Key a = 97",            "Key [Enter] = 13",
                                          "Key [Bs] = 8"};
  screen = t.wait_for_all(lines);
  for (const std::string& line : lines) EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  // F11 and F12 and their shifted forms by their names; a click (the
  // terminal's press and release at row 8, column 20) in words.
  t.keys("F11 S-F12 C-F11 M-F12");
  t.keys("-l \"$(printf '\\033[<0;20;8M\\033[<0;20;8m')\"");
  const std::vector<std::string> more = {"Key [F11] = 389", "Key [Shift F12] = 392", "Key [Ctrl F11] = 393",
                                         "Key [Alt F12] = 396", "Mouse left button pressed at row 7, column 19",
                                         "Mouse left button released at row 7, column 19"};
  screen = t.wait_for_all(more);
  for (const std::string& line : more) EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  t.keys("Escape");
  screen = t.wait_for("END OF STTY");
  EXPECT_NE(screen.find("Screen test ended.\nEXITED 0"), std::string::npos) << screen;
  EXPECT_TRUE(terminal_clean(screen)) << screen;
}

// Ctrl-C ends the test as Esc does (no leave question: the test reads no
// message file).
TEST(ScreenE2E, CtrlCEndsTheTest) {
  Tmux t(kZq);
  t.wait_for("Esc ends the test");
  t.keys("C-c");
  std::string screen = t.wait_for("END OF STTY");
  EXPECT_NE(screen.find("Screen test ended.\nEXITED 0"), std::string::npos) << screen;
  EXPECT_TRUE(terminal_clean(screen)) << screen;
}

TEST(ScreenE2E, TerminalRestoredOnSigtermAndOnAFault) {
  for (const char* sig : {"TERM", "SEGV"}) {
    Tmux t(kZq);
    t.wait_for("Esc ends the test");
    t.signal_program(sig);
    std::string screen = t.wait_for("END OF STTY");
    // The signal's own end (143, 139); under a sanitizer its fault report ends the program.
    EXPECT_NE(screen.find("EXITED "), std::string::npos) << sig << screen;
    EXPECT_EQ(screen.find("EXITED 0"), std::string::npos) << sig << screen;
    if (std::string(sig) == "TERM") {
      EXPECT_NE(screen.find("EXITED 143"), std::string::npos) << screen;
    }
    EXPECT_TRUE(terminal_clean(screen)) << sig << screen;
  }
}

TEST(ScreenE2E, SmallTerminalSaysSoAndRuns) {
  Tmux t(kZq, 60, 20);
  std::string screen = t.wait_for("this terminal is 60 x 20");
  EXPECT_NE(screen.find("The screen needs 80 x 25; this terminal is 60 x 20"), std::string::npos) << screen;
  t.keys("F3");
  screen = t.wait_for("[F3] = 317");
  EXPECT_NE(screen.find("[F3] = 317"), std::string::npos) << screen;
  t.keys("Escape");
  EXPECT_TRUE(terminal_clean(t.wait_for("END OF STTY"))) << t.capture();
}

TEST(ScreenE2E, UnknownOrPlainTerminalTypes) {
  for (const char* term : {"TERM=no-such-terminal ", "TERM=vt100 ", "TERM= "}) {
    Tmux t(kZq, 80, 25, term);
    std::string screen = t.wait_for("Esc ends the test");
    EXPECT_NE(screen.find("Esc ends the test"), std::string::npos) << term << screen;
    t.keys("Escape");
    screen = t.wait_for("END OF STTY");
    EXPECT_NE(screen.find("EXITED 0"), std::string::npos) << term << screen;
  }
}

}  // namespace
}  // namespace zq
