// The filter language: one truth table over a fixed set of answers (every
// operator, precedence, NOT, ranges, references, dates, classes, patterns,
// matched parts) run under two operator sets; short-circuit evaluation;
// filters that cannot be evaluated; sample records; the syntax check's
// positions and the printing walk.
#include <vector>

#include "runtime/platform/dates.h"
#include "tests/casedata/filter_fixture.h"
#include "tests/support/fixed_clock.h"

namespace zq::test {
namespace {

class Filters : public FilterFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FilterFixture::SetUp();
    ops_ = GetParam() ? other_ops() : default_ops();
    ASSERT_TRUE(filter_ops_use(ops_));
    answer(1, "1");
    answer(2, "1,3,5");
    answer(3, "");
    answer(4, "\xDE");
    answer(5, "12\"hello World\"");
    answer(6, "7^");
    answer(7, "1,2^3,4^");
    answer(8, "2\xC0" "3");
    answer(9, "12.5");
    answer(10, "1234567890");
    answer(11, std::to_string(date_to_minutes(2020, 3, 15, 0, 0)));
    answer(12, "\xD2");  // special code 3 of set 0
    answer(14, "4,4");
    answer(16, "3,5");
    answer(18, "AB12");
    answer(19, "ab c");
    answer(20, "\"World\"");
  }
  bool holds(const std::string& filter) {
    std::string text = in_ops(filter, ops_);
    EXPECT_EQ(filter_eval(text), 0) << text << ": " << filter_state().error;
    return filter_state().global_result == 1;
  }
  FilterOps ops_;
};

struct Row {
  const char* filter;
  bool expected;
};

TEST_P(Filters, TruthTable) {
  const Row rows[] = {
      // Plain values, comparisons, ranges and NOT.
      {"1(1)", true},        {"1(2)", false},       {"1(>1)", false},      {"1(>=1)", true},
      {"1(<2)", true},       {"1(<=1)", true},      {"1(<1)", false},      {"1(1~3)", true},
      {"1(2~3)", false},     {"1(!1)", false},      {"1(!2)", true},       {"!1(1)", false},
      {"!1(2)", true},       {"1(2,1)", true},      {"1(1&2)", false},     {"1(!=1)", false},
      // Multiple answers: one number that fits is enough.
      {"2(3)", true},        {"2(>4)", true},       {"2(>5)", false},      {"2(1&5)", true},
      {"2(1&(3,9))", true},  {"2(1&!(3,9))", false}, {"2(9,(1&5))", true},
      // Counts, lengths, numbers in order, counting.
      {"2A(3)", true},       {"2A(2~3)", true},     {"2A(1)", false},      {"2S(5)", true},
      {"2V(>4)", true},      {"2E(1,3,5)", true},   {"2E(1,3)", false},    {"2E(1&3&5)", true},
      {"2E(3&1&5)", false},  {"2U(1~3)", true},     {"2U(7)", false},      {"14U(4)", true},
      // No answer, the blank mark.
      {"3(1)", false},       {"3(%)", false},       {"3(!1)", false},      {"3A(0)", true},
      {"3S(0)", true},       {"4(%)", false},       {"4A(0)", true},       {"1(%)", true},
      // Texts and patterns.
      {"5(12)", true},       {"5(#)", true},        {"1(#)", false},       {"5(\"hello\")", true},
      {"5(\"HELLO w\")", true}, {"5(\"h?llo\")", true}, {"5(\"xyz\")", false}, {"5(\"?????\")", true},
      {"5E(\"12\")", true},  {"5E(\"hello\")", false}, {"5(\"world!\")", false},
      // Character classes: letters, digits, blanks and literals.
      {"18(\"|AN\")", true}, {"18(\"|A\")", false}, {"18(\"|\")", false}, {"19(\"|a \")", true},
      {"19(\"|a\")", false}, {"19(\"|A \")", false},
      // The answer-end mark, loops and loop field characters.
      {"6(7)", true},        {"6S(1)", true},       {"7(2)", true},        {"7(3)", false},
      {"8(2)", true},        {"8(3)", true},
      // Matched parts: per iteration, behind the last loop field character.
      {"(M7(3))", true},     {"7(4)", false},       {"(M7(4))", true},     {"(M7(1&2))", true},
      {"(M7(1&4))", false},  {"(M8(3))", true},     {"(M8(2))", false},    {"!(M7(9))", true},
      {"(M7(1)&2(1))", true}, {"(M7(3)&2(1))", false},
      // Decimals, long numbers, dates.
      {"9(12)", true},       {"9(12.5)", true},     {"9(12.4~12.6)", true}, {"9(13)", false},
      {"9(>12.4)", true},    {"10(1234567890)", true}, {"10(>1234567889)", true}, {"10(1234567891)", false},
      {"11D(15/03/2020)", true}, {"11D(1/1/2020~31/12/2020)", true}, {"11D(>16/03/2020)", false},
      {"11d(03/2020)", false}, {"11d(>=03/2020)", true},
      {"11D(15/03/20)", true},  // two-digit years in the installation's century
      // Special codes.
      {"12(_3)", true},      {"12(_2)", false},
      // References to other answers.
      {"2(@16)", true},      {"2(@16$)", true},     {"1(@16)", false},     {"2(@16[3])", true},
      {"1(@16[3/5])", false}, {"1(@3)", false},     {"1(!@16)", true},     {"5(`20)", true},
      {"1(@1$)", true},      {"16(@2$)", false},
      // Precedence: AND binds tighter than OR; NOT before a group.
      {"1(1),1(2)&1(3)", true}, {"1(2),1(1)&1(2)", false}, {"1(2)&1(1),1(1)", true},
      {"!(1(1),1(2))", false}, {"(1(2),1(1))&1(1)", true}, {"1(2)&(1(1),1(1))", false},
      // A facility part constrains nothing now.
      {"(*5(1))", true},     {"1(1)&*5(1)", true},
  };
  for (const Row& r : rows) EXPECT_EQ(holds(r.filter), r.expected) << r.filter;
}

