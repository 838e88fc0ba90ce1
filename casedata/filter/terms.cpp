// Terms and values over the answers: the comparisons, counts, texts and
// references of the filter language (filter.h), the parts of a field that
// matched parts read, and the compiled form's steps over them (kept in one
// file with them, so that the steps' loop reaches the comparisons without
// a call at every level).
#include "casedata/filter/terms.h"

#include <algorithm>
#include <climits>

#include "casedata/answers/codechars.h"
#include "casedata/filter/program.h"

namespace zq::filter_detail {

namespace {

constexpr int kMask[5] = {5, 3, 1, 6, 4};  // comparison index: none/EQ, GT, GT EQ, LT, LT EQ
constexpr int kMaxIterations = 10000;
constexpr int32_t kEmptyReference = 9999;

bool fits(const Spec& s, int32_t x, double real) {
  int e = 0;
  if (s.real)
    e = real < s.rfrom ? 1 : real <= s.rto ? 2 : 4;
  else
    e = x < s.from ? 1 : x <= s.to ? 2 : 4;
  return ((e & kMask[s.cmp]) == 0) != s.neg;
}

// Piece k (from 1) of a part split at its loop field characters.
std::string_view loop_piece(std::string_view part, int k) {
  size_t from = 0;
  int piece = 1;
  for (size_t i = 0; i <= part.size(); ++i) {
    if (i < part.size() && !is_loop_field_char(static_cast<unsigned char>(part[i]))) continue;
    if (piece == k) return part.substr(from, i - from);
    ++piece;
    from = i + 1;
  }
  return {};
}

int loop_pieces(std::string_view part) {
  if (part.empty()) return 0;
  int n = 1;
  for (char c : part) n += is_loop_field_char(static_cast<unsigned char>(c)) ? 1 : 0;
  return n;
}

std::string_view behind_last_loop_char(std::string_view f) {
  for (size_t i = f.size(); i-- > 0;)
    if (is_loop_field_char(static_cast<unsigned char>(f[i]))) return f.substr(i + 1);
  return f;
}

// The part of a field for the matched parts of levels 0 .. upto - 1.
std::string_view level_part(const Walker& w, std::string_view f, int upto) {
  for (int l = 0; l < upto; ++l) f = l == 0 ? answer_iteration(f, w.iteration[0]) : loop_piece(f, w.iteration[l]);
  return f;
}

// The numbers of a term's field in turn: the kept ones, then those read on
// (kept as well while there is room), then the rest read again from where
// the kept ones end.
class Numbers {
 public:
  explicit Numbers(Term& t) : t_(t) {}
  bool next(int32_t& value, double& real) {
    if (k_ < t_.kept) {
      value = t_.number_value[k_];
      real = t_.number_real[k_];
      ++k_;
      return true;
    }
    if (t_.all_read) return false;
    AnswerNumber n;
    if (k_ < kTermNumbers) {
      if (!answer_next_number(t_.cursor, n)) {
        t_.all_read = true;
        return false;
      }
      t_.number_value[k_] = value = n.value;
      t_.number_real[k_] = real = n.real;
      t_.kept = ++k_;
      return true;
    }
    if (!beyond_) {
      beyond_ = true;
      rest_ = t_.cursor;
    }
    if (!answer_next_number(rest_, n)) return false;
    value = n.value;
    real = n.real;
    return true;
  }

