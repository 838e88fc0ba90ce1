// The editor's renumbering of the filters in specification lines, through
// the filter scanner this subsystem installs: the question numbers of
// terms and references are mapped, code values stay, and an insert group
// inside a filter has its own text renumbered and stays whole.
#include <gtest/gtest.h>

#include "casedata/install.h"
#include "shell/editor/renumber.h"
#include "shell/input/linefields.h"
#include "tests/casedata/filter_fixture.h"
#include "tests/shell/editor/spec_line.h"

namespace zq::test {
namespace {

// Builds one specification line: the type letter, the fields, then blanks up to the column where
// the text begins. Padding to that column matters, since the renumbering has to find the text by
// its position and not by a separator.
std::string text_line(char type, const std::string& text, const std::string& fields = "  1") {
  std::string line(1, type);
  line += fields;
  line.resize(static_cast<size_t>(field_col_w(kLastField, 3)), ' ');
  return line + text;
}

std::string group(char kind, const std::string& content) { return insert_group(kind, content); }

class RenumberFilters : public FilterFixture {
 protected:
  void SetUp() override {
    FilterFixture::SetUp();
    ASSERT_TRUE(filter_ops_use(default_ops()));
    // The hooks are shared by the whole program, so the ones found here are kept and put back in
    // TearDown. Otherwise later tests would run with this scanner.
    kept_ = renumber_hooks();
    renumber_hooks().filter_refs = filter_question_refs;
  }
  void TearDown() override {
    renumber_hooks() = kept_;
    FilterFixture::TearDown();
  }
  RenumberHooks kept_;
};

TEST_F(RenumberFilters, QuestionNumbersOfFiltersAreMapped) {
  // Old number first, new number second. 11 and 40 are left out on purpose: the cases below need
  // numbers that have no mapping.
  RenumberMap m{{{10, 1}, {20, 2}, {30, 3}}};
  struct Case {
    const char* name;
    std::string before, after;
  };
  // The group line shows why a range cannot be mapped by its ends: 10/11 turns into 1 and the
  // unmapped 11, which are no longer neighbours, so it is written out as "1,11".
  const Case cases[] = {
      {"a filter line: terms mapped, code values kept", text_line('=', "10(1)&20(2~30)"),
       text_line('=', "1(1)&2(2~30)")},
      {"a range line's reference", text_line('R', "30(@10)"), text_line('R', "3(@1)")},
      {"a jump's filter, then its display text", text_line('J', "10(1);see ^20:x"), text_line('J', "1(1);see ^2:x")},
      {"a jump's target after the colons", text_line('J', "10(1);:^a,b,c,30"), text_line('J', "1(1);:^a,b,c,3")},
      {"a code's filter item", text_line('C', "Yes;=10(2)"), text_line('C', "Yes;=1(2)")},
      {"a variable's F[...] item, its brackets read as parentheses", text_line('V', "(a/F[10[1]]/b)"),
       text_line('V', "(a/F[1[1]]/b)")},
      {"attribute 34: a filter", text_line('A', "20(1)", "34"), text_line('A', "2(1)", "34")},
      {"a condition part of a \"/\" line", "/~IF 10(1)\xFEYes ^20", "/~IF 1(1)\xFEYes ^2"},
      {"~IF in a display text", text_line('C', "~IF 10(1) shown"), text_line('C', "~IF 1(1) shown")},
      {"an insert group in a filter: its own text renumbered, the group whole",
       text_line('=', "10(1)&" + group('Q', "20") + "(1)"), text_line('=', "1(1)&" + group('Q', "2") + "(1)")},
      {"a question not in the mapping stays", text_line('R', "40(10)"), text_line('R', "40(10)")},
      {"a group line's questions, then its condition after the \"=\"", text_line('G', "10/11,20=30(1)", "   "),
       text_line('G', "1,11,2=3(1)", "   ")},
      {"a group line that starts as a condition is a filter whole", text_line('G', "10(1)", "   "),
       text_line('G', "1(1)", "   ")},
  };
  RenumberForm f;
  for (const Case& c : cases) EXPECT_EQ(renumber_references(c.before, m, f, true), c.after) << c.name;
}

TEST_F(RenumberFilters, TheScannerGivesWhereEachQuestionBegins) {
  // Offsets point at the first digit of a question number. In "10(1)&20(@30)" the code value at 3
  // is not listed, and the reference is given as 10, after its "@" at 9.
  EXPECT_EQ(filter_question_refs("10(1)&20(@30)"), (std::vector<size_t>{0, 6, 10}));
  EXPECT_TRUE(filter_question_refs("").empty());
}

}  // namespace
}  // namespace zq::test
