#include "runtime/core/errors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/printed.h"
#include "tests/support/reset_all.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

using test::ChildOptions;
using test::ProcessResult;
using test::printed;
using test::read_file;
using test::run_in_child;
using test::write_file;

// The child's standard output alone: the reporter's screen.
const ChildOptions kOutputOnly{.input = {}, .separate_errors = true};

// A configuration directory of its own for each test.
class ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = fs::path(tmp_.path()).parent_path();
    test::reset_all_state();
    rt_config().config_dir = dir_.string() + "/";
    rt_config().station = 5;
  }
  void TearDown() override { test::reset_all_state(); }
  void write_doc(const std::string& text) { write_file(dir_ / "ZQERR.DOC", text); }
  fs::path log_path() const { return dir_ / "ZQ$ERR.LOG"; }
  std::string log() const { return read_file(log_path()); }
  // The body run in a child, its standard output (the reporter's screen) kept.
  template <class F>
  static ProcessResult in_child(F body) {
    return run_in_child(body, kOutputOnly);
  }

  test::TempDir tmp_;
  fs::path dir_;
};

// ---- error_text ----

TEST_F(ErrorsTest, EntryTextRunsToTheNextNumberedEntry) {
  write_doc("ERR 81\nnot this\nERR 82\nfirst line %s\nERRATA belongs to the text\nsecond %d\nERR 83\nother\n");
  EXPECT_EQ(error_text(82), "first line %s\nERRATA belongs to the text\nsecond %d\n");
  EXPECT_EQ(error_text(83), "other\n");
}

TEST_F(ErrorsTest, EntryRules) {
  write_doc(
      "heading lines before the first entry\r\n"
      "ERR 27\r\nstring out of memory\r\n"
      "ERR   -5\r\nminus five\r\n"
      "ERR 65636\r\nlow word is 100\r\n"
      "ERR 0\r\nzero is text\r\n"
      "ERR 7");
  struct Case {
    int number;
    const char* text;
  } cases[] = {
      {-27, "string out of memory\n"},  // a negative number finds its absolute value
      {27, "string out of memory\n"},
      {65509, "string out of memory\n"},  // the 16-bit word of -27
      {100, "low word is 100\nERR 0\nzero is text\n"},  // number 0 is no entry
      {7, ""},   // an entry line at the end of the file has an empty text
      {5, ""},   // "ERR -5" is the word 65531, which no lookup asks for
      {999, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(error_text(c.number), c.text) << c.number;
}

TEST_F(ErrorsTest, MissingOrBinaryFileGivesEmptyText) {
  EXPECT_EQ(error_text(82), "");
  std::string junk(20000, '\0');
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919) & 0xFF);
  write_doc(junk + "\nERR 82\n" + std::string(100000, 'x') + "\n");
  EXPECT_EQ(error_text(82).size(), 4097u);  // one over-long line, cut
}