 private:
  Term& t_;
  int k_ = 0;
  bool beyond_ = false;
  AnswerCursor rest_;
};

// Whether one of the field's numbers passes: the kept ones first, then
// those read on (kept while there is room), then the rest.
template <class Passes>
bool any_number(Term& t, Passes passes) {
  for (int k = 0; k < t.kept; ++k)
    if (passes(t.number_value[k], t.number_real[k])) return true;
  if (t.all_read) return false;
  AnswerNumber n;
  while (t.kept < kTermNumbers) {
    if (!answer_next_number(t.cursor, n)) {
      t.all_read = true;
      return false;
    }
    t.number_value[t.kept] = n.value;
    t.number_real[t.kept++] = n.real;
    if (passes(n.value, n.real)) return true;
  }
  AnswerCursor rest = t.cursor;
  while (answer_next_number(rest, n))
    if (passes(n.value, n.real)) return true;
  return false;
}

// Whether one of the field's numbers lies in an integer Number's range.
bool any_in_range(Term& t, const Value& x) {
  return any_number(t, [&](int32_t v, double) { return (v >= x.lo && v <= x.hi) != x.out; });
}

// Whether one of the field's numbers fits.
bool any_fits(Term& t, const Spec& s) {
  return any_number(t, [&](int32_t v, double real) { return fits(s, v, real); });
}

bool numeric_holds(Term& t, const Spec& s) {
  switch (t.type) {
    case 'A': {
      int items = answer_item_count(t.field);
      return fits(s, items, items);
    }
    case 'S':
    case 'V': return fits(s, static_cast<int32_t>(t.field.size()), static_cast<double>(t.field.size()));
    default: break;
  }
  Numbers numbers(t);
  int32_t value = 0;
  double real = 0;
  if (t.type == 'E') {
    // The number in the value's own place: false when the field has fewer.
    for (int i = 0; i < t.value_index; ++i)
      if (!numbers.next(value, real)) return false;
    return fits(s, value, real);
  }
  if (t.type == 'U') {
    Spec range = s;
    range.cmp = 0;
    range.neg = false;
    while (numbers.next(value, real)) t.total += fits(range, value, real) ? 1 : 0;
    return t.total > 0;
  }
  return any_fits(t, s);
}

// A text test of the field; 'U' terms count the tests that hold.
bool text_holds(Term& t, const TextTest& test) {
  bool v = answer_text_test(t.field, test);
  if (t.type == 'U' && v) ++t.total;
  if (t.type == 'U') v = t.total > 0;
  return v;
}

// SPECIAL n: with the sample layer's rule, n + the highest code of a
// question not flagged for special codes, else the special code itself.
bool special_holds(Term& t, int n) {
  const AnswerSource& src = answers_state().source;
  bool flagged = src.flags && (src.flags(t.qn) & 4);
  if (filter_state().special_as_numbers && !flagged) {
    Spec s;
    s.from = s.to = n + (src.highest_code ? src.highest_code(t.qn) : 0);
    return numeric_holds(t, s);
  }
  TextTest test;
  test.kind = TextTestKind::Special;
  test.special = n;
  return text_holds(t, test);
}

// REF n: the numbers of question n's field, each a value of its own, joined
// by OR (by AND with ALL), the codes left out passed over.
bool reference_holds(const Walker& w, Term& t, const Value& x) {
  std::vector<int32_t> numbers;
  AnswerCursor c{term_field(w, filter_question_map(x.qn))};
  AnswerNumber n;
  while (answer_next_number(c, n)) {
    bool out = std::any_of(x.left_out.begin(), x.left_out.end(),
                           [&](auto r) { return n.value >= r.first && n.value <= r.second; });
    if (!out) numbers.push_back(n.value);
  }
  if (c.field.empty()) numbers.push_back(kEmptyReference);
  bool result = x.all;
  for (int32_t v : numbers) {
    Spec s;
    s.neg = x.neg;
    s.from = s.to = v;
    bool holds = numeric_holds(t, s);
    result = x.all ? result && holds : result || holds;
  }
  return result;
}

// TEXTREF n: question n's first text item, as a text pattern.
bool text_reference_holds(const Walker& w, Term& t, const Value& x) {
  std::string_view f = term_field(w, filter_question_map(x.qn));
  const char quote = static_cast<char>(code_chars().quote);
  size_t open = f.find(quote);
  size_t close = open == std::string_view::npos ? open : f.find(quote, open + 1);
  TextTest test;
  if (close != std::string_view::npos) test.value = f.substr(open + 1, close - open - 1);
  test.at_start = t.type == 'E';
  return answer_text_test(t.field, test);
}

}  // namespace

namespace {
inline std::string_view field_of(const Walker& w, int qn) {
  std::string_view f = answer_field(qn);
  if (w.levels == 0) return f;
  return behind_last_loop_char(level_part(w, f, w.levels));
}
}  // namespace

std::string_view term_field(const Walker& w, int qn) { return field_of(w, qn); }

namespace {
inline void begin(Walker& w, Term& t) {
  if (w.sms && (t.type == 'T' || t.qn == 0) && sms_record_value(*w.sms, t.qn, w.record_value))
    t.field = w.record_value;
  else
    t.field = w.levels == 0 ? filter_field(t.qn) : field_of(w, filter_question_map(t.qn));
  t.cursor = AnswerCursor{t.field};
}
}  // namespace

void term_begin(Walker& w, Term& t) { begin(w, t); }

// The numbers that fits() lets through, by the comparison index: below
// from is 1, from .. to 2, the rest 4 (so GT takes those at or above from
// and above to, and LT EQ those below from or up to to).
void value_range(Value& x) {
  const Spec& s = x.spec;
  const int64_t from = s.from, to = s.to, low = INT32_MIN, high = INT32_MAX;
  switch (s.cmp) {
    case 1: x.lo = std::max(from, to + 1), x.hi = high; break;
    case 2: x.lo = from, x.hi = high; break;
    case 3: x.lo = low, x.hi = from - 1; break;
    case 4: x.lo = low, x.hi = std::max(from - 1, to); break;
    default: x.lo = from, x.hi = to; break;
  }
  x.out = s.neg;
}

bool value_holds(const Walker& w, Term& t, const Value& x) {
  t.value_index = x.index;
  switch (x.kind) {
    case ValueKind::Number: return numeric_holds(t, x.spec);
    case ValueKind::Text: return text_holds(t, x.test) != x.neg;
    case ValueKind::Special: return special_holds(t, x.special) != x.neg;
    case ValueKind::Reference: return reference_holds(w, t, x);
    case ValueKind::TextReference: return text_reference_holds(w, t, x) != x.neg;
  }
  return false;
}

namespace {
inline bool end(Walker& w, Term& t, bool v) {
  if (t.type == 'E') {
    Numbers numbers(t);
    int32_t value = 0;
    double real = 0;
    int count = 0;
    while (numbers.next(value, real)) ++count;
    if (count > t.values) v = false;
  }
  if (t.type == 'U') {
    w.u_count = t.total;
    v = t.total > 0;
  }
  return v;
}
}  // namespace

bool term_end(Walker& w, Term& t, bool v) { return end(w, t, v); }

int matched_iterations(const Walker& w, const std::vector<int>& questions) {
  int n = 0;
  for (int q : questions) {
    std::string_view part = level_part(w, answer_field(filter_question_map(q)), w.levels);
    n = std::max(n, w.levels == 0 ? answer_iteration_count(part) : loop_pieces(part));
  }
  return std::min(n, kMaxIterations);
}

// ---- The compiled form's steps ----

namespace {

// A term's list of values: its steps evaluate values only.
bool values_hold(const CompiledFilter& f, int first, const Walker& w, Term& t) {
  int at = first;
  while (at >= 0) {
    const Step& s = f.steps[static_cast<size_t>(at)];
    const Value& x = f.values[static_cast<size_t>(s.index)];
    bool holds = s.kind == LeafKind::Range    ? any_in_range(t, x)
                 : s.kind == LeafKind::Number ? any_fits(t, x.spec)
                                              : value_holds(w, t, x);
    at = holds ? s.on_true : s.on_false;
  }
  return at == kHolds;
}

bool term_holds(const CompiledFilter& f, const TermCode& c, Walker& w) {
  Term t;
  t.type = c.type;
  t.qn = c.qn;
  t.values = c.count;
  begin(w, t);
  bool v = false;
  if (c.type == 'U') {
    for (int i = 0; i < c.count; ++i) value_holds(w, t, f.values[static_cast<size_t>(c.first + i)]);
  } else {
    v = values_hold(f, c.steps, w, t);
  }
  return end(w, t, v);
}

// The group once per iteration; the iterations in which it holds are the
// part's matches.
bool matched_holds(const CompiledFilter& f, const MatchedCode& m, Walker& w) {
  int n = matched_iterations(w, m.questions);
  std::vector<int> hits;
  ++w.levels;
  for (int k = 1; k <= n; ++k) {
    w.iteration[m.level] = k;
    if (steps_hold(f, m.steps, w)) hits.push_back(k);
  }
  --w.levels;
  w.counted(m.level, static_cast<int>(hits.size()));
  if (m.level == 0) w.top_matches = hits;
  return !hits.empty();
}

}  // namespace

bool steps_hold(const CompiledFilter& f, int first, Walker& w) {
  int at = first;
  while (at >= 0) {
    const Step& s = f.steps[static_cast<size_t>(at)];
    bool holds = true;
    if (s.kind == LeafKind::Term)
      holds = term_holds(f, f.terms[static_cast<size_t>(s.index)], w);
    else if (s.kind == LeafKind::Matched)
      holds = matched_holds(f, f.matched[static_cast<size_t>(s.index)], w);
    at = holds ? s.on_true : s.on_false;
  }
  return at == kHolds;
}

}  // namespace zq::filter_detail
