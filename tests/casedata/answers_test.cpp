// Answer strings: the code-character sets, where a question's field comes
// from, the last loop item, number items with their fill, iterations, the
// character-class and text-pattern tests.
#include "casedata/answers/answers.h"

#include <vector>

#include "casedata/answers/codechars.h"
#include "runtime/strings/scan.h"
#include "shell/core/settings.h"
#include "tests/casedata/filter_fixture.h"

namespace zq::test {
namespace {

using Answers = FilterFixture;

TextTest pattern(std::string_view value, bool at_start = false) {
  return {.kind = TextTestKind::Pattern, .special = 0, .value = value, .at_start = at_start};
}
// The number counts from 1 above the set's special base: in set 0, special 5 is the byte 0xD0 + 4
// = 0xD4.
TextTest special(int n) { return {.kind = TextTestKind::Special, .special = n, .value = {}, .at_start = false}; }

// Sets 0 and 7 share one row of values, sets 1 and 2 another. The later tests write their answers
// in the characters of set 0: 0xC0 and up for codes, 0xDE for blank, '^' for the end.
TEST_F(Answers, CodeCharacterSets) {
  struct Case {
    int set;
    uint8_t first, blank, end, field, loop, marker, base, special;
  } cases[] = {{0, 0xC0, 0xDE, '^', 0x7C, '~', 0x03, 0x80, 0xD0},
               {1, 0x10, 0x06, 0x0F, 0x1D, 0x0B, 0x19, 0xD0, 0x01},
               {2, 0x10, 0x06, 0x0F, 0x1D, 0x0B, 0x19, 0xD0, 0x01},
               {7, 0xC0, 0xDE, '^', 0x7C, '~', 0x03, 0x80, 0xD0}};
  for (const Case& c : cases) {
    job_code_chars(c.set);
    const CodeChars& cc = code_chars();
    EXPECT_EQ(cc.codes[0], c.first);
    EXPECT_EQ(cc.codes[8], static_cast<uint8_t>(c.first + 8));
    EXPECT_EQ(cc.blank, c.blank);
    EXPECT_EQ(cc.quote, '"');
    EXPECT_EQ(cc.end, c.end);
    EXPECT_EQ(cc.list, ',');
    EXPECT_EQ(cc.field, c.field);
    EXPECT_EQ(cc.loop, c.loop);
    EXPECT_EQ(cc.markers[3], static_cast<uint8_t>(c.marker + 3));
    EXPECT_EQ(cc.code_base, c.base);
    EXPECT_EQ(cc.special_base, c.special);
    // The number scanner and the date texts follow the set.
    EXPECT_EQ(scan_state().code_low, c.special);
    // The scanner keeps its own copy of the range, so job_code_chars has to set both; a stale
    // range would read the bytes of the former set.
    EXPECT_EQ(scan_state().code_high, c.blank);
  }
}

// Only the first character counts ("Hx" gives 72), and only a capital from the tested range up to
// H gives its own code. "I", a lowercase letter and an empty setting fall back to 68, the code of
// 'D'.
TEST_F(Answers, HighestLoopFieldCodeFromItsLetter) {
  struct Case {
    const char* letter;
    int code;
  } cases[] = {{"A", 65}, {"D", 68}, {"H", 72}, {"I", 68}, {"a", 68}, {"", 68}, {"Hx", 72}};
  for (const Case& c : cases) EXPECT_EQ(highest_loop_code_of(c.letter), c.code) << c.letter;
  // The limit is inclusive and compared after the code base is taken off: 0xC1 - 0x80 = 65 still
  // passes, 0xC2 gives 66 and does not. 0xC0 passes and reports 64.
  code_chars().highest_loop_code = 65;
  EXPECT_TRUE(is_loop_field_char(0xC1));
  EXPECT_FALSE(is_loop_field_char(0xC2));
  int code = 0;
  EXPECT_TRUE(is_loop_field_char(0xC0, &code));
  EXPECT_EQ(code, 64);
}

TEST_F(Answers, FieldsFromTheThreeSources) {
  answer(1, "1,2^");
  answer(2, "^");
  answer(3, "");
  EXPECT_EQ(answer_item_pos(1), 3);
  EXPECT_EQ(answer_field(1), "1,2");
  EXPECT_EQ(answer_item_pos(2), 0);  // "^" alone is empty
  EXPECT_EQ(answer_item_pos(3), 0);
  EXPECT_EQ(answer_loop_field(1), 1);
  // The analysis mode: the case text at the tables' positions.
  AnswersState& a = answers_state();
  // The question number itself is the index, so entry 0 is not used here, and positions count from
  // 1: question 1 takes position 4, length 2, "de". Question 3 is not below table_count and reads
  // as empty. The arrays are static because the shared state goes on referring to them.
  static const uint16_t pos[] = {1, 4, 8}, len[] = {3, 2, 3};
  a.analysis = true;
  a.case_text = "abcdefghijk";
  a.data_pos = pos;
  a.data_len = len;
  a.table_count = 3;
  EXPECT_EQ(answer_field(1), "de");
  EXPECT_EQ(answer_field(2), "hij");
  EXPECT_EQ(answer_field(3), "");  // beyond the tables
  // An override with its callback comes first.
  a.overridden = true;
  a.override_text = "xyz";
  a.callback = [](int qn, int& start, int& length) {
    start = qn;
    length = 1;
    return qn <= 3;
  };
  EXPECT_EQ(answer_field(2), "y");
  EXPECT_EQ(answer_field(4), "");
}

// Positions count from 1 and point just behind the last loop character, or to 1 when there is
// none. The literals are split after "\xC0" because a following digit would be read as part of the
// hex escape.
TEST_F(Answers, LastItemBehindTheLastLoopFieldCharacter) {
  struct Case {
    std::string answer;
    int position;
  } cases[] = {
      {"", 1},
      {"12", 1},
      {"1\xC0" "2", 3},
      {"1\xC0" "2\xC1" "3", 5},
      {"1\xC0\"a\xC1\"", 3},  // a loop character inside a text does not count
      {"\"text\"", 1},        // a text that opens the field
      {"1\xC0" "2^", 3},
  };
  for (const Case& c : cases) {
    answer(1, c.answer);
    EXPECT_EQ(answer_last_item(1), c.position) << c.answer;
  }
}

TEST_F(Answers, NumberItemsAndTheirFill) {
  struct Case {
    std::string field;
    std::vector<int32_t> values;
    std::vector<int> terminators;
  } cases[] = {
      {"1,22,333", {1, 22, 333}, {',', ',', 0}},
      {"12.50,3", {12, 3}, {',', 0}},
      {"3*2X,5", {3, 5}, {',', 0}},
      {"7*1-2.3 4,8", {7, 8}, {',', 0}},
      {"2\xC0" "3", {2, 3}, {64, 0}},
      {"5\"12 text\",6", {5, 6}, {'"', 0}},
      {"1,2^3", {1, 2}, {',', '^'}},
      {"\xDE", {}, {}},
      {"-4,9", {-4, 9}, {',', 0}},
  };
  for (const Case& c : cases) {
    AnswerCursor cur{c.field};
    AnswerNumber n;
    std::vector<int32_t> values;
    std::vector<int> terms;
    // The cursor carries the place from call to call. For "1,2^3" the '^' is handed over with the
    // 2, and the next call returns false, so the 3 is never read.
    while (answer_next_number(cur, n)) {
      values.push_back(n.value);
      terms.push_back(n.terminator);
    }
    EXPECT_EQ(values, c.values) << c.field;
    EXPECT_EQ(terms, c.terminators) << c.field;
  }
  AnswerCursor cur{"12.5"};
  AnswerNumber n;
  ASSERT_TRUE(answer_next_number(cur, n));
  // The whole part goes to value, as "12.50" gives 12 above; the fraction is found only in real,
  // with is_real set.
  EXPECT_TRUE(n.is_real);
  EXPECT_DOUBLE_EQ(n.real, 12.5);
}

// Items are counted in the first iteration only, and a comma inside a quoted text separates
// nothing. A closing '^' opens no further iteration, so "1,2^3^" and "1,2^3" both have two.
// Iterations count from 1, and one past the last is empty.
TEST_F(Answers, ItemsAndIterations) {
  EXPECT_EQ(answer_item_count(""), 0);
  EXPECT_EQ(answer_item_count("\xDE"), 0);
  EXPECT_EQ(answer_item_count("4"), 1);
  EXPECT_EQ(answer_item_count("1,2,3"), 3);
  EXPECT_EQ(answer_item_count("1,\"a,b\",3"), 3);
  EXPECT_EQ(answer_item_count("1,2^3,4"), 2);
  EXPECT_EQ(answer_iteration_count("1,2^3^"), 2);
  EXPECT_EQ(answer_iteration_count("1,2^3"), 2);
  EXPECT_EQ(answer_iteration_count(""), 0);
  EXPECT_EQ(answer_iteration("1,2^3^", 1), "1,2");
  EXPECT_EQ(answer_iteration("1,2^3^", 2), "3");
  EXPECT_EQ(answer_iteration("1,2^3^", 3), "");
}

TEST_F(Answers, TextTests) {
  struct Case {
    std::string field;
    TextTest test;
    bool result;
  } cases[] = {
      {"1", TextTest{.kind = TextTestKind::Answered, .special = 0, .value = {}, .at_start = false}, true},
      {"\xDE", TextTest{.kind = TextTestKind::Answered, .special = 0, .value = {}, .at_start = false}, false},
      {"", TextTest{.kind = TextTestKind::Answered, .special = 0, .value = {}, .at_start = false}, false},
      {"1\"x\"", TextTest{.kind = TextTestKind::HasText, .special = 0, .value = {}, .at_start = false}, true},
      {"1", TextTest{.kind = TextTestKind::HasText, .special = 0, .value = {}, .at_start = false}, false},
      {"\xD4", special(5), true},
      {"\xDE\xD4", special(5), true},   // a leading blank mark is dropped
      {"\"\xD4\"", special(5), false},  // inside the text it is no code
      {"AB12", pattern("|AN"), true},
      {"AB12", pattern("|A"), false},
      {"ab\ncd", pattern("|aR"), true},
      {"x\"ZZ\"", pattern("|x"), true},  // texts are passed over
      {"\xC0\xC1", pattern("|"), true},  // no byte below 128
      {"a", pattern("|"), false},
      {"Mr Smith", pattern("smi"), true},
      {"Mr Smith", pattern("S?ith"), true},
      {"Mr Smith", pattern("S???th"), false},
      {"Mr Smith", pattern("th?"), false},  // the rest of the field is too short
      {"Mr Smith", pattern("??"), true},
      {"", pattern("??"), true},
      {"", pattern("a"), false},
      {"Mr Smith", pattern("mr", true), true},
      {"Mr Smith", pattern("smith", true), false},
  };
  for (const Case& c : cases) EXPECT_EQ(answer_text_test(c.field, c.test), c.result) << c.field << " " << c.test.value;
}

// With the offset at 12 and the position at 11, question 5 maps to 15, a shift of 10. Number 0
// stays 0 even while the shift applies.
TEST_F(Answers, LoopBlockQuestionNumbers) {
  AnswerSource& s = answers_state().source;
  EXPECT_EQ(filter_question_map(5), 5);
  s.block_offset = 12;
  s.current_position = 11;
  EXPECT_EQ(filter_question_map(5), 15);
  EXPECT_EQ(filter_question_map(0), 0);
  // The offset is still 12 here, so it is the position that decides: at 10 the number comes back
  // unchanged.
  s.current_position = 10;
  EXPECT_EQ(filter_question_map(5), 5);
}

}  // namespace
}  // namespace zq::test
