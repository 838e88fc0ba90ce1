// MONITOR between real stations: two program processes on one copy of the
// demo under tmux, station 9 (the supervisor) watching station 3 (an
// interviewer). The watcher's screen follows the watched one, cells and
// cursor; Escape ends watching; remote typing needs the watched station's
// consent; a watched station that ends stops its watcher; without a
// screen MONITOR prints the watched screen once.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "shell/core/setting_names.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/telephone_demo.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/tmux_screens.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;
using test::read_file;

std::string station(const TempDir& dir, int n) { return std::string(ZQ_BINARY) + " P " + dir.path() + " S" + std::to_string(n); }

// A screen with the status line's clock blanked: the two screens are read
// one after the other, and the clock may have gone on a second between.
std::string without_clock(const std::string& screen) {
  return std::regex_replace(screen, std::regex("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]"), "--:--:--");
}

struct Watch {
  TempDir dir;
  std::unique_ptr<Tmux> watched, watcher;

  // consent: station 3's own settings file turns its remote typing on.
  void start(bool consent = false) {
    dir.copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
    if (consent) dir.write("ZQ3.SRF", settings_file({{kSettingRemoteTyping.n, 1, 1}}));
    watched = std::make_unique<Tmux>(station(dir, 3));
    test::sign_on(*watched, "Iris Interviewer", false);
    watched->wait_for("User Iris Interviewer");
    watcher = std::make_unique<Tmux>(station(dir, 9));
    test::sign_on(*watcher, "Sue Supervisor", true);
    watcher->wait_for("User Sue Supervisor");
    watcher->keys("i m");
    watcher->wait_for("Station to watch");
    watcher->keys("3 F10");
  }
};

