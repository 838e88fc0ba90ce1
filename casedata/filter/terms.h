// What the walker and the compiled form of a filter (program.h) share: a
// term's values as read from the text, and their evaluation over the
// answers. The walker reads a value and, when the short-circuit leaves it
// live, evaluates it here; the compiled form keeps the values it read once
// and evaluates the same ones in the same order, so that both read the same
// answers and give the same results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "casedata/filter/walker.h"

namespace zq::filter_detail {

// A numeric value: from TO to (as reals when real), compared by its index
// (0 none or EQ, 1 GT, 2 GT EQ, 3 LT, 4 LT EQ), negated by its NOT.
struct Spec {
  bool neg = false;
  int cmp = 0;
  bool real = false;
  int32_t from = 0, to = 0;
  double rfrom = 0, rto = 0;
};

enum class ValueKind : uint8_t { Number, Text, Special, Reference, TextReference };

// One value of a term's list.
struct Value {
  ValueKind kind = ValueKind::Number;
  bool neg = false;  // NOT before it (a Number has it in its spec)
  int index = 0;     // its place in the term's list, from 1 ('E' compares that number)
  Spec spec;         // Number
  TextTest test;     // Text: ANSWERED, HASTEXT or a pattern (pointing into the filter's text)
  int special = 0;   // Special: 1 .. 9
  int qn = 0;        // Reference, TextReference: the question referred to
  bool all = false;  // Reference: its numbers joined by AND
  std::vector<std::pair<int32_t, int32_t>> left_out;  // Reference: codes and ranges left out
  // A Number compared as an integer, as the compiled form tests it: a
  // number fits when it lies in lo .. hi, or outside when out.
  int64_t lo = 0, hi = 0;
  bool out = false;
};

// A term's field holds few numbers as a rule: the first ones are kept as
// they are read, for the term's later values.
constexpr int kTermNumbers = 8;

// One term being evaluated: its type, field and running counts.
struct Term {
  char type = 0;
  int qn = 0;
  std::string_view field;
  int values = 0;            // the values of its list
  int value_index = 0;       // the value being evaluated
  int total = 0;             // 'U': the numbers counted so far
  // The field's numbers as far as read: where reading stopped, how many
  // are kept, and whether the field has no more.
  AnswerCursor cursor;
  int kept = 0;
  bool all_read = false;
  int32_t number_value[kTermNumbers];
  double number_real[kTermNumbers];
};

// The field the term reads: its question's (mapped, and cut to the matched
// parts in progress), or for 'T' terms and question 0 a sample record's
// value (held in the walker's record_value while the term is evaluated).
void term_begin(Walker& w, Term& t);
// Whether value x holds for the term; 'U' terms count as they go.
bool value_holds(const Walker& w, Term& t, const Value& x);
// Sets lo, hi and out of an integer Number from its spec.
void value_range(Value& x);
// The term's value once its list gave v: an 'E' term with more numbers than
// values is false, a 'U' term holds by its count (kept as the 'U' count).
bool term_end(Walker& w, Term& t, bool v);
// The iterations a matched part at the current level runs over its questions.
int matched_iterations(const Walker& w, const std::vector<int>& questions);

}  // namespace zq::filter_detail
