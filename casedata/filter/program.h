// The compiled form of a filter: its text read once (by the walker, which
// checks it as it goes) into lists of steps, each step a term, a value, a
// matched part or a facility part with the step to go on to when it holds
// and when it does not, so that evaluating it reads no text and decides
// with the walker's short-circuit: the same terms and values, in the same
// order. Compiled forms are kept by their text (a questionnaire's
// conditions and quotas are fixed texts) until the operator characters
// change; a text the walker refuses is left to the walker, which says why
// at every evaluation as before. Nothing of the compiled form comes from
// the questionnaire: question numbers are mapped, fields read and special
// codes resolved at each evaluation. Dates are turned into minutes with the
// installation's date order and century, so a form that holds dates is
// made again when either changes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "casedata/filter/terms.h"

namespace zq::filter_detail {

// Where a step goes on to: another step, or the end of its list with its
// answer.
constexpr int kHolds = -1;
constexpr int kFails = -2;

// Number: a numeric value of a term that compares each number of its field
// (no type, D, d or T), evaluated without asking what kind it is; Range the
// same compared as an integer.
enum class LeafKind : uint8_t { Term, Value, Number, Range, Matched, Always };

// One step: what it evaluates (index into terms, values or matched) and
// where it goes on to when that holds and when not.
struct Step {
  LeafKind kind = LeafKind::Always;
  int index = 0;
  int on_true = kHolds, on_false = kFails;
};

// A term: its question, type, values (values[first .. first + count)) and
// the first of the steps over them (none for 'U', which evaluates every
// value).
struct TermCode {
  char type = 0;
  int qn = 0;
  int first = 0, count = 0;
  int steps = -1;
};

// A matched part: its level, the first step of its group and the questions
// that name its iterations.
struct MatchedCode {
  int level = 0;
  int steps = -1;
  std::vector<int> questions;
};

enum class FilterForm : uint8_t { Walker, Empty, Ranks, Steps };

struct CompiledFilter {
  FilterForm form = FilterForm::Walker;
  std::string_view text;    // the kept text the form was read from
  std::vector<Step> steps;  // every list of steps, the whole filter's first
  std::vector<TermCode> terms;
  std::vector<Value> values;
  std::vector<MatchedCode> matched;
  // The first facility part (1-based, as the walker marks it).
  int facility_from = 0, facility_to = 0;
  // Dates were read with this order and century.
  bool dates = false;
  int date_format = 0, century = 0;
};

// What the walker hands over while it reads a text to be compiled: the
// parse tree of its connectives and NOTs over the leaves. Each reading step
// leaves the node it read in `node`.
struct Builder {
  enum class Op : uint8_t { Leaf, Or, And, Not };
  struct Node {
    Op op = Op::Leaf;
    LeafKind kind = LeafKind::Always;
    int index = 0;
    std::vector<int> kids;
  };
  CompiledFilter& out;
  std::vector<Node> nodes;
  std::vector<int> term_roots, matched_roots;  // the value tree of each term, the group of each matched part
  int node = -1;
  int matched_depth = 0;
  bool refused = false;  // something only the walker evaluates (matched parts nested too deeply)

  explicit Builder(CompiledFilter& f) : out(f) {}
  int leaf(LeafKind kind, int index);
  int join(Op op, const std::vector<int>& kids);
  int negate(int n);
  int value(Value&& v);
  int term(char type, int qn, int first, int root);
  int matched(int level, int root, std::vector<int> questions);
};

// The compiled form of a text under the operator set in force (made on its
// first use and kept).
const CompiledFilter& compiled_filter(std::string_view text, const FilterOps& ops);
// Forgets every compiled form (the operator set changed, or a reset).
void compiled_filters_clear();
// Evaluates a compiled form that is not left to the walker into value,
// with w as the evaluation's state (its matches, counts and record).
void compiled_run(const CompiledFilter& f, Walker& w, bool& value);
// The list of steps from `first` over terms, matched and facility parts
// (terms.cpp).
bool steps_hold(const CompiledFilter& f, int first, Walker& w);

}  // namespace zq::filter_detail