TEST(MonitorE2E, TheWatchersScreenFollowsTheWatchedOneUntilEscape) {
  Watch w;
  ASSERT_NO_FATAL_FAILURE(w.start());
  std::string seen = w.watcher->wait_for("User Iris Interviewer");
  ASSERT_NE(seen.find("User Iris Interviewer"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("User Sue Supervisor"), std::string::npos) << seen;
  // The watched station opens a menu: the watcher sees it, and its cursor.
  w.watched->keys("i");
  std::string mine = test::settled(*w.watched, {"Monitor a station"});
  std::string theirs = test::settled(*w.watcher, {"Monitor a station", "User Iris Interviewer"});
  EXPECT_EQ(without_clock(theirs), without_clock(mine));
  EXPECT_EQ(w.watcher->cursor(), w.watched->cursor());
  w.watched->keys("Escape");
  w.watcher->wait_gone("Monitor a station");
  // Escape: the watcher's own screen again, and the question.
  w.watcher->keys("Escape");
  std::string back = w.watcher->wait_for_all({"User Sue Supervisor", "Station to watch"});
  EXPECT_NE(back.find("User Sue Supervisor"), std::string::npos) << back;
  w.watcher->keys("Escape");
  w.watcher->wait_gone("Station to watch");
  w.watcher->keys("Escape");  // the Interview menu
  w.watcher->wait_gone("Monitor a station");
  w.watcher->keys("u");
  std::string ended = w.watcher->wait_for("EXITED 0");
  EXPECT_NE(ended.find("EXITED 0"), std::string::npos) << ended;
}

TEST(MonitorE2E, RemoteTypingIsRefusedWithoutTheWatchedStationsConsent) {
  Watch w;
  ASSERT_NO_FATAL_FAILURE(w.start());
  w.watcher->wait_for("User Iris Interviewer");
  w.watcher->keys("C-F1");
  std::string refused = w.watcher->wait_for("does not allow remote typing");
  EXPECT_NE(refused.find("Station 3 does not allow remote typing"), std::string::npos) << refused;
  w.watcher->keys("Enter");
  w.watcher->wait_gone("does not allow");
  // A key typed at the watcher reached nothing: the watched menu is closed.
  w.watcher->keys("i");
  std::string help = w.watcher->wait_for("you are watching");
  EXPECT_NE(help.find("you are watching another station"), std::string::npos) << help;
  EXPECT_EQ(w.watched->capture().find("Monitor a station"), std::string::npos);
  w.watcher->keys("Enter");
  w.watcher->wait_gone("you are watching");
}

// With station 3's consent the watcher types on it; killed while typing,
// the watcher leaves station 3 taking its own keys again, and no longer
// listed as a watcher.
TEST(MonitorE2E, AWatcherKilledWhileTypingReleasesTheWatchedStation) {
  Watch w;
  ASSERT_NO_FATAL_FAILURE(w.start(true));
  w.watcher->wait_for("User Iris Interviewer");
  w.watcher->keys("C-F1");
  std::string typing = w.watcher->wait_for("Remote typing");
  ASSERT_NE(typing.find("Remote typing"), std::string::npos) << typing;
  w.watcher->keys("i");
  std::string opened = w.watched->wait_for_all({"Monitor a station", "Remote"});
  ASSERT_NE(opened.find("Monitor a station"), std::string::npos) << opened;
  EXPECT_NE(opened.find("Remote"), std::string::npos) << opened;  // the station shows it is typed on
  w.watcher->wait_for("Monitor a station");
  w.watcher->signal_program("KILL");
  std::string watchers;
  for (int i = 0; i < 200; ++i) {
    std::string f = read_file(w.dir.path() + "ZQ$IMAGE.SYS");
    watchers = f.size() >= 64 ? f.substr(3 * 16 + 8, 2) : "";
    if (watchers == std::string(2, '\0')) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(watchers, std::string(2, '\0'));
  std::string released = w.watched->wait_gone("Remote");
  EXPECT_EQ(released.find("Remote"), std::string::npos) << released;
  w.watched->keys("Escape");
  std::string own = w.watched->wait_gone("Monitor a station");
  EXPECT_EQ(own.find("Monitor a station"), std::string::npos) << own;
  w.watched->keys("u");
  EXPECT_NE(w.watched->wait_for("EXITED 0").find("EXITED 0"), std::string::npos);
}

TEST(MonitorE2E, AWatchedStationThatEndsEndsTheWatch) {
  Watch w;
  ASSERT_NO_FATAL_FAILURE(w.start());
  w.watcher->wait_for("User Iris Interviewer");
  w.watched->keys("u");
  w.watched->wait_for("EXITED 0");
  std::string back = w.watcher->wait_for_all({"User Sue Supervisor", "Station to watch"});
  EXPECT_NE(back.find("Station to watch"), std::string::npos) << back;
  // Asked for again, the station is not running.
  w.watcher->keys("3 F10");
  std::string gone = w.watcher->wait_for("is not running");
  EXPECT_NE(gone.find("Station 3 is not running"), std::string::npos) << gone;
}

// Without a screen the watcher prints the watched screen once; a station
// out of range and one not running are said so, and 0 ends the module.
TEST(MonitorE2E, WithoutAScreenTheWatchedScreenIsPrintedOnce) {
  TempDir dir;
  dir.copy_from(std::string(ZQ_BUILD_DIR) + "/demo");
  Tmux watched(station(dir, 3));
  test::sign_on(watched, "Iris Interviewer", false);
  watched.wait_for("User Iris Interviewer");
  dir.write("W.CMD", "MONITOR\n");
  auto r = test::run_program(ZQ_BINARY, {"P", dir.path(), "S9", "MENU:W.CMD"},
                             "Sue Supervisor\nsup\nsup\n600\nY\n4\nY\n3\nY\n0\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  size_t at = 0;
  for (const char* want : {"There is no station 600", "Station 4 is not running", "Screen of station 3:",
                           "User Iris Interviewer"}) {
    size_t next = r.output.find(want, at);
    ASSERT_NE(next, std::string::npos) << want << "\n" << r.output;
    at = next;
  }
  EXPECT_EQ(r.output.find("Screen of station", at + 1), std::string::npos) << r.output;
}

}  // namespace
}  // namespace zq
