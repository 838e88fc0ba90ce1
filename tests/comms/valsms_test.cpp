// VALSMS on a copy of the demo: the demo job's sample specification checks
// clean and writes the schedule the build made; faulty lines are each said
// with their file and line, and then nothing is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "comms/schedule/valsms.h"
#include "comms/schedule/vsm.h"
#include "spec/compiler/valques.h"
#include "tests/spec/spec_fixture.h"
#include "tests/support/run_process.h"

namespace zq::test {
namespace {

// Runs the checker of sample specifications on a temporary job and judges it by its return value,
// the messages it shows and whether a schedule file is written. The fixture hooks the message
// routine, so a run fills shown and values side by side, and faults() pairs them into line numbers
// and texts. Made-up texts reach the job's work file through check(), which first empties both
// lists. The last test runs the build's tool as a process of its own and reads its exit code and
// output instead.
class Valsms : public SpecJob {
 protected:
  std::vector<int> shown;
  std::vector<std::vector<MsgArg>> values;

  void SetUp() override {
    SpecJob::SetUp();
    self() = this;
    // The lambda captures nothing and finds the running fixture through self(), so that pointer
    // has to be set before a message arrives. Each message gets the same answer, -1.
    compile_hooks().answer = [](int msg, const std::vector<MsgArg>& args) {
      self()->shown.push_back(msg);
      self()->values.push_back(args);
      return -1;
    };
  }
  void TearDown() override {
    self() = nullptr;
    SpecJob::TearDown();
  }
  // Gives a reference to the pointer itself, so SetUp and TearDown assign through it. One pointer
  // is enough because the tests of a process run one after another.
  static Valsms*& self() {
    static Valsms* t = nullptr;
    return t;
  }
  std::string spc() const { return dir.path() + "DEMO%.SPC"; }
  std::string vsm() const { return dir.path() + "DEMO.VSM"; }
  int check(const std::string& text) {
    write_file(spc(), text);
    // Both lists are emptied together because faults() reads them by the same index. Clearing one
    // alone would put a message beside the arguments of another.
    shown.clear();
    values.clear();
    return valsms_run(kListNone);
  }
  // The faults said: each fault's text and the line that message 1712
  // names after it.
  std::vector<std::pair<int, std::string>> faults() const {
    std::vector<std::pair<int, std::string>> out;
    // A fault with a line is two messages in a row, 6561 with the text and then 1712 with the file
    // and the line. So 6561, 1712, 6561, 1712, 1716 gives two pairs, and a 6561 without a 1712
    // after it gives none. Writing i + 1 < size() also holds for an empty list, where size() - 1
    // would wrap.
    for (size_t i = 0; i + 1 < shown.size(); ++i)
      if (shown[i] == 6561 && shown[i + 1] == 1712) {
        EXPECT_EQ(values[i + 1][0].text, "DEMO%.SPC");
        out.push_back({static_cast<int>(values[i + 1][1].number), values[i][0].text});
      }
    return out;
  }
  static std::string demo_text() {
    std::string text;
    // EXPECT, not ASSERT: a failed ASSERT returns without a value, which does not compile in a
    // function that returns a string.
    EXPECT_TRUE(read_whole_file(std::string(ZQ_SOURCE_DIR) + "/data/sample/DEMO.vsm.txt", text));
    return text;
  }
};

TEST_F(Valsms, TheDemoSpecificationChecksCleanAndGivesTheBuiltSchedule) {
  std::string built;
  ASSERT_TRUE(read_whole_file(vsm(), built));
  ASSERT_TRUE(std::filesystem::exists(spc()));
  // With the built schedule gone, the file read back below can only come from this run.
  std::filesystem::remove(vsm());
  // The demo's own work file, as the build made it.
  shown.clear();
  EXPECT_EQ(valsms_run(kListNone), 0) << testing::PrintToString(shown);
  EXPECT_TRUE(faults().empty());
  EXPECT_EQ(shown.back(), 6563);
  std::string written;
  ASSERT_TRUE(read_whole_file(vsm(), written));
  EXPECT_EQ(written, built);
  // Typed as the editor types it (each line's first letter a capital, a
  // comment line of its own kind), the same schedule.
  std::string typed, text = demo_text();
  for (size_t at = 0; at < text.size();) {
    // For a last line without a newline, find gives npos and min turns it into the text's size; at
    // then steps past the end and the loop stops.
    size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty()) line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    typed += line + "\n";
  }
  EXPECT_EQ(check("* the demo's schedule\n" + typed), 0) << testing::PrintToString(shown);
  ASSERT_TRUE(read_whole_file(vsm(), written));
  EXPECT_EQ(written, built);
}

TEST_F(Valsms, EveryFaultyLineIsNamedAndNothingIsWritten) {
  struct Case {
    std::string line;
    std::string said;
  } cases[] = {
      {"slot days Mon-Xyz", "the value of days"},
      {"slot from 18:00 to 9:00", "the value of from and to"},
      {"group 2 colour blue", "no field colour here"},
      {"group 3 tries", "a field without its value"},
      {"group 0", "group <number"},
      {"subsample 300 group 1", "subsample <id 0 to 255>"},
      {"rule outcome 24 list 40", "the value of list"},
      {"calendar days all", "no line of this kind: calendar"},
      {"separator ;;", "separator <one character>"},
  };
  std::string text = "VSM DEMO\ngroup 1 tries 12\n";
  for (const Case& c : cases) text += c.line + "\n";
  std::string before;
  ASSERT_TRUE(read_whole_file(vsm(), before));
  int r = check(text);
  // Each faulty line takes one off the result, so the nine cases give -9. The count is cast before
  // the minus because negating an unsigned number would wrap.
  EXPECT_EQ(r, -static_cast<int>(std::size(cases)));
  auto said = faults();
  ASSERT_EQ(said.size(), std::size(cases)) << testing::PrintToString(shown);
  for (size_t i = 0; i < said.size(); ++i) {
    EXPECT_EQ(said[i].first, static_cast<int>(i) + 3) << cases[i].line;
    EXPECT_EQ(said[i].second.rfind(cases[i].said, 0), 0u) << cases[i].line << " -> " << said[i].second;
  }
  EXPECT_EQ(shown.back(), 1716);
  std::string after;
  ASSERT_TRUE(read_whole_file(vsm(), after));
  EXPECT_EQ(after, before);
}

TEST_F(Valsms, AWholeFileFaultAndAnotherJobsSpecification) {
  struct Case {
    std::string text;
    int line;  // 0: said of the file as a whole
    std::string said;
  } cases[] = {
      {"", 0, "DEMO%.SPC: empty"},
      {"## nothing but a comment\n", 0, "DEMO%.SPC: empty"},
      {"VSM DEMO\nseparator ;\n", 0, "DEMO%.SPC: no group"},
      {"VSM OTHER\ngroup 1\n", 1, "the specification is of job OTHER, not DEMO"},
      {"VSM\ngroup 1\n", 1, "VSM <job> first"},
      {"slot days all\ngroup 1\n", 1, "VSM <job> first"},
  };
  for (const Case& c : cases) {
    // Removed again for each case, so that a file found after the check was written by that check.
    std::filesystem::remove(vsm());
    EXPECT_EQ(check(c.text), -1) << c.text;
    auto said = faults();
    if (c.line) {
      ASSERT_EQ(said.size(), 1u) << c.text;
      EXPECT_EQ(said[0].first, c.line);
      EXPECT_EQ(said[0].second, c.said);
    } else {
      EXPECT_TRUE(said.empty()) << c.text;
      // A fault of the whole file has no 1712, so faults() misses it; its text is the first
      // argument of the message before the last. The guard keeps size() - 2 from wrapping.
      ASSERT_GE(values.size(), 2u);
      EXPECT_EQ(values[values.size() - 2][0].text, c.said) << c.text;
    }
    EXPECT_FALSE(std::filesystem::exists(vsm())) << c.text;
  }
  // No specification at all.
  std::filesystem::remove(spc());
  shown.clear();
  EXPECT_EQ(valsms_run(kListNone), -1);
  EXPECT_NE(std::find(shown.begin(), shown.end(), 6562), shown.end()) << testing::PrintToString(shown);
  EXPECT_FALSE(std::filesystem::exists(spc()));
}

// The build's tool reads its source through the same reader: every faulty
// line said with the source and the line, and no file written.
TEST_F(Valsms, TheToolNamesEveryFaultyLineOfItsSource) {
  std::string tool = std::string(ZQ_BUILD_DIR) + "/tools/zqvsm";
  write_file(dir.path() + "S.txt", "## a schedule\nVSM DEMO\nslot days all\ngroup 1\ngroup 2 colour blue\n");
  auto r = run_program(tool, {"-o", dir.path() + "OUT.VSM", dir.path() + "S.txt"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("S.txt:3: a slot line before any group"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("S.txt:5: no field colour here"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "OUT.VSM"));
  r = run_program(tool, {"-o", dir.path() + "OUT.VSM", std::string(ZQ_SOURCE_DIR) + "/data/sample/DEMO.vsm.txt"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::string built, made;
  ASSERT_TRUE(read_whole_file(vsm(), built));
  ASSERT_TRUE(read_whole_file(dir.path() + "OUT.VSM", made));
  EXPECT_EQ(made, built);
}

}  // namespace
}  // namespace zq::test
