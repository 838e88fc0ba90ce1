// The editor's case conversions of label texts, as a table.
#include <gtest/gtest.h>

#include "shell/editor/editor.h"
#include "shell/input/linefields.h"

namespace zq {
namespace {

// One row of the table: case_convert gets text, start, kind and a flag set from upper_in, and must
// return out.
struct CaseCase {
  const char* name;
  std::string text;
  // start counts from 1, so 7 in "hello world" is the w; -1 converts only up to the first
  // semicolon. kind is 1 upper, 2 lower, 3 capitalised words, 4 sentences.
  int start, kind;
  bool upper_in;
  std::string out;
  bool upper_out;
};

TEST(EditorCase, Conversions) {
  // The mixed case of "Qname" would show a conversion that reached inside the marks.
  const std::string group = mark_stored(kMarkGroupOpen) + "Qname" + mark_stored(kMarkGroupClose);
  const CaseCase cases[] = {
      {"upper case with the accented letters", "abc \x81\x82\x84\x86\x94\xA4 xyz", 1, 1, false,
       "ABC \x9A\x90\x8E\x8F\x99\xA5 XYZ", false},
      {"lower case, the reverse", "ABC \x9A\x90 Xyz", 1, 2, false, "abc \x81\x82 xyz", false},
      {"from a start position", "hello world", 7, 1, false, "hello WORLD", false},
      {"up to the first semicolon", "yes please;EJ5", -1, 1, false, "YES PLEASE;EJ5", false},
      {"capitalised words", "the OLD man.and sea", 1, 3, false, "The Old Man.And Sea", false},
      {"sentence case", "first ONE. second  one! third", 1, 4, true, "First one. Second  one! Third", false},
      {"a sentence that goes on into the next line", "it goes on", 1, 4, false, "it goes on", false},
      {"a sentence that ends carries on", "the end.", 1, 4, true, "The end.", true},
      {"an insert group is passed over", "ab" + group + "cd", 1, 1, false, "AB" + group + "CD", false},
      {"digits leave the state: the letter after them starts the word", "1st word", 1, 3, false, "1St Word", false},
  };
  for (const CaseCase& c : cases) {
    // A copy for each row, because the call can change the flag.
    bool state = c.upper_in;
    EXPECT_EQ(case_convert(c.text, c.start, c.kind, state), c.out) << c.name;
    // upper_out counts for kind 4 only; in other rows its value is not checked.
    if (c.kind == 4) {
      EXPECT_EQ(state, c.upper_out) << c.name;
    }
  }
}

// Two lines of one sentence: only the first letter of each sentence
// becomes upper case when the state is carried from line to line.
TEST(EditorCase, SentenceCaseCarriesOverLines) {
  bool state = true;
  EXPECT_EQ(case_convert("ONE SENTENCE ENDS. ANOTHER", 1, 4, state), "One sentence ends. Another");
  // The full stop after "ENDS" raised the flag and the A of "Another" used it up.
  EXPECT_FALSE(state);
  EXPECT_EQ(case_convert("GOES ON HERE.", 1, 4, state), "goes on here.");
  EXPECT_TRUE(state);
}

}  // namespace
}  // namespace zq
