// Files a specification names: includes read in place of their lines (and
// nested), an include that includes itself, names that would reach outside
// the job's directories, and the second questionnaire of an action line.
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/spec/compile_fixture.h"

namespace zq::test {
namespace {

using Lines = std::vector<std::string>;

// The smallest complete question: its head, one text line and two codes. The tests use it as
// filler wherever only the question number matters.
Lines yes_no(int n) { return {q_line(n), "/Text", c_line(1, "Yes"), c_line(2, "No")}; }

class Includes : public Compile {
 protected:
  // The file goes beside the specification with .SPC added, so an /INCLUDE line names it without
  // the extension.
  void write_include(const std::string& name, const Lines& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    write_file(dir.path() + name + ".SPC", text);
  }
};

TEST_F(Includes, AnIncludeIsReadInPlaceOfItsLineAndIncludesNest) {
  Lines inner = yes_no(3);
  Lines middle = yes_no(2);
  // The words in parentheses after the name are a comment and must not become part of the file
  // name.
  middle.push_back("/INCLUDE INNER(a comment)");
  write_include("INNER", inner);
  write_include("MIDDLE", middle);
  Lines spec = yes_no(1);
  spec.push_back("/INCLUDE MIDDLE");
  // Question 4 comes after the include line, so finding it shows that reading goes on in the outer
  // file once both includes have ended.
  for (const std::string& l : yes_no(4)) spec.push_back(l);
  ASSERT_EQ(compile(spec), 0) << testing::PrintToString(shown);
  load();
  const LoadedQuestionnaire& q = loaded_questionnaire();
  // The highest question is 4, and ques counts two more.
  EXPECT_EQ(q.ques, 6);
  for (int n = 1; n <= 4; ++n) EXPECT_NE(q.qindex[n], 0) << n;
}

// Each fault stops the compilation with -1 and ends in 1716. The message before it tells an
// include met again inside itself (4712) from a name that gives no file (204). Names that point
// outside the directory get the same 204 as a missing file.
TEST_F(Includes, FaultsOfIncludesAndOfFileNames) {
  write_include("SELF", {"/INCLUDE SELF"});
  struct Case {
    const char* line;
    std::vector<int> messages;
  } cases[] = {
      {"/INCLUDE SELF", {4712, 1716}},
      {"/INCLUDE ../DEMO", {204, 1716}},
      {"/INCLUDE C:DEMO", {204, 1716}},
      {"/INCLUDE /etc/passwd", {204, 1716}},
      {"/INCLUDE MISSING", {204, 1716}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Lines spec = yes_no(1);
    spec.push_back(c.line);
    EXPECT_EQ(compile(spec), -1);
    std::vector<int> got;
    // Message 1712 is left out, so the expected lists hold just what the include line causes.
    for (int m : faults())
      if (m != 1712) got.push_back(m);
    EXPECT_EQ(got, c.messages);
  }
}

// The lone E brings warning 4702, not a stop: the compilation still returns 0, and question 2
// behind it is in the index.
TEST_F(Includes, ALineTypedWithEEndsNothing) {
  Lines spec = yes_no(1);
  spec.push_back("E");
  for (const std::string& l : yes_no(2)) spec.push_back(l);
  ASSERT_EQ(compile(spec), 0);
  EXPECT_EQ(faults(), (std::vector<int>{4702, 1712}));
  load();
  EXPECT_NE(loaded_questionnaire().qindex[2], 0);
}

TEST_F(Includes, TheSecondQuestionnaireOfAnActionLine) {
  // A compiled questionnaire to name: this one, compiled first.
  ASSERT_EQ(compile(yes_no(1)), 0);
  // Every later compile writes vq_path() anew, so the questionnaire to be named needs a copy under
  // another name.
  std::string other = read_file(vq_path());
  write_file(dir.path() + "OTHER.VQ", other);
  struct Case {
    std::string name;
    std::vector<int> warnings;
  } cases[] = {
      {"OTHER.VQ", {}},
      {"MISSING.VQ", {1736}},
      {"../OTHER.VQ", {1736}},
      {"DEMO.SPC", {1736}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines spec = yes_no(1);
    // Words follow the name on purpose: only the first one may be taken as the file. A name that
    // cannot be used gives warning 1736, and the compilation still succeeds.
    spec.push_back(spec_line('A', {"30"}, c.name + " more words"));
    EXPECT_EQ(compile(spec), 0) << testing::PrintToString(shown);
    std::vector<int> got;
    for (int m : faults())
      if (m != 1712) got.push_back(m);
    EXPECT_EQ(got, c.warnings);
  }
}

// The action line's questionnaire must fit the interview's tables: loops
// need an F in field 10, and its loops and jumps must stay below the extra
// slots (settings 132 and 131).
TEST_F(Includes, AnActionLinesQuestionnaireWithLoopsAndJumps) {
  // Questions 1 to 3 with one loop over 2 to 3 and one jump from 1 into its start: just enough to
  // use one loop slot and one jump slot.
  Lines other = yes_no(1);
  for (int n = 2; n <= 3; ++n)
    for (const std::string& l : yes_no(n)) other.push_back(l);
  other.push_back(spec_line('R', {"2", "", "3"}));
  other.push_back(spec_line('J', {"1", "", "2"}, "1(2)"));  // to the loop's start
  ASSERT_EQ(compile(other), 0) << testing::PrintToString(shown);
  write_file(dir.path() + "LOOPS.VQ", read_file(vq_path()));
  struct Case {
    const char* f;
    int extra_loops, extra_jumps;
    std::vector<int> warnings;
  } cases[] = {
      {"F", 0, 0, {}},
      {"", 0, 0, {1735, 1712}},
      {"F", 2, 0, {1739, 1712}},
      {"F", 0, 2, {1740, 1712}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f << " " << c.extra_loops << " " << c.extra_jumps);
    // Both settings are set in every case, so none inherits a value from the one before. Setting
    // one of them to 2 makes the single loop (1739) or the single jump (1740) too many.
    set_setting_number(kLayerInstall, kSettingExtraLoops.n, c.extra_loops);
    set_setting_number(kLayerInstall, kSettingExtraJumps.n, c.extra_jumps);
    Lines spec = yes_no(1);
    // The number 30 is field 1 and eight empty fields follow, which puts c.f in field 10.
    spec.push_back(spec_line('A', {"30", "", "", "", "", "", "", "", "", c.f}, "LOOPS.VQ"));
    EXPECT_EQ(compile(spec), 0) << testing::PrintToString(shown);
    std::vector<int> got = faults();
    EXPECT_EQ(got, c.warnings);
  }
  // The cases use EXPECT, not ASSERT, so a failed one still reaches these two lines and the
  // settings go back to 0.
  set_setting_number(kLayerInstall, kSettingExtraLoops.n, 0);
  set_setting_number(kLayerInstall, kSettingExtraJumps.n, 0);
}

// Includes nest only as deep as there are edit buffers to read them.
TEST_F(Includes, IncludesNestedDeeperThanTheBuffers) {
  const int depth = 12;
  // File INCk holds question k+1 and includes the next, up to INC12, which includes nothing. With
  // question 1 in the specification itself no number occurs twice, so depth is the one thing
  // wrong.
  for (int k = 1; k <= depth; ++k) {
    Lines inner = yes_no(k + 1);
    if (k < depth) inner.push_back("/INCLUDE INC" + std::to_string(k + 1));
    write_include("INC" + std::to_string(k), inner);
  }
  Lines spec = yes_no(1);
  spec.push_back("/INCLUDE INC1");
  EXPECT_LT(compile(spec), 0);
  std::vector<int> got = faults();
  ASSERT_FALSE(got.empty());
  // The limit is reported once, at the level that meets it, and not again by each file around it.
  // As with other include faults, 1716 comes last.
  EXPECT_EQ(std::count(got.begin(), got.end(), 1529), 1) << testing::PrintToString(got);
  EXPECT_EQ(got.back(), 1716);
}

}  // namespace
}  // namespace zq::test