std::string shout(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(ErrorsTest, KeyReferencesGoThroughTheHook) {
  write_doc("ERR 3\npress {^enter}\n");
  EXPECT_EQ(error_text(3), "press {^enter}\n");
  errors_state().expand_key_refs = shout;
  EXPECT_EQ(error_text(3), "PRESS {^ENTER}\n");
}

// ---- format_checked ----

TEST(FormatChecked, ConversionsMatchingTheArguments) {
  int x = 0;
  char ptr[32];
  std::snprintf(ptr, sizeof ptr, "%p", static_cast<void*>(&x));
  struct Case {
    const char* format;
    std::vector<ErrArg> args;
    std::string out;
  } cases[] = {
      {"%s: %d", {"CGET", 12}, "CGET: 12"},
      {"%Fs at %Fp", {"NEAR", ErrArg::pointer(&x)}, std::string("NEAR at ") + ptr},
      {"%u %x %X %lx %i %ld %lu", {7, 255, 255, 4096, -3, 70000L, 1}, "7 ff FF 1000 -3 70000 1"},
      {"%x", {-1}, "ffffffff"},
      {"%c%c", {'A', 0}, "A"},
      {"[%5d|%-5d|%05d|%.3d]", {42, 42, 42, 7}, "[   42|42   |00042|007]"},
      {"[%6s|%-6s|%.2s]", {"ab", "ab", "abcdef"}, "[    ab|ab    |ab]"},
      {"100%% done", {}, "100% done"},
      {"%s", {std::string("x\0y", 3)}, std::string("x\0y", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(format_checked(c.format, c.args), c.out) << c.format;
}

TEST(FormatChecked, EverythingElsePrintsLiterally) {
  struct Case {
    const char* format;
    std::vector<ErrArg> args;
    std::string out;
  } cases[] = {
      {"%n%s", {"a"}, "%na"},            // %n is no conversion here
      {"%*d %d", {3, 4}, "%*d 3"},       // no '*': the width would be an argument
      {"%d %d", {1}, "1 %d"},            // no argument left
      {"%s %d", {1, "t"}, "%s %d"},      // kinds swapped: both stay, in order
      {"%p", {1}, "%p"},                 // an integer is no pointer
      {"%Fd %ls %lc", {1, "a", 'c'}, "%Fd %ls %lc"},
      {"%1000d|%.1000s", {1, "a"}, "%1000d|%.1000s"},
      {"%f %e %hd %q", {1, 2}, "%f %e %hd %q"},
      {"100%", {}, "100%"},
      {"%-", {}, "%-"},
      {"%5.", {1}, "%5."},
  };
  for (const Case& c : cases) EXPECT_EQ(format_checked(c.format, c.args), c.out) << c.format;
}

TEST(FormatChecked, SlotsListTheWantedKinds) {
  std::vector<FormatSlot> s = format_slots("%s %% %5d %Fp %ls %n %c");
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].kind, ErrArg::Kind::Text);
  EXPECT_EQ(s[1].kind, ErrArg::Kind::Int);
  EXPECT_EQ(s[2].kind, ErrArg::Kind::Pointer);
  EXPECT_FALSE(s[3].valid);
  EXPECT_EQ(s[4].kind, ErrArg::Kind::Int);
  EXPECT_TRUE(s[4].valid);
}

// Random formats and arguments: never a crash, never more output than the
// format, the arguments and the widths can make.
TEST(FormatChecked, RandomFormatsAreSafe) {
  std::mt19937 rng(20240531);
  const std::string alphabet = "%%%%dsxXiucpFlhn*#+- 0.123456789zq\n";
  for (int round = 0; round < 20000; ++round) {
    std::string f;
    size_t len = rng() % 24;
    for (size_t i = 0; i < len; ++i) f += alphabet[rng() % alphabet.size()];
    std::vector<ErrArg> args;
    size_t budget = f.size();
    for (size_t n = rng() % 4; n > 0; --n) {
      switch (rng() % 3) {
        case 0: args.emplace_back(static_cast<int64_t>(rng()) - (1LL << 31)); break;
        case 1: args.emplace_back(std::string(rng() % 8, 'a')); break;
        default: args.push_back(ErrArg::pointer(&budget));
      }
      budget += 24 + args.back().text.size();
    }
    std::string out = format_checked(f, args);
    EXPECT_LE(out.size(), budget + 2 * 999 * f.size()) << f;
  }
}

// ---- station_line ----

const std::string kRule(79, '\xC4');
const char* kDate = "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [ 123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n";

TEST_F(ErrorsTest, StationLineOfALocalStation) {
  std::FILE* log = station_line();
  ASSERT_NE(log, nullptr);
  std::fputs("lock report\n", log);
  std::fclose(log);
  std::string text = read_file(log_path());
  ASSERT_EQ(text.substr(0, 79), kRule);
  EXPECT_TRUE(std::regex_match(text.substr(79), std::regex(std::string("\nStation 5\\. ") + kDate + "lock report\n")))
      << text.substr(79);
}

TEST_F(ErrorsTest, StationLineOfANetworkStationAppends) {
  rt_config().network = true;
  rt_config().connection = 3;
  rt_config().login_name = "ANNA";
  rt_config().user_name = "BOB";
  rt_config().error_log_path = (dir_ / "other.log").string();
  write_file(dir_ / "other.log", "old\n");
  std::fclose(station_line());
  std::string text = read_file(dir_ / "other.log");
  ASSERT_EQ(text.substr(0, 83), "old\n" + kRule);
  EXPECT_TRUE(std::regex_match(text.substr(83),
                               std::regex(std::string("\nStation 5 \\(Connection 3 User ANNA\\) ZQUser BOB\\. ") + kDate)))
      << text.substr(83);
}

TEST_F(ErrorsTest, StationLineTakesTheStationClock) {
  test::FixedClock fixed(test::local_seconds(2003, 2, 1, 11, 34, 56));  // an hour behind the file server
  clock_state().server_offset = 3600;  // as the file server's time was taken
  std::fclose(station_line());
  EXPECT_EQ(log().substr(79), "\nStation 5. Sat Feb  1 12:34:56 2003\n");
}

TEST_F(ErrorsTest, StationLineCannotOpenTheLog) {
  rt_config().config_dir = (dir_ / "missing").string() + "/";
  EXPECT_EQ(station_line(), nullptr);
}

// ---- A bounded log ----

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ErrorsTest, AFaultRepeatedAtOnePlaceIsLoggedOnceAMinuteWithACount) {
  test::FixedClock fixed(test::local_seconds(2026, 3, 1, 9, 0, 0));
  for (int i = 0; i < 1000; ++i) log_limited("fault 14 at 1028(0)", "fault 14 (" + std::to_string(i) + ")");
  EXPECT_TRUE(log_limited("fault 13 at 1028(0)", "fault 13 (1)"));  // another fault: an entry of its own
  EXPECT_EQ(count_of(log(), "fault 14 ("), 1u);
  EXPECT_EQ(count_of(log(), "fault 13 ("), 1u);
  fixed.at.seconds += 59;
  EXPECT_FALSE(log_limited("fault 14 at 1028(0)", "fault 14 (late)"));
  fixed.at.seconds += 1;
  EXPECT_TRUE(log_limited("fault 14 at 1028(0)", "fault 14 (a minute on)"));
  std::string text = log();
  EXPECT_EQ(count_of(text, "fault 14 ("), 2u);
  EXPECT_NE(text.find("came 1000 more times here since its last entry.)\nfault 14 (a minute on)"), std::string::npos)
      << text;
  // What was left out since is written at the end of the station.
  EXPECT_FALSE(log_limited("fault 14 at 1028(0)", "fault 14 (last)"));
  log_limited_flush();
  EXPECT_NE(log().find("came 1 more times after its last entry:\nfault 14 (last)"), std::string::npos);
  log_limited_flush();
  EXPECT_EQ(count_of(log(), "fault 14 ("), 3u);
}

TEST_F(ErrorsTest, ALogPastItsLimitIsSetAsideAndBegunAfresh) {
  rt_config().error_log_limit = 4000;
  std::string entry(300, 'x');
  for (int i = 0; i < 40; ++i) log_limited("place " + std::to_string(i), entry);
  uint64_t size = fs::file_size(log_path());
  EXPECT_LT(size, 4000u + 400u);
  ASSERT_TRUE(fs::exists(dir_ / "ZQ$ERR.OLD"));
  EXPECT_GE(fs::file_size(dir_ / "ZQ$ERR.OLD"), 4000u);
  EXPECT_LT(fs::file_size(dir_ / "ZQ$ERR.OLD"), 4000u + 400u);  // the older one was replaced
  EXPECT_EQ(error_log_old_path(), (dir_ / "ZQ$ERR.OLD").string());
}

TEST_F(ErrorsTest, ALogThatIsALinkIsNeitherWrittenNorSetAside) {
  rt_config().error_log_limit = 10;
  write_file(dir_ / "target", std::string(100, 't'));
  fs::create_symlink(dir_ / "target", log_path());
  EXPECT_EQ(station_line(), nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "ZQ$ERR.OLD"));
  EXPECT_EQ(read_file(dir_ / "target"), std::string(100, 't'));
}

