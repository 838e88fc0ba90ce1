// Filters evaluated through their compiled form against the walker alone:
// a table of conditions generated from the grammar (every term type and
// value, NOT, groups, matched and facility parts), and damaged copies of
// them, each evaluated both ways over one set of answers and over sample
// records. The two must leave the same result, position, counts, matches
// and facility part, read the same answers in the same order, and log the
// same sample errors.
#include <random>
#include <string>
#include <vector>

#include "runtime/platform/dates.h"
#include "tests/casedata/filter_fixture.h"
#include "tests/support/fixed_clock.h"

namespace zq::test {
namespace {

// Generates filter texts from a fixed seed, evaluates them with the walker and with the compiled
// form, and compares what the two leave behind. Text flows from Conditions through damaged into
// agree, which calls evaluate three times and compares the Outcome values. The callbacks below
// have no context to write to, so they record into two global vectors, which evaluate clears
// before a run and copies afterwards. The later tests use fixed texts to check that a form kept
// from an earlier evaluation gives way when the operator characters or the date order change.
std::vector<int> g_reads;
std::vector<std::pair<int, int>> g_sms_errors;

// Stands in for table_answer as the answer source and notes the question number first, so the
// order of reads and repeated reads can be compared as well as the answers.
std::string_view logged_answer(int qn) {
  g_reads.push_back(qn);
  return table_answer(qn);
}
int32_t fixed_word(const void*, int qn) { return qn * 3; }
void log_sms_error(const void*, int code, int qn) { g_sms_errors.push_back({code, qn}); }

// Conditions from the grammar, in the default characters.
class Conditions {
 public:
  explicit Conditions(unsigned seed) : random_(seed) {}

  std::string filter() {
    // About one filter in forty is the rank form, such as ;1~3, which stands alone and is not
    // combined with other terms.
    if (pick(40) == 0) return ";" + std::to_string(1 + pick(4)) + "~" + std::to_string(2 + pick(4));
    return expression(0);
  }

 private:
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  bool chance(int in) { return pick(in) == 0; }

  std::string expression(int depth) {
    std::string out = operand(depth);
    // Up to three further operands near the top but at most one below depth 2, which keeps the
    // texts from growing out of hand.
    for (int more = pick(depth > 2 ? 2 : 4); more > 0; --more) out += (chance(2) ? "," : "&") + operand(depth);
    return out;
  }
  std::string operand(int depth) {
    std::string neg = chance(4) ? "!" : "";
    // Beyond depth 3 the kind is forced to 9, a plain term. This is what ends the recursion
    // between operand and expression.
    int kind = depth > 3 ? 9 : pick(10);
    if (kind == 0) return neg + "(" + expression(depth + 1) + ")";
    if (kind == 1) return neg + "(M" + expression(depth + 1) + ")";
    if (kind == 2 && chance(3)) return neg + "*" + operand(depth + 1);
    return neg + term();
  }
  std::string term() {
    // The three empty entries make untyped terms three in eleven. The pick below must equal the
    // number of entries.
    static const char* const kTypes[] = {"", "", "", "A", "D", "E", "S", "T", "U", "V", "d"};
    std::string type = kTypes[pick(11)];
    // Questions run from 1 to 21, and SetUp gives 13 and 17 no answer, so terms on absent answers
    // occur too.
    return std::to_string(1 + pick(21)) + type + "(" + values(type, 0) + ")";
  }
  std::string values(const std::string& type, int depth) {
    std::string out = item(type, depth);
    for (int more = pick(3); more > 0; --more) out += (chance(2) ? "," : "&") + item(type, depth);
    return out;
  }
  std::string item(const std::string& type, int depth) {
    // Value groups open only at depths 0 and 1, so they nest at most two deep.
    if (depth < 2 && chance(6)) return (chance(2) ? "!(" : "(") + values(type, depth + 1) + ")";
    return value(type);
  }
  std::string number(const std::string& type) {
    // Days stop at 28, so a full date exists in whichever month is drawn. The years 2019 to 2021
    // lie around the date in answer 11, 15 March 2020.
    if ((type == "D" || type == "d") && chance(2)) {
      std::string d = std::to_string(1 + pick(12)) + "/" + std::to_string(2019 + pick(3));
      return type == "D" ? std::to_string(1 + pick(28)) + "/" + d : d;
    }
    switch (pick(8)) {
      case 0: return "12.5";
      case 1: return "1234567890";
      case 2: return "-" + std::to_string(pick(4));
      default: return std::to_string(pick(13));
    }
  }
  std::string value(const std::string& type) {
    std::string neg = chance(5) ? "!" : "";
    switch (pick(12)) {
      case 0: return neg + "%";
      case 1: return neg + "#";
      case 2: return neg + (chance(2) ? "\"hello\"" : chance(2) ? "\"?o\"" : "\"|A\"");
      case 3: return neg + "_" + std::to_string(1 + pick(9));
      case 4: {
        // Gives forms such as @16, @16$, @16[3] and @16[5/3]. The second index is drawn on its
        // own, so it can be below the first.
        std::string r = neg + "@" + std::to_string(1 + pick(21)) + (chance(3) ? "$" : "");
        return chance(3) ? r + "[" + std::to_string(pick(6)) + (chance(2) ? "/" + std::to_string(3 + pick(4)) : "") + "]" : r;
      }
      case 5: return neg + "`" + std::to_string(1 + pick(21));
      default: break;
    }
    static const char* const kCompare[] = {"", "", "", ">", "<", ">=", "<=", "="};
    std::string v = neg + kCompare[pick(8)] + number(type);
    // A range may follow a comparison sign, as in >=3~5, so that mixture is compared too.
    return chance(3) ? v + "~" + number(type) : v;
  }