TEST_P(Filters, MatchedPartsCountTheirMatches) {
  EXPECT_EQ(filter_match(in_ops("(M7(>0))", ops_)), 2);
  EXPECT_EQ(filter_state().matches, (std::vector<int>{1, 2}));
  EXPECT_EQ(filter_match(in_ops("(M7(>2))", ops_)), 1);
  EXPECT_EQ(filter_state().matches, (std::vector<int>{2}));
  EXPECT_EQ(filter_match(in_ops("(M7(9))", ops_)), 0);
  // One level inside another: the pieces of each iteration between its
  // loop field characters.
  answer(21, "1\xC0" "2^3\xC0" "4^");
  EXPECT_EQ(filter_match(in_ops("(M(M21(2,3)))", ops_)), 2);
  EXPECT_EQ(filter_state().match_count[1], 1);
  EXPECT_EQ(filter_match(in_ops("(M(M21(1&2)))", ops_)), 0);
  // The 'U' count.
  EXPECT_TRUE(holds("2U(1~3,5)"));
  EXPECT_EQ(filter_state().u_count, 3);
}

INSTANTIATE_TEST_SUITE_P(OperatorSets, Filters, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "OtherCharacters" : "DefaultCharacters"; });

using FilterEvaluation = FilterFixture;

TEST_F(FilterEvaluation, ShortCircuitReadsNoMoreAnswersThanItMust) {
  answer(1, "1");
  answer(2, "2");
  answer(3, "3");
  struct Case {
    const char* filter;
    bool result;
    std::vector<int> read;
  } cases[] = {
      {"1(1),2(9)&3(9)", true, {1}},       // a OR b AND c with a true
      {"1(9),2(9)&3(3)", false, {1, 2}},   // a and b false: c is not read
      {"1(9),2(2)&3(3)", true, {1, 2, 3}},
      {"1(9)&2(2),3(3)", true, {1, 3}},
      {"1(1)&2(2),3(3)", true, {1, 2}},
      {"2(9)&(1(1),3(3))", false, {2}},
  };
  for (const Case& c : cases) {
    answer_table().reads.clear();
    EXPECT_EQ(filter_true(c.filter), c.result) << c.filter;
    std::vector<int> read;
    for (auto [q, n] : answer_table().reads) read.push_back(q);
    EXPECT_EQ(read, c.read) << c.filter;
  }
}

