// Overlay fields: the outside command run with an argument vector (an
// answer never changes what runs) and its files kept inside the job's
// directory; the overlay questionnaire's name checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "interview/overlay/overlay.h"
#include "shell/core/jobs.h"
#include "tests/interview/engine_fixture.h"

namespace zq::test {
namespace {

// "^1" stands for an answer a respondent typed to do harm.
std::string hostile(std::string_view word) {
  std::string w(word);
  size_t at = w.find("^1");
  if (at != std::string::npos) w.replace(at, 2, "x; touch PWNED; echo $(touch PWNED2)");
  return w;
}

class Overlay : public EngineJob {
 protected:
  std::string job_file(const std::string& name) { return job_host_path(job_state().data_path[0], name); }
  bool exists(const std::string& name) { return access(job_file(name).c_str(), F_OK) == 0; }
};

TEST_F(Overlay, TheCommandsWordsAreItsArgumentsAsExpanded) {
  OutsideCommand c = outside_command("cp IN.TXT OUT.TXT <IN.TXT,^1,two >OUT.TXT", hostile);
  EXPECT_EQ(c.fault, "");
  ASSERT_EQ(c.argv.size(), 3u);
  EXPECT_EQ(c.argv[0], "cp");
  EXPECT_EQ(c.input, job_file("IN.TXT"));
  EXPECT_EQ(c.output, job_file("OUT.TXT"));
  ASSERT_EQ(c.items.size(), 2u);
  EXPECT_EQ(c.items[0], "x; touch PWNED; echo $(touch PWNED2)");
  // A word holding an answer stays one argument, whatever the answer holds.
  OutsideCommand w = outside_command("grep ^1 FILE", hostile);
  ASSERT_EQ(w.argv.size(), 3u);
  EXPECT_EQ(w.argv[1], "x; touch PWNED; echo $(touch PWNED2)");
}

TEST_F(Overlay, FilesOutsideTheJobsDirectoryAreRefused) {
  struct Case {
    const char* text;
    bool refused;
  } cases[] = {
      {"cat <IN.TXT >OUT.TXT", false},
      {"cat <../IN.TXT >OUT.TXT", true},
      {"cat <IN.TXT >/etc/passwd", true},
      {"cat <sub/IN.TXT", true},
      {"cat >.hidden", true},
      {"cat >", true},
      {"", true},  // no command
  };
  for (const Case& c : cases) {
    OutsideCommand o = outside_command(c.text, nullptr);
    EXPECT_EQ(!o.fault.empty(), c.refused) << c.text;
  }
}

TEST_F(Overlay, TheCommandRunsWithoutAShellAndItsOutputIsTheAnswer) {
  OutsideCommand c = outside_command("cp IN.TXT OUT.TXT <IN.TXT,^1,two >OUT.TXT", hostile);
  EXPECT_EQ(outside_command_run(c, 2, ','), "x; touch PWNED; echo $(touch PWNED2),two");
  EXPECT_EQ(c.fault, "");
  EXPECT_FALSE(exists("PWNED"));
  EXPECT_FALSE(exists("PWNED2"));
  // One line at least; a command that is not there is said.
  OutsideCommand one = outside_command("cp IN.TXT OUT.TXT <IN.TXT,a,b >OUT.TXT", nullptr);
  EXPECT_EQ(outside_command_run(one, 0, ','), "a");
  OutsideCommand none = outside_command("no-such-command-zq >OUT.TXT", nullptr);
  EXPECT_EQ(outside_command_run(none, 1, ','), "");
  EXPECT_NE(none.fault.find("cannot be run"), std::string::npos);
}

// "^1" stands for an answer; what it gives is the table's.
std::string g_answer;
std::string answered(std::string_view word) {
  std::string w(word);
  size_t at = w.find("^1");
  if (at != std::string::npos) w.replace(at, 2, g_answer);
  return w;
}

// No word that an answer gives may become an option of the command: such
// an answer is refused for it, whatever else it holds; an option the
// questionnaire writes itself is its own.
TEST_F(Overlay, NoAnswerBecomesAnOption) {
  struct Case {
    const char* text;
    const char* answer;
    bool refused;
  } cases[] = {
      {"cp IN.TXT ^1", "--target-directory=/tmp", true},
      {"cp IN.TXT ^1", "-t/tmp", true},
      {"cp IN.TXT ^1", "-", true},
      {"cp IN.TXT ^1", "--", true},
      {"sort ^1 IN.TXT", "-o/etc/passwd", true},
      {"^1 IN.TXT", "-rf", true},  // in the command's own place
      {"cp IN.TXT ^1", "-5", true},  // a negative number too: it cannot be told from an option
      {"cp IN.TXT ^1", "COPY.TXT", false},
      {"cp IN.TXT ^1", " -x", false},  // a blank first: no option
      {"cp IN.TXT x^1", "--y", false},
      {"cp IN.TXT ^1", "a b; rm -rf $(pwd)", false},
      {"cp IN.TXT ^1", "../../etc/passwd", false},  // an argument as it stands, nothing more
      {"sort -n^1 IN.TXT", "-k2", false},  // the questionnaire's own option
      {"sort -k ^1 IN.TXT", "2", false},
  };
  for (const Case& c : cases) {
    g_answer = c.answer;
    OutsideCommand o = outside_command(c.text, answered);
    EXPECT_EQ(o.fault.find("begins with '-'") != std::string::npos, c.refused) << c.text << " " << c.answer << o.fault;
    if (c.refused) {
      EXPECT_NE(o.fault.find(c.text[0] == '^' ? "would be the command" : "would be an option of"), std::string::npos)
          << o.fault;
    }
  }
}

TEST_F(Overlay, AnOverlayQuestionnairesFileIsAPlainNameOfTheJob) {
  EXPECT_EQ(overlay_file_path("EXTRA.VQ"), job_file("EXTRA.VQ"));
  EXPECT_EQ(overlay_file_path("../EXTRA.VQ"), "");
  EXPECT_EQ(overlay_file_path("/tmp/EXTRA.VQ"), "");
}

}  // namespace
}  // namespace zq::test
