/*
 * Reads a filter by recursive descent and evaluates it in the same pass. The entry point checks
 * the special forms, then goes down from OR chains through AND chains and operands to terms, whose
 * value lists have a small grammar of their own. The methods share the cursor, depth and first
 * error held in the Walker. They return whether the text could be read and hand back its truth
 * separately. Parts that the short-circuit passes over are still read, so that errors are found
 * and the cursor moves on. With a Builder set, each reading step also leaves its node there for
 * the step above to pick up.
 */
#include "casedata/filter/walker.h"

#include <algorithm>
#include <cstring>

#include "casedata/answers/codechars.h"
#include "casedata/filter/program.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/dates.h"

namespace zq::filter_detail {

namespace {

// Codes and date parts are cut here too. One more digit on a cut number gives at most 999999999,
// which still fits an int32_t, so the cut can be applied after each digit without overflow.
constexpr int kMaxNumber = 99999999;  // question numbers are cut here
constexpr char kTypes[] = "ADESTUVd";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One number read in both forms. When is_real is set, comparisons go by real, and v may be
// truncated or wrapped.
struct Num {
  int32_t v = 0;
  double real = 0;
  bool is_real = false;
};

using Op = Builder::Op;

// With eval false a method moves the cursor and builds nodes but reads no answers, and its v means
// nothing to the caller. b_ is null unless the text is being compiled.
class Walk {
 public:
  explicit Walk(Walker& w) : w_(w), ops_(w.ops), t_(w.text), b_(w.build) {}

  bool expression(bool eval, bool& v);

 private:
  // The '\0' at the end of the text ends every digit loop without a bounds test of its own.
  char cur() const { return w_.pos < t_.size() ? t_[w_.pos] : '\0'; }
  char next() const { return w_.pos + 1 < t_.size() ? t_[w_.pos + 1] : '\0'; }
  // An operator character that is '\0' matches nothing, not even the end of the text.
  bool at(char c) const { return c != '\0' && cur() == c; }
  bool at_end() const { return w_.pos >= t_.size(); }

  // Keeps the first error, as callers further up may fail again while unwinding. Positions count
  // from 1 and stay within the text: in a text of five characters, offset 2 gives 3 and offset 5
  // gives 5. Returns false so that callers can return it directly.
  bool fail(size_t at, const char* why) {
    if (w_.error == 0) {
      w_.error = at < t_.size() ? static_cast<int>(at) + 1 : static_cast<int>(t_.size());
      w_.why = why;
    }
    return false;
  }
  // Counts operands and value lists alike: (5(1)) reaches depth 3, for the bracket, the term and
  // its list. The caller lowers the depth again after a successful entry.
  bool enter() {
    if (++w_.depth > kFilterDepth) return fail(w_.pos, "brackets nested too deeply");
    return true;
  }
  // Printing: one element; for a question, whether it takes decimal answers.
  bool emit(int kind, std::string_view text, int32_t number = 0) const {
    if (!w_.checking || !w_.printer || !w_.printer->element) return false;
    return w_.printer->element(w_.printer->context, kind, text, number);
  }
  void op() {
    emit(kFilterOperator, t_.substr(w_.pos, 1));
    ++w_.pos;
  }
  // Compiling: the node just read, negated when a NOT stood before it.
  void negate_if(bool neg) {
    if (b_ && neg) b_->node = b_->negate(b_->node);
  }

  bool chain(bool eval, Op kind, char joiner, bool decides, bool (Walk::*part_of)(bool, bool&), bool& v);
  bool and_chain(bool eval, bool& v);
  bool operand(bool eval, bool& v);
  bool group(bool eval, bool& v);
  bool facility(bool& v);
  bool matched(bool eval, bool& v);
  bool term(bool eval, bool& v);
  bool question(int& qn, int term_flag);
  bool close_list(size_t start);
  bool values(Term& t, bool eval, bool& v);
  bool value_chain(Term& t, bool eval, bool& v);
  bool item(Term& t, bool eval, bool& v);
  bool value(Term& t, bool eval, bool& v);
  bool number(const Term& t, Num& n);
  void code(const Term& t, const Num& n, size_t at);
  bool date(const Term& t, int32_t first, size_t start, Num& n);
  bool text_value(Term& t, Value& x, size_t start);
  bool reference(Value& x);
  bool codes(std::vector<std::pair<int32_t, int32_t>>& out);