  std::mt19937 random_;
};

// A damaged copy: a character dropped, doubled or replaced.
std::string damaged(std::string text, std::mt19937& random) {
  if (text.empty()) return "(";
  size_t at = random() % text.size();
  const char chars[] = "()&,!~\"[]M*9";
  switch (random() % 3) {
    case 0: text.erase(at, 1); break;
    case 1: text.insert(at, 1, text[at]); break;
    default: text[at] = chars[random() % (sizeof chars - 1)]; break;
  }
  return text;
}

// Everything one evaluation leaves.
struct Outcome {
  int returned = 0, error = 0, result = 0, u_count = 0, facility_from = 0, facility_to = 0;
  std::vector<int> matches, counts, reads;
  std::vector<std::pair<int, int>> sms_errors;
  // Defaulted, so a field added to Outcome joins the comparison by itself.
  bool operator==(const Outcome&) const = default;
};

// Leaves out counts and sms_errors: if a failure prints two equal lines, the difference is in one
// of those.
std::string shown(const Outcome& o) {
  std::string s = "returned " + std::to_string(o.returned) + " error " + std::to_string(o.error) + " result " +
                  std::to_string(o.result) + " u " + std::to_string(o.u_count) + " facility " +
                  std::to_string(o.facility_from) + "-" + std::to_string(o.facility_to) + " reads";
  for (int q : o.reads) s += " " + std::to_string(q);
  s += " matches";
  for (int m : o.matches) s += " " + std::to_string(m);
  return s;
}

class CompiledFilters : public FilterFixture {
 protected:
  void SetUp() override {
    FilterFixture::SetUp();
    // Must follow the base SetUp, which resets the answers and installs table_answer.
    answers_state().source.answer = logged_answer;
    answer(1, "1");
    answer(2, "1,3,5");
    answer(3, "");
    answer(4, "\xDE");
    answer(5, "12\"hello World\"");
    answer(6, "7^");
    answer(7, "1,2^3,4^");
    // The literal is split after \xC0 because a hex escape takes in the hex digits that follow it;
    // "\xC03" would be read as one number too large for a char.
    answer(8, "2\xC0" "3^4\xC0" "5\xC0" "6^");
    answer(9, "12.5");
    answer(10, "1234567890");
    answer(11, std::to_string(date_to_minutes(2020, 3, 15, 0, 0)));
    answer(12, "\xD2");
    answer(14, "4,4");
    answer(15, "-2");
    answer(16, "3,5");
    answer(18, "AB12");
    answer(19, "ab c");
    answer(20, "\"World\"");
    answer(21, "1\xC0" "2^3\xC0" "4^");
  }

  // text evaluated one way: plainly, or as a sample record's filter.
  Outcome evaluate(const std::string& text, bool walker, bool record) {
    FilterState& s = filter_state();
    s.walker_only = walker;
    s.facility_from = s.facility_to = 0;  // the one thing an evaluation keeps of the last one
    s.facility_filter.clear();
    g_reads.clear();
    g_sms_errors.clear();
    Outcome o;
    // A run-time error is thrown in tests and comes back here as its number. The assignments
    // inside are then skipped, so returned and result stay 0, while the state copied below is
    // still compared.
    o.error = error_of([&] {
      if (record) {
        SmsRecordFacts r{.record = nullptr, .fixed_word = fixed_word, .stamp = stamp_, .log_error = log_sms_error};
        o.result = sms_filter_match(text, "1^2,3^\"hello\"^4^^7", r) ? 1 : 0;
      } else {
        o.returned = filter_eval(text);
        o.result = s.global_result;
      }
    });
    o.u_count = s.u_count;
    o.facility_from = s.facility_from;
    o.facility_to = s.facility_to;
    o.matches = s.matches;
    o.counts.assign(std::begin(s.match_count), std::end(s.match_count));
    // Copied before the facility calls below, so that answers read there do not count as reads of
    // the evaluation.
    o.reads = g_reads;
    o.sms_errors = g_sms_errors;
    if (o.facility_from) {
      // The facility part later, on part of an answer, agrees as well.
      o.counts.push_back(filter_facility(5, 1, 4));
      o.counts.push_back(filter_facility(2, 2, 5));
    }
    return o;
  }

