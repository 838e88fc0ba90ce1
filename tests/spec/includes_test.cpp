// Files a specification names: includes read in place of their lines (and
// nested), an include that includes itself, names that would reach outside
// the job's directories, and the second questionnaire of an action line.
#include <gtest/gtest.h>

#include "tests/spec/compile_fixture.h"

namespace zq::test {
namespace {

using Lines = std::vector<std::string>;

Lines yes_no(int n) { return {q_line(n), "/Text", c_line(1, "Yes"), c_line(2, "No")}; }

class Includes : public Compile {
 protected:
  void write_include(const std::string& name, const Lines& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    write_file(dir.path() + name + ".SPC", text);
  }
};

TEST_F(Includes, AnIncludeIsReadInPlaceOfItsLineAndIncludesNest) {
  Lines inner = yes_no(3);
  Lines middle = yes_no(2);
  middle.push_back("/INCLUDE INNER(a comment)");
  write_include("INNER", inner);
  write_include("MIDDLE", middle);
  Lines spec = yes_no(1);
  spec.push_back("/INCLUDE MIDDLE");
  for (const std::string& l : yes_no(4)) spec.push_back(l);
  ASSERT_EQ(compile(spec), 0) << testing::PrintToString(shown);
  load();
  const LoadedQuestionnaire& q = loaded_questionnaire();
  EXPECT_EQ(q.ques, 6);
  for (int n = 1; n <= 4; ++n) EXPECT_NE(q.qindex[n], 0) << n;
}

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
    for (int m : faults())
      if (m != 1712) got.push_back(m);
    EXPECT_EQ(got, c.messages);
  }
}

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
    spec.push_back(spec_line('A', {"30"}, c.name + " more words"));
    EXPECT_EQ(compile(spec), 0) << testing::PrintToString(shown);
    std::vector<int> got;
    for (int m : faults())
      if (m != 1712) got.push_back(m);
    EXPECT_EQ(got, c.warnings);
  }
}

}  // namespace
}  // namespace zq::test
