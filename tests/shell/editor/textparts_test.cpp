// The parts of a multi-part text, as tables: cut and joined again (a
// conditional group one part, nested groups inside it, a group that lost
// its "~END" closed), a group's branches read and written, centring and
// the wrap point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/editor/textparts.h"

namespace zq {
namespace {

using Parts = std::vector<std::string>;

// "|" stands for the separator in the tables.
std::string sep(std::string s) {
  for (char& c : s)
    if (c == '|') c = '\xFE';
  return s;
}
Parts seps(Parts v) {
  for (std::string& s : v) s = sep(s);
  return v;
}

TEST(TextParts, CutAndJoined) {
  struct Case {
    const char* text;
    Parts parts;
    const char* joined;   // the parts joined again
  } cases[] = {
      {"", {}, ""},
      {"Hello", {"Hello"}, "Hello"},
      {"A|B||C", {"A", "B", "", "C"}, "A|B||C"},
      {"A|~IF 1=2|yes|~ELSE 2=2|no|~END|B", {"A", "~IF 1=2|yes|~ELSE 2=2|no|~END", "B"}, "A|~IF 1=2|yes|~ELSE 2=2|no|~END|B"},
      {"~if x|~IF y|in|~END|out|~end", {"~if x|~IF y|in|~END|out|~end"}, "~if x|~IF y|in|~END|out|~end|"},
      // A group that lost its "~END" gets it back; separators at the end go.
      {"A|~IF 1=1|yes", {"A", "~IF 1=1|yes"}, "A|~IF 1=1|yes|~END|"},
      {"A|B||", {"A", "B", "", ""}, "A|B"},
  };
  for (const Case& c : cases) {
    Parts parts = text_parts_split(sep(c.text), '\xFE');
    EXPECT_EQ(parts, seps(c.parts)) << c.text;
    EXPECT_EQ(text_parts_join(parts, '\xFE'), sep(c.joined)) << c.text;
  }
}

TEST(TextParts, AGroupsBranches) {
  struct Case {
    const char* group;
    Parts branches;
  } cases[] = {
      {"~IF 1=2|yes|~ELSE 2=2|no|~END", {"~IF 1=2|yes", "~ELSE 2=2|no"}},
      {"~IF a|~IF b|x|~ELSE c|y|~END|~ELSE d|~END", {"~IF a|~IF b|x|~ELSE c|y|~END", "~ELSE d"}},
      {"~IF |", {"~IF |"}},
      {"~IF |~ELSE|z", {"~IF ", "~ELSE|z"}},
  };
  for (const Case& c : cases) {
    Parts branches = group_branches(sep(c.group), '\xFE');
    EXPECT_EQ(branches, seps(c.branches)) << c.group;
  }
  Branch b = branch_read(sep("~ELSE Q1=2|no|~IF x|in|~END|more"), '\xFE');
  EXPECT_EQ(b.keyword, "ELSE");
  EXPECT_EQ(b.condition, "Q1=2");
  EXPECT_EQ(b.parts, seps({"no", "~IF x|in|~END", "more"}));
  EXPECT_EQ(branch_write(b, '\xFE'), sep("~ELSE Q1=2|no|~IF x|in|~END|more"));
  EXPECT_EQ(branch_list_text(b), "ELSE 2");
  EXPECT_EQ(group_join({sep("~IF 1=1|yes"), sep("~ELSE 2=2")}, '\xFE'), sep("~IF 1=1|yes|~ELSE 2=2|~END"));
  EXPECT_TRUE(branch_read(sep("~IF |"), '\xFE').parts.empty());
}

TEST(TextParts, CentredAndWrapped) {
  std::string twenty(20, 'x');
  EXPECT_EQ(part_centred("  " + twenty + "   "), std::string(30, ' ') + twenty);
  EXPECT_EQ(part_centred(std::string(80, 'y')), std::string(80, 'y'));
  EXPECT_EQ(part_centred("   "), "");
  struct Case {
    const char* part;
    size_t at;
    int indent;
    size_t word;   // npos: nothing moves
  } cases[] = {
      {"one two three", 13, 4, 8},
      {"one two three", 13, 8, std::string::npos},   // the blank is not right of the indent
      {"onetwothree", 11, 0, std::string::npos},      // no blank
      {"one two", 3, 0, std::string::npos},           // the first word
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_point(c.part, c.at, c.indent), c.word) << c.part << " " << c.indent;
}

}  // namespace
}  // namespace zq