TEST_F(FilterEvaluation, WhatCannotBeEvaluatedIsFalseAndSaysWhere) {
  answer(1, "1");
  testing::internal::CaptureStdout();
  struct Case {
    std::string filter;
    int position;
  } cases[] = {{"1(1))", 5}, {")", 1}, {"1(1)1(1)", 5}, {"F1(1)", 1},
               {std::string(10000, '(') + "1(1)" + std::string(10000, ')'), kFilterDepth + 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(filter_eval(c.filter), c.position) << c.filter.substr(0, 20);
    EXPECT_EQ(filter_state().global_result, 0);
    EXPECT_EQ(filter_state().error_pos, c.position);
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\nF facility in filter absent"), std::string::npos);
  // A value list that is not closed is the run-time error it always was.
  EXPECT_EQ(error_of([] { filter_eval("1(1,2"); }), 182);
}

TEST_F(FilterEvaluation, AnOperatorSetThatCollidesMakesEveryFilterFalse) {
  answer(1, "1");
  FilterOps o = default_ops();
  struct Case {
    int setting;
    char c;
  } cases[] = {{162, '5'}, {163, 'A'}, {164, '('}, {165, ' '}, {166, '&'}, {169, '"'}, {170, '.'}, {175, 'M'}};
  for (const Case& c : cases) {
    FilterOps bad = o;
    filter_op_set(bad, c.setting, c.c);
    EXPECT_EQ(filter_ops_collision(bad), c.setting) << c.c;
    EXPECT_FALSE(filter_ops_use(bad));
    EXPECT_FALSE(filter_true("1(1)"));
    EXPECT_EQ(filter_check("1(1)", 0), 1);
  }
  EXPECT_EQ(filter_ops_collision(default_ops()), 0);
  EXPECT_EQ(filter_ops_collision(other_ops()), 0);
}

TEST_F(FilterEvaluation, FacilityPartIsEvaluatedLaterOnPartOfAnAnswer) {
  answer(1, "1");
  answer(5, "12\"hello\"");
  EXPECT_TRUE(filter_true("1(1)&*5(12)"));
  EXPECT_EQ(filter_facility(5, 1, 4), 1);  // "12"
  EXPECT_EQ(filter_facility(5, 2, 4), 0);  // "2"
  EXPECT_EQ(filter_state().global_result, 1);  // the evaluator's state is as it was
}

TEST_F(FilterEvaluation, DistinctRanks) {
  const CodeChars& c = code_chars();
  std::string rank1(1, static_cast<char>(c.codes[1])), rank2(1, static_cast<char>(c.codes[2]));
  answer(1, rank1);
  answer(2, rank1 + rank2);
  answer(3, rank1 + rank1);
  answer(4, rank1);
  EXPECT_FALSE(filter_true(";1,2"));  // the same count at the one level both have
  EXPECT_TRUE(filter_true(";1~3"));   // 2 (the highest) once at level 1, 3 twice
  EXPECT_FALSE(filter_true(";1,4"));
  EXPECT_EQ(filter_check(";1~3", 0), 0);
  answers_state().analysis = true;
  EXPECT_FALSE(filter_true(";1~3"));
}

// ---- Sample records ----

int32_t fixed_word(const void*, int qn) { return qn == 0 ? 5 : 77; }
std::vector<std::pair<int, int>> g_logged;
void log_error(const void*, int code, int qn) { g_logged.push_back({code, qn}); }

TEST_F(FilterEvaluation, SampleRecordsTheirItemsAndTheirValues) {
  FixedClock clock(local_seconds(2023, 5, 17, 14, 5));
  SmsRecordFacts r{.record = nullptr, .fixed_word = fixed_word,
                   .stamp = static_cast<uint32_t>(local_seconds(2023, 5, 17, 9, 30)), .log_error = log_error};
  std::string text = "1^2,3^\"txt\"^";
  g_logged.clear();
  EXPECT_TRUE(sms_filter_match("", text, r));
  EXPECT_TRUE(sms_filter_match("2(3)", text, r));
  EXPECT_FALSE(sms_filter_match("1(3)", text, r));
  EXPECT_TRUE(sms_filter_match("3(\"TXT\")", text, r));
  EXPECT_TRUE(sms_filter_match("0(5)&21T(77)", text, r));
  EXPECT_TRUE(sms_filter_match("8T(23)&9T(5)&10T(17)&11T(9)&7T(3)", text, r));
  EXPECT_TRUE(sms_filter_match("15T(14)&16T(5)", text, r));
  EXPECT_FALSE(sms_filter_match("9(1)", text, r));
  EXPECT_FALSE(sms_filter_match("30T(1)", text, r));
  EXPECT_EQ(g_logged, (std::vector<std::pair<int, int>>{{48, 9}, {49, 30}}));
  // A matched part is evaluated like any other part.
  EXPECT_TRUE(sms_filter_match("(M2(3))", text, r));
  EXPECT_FALSE(sms_filter_match("(M2(7))", text, r));
  // The record's text stands only for this evaluation.
  EXPECT_FALSE(answers_state().overridden);
}

TEST_F(FilterEvaluation, ARecordNeverCalledHasNoDateAndFiltersOnItStayFalse) {
  FixedClock clock(local_seconds(2023, 5, 17, 14, 5));
  SmsRecordFacts never{.record = nullptr, .fixed_word = fixed_word, .stamp = 0, .log_error = log_error};
  g_logged.clear();
  EXPECT_FALSE(sms_filter_match("12T(\"17/05/23\")", "1^", never));
  EXPECT_FALSE(sms_filter_match("12T(#)", "1^", never));
  EXPECT_TRUE(sms_filter_match("!12T(#)&17T(\"14:05\")", "1^", never));
  EXPECT_EQ(g_logged, (std::vector<std::pair<int, int>>{}));
}

// ---- The syntax check ----

TEST_F(FilterEvaluation, SyntaxCheckPositions) {
  struct Case {
    std::string text;
    int mode;
    int position;
  } cases[] = {
      {"", 0, 0},              {"1(1)", 0, 0},         {"1(1", 0, 3},          {"1(1))", 0, 5},
      {")", 0, 1},             {"1(\"abc)", 0, 3},     {"11D(31/02/2020)", 0, 5}, {"11D(29/02/2020)", 0, 0},
      {"11D(29/02/2021)", 0, 5}, {"11d(13/2020)", 0, 5}, {"1x(1)", 0, 2},      {"5(1)", 4, -1},
      {"1(1)&5(1)", 4, -6},    {"1(1)&4(1)", 4, 0},    {"1(_0)", 0, 4},        {"1(_9)", 0, 0},
      {"1(1)1", 0, 5},         {"1(@5[3x])", 0, 7},    {"1(@5[3/4,7]$)", 0, 12}, {"1(@5$[3/4,7])", 0, 0},
      {"1(1~)", 0, 5},         {"F1(1)", 0, 1},        {"1(>\"a\")", 0, 4},    {"(M1(1)", 0, 6},
      {"(M1(1))", 0, 0},       {"*5(1)", 0, 0},        {"1(1),", 0, 5},        {"1(1,)", 0, 5},
      {"1(\"a\"2)", 0, 6},     {"!1(!(1,2)&!3)", 0, 0}, {"1(1)&!(2(1),3(2))", 0, 0}, {"1", 0, 1},
      {std::string(10000, '(') + "1(1)" + std::string(10000, ')'), 0, kFilterDepth + 1},
      {std::string(30, '(') + "1(1)" + std::string(30, ')'), 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(filter_check(c.text, c.mode), c.position) << c.text.substr(0, 30);
}

std::vector<std::tuple<int, int, int, int>> g_refs;
void note_ref(int qn, int value, int term, int position) { g_refs.push_back({qn, value, term, position}); }

TEST_F(FilterEvaluation, EveryQuestionGoesToTheReferenceRoutine) {
  g_refs.clear();
  EXPECT_EQ(filter_check_cb("12(1)&3E(@4),5A(`6)", note_ref, 9), 0);
  EXPECT_EQ(g_refs, (std::vector<std::tuple<int, int, int, int>>{
                        {12, 9, 1, 1}, {3, 9, 1, 7}, {4, 9, 0, 11}, {5, 9, 0, 14}, {6, 9, 0, 18}}));
}

// Codes 1 to 3 of every question below 5; question 5 takes any code.
int codes_one_to_three(int qn, int code) { return qn == 5 || (code >= 1 && code <= 3) ? 0 : 1; }

// The code routine is asked of each code of a term of no type or of type
// 'E' (a value, each end of a range), never of a compared bound or of
// another type's values; the first code refused gives minus its position,
// and a fault of form still comes first.
TEST_F(FilterEvaluation, TheCodeRoutineIsAskedOfEveryCodeNamed) {
  struct Case {
    std::string text;
    int position;
  } cases[] = {
      {"1(1)", 0},           {"1(4)", -3},          {"1(1,2)&2(3)", 0},   {"1(1,4)", -5},
      {"1(1~3)", 0},         {"1(2~7)", -5},        {"1(9~2)", -3},       {"5(99)", 0},
      {"1(>7)", 0},          {"1(<=0)", 0},         {"1E(4)", -4},        {"1A(4)", 0},
      {"1(1)&(2(8),3(9))", -9}, {"1(4", 3},         {"1(4)&", 5},         {"!1(!4)", -5},
      {"10(1)", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(filter_check_codes(c.text, 9, codes_one_to_three), c.position) << c.text;
  // Without the routine, and after it, codes are not looked at.
  EXPECT_EQ(filter_check("1(4)", 9), 0);
}

TEST_F(FilterEvaluation, PrintingWalkHandsOverEveryElement) {
  std::vector<std::pair<int, std::string>> seen;
  FilterPrinter p{[](void* ctx, int kind, std::string_view text, int32_t number) {
                    auto& s = *static_cast<std::vector<std::pair<int, std::string>>*>(ctx);
                    s.push_back({kind, kind == kFilterNumber && number < 0 ? std::to_string(number & 0x7FFF)
                                                                            : std::string(text)});
                    return false;
                  },
                  &seen};
  filter_printer_set(p);
  EXPECT_EQ(filter_check("!12A(>=3~5,\"x\")&4(@2[7])", -2), 0);
  std::vector<std::pair<int, std::string>> want = {
      {1, "!"}, {2, "12"}, {5, "A"}, {1, "("}, {1, ">"}, {1, "="}, {3, "3"}, {1, "~"}, {3, "5"},
      {1, ","}, {4, "x"}, {1, ")"}, {1, "&"}, {2, "4"}, {1, "("}, {1, "@"}, {2, "2"}, {1, "["},
      {3, "7"}, {1, "]"}, {1, ")"}};
  EXPECT_EQ(seen, want);
  filter_printer_set({});
  // Without a message file the words are the characters themselves.
  EXPECT_EQ(filter_words("1(1~3)"), "Q1 ( 1 ~ 3 )");
}

}  // namespace
}  // namespace zq::test