  // The same text both ways, the compiled form twice: made, then kept.
  void agree(const std::string& text, bool record) {
    Outcome walker = evaluate(text, true, record);
    Outcome made = evaluate(text, false, record);
    // Same text again with nothing between, so a form altered by its own first use would show
    // here.
    Outcome kept = evaluate(text, false, record);
    EXPECT_EQ(made, walker) << text << "\n compiled: " << shown(made) << "\n walker:   " << shown(walker);
    EXPECT_EQ(kept, walker) << text << " (kept)";
  }

  uint32_t stamp_ = static_cast<uint32_t>(local_seconds(2023, 5, 17, 9, 30));
};

TEST_F(CompiledFilters, AGeneratedTableOfConditionsGivesWhatTheWalkerGives) {
  // Sample records have items that depend on the current time, so the clock is held still for the
  // runs being compared.
  FixedClock clock(local_seconds(2023, 5, 17, 14, 5));
  testing::internal::CaptureStdout();  // the walker's refusals say why
  Conditions conditions(2024);
  // Damage draws from its own generator, so changing it leaves the table of conditions as it was.
  std::mt19937 random(7);
  int compared = 0, held = 0, refused = 0;
  for (int i = 0; i < 2500; ++i) {
    std::string text = conditions.filter();
    for (const std::string& t : {text, damaged(text, random)}) {
      agree(t, false);
      Outcome o = evaluate(t, false, false);
      held += o.result;
      refused += o.returned != 0 || o.error != 0;
      ++compared;
    }
    // Every fifth undamaged text also runs as a record's filter, 500 in all. These are left out of
    // the counts below, which cover 5000 texts, so each threshold is 500.
    if (i % 5 == 0) agree(text, true);
  }
  testing::internal::GetCapturedStdout();
  // The table covers both answers and both kinds of refusal.
  EXPECT_GT(held, compared / 10);
  EXPECT_GT(refused, compared / 10);
}

TEST_F(CompiledFilters, TheProjectsTableAgreesUnderTheOtherCharactersToo) {
  const char* const texts[] = {"1(1),1(2)&1(3)", "!(1(1),1(2))", "2E(1&3&5)", "2U(1~3,5)", "(M(M21(2,3)))",
                               "(M7(1)&2(1))",   "1(1)&*5(12)",  "11D(>16/03/2020)", "2(@16[3])", "5(`20)",
                               "12(_3)",         ";1~3",         "",              "9(12.4~12.6)"};
  for (const char* t : texts) {
    filter_ops_use(other_ops());
    // Roles change places here: 2U(1~3,5) becomes 2U(1!3&5), with '!' as the range sign and '&' as
    // OR.
    std::string text = in_ops(t, other_ops());
    filter_state().walker_only = true;
    // The declarators run in order, so the result is read after the walker's evaluation and before
    // the compiled one overwrites it.
    int walker = filter_eval(text), walker_result = filter_state().global_result;
    filter_state().walker_only = false;
    EXPECT_EQ(filter_eval(text), walker) << t;
    EXPECT_EQ(filter_state().global_result, walker_result) << t;
  }
}

TEST_F(CompiledFilters, AKeptFormWithDatesFollowsTheDateOrder) {
  const std::string text = "11D(03/15/2020)";
  EXPECT_NE(filter_eval(text), 0);  // day 3 of month 15 is no date
  rt_config().date_format = 1;      // month, day, year
  // The same text now means 15 March 2020, which is answer 11. A form still holding the earlier
  // reading would be refused again.
  EXPECT_EQ(filter_eval(text), 0);
  EXPECT_EQ(filter_state().global_result, 1);
  rt_config().date_format = 0;
  EXPECT_NE(filter_eval(text), 0);
}

TEST_F(CompiledFilters, NewOperatorCharactersAreNotReadWithTheOldOnes) {
  // Evaluated first under the default characters, so a form of this very text may be kept when the
  // characters change.
  EXPECT_TRUE(filter_true("1(1)&2(3)"));
  FilterOps ops = default_ops();
  filter_op_set(ops, 163, '?');  // '?' may be an operator: it only means something inside a text
  ASSERT_TRUE(filter_ops_use(ops));
  // '&' has lost its role to '?', so the text that was true a moment ago can no longer be
  // evaluated.
  EXPECT_NE(filter_eval("1(1)&2(3)"), 0);
  // Outside quotes '?' joins the terms as AND; inside them it still stands for one character, so
  // h?llo finds the hello in answer 5.
  EXPECT_TRUE(filter_true("1(1)?2(3)?5(\"h?llo\")"));
  EXPECT_FALSE(filter_true("1(1)?2(4)"));
  EXPECT_EQ(filter_check("1(1)?2(3)", 0), 0);
}

}  // namespace
}  // namespace zq::test
