// The program under tmux at 80 x 25 on a copy of the demo installation: a
// keystroke file recorded by hot key, opened as its text in the editor by
// MACRO from the Station menu, the text edited as a person would, and
// compiled back into the keystroke file when the editor is left; the file
// then replays the edited keys.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;

// MACRO from the Station menu on the keystroke file DEMOA: its text in the
// editor, the keys typed there, then leaving it (F10 and yes).
void macro(Tmux& t, const std::string& edit, const std::string& said) {
  t.keys("n");
  t.wait_for("Keystroke macros");
  t.keys("m");
  t.wait_for("Keystroke file");
  t.keys("DEMOA Enter");
  t.wait_for("Line 1");
  t.keys(edit);
  t.keys("F10");
  t.wait_for("Leave");
  t.keys("Enter");
  t.wait_for(said);
  t.keys("Enter");
  t.wait_gone(said);
  // The Station menu stays open: Esc closes it (and is waited for, so that
  // the next key is not read as Alt and that key).
  t.keys("Escape");
  t.wait_gone("Keystroke macros");
}

TEST(MacroE2E, ARecordedFileGoesToTextAndComesBackEdited) {
  TempDir dir;
  dir.copy_demo();
  Tmux t(std::string(ZQ_BINARY) + " P " + dir.path());
  t.wait_for_all({"Survey Research", "[F1] help"});
  // Alt-R a records the keys that open and close the Job menu; Alt-R stops.
  t.keys("M-r");
  t.wait_for("the file to record into");
  t.keys("a");
  t.wait_gone("the file to record into");
  t.wait_for("are recorded into");
  t.keys("Enter");
  t.wait_gone("are recorded into");
  t.keys("j");
  t.wait_for("Choose a job");
  t.keys("Escape");
  t.wait_gone("Choose a job");
  t.keys("M-r");
  t.wait_for("Recording has ended");
  t.keys("Enter");
  t.wait_gone("Recording has ended");
  // The keys as a line a person reads ("j[K_CANCEL]", 11 characters),
  // edited to open the Help menu and run its first item, and compiled when
  // the editor is left.
  std::string edit = "Home";
  for (int i = 0; i < 11; ++i) edit += " DC";
  macro(t, edit + " h Enter", "are compiled into");
  EXPECT_EQ(dir.read("DEMOA.MAC"), std::string("h\0\r\0", 4));
  // Alt-P a replays the edited keys: the Help menu opens and the Enter of
  // the line's end runs Help, which shows the contents.
  t.keys("M-p");
  t.wait_for("the file to replay");
  t.keys("a");
  std::string screen = t.wait_for("This document describes");
  EXPECT_NE(screen.find("This document describes"), std::string::npos) << screen;
  t.keys("F10");
  t.wait_gone("This document describes");
  t.keys("Escape");
  t.wait_gone("About");
  t.keys("u");  // Quit
  screen = t.wait_for("END OF STTY");
  EXPECT_NE(screen.find("EXITED 0"), std::string::npos) << screen;
}

}  // namespace
}  // namespace zq