  Walker& w_;
  const FilterOps& ops_;
  std::string_view t_;
  Builder* b_;
};

// Parts joined by one connective: once a part's value is `decides`, the
// rest are walked but not evaluated.
bool Walk::chain(bool eval, Op kind, char joiner, bool decides, bool (Walk::*part_of)(bool, bool&), bool& v) {
  bool result = false;
  std::vector<int> parts;
  for (bool first = true;; first = false) {
    // The test of first is needed because result starts as false, which is the deciding value of
    // AND; without it an AND chain would evaluate nothing.
    bool live = eval && (first || result != decides);
    bool part = false;
    if (!(this->*part_of)(live, part)) return false;
    if (b_) parts.push_back(b_->node);
    // Plain assignment is enough: a part is live only while the parts before it left the outcome
    // open, so the last live part decides.
    if (live) result = part;
    if (!at(joiner)) break;
    op();
  }
  if (b_) b_->node = b_->join(kind, parts);
  v = result;
  return true;
}

// OR binds more loosely than AND: a OR b AND c is read as a OR (b AND c).
bool Walk::expression(bool eval, bool& v) { return chain(eval, Op::Or, ops_.or_c, true, &Walk::and_chain, v); }
bool Walk::and_chain(bool eval, bool& v) { return chain(eval, Op::And, ops_.and_c, false, &Walk::operand, v); }

bool Walk::operand(bool eval, bool& v) {
  if (!enter()) return false;
  bool neg = at(ops_.not_c);
  if (neg) op();
  bool r = false, ok = false;
  if (at('(') && next() == 'M')
    ok = matched(eval, r);
  else if (at('('))
    ok = group(eval, r);
  else if (at('*'))
    ok = facility(r);
  else if (is_digit(cur()))
    ok = term(eval, r);
  else
    ok = fail(w_.pos, at(')') ? "a ) with nothing before it" : "a question or a bracket is expected");
  --w_.depth;
  negate_if(neg);
  // For a part that is not evaluated this may give true after a NOT; the chain drops it, since it
  // takes values from live parts alone.
  v = r != neg;
  return ok;
}

bool Walk::group(bool eval, bool& v) {
  op();
  if (!expression(eval, v)) return false;
  if (!at(')')) return fail(w_.pos, "a ) is missing");
  op();
  return true;
}

// A facility part is kept for filter_facility and constrains nothing now.
bool Walk::facility(bool& v) {
  op();
  // The start skips the digits behind the star, and the end lies one past the part. In *12(3) the
  // range kept is 4 to 7, counted from 1, which covers (3).
  size_t from = w_.pos;
  while (from < t_.size() && is_digit(t_[from])) ++from;
  bool ignored = false;
  // Reads the part for its extent and errors without evaluating it.
  if (!operand(false, ignored)) return false;
  if (w_.facility_from == 0) {
    w_.facility_from = static_cast<int>(from) + 1;
    w_.facility_to = static_cast<int>(w_.pos) + 1;
  }
  // Replaces the node of the part just read, so that the compiled form does not evaluate its
  // contents either.
  if (b_) b_->node = b_->leaf(LeafKind::Always, 0);
  v = true;
  return true;
}

// Reads the group once without evaluating, to learn its questions and its end, then goes back and
// evaluates it once per iteration. Those repeats happen only outside checking, when emit is
// silent, so nothing is printed twice.
bool Walk::matched(bool eval, bool& v) {
  if (w_.levels >= kMatchLevels) return fail(w_.pos, "matched parts nested too deeply");
  op();
  emit(kFilterOperator, t_.substr(w_.pos, 1));
  ++w_.pos;
  size_t start = w_.pos;
  std::vector<int> questions;
  // A nested part gathers its questions in a list of its own, then adds them to the outer one, so
  // that the outer iterations cover them as well.
  std::vector<int>* outer = w_.collect;
  w_.collect = &questions;
  bool ignored = false;
  // The compiled level is counted apart, because w_.levels is raised only during evaluation and
  // this first reading leaves it unchanged.
  int level = b_ ? b_->matched_depth++ : 0;
  bool ok = expression(false, ignored);
  if (b_) --b_->matched_depth;
  w_.collect = outer;
  if (outer) outer->insert(outer->end(), questions.begin(), questions.end());
  if (!ok) return false;
  if (!at(')')) return fail(w_.pos, "a ) is missing");
  op();
  if (b_) b_->node = b_->matched(level, b_->node, questions);
  size_t end = w_.pos;
  v = false;
  if (!eval) return true;
  level = w_.levels;
  // Must come before levels is raised: the count is taken over the part of the field that the
  // enclosing iterations select. Without iterations the part is false.
  int n = matched_iterations(w_, questions);
  std::vector<int> hits;
  ++w_.levels;
  for (int k = 1; k <= n && ok; ++k) {
    w_.iteration[level] = k;
    w_.pos = start;
    bool hit = false;
    ok = expression(true, hit);
    if (ok && hit) hits.push_back(k);
  }
  --w_.levels;
  // Goes on behind the closing bracket, also when there was no iteration to bring the cursor
  // there.
  w_.pos = end;
  w_.counted(level, static_cast<int>(hits.size()));
  if (level == 0) w_.top_matches = hits;
  v = !hits.empty();
  return ok;
}

// A question number at the cursor, checked, referred and printed.
bool Walk::question(int& qn, int term_flag) {
  size_t at0 = w_.pos;
  if (!is_digit(cur())) return fail(w_.pos, "a question number is expected");
  qn = 0;
  while (is_digit(cur())) {
    qn = std::min(qn * 10 + (cur() - '0'), kMaxNumber);
    ++w_.pos;
  }
  if (w_.collect) w_.collect->push_back(qn);
  // A highest question of 0 means no limit. This error is stored as a negative position, which
  // sets it apart from those of fail: a number at offset 4 gives -5.
  if (w_.max_question > 0 && qn > w_.max_question) {
    if (w_.error == 0) {
      w_.error = -(static_cast<int>(at0) + 1);
      w_.why = "the question number is above the highest";
    }
    return false;
  }
  // A term passes -1 here and calls the routine itself, because its flag depends on the type
  // letter, which has not been read yet.
  if (w_.routine && term_flag >= 0) w_.routine(qn, w_.ref_value, term_flag, static_cast<int>(at0) + 1);
  return true;
}

bool Walk::term(bool eval, bool& v) {
  Term t;
  size_t qpos = w_.pos;
  if (!question(t.qn, -1)) return false;
  emit(kFilterQuestion, t_.substr(qpos, w_.pos - qpos), t.qn);
  // strchr also finds the terminating '\0' of kTypes, so the end of the text needs the second
  // test.
  if (std::strchr(kTypes, cur()) && cur() != '\0') {
    t.type = cur();
    emit(kFilterType, t_.substr(w_.pos, 1));
    ++w_.pos;
  }
  if (w_.routine) w_.routine(t.qn, w_.ref_value, t.type == 0 || t.type == 'E' ? 1 : 0, static_cast<int>(qpos) + 1);
  if (!at('(')) return fail(w_.pos, "a ( or a term type is expected");
  // Needs the question and type already set, as both choose the field to read.
  if (eval) term_begin(w_, t);
  // The values of this term are appended from here on, nested lists included, so the start index
  // must be taken before the list is read.
  int first = b_ ? static_cast<int>(b_->out.values.size()) : 0;
  if (!values(t, eval, v)) return false;
  if (b_) b_->node = b_->term(t.type, t.qn, first, b_->node);
  if (eval) v = term_end(w_, t, v);
  return true;
}

// The ")" that closes a value list opened at start.
bool Walk::close_list(size_t start) {
  if (at(')')) {
    op();
    return true;
  }
  // An unclosed list at the end of the text goes to fatal_error during evaluation; a checking run
  // records it as an ordinary error.
  if (at_end() && !w_.checking)
    fatal_error(kErrValueListNotClosed, static_cast<int>(start) + 1, static_cast<int>(w_.pos) + 1, static_cast<int>(t_.size()),
                std::string(t_));
  return fail(w_.pos, at_end() ? "a ) is missing" : "a connective or ) is expected");
}

bool Walk::values(Term& t, bool eval, bool& v) {
  size_t start = w_.pos;
  if (!enter()) return false;
  op();
  bool ok = value_chain(t, eval, v) && close_list(start);
  --w_.depth;
  return ok;
}

// Does the work of two nested chains in one loop, with the exception for 'U'. For 1 OR 2 AND 3,
// when 1 holds, 2 and 3 are read but not evaluated; when 1 fails, 3 is evaluated only if 2 holds.
bool Walk::value_chain(Term& t, bool eval, bool& v) {
  // 'U' counts over every value: nothing is passed over.
  bool all = t.type == 'U';
  bool result = false;
  std::vector<int> ors, ands;
  for (bool first = true;; first = false) {
    bool and_result = false;
    bool live_or = eval && (all || first || !result);
    ands.clear();
    for (bool first_and = true;; first_and = false) {
      bool live = live_or && (all || first_and || and_result);
      bool part = false;
      if (!item(t, live, part)) return false;
      if (b_) ands.push_back(b_->node);
      if (live) and_result = part;
      if (!at(ops_.and_c)) break;
      op();
    }
    if (b_) ors.push_back(b_->join(Op::And, ands));
    // Outside 'U' an AND group is live only while result is false, so its value can simply replace
    // it.
    if (live_or) result = all ? result || and_result : and_result;
    if (!at(ops_.or_c)) break;
    op();
  }
  if (b_) b_->node = b_->join(Op::Or, ors);
  v = result;
  return true;
}

bool Walk::item(Term& t, bool eval, bool& v) {
  // Takes the NOT only when it stands before a bracket; before a single value it is left for
  // value(), which keeps it in the value itself.
  bool neg = at(ops_.not_c) && next() == '(';
  if (neg) op();
  if (!at('(')) return value(t, eval, v);
  if (!values(t, eval, v)) return false;
  negate_if(neg);
  v = v != neg;
  return true;
}

// One value read into x, then evaluated when it is live.
bool Walk::value(Term& t, bool eval, bool& v) {
  size_t start = w_.pos;
  Value x;
  Spec& s = x.spec;
  x.neg = s.neg = at(ops_.not_c);
  if (s.neg) op();
  bool compared = at(ops_.gt) || at(ops_.lt) || at(ops_.eq);
  if (at(ops_.gt) || at(ops_.lt)) {
    // EQ behind GT or LT raises the index by one: GT EQ gives 2 and LT EQ gives 4. EQ alone leaves
    // 0, plain equality.
    s.cmp = at(ops_.gt) ? 1 : 3;
    op();
  }
  if (at(ops_.eq)) {
    if (s.cmp) ++s.cmp;
    op();
  }
  // Counted for values that are not evaluated too, since 'E' goes by the place in the list and
  // term_end compares the field's numbers with the full count.
  x.index = ++t.values;
  bool numeric = is_digit(cur()) || (at('-') && is_digit(next()));
  if (!numeric && compared) return fail(w_.pos, "a number is expected");
  if (!numeric && at(ops_.ref)) {
    if (!reference(x)) return false;
  } else if (!numeric && at(ops_.textref)) {
    op();
    x.kind = ValueKind::TextReference;
    size_t qpos = w_.pos;
    if (!question(x.qn, 0)) return false;
    emit(kFilterQuestion, t_.substr(qpos, w_.pos - qpos), x.qn);
  } else if (!numeric) {
    if (!text_value(t, x, start)) return false;
  } else {
    Num from, to;
    size_t from_at = w_.pos;
    if (!number(t, from)) return false;
    // A single number is the range from itself to itself.
    to = from;
    if (!compared) code(t, from, from_at);
    if (at(ops_.to)) {
      op();
      if (!(is_digit(cur()) || (at('-') && is_digit(next())))) return fail(w_.pos, "a number is expected");
      size_t to_at = w_.pos;
      if (!number(t, to)) return false;
      code(t, to, to_at);
    }
    s.from = from.v;
    s.to = to.v;
    // One real bound makes the whole comparison real, as in 1 TO 2.5; rfrom and rto are therefore
    // filled for integers as well.
    s.real = from.is_real || to.is_real;
    s.rfrom = from.real;
    s.rto = to.real;
  }
  // Must come before x is moved into the builder.
  v = eval && value_holds(w_, t, x);
  if (b_) b_->node = b_->value(std::move(x));
  return true;
}

bool Walk::number(const Term& t, Num& n) {
  size_t start = w_.pos;
  bool sign = at('-');
  if (sign) ++w_.pos;
  // Unsigned, so that a long run of digits wraps with a defined result. Nine digits fit an
  // int32_t; from ten on the number counts as real and v is not compared.
  uint32_t v = 0;
  int digits = 0;
  while (is_digit(cur())) {
    v = v * 10 + static_cast<uint32_t>(cur() - '0');
    n.real = n.real * 10 + (cur() - '0');
    ++digits;
    ++w_.pos;
  }
  n.is_real = sign || digits > 9;
  if ((t.type == 'D' || t.type == 'd') && !sign && (at('/') || at(':')))
    return date(t, static_cast<int32_t>(v), start, n);
  // For 12.5 this leaves v at 12 and makes real 12.5. A point without a digit behind it is not
  // taken as part of the number.
  if (at('.') && is_digit(next())) {
    ++w_.pos;
    double scale = 1;
    while (is_digit(cur())) {
      scale /= 10;
      n.real += (cur() - '0') * scale;
      ++w_.pos;
    }
    n.is_real = true;
  }
  if (sign) n.real = -n.real;
  n.v = static_cast<int32_t>(sign ? 0u - v : v);
  emit(kFilterNumber, t_.substr(start, w_.pos - start), n.v);
  return true;
}

// A code that a term of no type or of type 'E' names, asked of the code
// routine: the first one refused is kept.
void Walk::code(const Term& t, const Num& n, size_t at) {
  // A refusal does not stop the reading. Its position is kept negative and counted from 1, so a
  // code at offset 3 gives -4.
  if (!w_.codes || w_.code_refused != 0 || n.is_real || (t.type != 0 && t.type != 'E')) return;
  if (w_.codes(t.qn, n.v) != 0) w_.code_refused = -(static_cast<int>(at) + 1);
}

// A date value: its parts in the installation's order; 'd' has no day.
bool Walk::date(const Term& t, int32_t first, size_t start, Num& n) {
  int count = t.type == 'd' ? 2 : 3;
  int32_t part[3] = {first, 0, 0};
  for (int i = 1; i < count; ++i) {
    if (!(at('/') || at(':')) || !is_digit(next())) return fail(w_.pos, "a date is not complete");
    ++w_.pos;
    int32_t p = 0;
    while (is_digit(cur())) {
      p = std::min(p * 10 + (cur() - '0'), kMaxNumber);
      ++w_.pos;
    }
    part[i] = p;
  }
  int order = rt_config().date_format;
  // The day stays 1 for 'd', so such a date stands for the first of its month.
  int y = 0, m = 0, d = 1;
  if (count == 3) {
    // Order 1 is month, day, year; 2 is year, month, day; any other is day, month, year. So
    // 3/4/2020 is 4 March under order 1 and 3 April under order 0.
    if (order == 1) y = part[2], m = part[0], d = part[1];
    else if (order == 2) y = part[0], m = part[1], d = part[2];
    else y = part[2], m = part[1], d = part[0];
  } else {
    if (order == 2) y = part[0], m = part[1];
    else y = part[1], m = part[0];
  }
  // Marks the form as depending on the date order and century, so that it is made again when
  // either changes.
  if (b_) b_->out.dates = true;
  if (y < 100) y += installation_century();
  int32_t minutes = date_to_minutes(y, m, d, 0, 0);
  CalendarRec back;
  minutes_to_date(minutes, &back);
  // Converting back catches dates the calendar lacks, such as 30 February, which cannot return
  // with the same day and month. A result of 0 minutes is refused too.
  if (minutes == 0 || back.year != y || back.month != m || back.day != d) return fail(start, "there is no such date");
  n.v = minutes;
  n.real = minutes;
  n.is_real = false;
  emit(kFilterCopy, t_.substr(start, w_.pos - start));
  return true;
}

// ANSWERED, HASTEXT, a quoted text or SPECIAL n.
bool Walk::text_value(Term& t, Value& x, size_t start) {
  TextTest& test = x.test;
  x.kind = ValueKind::Text;
  if (at(ops_.answered) || at(ops_.hastext)) {
    test.kind = at(ops_.answered) ? TextTestKind::Answered : TextTestKind::HasText;
    op();
  } else if (at('"')) {
    // The text ends at the next quote; there is no way to write a quote inside it.
    size_t close = t_.find('"', w_.pos + 1);
    if (close == std::string_view::npos) return fail(w_.pos, "a text is not closed");
    // A view into the filter's text, which must therefore outlive the value.
    test.value = t_.substr(w_.pos + 1, close - w_.pos - 1);
    test.at_start = t.type == 'E';
    emit(kFilterText, test.value);
    w_.pos = close + 1;
  } else if (at(ops_.special)) {
    op();
    size_t at0 = w_.pos;
    int n = 0;
    while (is_digit(cur()) && n < 100) n = n * 10 + (t_[w_.pos++] - '0');
    if (n < 1 || n > 9) return fail(at0, "a special code is 1 to 9");
    emit(kFilterNumber, t_.substr(at0, w_.pos - at0), n);
    x.kind = ValueKind::Special;
    x.special = n;
  } else {
    // Points at the start of the value, before any NOT that was read.
    return fail(start, "a value is expected");
  }
  return true;
}

// The codes left out of a reference: numbers and ranges (two codes with a
// '/' or TO between them) joined by OR.
bool Walk::codes(std::vector<std::pair<int32_t, int32_t>>& out) {
  op();
  while (!at(']')) {
    if (!is_digit(cur())) return fail(w_.pos, at_end() ? "a ] is missing" : "only codes stand in [ ]");
    int32_t a = 0;
    size_t at0 = w_.pos;
    while (is_digit(cur())) a = std::min(a * 10 + (t_[w_.pos++] - '0'), kMaxNumber);
    // The printer gets the low 15 bits with all higher bits set, so code 5 is passed as -32763.
    // The list itself keeps the full code.
    emit(kFilterNumber, t_.substr(at0, w_.pos - at0), static_cast<int32_t>(0xFFFF8000u | static_cast<uint32_t>(a & 0x7FFF)));
    int32_t b = a;
    if (at('/') || at(ops_.to)) {
      op();
      if (!is_digit(cur())) return fail(w_.pos, "a code is expected");
      b = 0;
      while (is_digit(cur())) b = std::min(b * 10 + (t_[w_.pos++] - '0'), kMaxNumber);
    }
    // Both ends are left out: 7 is stored as 7 to 7, and 3/6 as 3 to 6.
    out.push_back({a, b});
    if (at(ops_.or_c)) op();
    else if (!at(']')) return fail(w_.pos, at_end() ? "a ] is missing" : "only codes stand in [ ]");
  }
  op();
  return true;
}

// REF n [ALL] [[codes]].
bool Walk::reference(Value& x) {
  op();
  x.kind = ValueKind::Reference;
  size_t qpos = w_.pos;
  if (!question(x.qn, 0)) return false;
  emit(kFilterQuestion, t_.substr(qpos, w_.pos - qpos), x.qn);
  x.all = at(ops_.all);
  if (x.all) op();
  return !at('[') || codes(x.left_out);
}

}  // namespace

bool Walker::run(bool& value) {
  value = false;
  // An empty filter holds, also when checking. Returning here also means fail works on a text of
  // at least one character, so its positions are never 0.
  if (text.empty()) {
    value = true;
    return true;
  }
  Walk walk(*this);
  // The rest of the text goes to the rank check unread; a checking run accepts it and leaves value
  // false.
  if (text[0] == ops.ranks) {
    if (!checking) value = rank_unique_check(text.substr(1), ops.to) == 1;
    return true;
  }
  if (text[0] == 'F') {
    error = 1;
    why = "facility filters are not available";
    return false;
  }
  if (!walk.expression(!checking, value)) {
    value = false;
    return false;
  }
  // The expression stops at the first character that cannot continue it, so leftover text is an
  // error even though all before it was read well.
  if (pos < text.size()) {
    error = static_cast<int>(pos) + 1;
    why = text[pos] == ')' ? "a ) without its (" : "a connective is expected";
    value = false;
    return false;
  }
  return true;
}

}  // namespace zq::filter_detail