// ---- fatal_error ----

TEST_F(ErrorsTest, TestModeThrowsTheFormattedText) {
  write_doc("ERR 80\n%s: offset %d\n");
  errors_state().throw_for_tests = true;
  try {
    fatal_error(kErrFieldOutsideString, "IGET", 9);
    FAIL() << "fatal_error returned";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 80);
    ASSERT_EQ(e.args.size(), 2u);
    EXPECT_EQ(e.message, "IGET: offset 9\n");
  }
  EXPECT_FALSE(errors_state().any_in_progress);
}

bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

void mark(const char* what) {
  std::fputs(what, stdout);
  std::fflush(stdout);
}
bool job_files_are_open() { return true; }
void close_jobs() { mark("[jobs]"); }
void close_network() { mark("[network]"); }
void close_all_channels() { mark("[channels]"); }
void end_job() { mark("[end]"); }
void cursor_on() { mark("[cursor]"); }
bool screen_row(int row, char out[80]) {
  std::memset(out, ' ', 80);
  std::snprintf(out, 80, "row %d", row);  // the NUL is written out as a blank
  return true;
}

TEST_F(ErrorsTest, FullReportInAChild) {
  write_doc("ERR 82\nNot enough %s memory for %d bytes\nERR 83\n");
  ErrorHooks& h = errors_state().hooks;
  h = ErrorHooks{job_files_are_open, close_jobs, close_network, close_all_channels, end_job, screen_row, cursor_on};
  ProcessResult run = in_child([] { fatal_error_args(82, {"NEAR", 100}); });
  EXPECT_TRUE(exited_with(run.status, 1)) << run.status;
  EXPECT_EQ(run.output,
            "[jobs][network][channels][end]\nError 82 Station 5\nNot enough NEAR memory for 100 bytes\n"
            "\n");
  ASSERT_GT(log().size(), 79u);
  EXPECT_EQ(log().substr(0, 79), kRule);
  std::string screen;
  for (int r = 0; r < 25; ++r) {
    std::string row = "row " + std::to_string(r);
    screen += row + std::string(80 - row.size(), ' ') + "\n";
  }
  std::regex entry(std::string("\nStation 5\\. ") + kDate);
  std::smatch m;
  std::string rest = log().substr(79);
  ASSERT_TRUE(std::regex_search(rest, m, entry)) << rest;
  EXPECT_EQ(m.position(0), 0);
  EXPECT_EQ(m.suffix().str(),
            screen + "Error 82\n\nError 82 Station 5\nNot enough NEAR memory for 100 bytes\n");
}

