// Renumbering one line at a time, as tables: question references by line
// type and field (the filters' references are in the case data tests, with
// the filter scanner), number sequences, the codes of each question, and
// numbers of a range shifted.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/editor/renumber.h"
#include "shell/input/linefields.h"
#include "tests/shell/editor/spec_line.h"

namespace zq {
namespace {

using test::insert_group;
using test::spec_line;

// Fields are given with their blanks, which decide where a number stands: " 10" is right-justified
// in a field of three, "10" starts at its first column. The values are not cut to their field.
// Without a text the line ends after its last field.
std::string L(char type, std::vector<std::pair<int, std::string>> fields, const std::string& text = "") {
  return spec_line(type, std::move(fields), text);
}
std::string group(char kind, const std::string& content) { return insert_group(kind, content); }

struct RefCase {
  const char* name;
  std::string before;
  // Whether the line's own question number is renumbered too. References to other questions do not
  // depend on it in the way the Q cases with true and false show for field 1.
  bool own;
  std::string after;
};

TEST(Renumber, ReferencesByLineTypeAndField) {
  // 40 is left out of the map, so it must stay wherever it appears. 6 is in it to catch an
  // attribute's number being taken for a question: the line of attribute 6 must keep its 6, not
  // get 60.
  RenumberMap m{{{10, 1}, {20, 2}, {30, 3}, {6, 60}}};
  // Lists and sequences are expanded, mapped and written again, so their form can change.
  // "10/30/10" is 10, 20, 30, which becomes 1, 2, 3 and so "1/3". "10/11,30" becomes "1,11,3",
  // since 11 is not in the map and the run breaks up. The level before a ':' is no question and is
  // kept.
  const RefCase cases[] = {
      {"a question's own number, right-justified in place", L('Q', {{1, " 10"}}, "Label"), true,
       L('Q', {{1, "  1"}}, "Label")},
      {"a question outside the block keeps its number", L('Q', {{1, " 10"}}, "Label"), false,
       L('Q', {{1, " 10"}}, "Label")},
      {"a question's field 5, and 7 when field 6 reads A", L('Q', {{1, " 40"}, {5, "20"}, {6, "A"}, {7, " 30"}}),
       true, L('Q', {{1, " 40"}, {5, "2"}, {6, "A"}, {7, "  3"}})},
      {"field 7 of a question without the A stays", L('Q', {{1, " 40"}, {7, "30"}}), true,
       L('Q', {{1, " 40"}, {7, "30"}})},
      {"a jump's fields 1, 3 and 5, from each field's first column", L('J', {{1, "10"}, {3, "20"}, {5, " 30"}}),
       true, L('J', {{1, "1"}, {3, "2"}, {5, "3"}})},
      {"a range line's fields 1, 3, 5 and 7", L('R', {{1, "10"}, {3, "20"}, {5, "30"}, {7, "10"}}), true,
       L('R', {{1, "1"}, {3, "2"}, {5, "3"}, {7, "1"}})},
      {"a code's field 5, its text's ^ numbers and its J item",
       L('C', {{1, "  1"}, {5, "20"}}, "See ^20 and ^E30;J10"), true,
       L('C', {{1, "  1"}, {5, "2"}}, "See ^2 and ^E3;J1")},
      {"^D( names the question after its comma", L('C', {{1, "  1"}}, "On ^D(5,30)"), true,
       L('C', {{1, "  1"}}, "On ^D(5,3)")},
      {"a code's own number is no question", L('C', {{1, " 10"}}, "Ten"), true, L('C', {{1, " 10"}}, "Ten")},
      {"an assignment's numbers in place, not one followed by X",
       L('=', {{1, "  1"}, {2, "="}, {3, "10+20X+30"}}), true, L('=', {{1, "  1"}, {2, "="}, {3, "1+20X+3"}})},
      {"an assignment of a quoted text is left alone", L('C', {{1, "  1"}, {2, "="}, {3, "\"10\""}}), true,
       L('C', {{1, "  1"}, {2, "="}, {3, "\"10\""}})},
      {"attribute 6: field 3", L('A', {{1, "6"}, {3, "10"}, {5, "20"}}), true,
       L('A', {{1, "6"}, {3, "1"}, {5, "20"}})},
      {"attribute 22: fields 3 and 5", L('A', {{1, "22"}, {3, "10"}, {5, "20"}}), true,
       L('A', {{1, "22"}, {3, "1"}, {5, "2"}})},
      {"attribute 7: the text's numbers but one followed by X", L('A', {{1, "7"}}, "10 20X 30"), true,
       L('A', {{1, "7"}}, "1 20X 3")},
      {"attribute 14: a number list, an X item and a U item stay", L('A', {{1, "14"}}, "10,X20,U(30),30"), true,
       L('A', {{1, "14"}}, "1,X20,U(30),3")},
      {"attribute 35: a display text", L('A', {{1, "35"}}, "as in ^10"), true, L('A', {{1, "35"}}, "as in ^1")},
      {"attribute 37: nothing", L('A', {{1, "37"}, {3, "10"}}, "^10"), true, L('A', {{1, "37"}, {3, "1"}}, "^10")},
      {"a group line's fields 3 and 5; field 1 only with U at column 4", L('G', {{1, "10"}, {3, "20"}, {5, "30"}}),
       true, L('G', {{1, "10"}, {3, "2"}, {5, "3"}})},
      {"a group line with U at column 4", L('G', {{1, "10"}, {2, "U"}}), true, L('G', {{1, "1"}, {2, "U"}})},
      {"a group line whose fields hold L and S: its text is a number list",
       L('G', {{1, "  1"}, {2, "L"}, {4, "S"}}, "10,20,40"), true, L('G', {{1, "  1"}, {2, "L"}, {4, "S"}}, "1,2,40")},
      {"another label's text stays", L('L', {{1, " 10"}}, "10 and 20"), true, L('L', {{1, " 10"}}, "10 and 20")},
      {"a group line's list of questions", L('G', {}, "10/11,30"), true, L('G', {}, "1,11,3")},
      {"a group line with P in field 10 lists codes", L('G', {{10, "P"}}, "10,20"), true,
       L('G', {{10, "P"}}, "10,20")},
      {"a sequence group in a number field", L('J', {{1, group('<', "10/30/10")}}), true,
       L('J', {{1, group('<', "1/3")}})},
      {"a sequence group with a level keeps it", L('J', {{1, group('<', "2:20,30")}}), true,
       L('J', {{1, group('<', "2:2/3")}})},
      {"a \"/\" line's display parts", "/first ^10\xFEthen ^20", true, "/first ^1\xFEthen ^2"},
      {"a selection line: nothing", L('S', {{1, "10"}, {5, "20"}}, "^30"), true, L('S', {{1, "10"}, {5, "2"}}, "^30")},
      {"a plain comment stays", "* Q 10 and ^20", true, "* Q 10 and ^20"},
  };
  RenumberForm f;
  for (const RefCase& c : cases) EXPECT_EQ(renumber_references(c.before, m, f, c.own), c.after) << c.name;
}

// The ask sequence (label 0) places every number up to the largest it
// names: its values mapped, the numbers left without a place put where the
// first renumbered question stood.
TEST(Renumber, TheAskSequenceStaysComplete) {
  struct AskCase {
    const char* name;
    RenumberMap m;
    std::string before, after;
  };
  // In the first case 12, 13 and 14 become 30, 31 and 32, so the largest number is 32 and 12 to 14
  // and 16 to 29 have no place. They go in before 30, after 11, which gives 1/14,16/32 and then
  // 15. In the third the values become 1, 2, 3, 4, so 5 and 6 are no longer needed.
  const AskCase cases[] = {
      {"a run moved up: the numbers it gave up and the gap before it placed",
       RenumberMap{{{12, 30}, {13, 31}, {14, 32}}}, "1/15", "1/14,16/32,15"},
      {"two questions swapped", RenumberMap{{{1, 3}, {3, 1}}}, "1/5", "3/1/-1,4/5"},
      {"numbers above the new largest are not needed", RenumberMap{{{5, 1}, {6, 2}}}, "5/6,3,4", "1/4"},
      {"G: the questions in the order of their lines", RenumberMap{{{1, 3}}}, "G", "G"},
  };
  RenumberForm f;
  for (const AskCase& c : cases)
    EXPECT_EQ(renumber_references(L('L', {{1, "  0"}}, c.before), c.m, f, true), L('L', {{1, "  0"}}, c.after))
        << c.name;
}

TEST(Renumber, Sequences) {
  // A range may carry a step and a repeat count: 10/20/5/2 is 10, 15, 20 given twice.
  EXPECT_EQ(sequence_values("1/5,7,10/20/5/2"), (std::vector<int>{1, 2, 3, 4, 5, 7, 10, 15, 20, 10, 15, 20}));
  EXPECT_EQ(sequence_values("10/1(-3)"), (std::vector<int>{10, 7, 4, 1}));
  // A step can also stand in parentheses, and a step of 0 counts as 1.
  EXPECT_EQ(sequence_values("4/8(0)"), (std::vector<int>{4, 5, 6, 7, 8}));
  // One part that cannot be read empties the whole result, not just that part.
  EXPECT_TRUE(sequence_values("1,x").empty());
  EXPECT_TRUE(sequence_values("").empty());
  // Three or more values with an even step become a range, with the step written unless it is 1.
  // Two values are joined only when they are neighbours: 4 and 5 give "4/5", but 20 and 30 stay a
  // list.
  EXPECT_EQ(sequence_text({1, 2, 3, 5, 7, 9, 11, 20, 30}), "1/3,5/11/2,20,30");
  EXPECT_EQ(sequence_text({9, 6, 3}), "9/3/-3");
  EXPECT_EQ(sequence_text({4, 5}), "4/5");
  // A sequence that never reaches its end (a step the wrong way) gives its start.
  EXPECT_EQ(sequence_values("5/1/2"), (std::vector<int>{5}));
}

TEST(Renumber, CodesOfEachQuestion) {
  // First code 5: the first question's codes 5, 6, 7, every later one's from 1.
  const std::vector<std::pair<std::string, std::string>> lines = {
      {L('Q', {{1, "  1"}}), L('Q', {{1, "  1"}})},
      {L('C', {{1, "  1"}}, "a"), L('C', {{1, "  5"}}, "a")},
      {L('C', {{1, "  2"}, {3, "  4"}}, "b to d"), L('C', {{1, "  6"}, {3, "  8"}}, "b to d")},
      {L('C', {{1, "  9"}, {2, "="}, {3, "20"}}, "set"), L('C', {{1, "  7"}, {2, "="}, {3, "20"}}, "set")},
      {L('Q', {{1, "  2"}}), L('Q', {{1, "  2"}})},
      {L('C', {{1, "  3"}}, "x"), L('C', {{1, "  1"}}, "x")},
      {L('C', {{1, group('<', "7/9")}}), L('C', {{1, group('<', "2/4")}})},
      {L('C', {{1, "  8"}}, "y"), L('C', {{1, "  5"}}, "y")},
  };
  CodeCounter c;
  // first is where the codes of later questions begin, next the code to give now. The Q line of
  // question 1 leaves next at 5; that of question 2 sets it back to 1.
  c.first = 1;
  c.next = 5;
  // The counter carries over from line to line, so the rows depend on their order and cannot be
  // run on their own.
  for (const auto& [before, after] : lines) EXPECT_EQ(renumber_codes(before, c, 3), after) << before;
}

TEST(Renumber, RangeShifted) {
  // Numbers from 10 to 19, both ends included, go up by 100. The last member lists the fields to
  // work on, and an empty list sets no limit; it is filled in for each case below.
  ShiftRange r{10, 19, 100, ""};
  struct ShiftCase {
    const char* name;
    std::string before, fields, after;
  };
  // In the group case 9/12 is 9, 10, 11, 12. Only the last three lie in the range, so the run
  // splits into "9,110/112".
  const ShiftCase cases[] = {
      {"only numbers 10 to 19, each into its own field", L('J', {{1, "10"}, {3, "25"}, {5, "19"}}), "",
       L('J', {{1, "110"}, {3, "25"}, {5, "119"}})},
      {"a question's number in place", L('Q', {{1, " 12"}}, "Twelve 15"), "", L('Q', {{1, "112"}}, "Twelve 115")},
      {"a comment's numbers shift the text after them", "*see 11 and 30", "", "*see 111 and 30"},
      {"a listed field only", L('J', {{1, "10"}, {3, "11"}}), "J3", L('J', {{1, "10"}, {3, "111"}})},
      {"a line type that is not listed stays", L('J', {{1, "10"}}), "C1/5", L('J', {{1, "10"}})},
      {"A lists a field of every type", L('R', {{1, "10"}, {5, "11"}}), "A5", L('R', {{1, "10"}, {5, "111"}})},
      {"a sequence group's values in the range", L('J', {{1, group('<', "9/12")}}), "",
       L('J', {{1, group('<', "9,110/112")}})},
  };
  for (const ShiftCase& c : cases) {
    r.fields = c.fields;
    std::string text = c.before;
    std::vector<ShiftHit> hits = shift_hits(text, r, 3);
    // The hits were all found in the unchanged text. A shifted number can grow, as 11 to 111 does,
    // and push what follows to the right, so they are applied from the last to the first to keep
    // the earlier positions true.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) text = shift_apply(text, *it, r, 3);
    EXPECT_EQ(text, c.after) << c.name;
  }
  // A list is made of a letter followed by its fields, one or a range, with no separator between
  // entries. A number before its letter and a range that runs downwards are refused.
  EXPECT_TRUE(shift_fields_valid("Q1/3J5A7"));
  EXPECT_FALSE(shift_fields_valid("5Q"));
  EXPECT_FALSE(shift_fields_valid("Q3/1"));
}

}  // namespace
}  // namespace zq
