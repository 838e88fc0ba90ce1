// The run time's notices and questions on the shell's screens, over a copy
// of the demo installation: the record-lock waits, a locked file record, a
// record far beyond the end of its file, a missing file, a failed rename,
// the break-off question and the print destinations; on the headless
// screen, and without a terminal (printed, answered from the standard
// input), where a real lock wait between two stations shows them too.
#include "shell/core/rtscreens.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/files/console.h"
#include "runtime/files/print.h"
#include "runtime/net/locks.h"
#include "runtime/net/netshell.h"
#include "runtime/net/print.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/faults.h"
#include "runtime/platform/ticks.h"
#include "shell/core/forms.h"
#include "shell/input/keycodes.h"
#include "tests/shell/shell_screen_fixture.h"
#include "tests/support/run_process.h"

namespace zq {
namespace {

const char* const kHolder = "Time Out\nStation 4 (connection 1, user ann) holds it exclusively";

void type(const std::string& text) {
  for (char c : text) scripted().keys.push_back(static_cast<unsigned char>(c));
}

bool shows(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

class RuntimeScreens : public ShellScreen {
 protected:
  void SetUp() override {
    ShellScreen::SetUp();
    runtime_screens_install();
  }
  void TearDown() override {
    runtime_screens_remove();
    ShellScreen::TearDown();
  }
};

// The wait's window stays while the lock is waited for; each pass's notice
// takes the place of the one before.
TEST_F(RuntimeScreens, ALockWaitShowsEachPassInItsWindow) {
  std::string before = screen_text();
  locks_state().hooks.wait_window(true);
  locks_state().hooks.notice("Time Out", "CASE 17 0", kHolder, 1);
  locks_state().hooks.notice("Time Out", "CASE 17 0", kHolder, 2);
  EXPECT_EQ(screen_rows(screen_text(), 5, 12), R"(     ╔═══════════════════ Waiting for a locked record ════════════════════╗
     ║                                                                    ║
     ║ Lock error (Time Out)                                              ║
     ║    on lock (CASE 17 0)                                             ║
     ║ Time Out                                                           ║
     ║ Station 4 (connection 1, user ann) holds it exclusively            ║
     ║ Retrying 2. Please wait ....                                       ║
     ║                                                                    ║
)") << screen_text();
  locks_state().hooks.wait_window(false);
  EXPECT_EQ(screen_text(), before);
  EXPECT_EQ(runtime_screens_state().lock_window, -1);
}

TEST_F(RuntimeScreens, ALockFailureCoversTheScreenUntilRetryIsPressed) {
  std::string before = screen_text();
  scripted().keys = {kKeyEnter};
  lock_failure_alert("CASE 17 0", "Time Out", kHolder);
  ASSERT_EQ(scripted().screens.size(), 1u);
  EXPECT_EQ(screen_rows(scripted().screens[0], 0, 13), R"(┌──────────────────────────────────────────────────────────────────────────────┐
│                                                                              │
│                                                                              │
│                            LOCK FAILURE (Time Out)                           │
│                                                                              │
│ A workstation seems to have frozen up.                                       │
│ Time Out                                                                     │
│ Station 4 (connection 1, user ann) holds it exclusively                      │
│ It has locked (CASE 17 0).                                                   │
│                                                                              │
│ Get a supervisor to use the file server's console to clear this              │
│ station or to log it back onto the network.                                  │
│                                                                              │
│                                     Retry                                    │
)");
  EXPECT_EQ(screen_text(), before);
}

// A record another station has locked: the notice stays while the retry
// waits, and goes when the wait ends.
TEST_F(RuntimeScreens, ALockedFileRecordIsShownWhileItsRetryWaits) {
  std::string before = screen_text();
  channels_state().hooks.lock_wait_notice("read", "/jobs/DEMO.QDT", 17, 0);
  EXPECT_EQ(screen_rows(screen_text(), 7, 15), R"(       ╔═══════════════════════════ Message ════════════════════════════╗
       ║                                                                ║
       ║ A read of the file                                             ║
       ║ /jobs/DEMO.QDT                                                 ║
       ║ waits for record 17, which another station has locked.         ║
       ║ Try 1: please wait.                                            ║
       ║                                                                ║
       ║                                                                ║
       ╚════════════════════════════════════════════════════════════════╝
)");
  channels_state().hooks.lock_wait_done();
  EXPECT_EQ(screen_text(), before);
}

// With GETPUT on, a record far beyond the end is shown before its error.
TEST_F(RuntimeScreens, ARecordFarBeyondTheEndIsShownBeforeItsError) {
  int ch = OPEN(vec_copy(dir / "FAR.DAT"), 'R', 10);
  rt_config().getput_trace = true;
  scripted().keys = {kKeyEnter};
  EXPECT_EQ(error_of([&] { rec_access_long(kGet, ch, 5000); }), 232);
  CLOSE(ch);
  ASSERT_EQ(scripted().screens.size(), 1u);
  EXPECT_EQ(screen_rows(scripted().screens[0], 9, 11),
            "       ║ GET of record 5000: it lies more than 1000 records             ║\n"
            "       ║ beyond the end of the file                                     ║\n"
            "       ║ " + dir.path() + "FAR.DAT." + std::string(62 - dir.path().size() - 8, ' ') + " ║\n");
}

// A missing file: the caller's message with the name, and a key to go on;
// a failed rename: both names.
TEST_F(RuntimeScreens, AMissingFileAndAFailedRenameAreShownInMessageWindows) {
  std::string before = screen_text();
  scripted().keys = {'x'};
  EXPECT_FALSE(file_exists_text(dir / "NOFILE.DAT", 1136));
  ASSERT_EQ(scripted().screens.size(), 1u);
  EXPECT_EQ(screen_rows(scripted().screens[0], 8, 10),
            "       ║ The file " + dir.path() + "NOFILE.DAT is missing." +
                std::string(62 - dir.path().size() - 31, ' ') + " ║\n"
                "       ║                                                                ║\n"
                "       ║ Press a key to go on.                                          ║\n");
  EXPECT_EQ(screen_text(), before);
  scripted().keys = {kKeyEnter};
  EXPECT_FALSE(rename_text(dir / "NOFILE.DAT", dir / "OTHER.DAT", 2));
  ASSERT_EQ(scripted().screens.size(), 2u);
  EXPECT_TRUE(shows(scripted().screens[1], " Message ")) << scripted().screens[1];
  EXPECT_TRUE(shows(scripted().screens[1], " could not be renamed to ")) << scripted().screens[1];
  EXPECT_EQ(screen_text(), before);
}

// The break key asks whether to break off: Yes breaks off and closes the
// caller's window without putting back what lay under it; No and Esc go on.
TEST_F(RuntimeScreens, TheBreakKeyAsksWhetherToBreakOff) {
  EXPECT_EQ(user_break_check(nullptr), 0);  // no break asked for: nothing is shown
  EXPECT_TRUE(scripted().screens.empty());
  struct Case {
    std::deque<int> keys;
    int answer;
  };
  for (const Case& c : {Case{{kKeyEnter}, 1}, Case{{kKeyRight, kKeyEnter}, 0}, Case{{kKeyCancel}, 0}}) {
    scripted() = ScriptedKeys{};
    scripted().keys = c.keys;
    int window = window_open(20, 2, 22, 12, kWinSingle, 3, 0);
    int opened = window;
    break_flag_set();
    EXPECT_EQ(user_break_check(&window), c.answer);
    ASSERT_FALSE(scripted().screens.empty());
    EXPECT_EQ(screen_rows(scripted().screens[0], 8, 13), R"(              ┌─────────────────── Break off ────────────────────┐
              │                                                  │
              │ Break off what is running?                       │
              │                                                  │
              │                     Yes       No                 │
              │                                                  │
)");
    EXPECT_EQ(window, c.answer ? 0 : opened);
    EXPECT_EQ(windows_state().win[opened].open != 0, c.answer == 0);
    if (window > 0) form_window_close(window);
  }
}

// A spool file name "?" is asked in its window each time printing starts;
// no name gives the job's own print file.
TEST_F(RuntimeScreens, TheSpoolFileNameIsAskedInItsWindow) {
  PrintDestState& ps = print_dest_state();
  ps.print_dir = dir.path();
  ps.def.destination = 1;
  ps.def.spool_name = "?";
  type("typed.prn");
  scripted().keys.push_back(kKeyEnter);
  print_start();
  EXPECT_EQ(print_state().printer_name, dir / "typed.prn");
  print_end();
  ASSERT_FALSE(scripted().screens.empty());
  EXPECT_TRUE(shows(scripted().screens[0], "─ Print to a file ─")) << scripted().screens[0];
  EXPECT_TRUE(shows(scripted().screens[0], " The name of the file to print to:")) << scripted().screens[0];
  EXPECT_EQ(dir.read("TYPED.PRN"), "\f");
  scripted() = ScriptedKeys{};
  scripted().keys = {kKeyCancel};
  print_start();
  EXPECT_EQ(print_state().printer_name, dir / "DEMO.PRN");
  print_end();
}

// A print queue that cannot be used is said so, and printing goes to the
// job's print file; numbers the print layer does not give show nothing.
TEST_F(RuntimeScreens, APrintQueueThatCannotBeUsedIsSaidSo) {
  PrintDestState& ps = print_dest_state();
  ps.print_dir = dir.path();
  ps.def.destination = 3;
  ps.def.queue = "OTHER\\LASER";
  scripted().keys = {kKeyEnter};
  print_start();
  print_end();
  ASSERT_EQ(scripted().screens.size(), 1u);
  EXPECT_EQ(screen_rows(scripted().screens[0], 9, 10),
            "       ║ The file server OTHER is not attached, so the print            ║\n"
            "       ║ queue LASER cannot be used: printing goes to a file.           ║\n");
  EXPECT_EQ(dir.read("DEMO.PRN"), "\f");
  ps.hooks.message(999, "a", "b");
  EXPECT_EQ(scripted().screens.size(), 1u);
}

// ---- Without a terminal ----

class PlainRuntimeScreens : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    load_install();
    runtime_screens_install();
  }
  void TearDown() override {
    runtime_screens_remove();
    ShellInstall::TearDown();
  }
};

TEST_F(PlainRuntimeScreens, TheScreensArePrintedAsLines) {
  auto r = test::run_in_child([] {
    locks_state().hooks.wait_window(true);
    locks_state().hooks.notice("Time Out", "CASE 17 0", kHolder, 1);
    locks_state().hooks.wait_window(false);
    channels_state().hooks.lock_wait_notice("write", "/jobs/DEMO.QDT", 3, 4);
    channels_state().hooks.lock_wait_done();
    channels_state().hooks.far_record_notice("PUT", 9000, "/jobs/DEMO.QDT");
    paths_state().rename_failed_prompt("/jobs/A", "/jobs/B");
    print_dest_state().hooks.message(241, "", "LASER");
  });
  EXPECT_EQ(r.exit_code, 99) << r.output;
  EXPECT_EQ(r.output,
            "\nWaiting for a locked record\n"
            " Lock error (Time Out)\n    on lock (CASE 17 0)\n Time Out\n"
            " Station 4 (connection 1, user ann) holds it exclusively\n Retrying 1. Please wait ....\n"
            " A write of the file\n /jobs/DEMO.QDT\n waits for record 3, which another station has locked.\n"
            " Try 5: please wait.\n"
            " PUT of record 9000: it lies more than 1000 records\n beyond the end of the file\n /jobs/DEMO.QDT.\n"
            " The file /jobs/A\n could not be renamed to\n /jobs/B.\n"
            " Printing to the print queue cannot start (file server\n , queue LASER): printing goes to a file.\n");
}

// The spool file's name is read from the standard input; a break asked for
// is taken when the answer is Yes (a question without a screen reads its
// answer as every other question does).
TEST_F(PlainRuntimeScreens, TheQuestionsAreAnsweredFromTheInput) {
  auto r = test::run_in_child(
      [] {
        bool named = print_dest_state().hooks.ask_spool_name() == "REPORT.PRN";
        break_flag_set();
        int window = 0;
        return named && user_break_check(&window) != 0 ? 0 : 1;
      },
      "REPORT.PRN\nyes\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output,
            "\nPrint to a file\n The name of the file to print to:\n REPORT.PRN\n"
            "\nBreak off\n Break off what is running?\nYes / No: yes\n");
}

// Start-up puts the screens in place once the message file is open.
TEST(RuntimeScreensAtStartUp, StartUpInstallsEveryScreen) {
  test::TempDir dir;
  dir.copy_demo();
  auto r = test::run_in_child([&] {
    std::string p = dir.path();
    char zq[] = "zq", z[] = "Z", key[] = "P";
    char* argv[] = {zq, z, key, p.data(), nullptr};
    startup(argv, 4);
    bool all = locks_state().hooks.notice && locks_state().hooks.failure_alert && locks_state().hooks.wait_window &&
               channels_state().hooks.lock_wait_notice && channels_state().hooks.far_record_notice &&
               paths_state().missing_file_notice && paths_state().rename_failed_prompt &&
               console_state().hooks.ask_break && print_dest_state().hooks.message &&
               print_dest_state().hooks.ask_spool_name && !print_dest_state().hooks.choose_printer;
    return all && msg_file_open() ? 0 : 1;
  });
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

// A real wait: another station holds the lock; the waiting station, without
// a terminal, prints the shell's window and notices instead of the run
// time's own text.
class PlainLockWait : public PlainRuntimeScreens {
 protected:
  void SetUp() override {
    PlainRuntimeScreens::SetUp();
    forget();
    rt_config().network = true;
    rt_config().station = 1;
  }
  void TearDown() override {
    forget();
    PlainRuntimeScreens::TearDown();
  }
  static void forget() {
    net_reset();
    semaphores_reset();
    LockHooks hooks = locks_state().hooks;
    locks_reset();
    locks_state().hooks = hooks;
  }
};

TEST_F(PlainLockWait, AWaitingStationShowsTheShellsNotices) {
  lock_name_at("", "CASE 17");
  net_station_waits();  // as at a key wait: what it holds is published
  std::string out = dir / "waiter.out";
  std::fflush(nullptr);
  pid_t waiter = fork();
  if (waiter == 0) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    forget();
    rt_config().station = 2;
    rt_config().lock_wait_ticks = 2;
    locks_state().retry_wait_ticks = 2;
    lock_name_at("", "CASE 17");
    unlock_name_at("", "CASE 17");
    std::fflush(nullptr);
    _exit(0);
  }
  for (int i = 0; i < 18 * 30 && !shows(test::read_file(out), "Retrying 2"); ++i) sleep_ticks(1);
  unlock_name_at("", "CASE 17");
  int status = 0;
  ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string text = test::read_file(out);
  EXPECT_EQ(text.find("\nWaiting for a locked record\n Lock error (Time Out)\n    on lock (CASE 17 0)\n Time Out\n"
                      " Station 1 (connection 1, "),
            0u)
      << text;
  EXPECT_TRUE(shows(text, ") holds it exclusively\n Retrying 1. Please wait ....\n")) << text;
  EXPECT_TRUE(shows(text, "LOCK FAILURE (Time Out)\n A workstation seems to have frozen up.\n")) << text;
  EXPECT_FALSE(shows(text, "A workstation  seems")) << text;  // not the run time's own text
}

}  // namespace
}  // namespace zq