TEST_F(ErrorsTest, NoTextStillShowsNumberAndArguments) {
  write_doc("ERR 12\n%s %s %s\n");
  ProcessResult run = in_child([] {
    fatal_error_args(9999, {"FILE.DAT", 42});  // no entry
  });
  EXPECT_TRUE(exited_with(run.status, 1));
  EXPECT_EQ(run.output, "\nError 9999 Station 5\nArguments: \"FILE.DAT\", 42\n\n");
  EXPECT_NE(log().find("Error 9999\n\nError 9999 Station 5\nArguments: \"FILE.DAT\", 42\n"), std::string::npos);

  ProcessResult mismatch = in_child([] { fatal_error_args(12, {"A", 7}); });
  EXPECT_EQ(mismatch.output, "\nError 12 Station 5\nA %s %s\nArguments: \"A\", 7\n\n");
}

TEST_F(ErrorsTest, NegativeAndWrappedNumbers) {
  write_doc("ERR 50\nquestionnaire not usable\n");
  ProcessResult run = in_child([] { fatal_error_args(65486, {}); });
  EXPECT_EQ(run.output, "\nError -50 Station 5\nquestionnaire not usable\n\n");
}

// A screen of one row that shows what was printed on it.
std::string g_screen;
void print_on_screen(std::string_view t) { g_screen.append(t); }
bool one_row_screen(int row, char out[80]) {
  std::memset(out, '.', 80);
  if (row == 0) std::memcpy(out, g_screen.data(), std::min<size_t>(g_screen.size(), 80));
  return row == 0;
}

