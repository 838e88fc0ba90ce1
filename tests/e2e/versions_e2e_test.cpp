// Two stations on one installation directory, as stations share one: the
// first interviews with the demo's questionnaire while the second compiles
// it again. The compilation sees the other station, asks, and writes a
// version file (DEMO.VQA) instead of rewriting the questionnaire in use;
// the interviewing station ends its case with the questionnaire it began
// it with and takes the new version up at its next case.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/piped_entry.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using test::TempDir;

// A station run as a process whose standard input is written as it goes.
class Station {
 public:
  Station(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      std::vector<char*> argv{const_cast<char*>(ZQ_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(ZQ_BINARY, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Station() {
    close_input();
    if (out_ >= 0) close(out_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void type(const std::string& text) { (void)!write(in_, text.data(), text.size()); }
  void close_input() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // Reads until the output holds the text (or the station ends, or a
  // minute passes): true when it does.
  bool wait_for(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (output.find(text, seen_) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
    }
    seen_ = output.find(text, seen_) + text.size();
    return true;
  }
  // Reads to the end; the exit status.
  int finish() {
    while (read_some(60000)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string output;

 private:
  bool read_some(int ms) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, static_cast<size_t>(n));
    return true;
  }
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  size_t seen_ = 0;
};

// The demo's case 1 after its case number: no paid work, no television, one
// radio station, the form of 13 to 16, the household.
const char kCaseAnswers[] = "2\n1\n3\n2\n2\n1\n2\n3\n1\n2\n1\n2\n3\n1\n4\n1\n";

TEST(Versions, ACompilationWhileAnotherStationInterviewsMakesAVersionTakenUpAtTheNextCase) {
  TempDir dir;
  dir.copy_demo();
  ASSERT_EQ(test::run_program(ZQ_BINARY, {"P", dir.path(), "MENU:COMPILE.CMD"}, test::ChildOptions{}).exit_code, 0);
  test::put_file(dir.path() + "ENTRY.CMD", "ENTRY INTERVIEW CASES\n");
  test::put_file(dir.path() + "AGAIN.CMD", "VALQUES NOLIST\n");
  Station interviewer({"P", dir.path(), "S:1", "MENU:ENTRY.CMD"});
  interviewer.type("1\n");
  ASSERT_TRUE(interviewer.wait_for("Are you male or female?")) << interviewer.output;
  // The first question reworded, and compiled again at the second station.
  std::string spec = test::read_file(dir.path() + "DEMO.SPC");
  size_t at = spec.find("/Are you male or female?");
  ASSERT_NE(at, std::string::npos);
  spec.replace(at, 24, "/Are you female or male?");
  test::put_file(dir.path() + "DEMO.SPC", spec);
  test::ProcessResult compiled = test::run_program(ZQ_BINARY, {"P", dir.path(), "S:2", "MENU:AGAIN.CMD"}, "Yes\n");
  EXPECT_EQ(compiled.exit_code, 0) << compiled.output;
  EXPECT_NE(compiled.output.find("Other stations interview with the questionnaire of job DEMO (1 of them)"),
            std::string::npos)
      << compiled.output;
  std::string version = test::read_file(dir.path() + "DEMO.VQA");
  ASSERT_FALSE(version.empty()) << compiled.output;
  EXPECT_NE(version.find("/Are you female or male?"), std::string::npos);
  EXPECT_EQ(test::read_file(dir.path() + "DEMO.VQ")[34], 'A');
  EXPECT_EQ(test::read_file(dir.path() + "DEMO.VQ").find("/Are you female or male?"), std::string::npos);
  // The case in hand goes on with its questionnaire; the next case asks
  // the new wording.
  interviewer.type(std::string("1\n") + kCaseAnswers + "2\n");
  ASSERT_TRUE(interviewer.wait_for("Are you female or male?")) << interviewer.output;
  interviewer.type("2\n");
  interviewer.close_input();
  interviewer.finish();
  EXPECT_EQ(test::stored_case(dir.path() + "DEMO.QDT", 1, 21, true),
            "1 2 1 3 | 2 | | 2 1 2 3 1 2 1 2 3 1 | | ;1=4;2=1")
      << interviewer.output;
}

}  // namespace
}  // namespace zq