TEST_F(ErrorsTest, ScreenCopyIsTakenBeforeTheReportIsShown) {
  write_doc("ERR 82\ntext\n");
  errors_state().hooks.screen_row = one_row_screen;
  ProcessResult run = in_child([] {
    output_hooks().write = print_on_screen;
    g_screen = "before";
    fatal_error_args(82, {});
  });
  EXPECT_TRUE(exited_with(run.status, 1));
  EXPECT_NE(log().find("before" + std::string(74, '.') + "\nError 82\n"), std::string::npos) << log();
}

void fail_again() { fatal_error_args(99, {1, 2}); }

TEST_F(ErrorsTest, SecondErrorDuringTheCloseDown) {
  write_doc("ERR 82\ntext\n");
  errors_state().hooks.close_channels = fail_again;
  errors_state().hooks.end_of_job = end_job;
  ProcessResult run = in_child([] { fatal_error_args(82, {"FAR", 1}); });
  EXPECT_TRUE(exited_with(run.status, 1));
  EXPECT_EQ(run.output, "\nError 82 Station 5\n\n");
  EXPECT_EQ(log(), "");  // the first report never got as far as its log entry
}

void wait_for_ever() {
  mark("[jobs]");
  for (;;) pause();
}

TEST_F(ErrorsTest, CloseDownStepThatNeverReturnsIsGivenUp) {
  write_doc("ERR 82\nNot enough %s memory\n");
  errors_state().closedown_step_seconds = 1;
  errors_state().hooks.close_job_files = wait_for_ever;
  errors_state().hooks.close_channels = close_all_channels;
  // The way out skips the exit handlers, so the terminal is put back by its hook.
  errors_state().hooks.restore_terminal = [] { std::fputs("[terminal]", stdout); };
  ProcessResult run = in_child([] { fatal_error_args(82, {"FAR"}); });
  EXPECT_TRUE(exited_with(run.status, 1)) << run.status;
  EXPECT_EQ(run.output, "[jobs][channels]\nError 82 Station 5\nNot enough FAR memory\n\n[terminal]");
  EXPECT_NE(log().find("Error 82\n\nError 82 Station 5\nNot enough FAR memory\n"
                         "Close-down did not finish: job files\n"),
            std::string::npos)
      << log();
}

// At a terminal the reporter reads keys until E or e: the keys come from a
// script here, and the keys it handed out are noted.
const char* g_script = "xq eZ";
std::string g_handed_out;
int scripted_key() {
  char k = *g_script ? *g_script++ : 'E';
  g_handed_out += k;
  write_file(rt_config().config_dir + "keys.txt", g_handed_out);
  return k;
}

TEST_F(ErrorsTest, AtATerminalOnlyEEnds) {
  write_doc("ERR 82\nout of memory\n");
  std::fflush(nullptr);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    output_hooks().read_key = scripted_key;
    fatal_error_args(82, {});
    _exit(99);
  }
  std::string seen;
  char buf[256];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) seen.append(buf, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(exited_with(status, 1)) << status;
  EXPECT_NE(seen.find("Error 82 Station 5"), std::string::npos) << seen;
  EXPECT_EQ(read_file(dir_ / "keys.txt"), "xq e");
}

// ---- trace_printf ----

TEST_F(ErrorsTest, TracePrintfAtItsLevelOnly) {
  test::capture_output();
  rt_config().trace_level = 11;
  EXPECT_EQ(trace_printf(10, "lock %s", "A"), 11);
  EXPECT_EQ(printed(), "");
  EXPECT_EQ(trace_printf(11, "\nlock %s %d", "A", 3), 11);
  EXPECT_EQ(printed(), "\nlock A 3");
  if (out_is_terminal()) GTEST_SKIP() << "the pause would wait for a key";
  printed().clear();
  EXPECT_EQ(trace_printf(11, "%wstep %d", 4), 'E');
  EXPECT_EQ(printed(), "step 4");
}

}  // namespace
}  // namespace zq
