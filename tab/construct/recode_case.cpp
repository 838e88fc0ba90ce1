// The construction of one case: every constructed question, pass by pass,
// line by line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "casedata/filter/filter.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "tab/construct/construct.h"
#include "tab/construct/recode.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

// The failure with this number shows the notice of silence instead, so 199 are shown one by one.
constexpr long kChecksShown = 200;

// The case being constructed and the parts of the current pass.
struct CaseParts {
  std::vector<std::string>* answers = nullptr;
  // Question number and the piece it shows in the current pass. The views point into *answers, so
  // those answers must not change while a pass runs.
  std::vector<std::pair<int, std::string_view>> parts;
};
CaseParts g_parts;

// A view into the vector without the end mark, valid until that answer is replaced. A question
// outside the case gives an empty view.
std::string_view whole(int q) {
  std::vector<std::string>& a = *g_parts.answers;
  if (q < 0 || static_cast<size_t>(q) >= a.size()) return {};
  std::string_view v = a[static_cast<size_t>(q)];
  if (!v.empty() && static_cast<uint8_t>(v.back()) == code_chars().end) v.remove_suffix(1);
  return v;
}

std::string_view filter_source(int q) { return construct_part(q); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The pieces of an answer between loop field characters of levels 1 to
// level.
std::vector<std::string_view> passes_of(std::string_view a, int level) {
  std::vector<std::string_view> out;
  size_t from = 0;
  // The loop runs one past the end to store the last piece, so even an empty answer gives one
  // piece. A field character of a deeper level than `level` stays inside its piece.
  for (size_t i = 0; i <= a.size(); ++i) {
    int code = 0;
    if (i < a.size() && !(is_loop_field_char(static_cast<uint8_t>(a[i]), &code) && code - 64 <= level)) continue;
    out.push_back(a.substr(from, i - from));
    from = i + 1;
  }
  return out;
}

// The values of an answer part, count groups passed over.
std::vector<double> values_of(std::string_view a) {
  std::vector<double> out;
  for (size_t i = 0; i < a.size();) {
    if (!is_digit(a[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < a.size() && (is_digit(a[i]) || a[i] == '.')) ++i;
    out.push_back(std::strtod(std::string(a.substr(start, i - start)).c_str(), nullptr));
    // 3*2X,5 gives 3 and 5: the count after '*' is no value. Without a closing 'X' the rest of the
    // answer is dropped.
    if (i < a.size() && a[i] == '*') {
      size_t x = a.find('X', i);
      i = x == std::string_view::npos ? a.size() : x + 1;
    }
  }
  return out;
}

// A computed number as the answer's text: a whole number is rounded and
// held in 32 bits (a value beyond them stops at the nearest end).
std::string number_text(double v, bool real) {
  char buf[64];
  if (real) {
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
  }
  double r = std::round(v);
  if (!(r >= INT32_MIN)) r = INT32_MIN;  // also a value that is no number
  if (r > INT32_MAX) r = INT32_MAX;
  std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(r));
  return buf;
}

// The answer being built for one pass, with its codes.
struct PassAnswer {
  std::string text;
  bool given = false;
  int previous_code = 0;   // for 'S' lines
};

// Joins a piece with the list separator unless one already stands at the seam. A code with a count
// above 1 carries it: code 5 with count 3 gives 5*3X. Any piece, even an empty one, marks the pass
// as given.
void add_piece(PassAnswer& p, const std::string& piece, int count, bool code) {
  const char sep = static_cast<char>(code_chars().list);
  std::string add = piece;
  if (code && count > 1) add += "*" + std::to_string(count) + "X";
  bool drop = p.text.empty() || p.text.back() == sep || (!add.empty() && add[0] == sep);
  if (!drop) p.text += sep;
  p.text += add;
  p.given = true;
}

std::set<int> codes_in(std::string_view a) {
  std::set<int> out;
  for (double v : values_of(a)) out.insert(static_cast<int>(v));
  return out;
}

// A code placed by L6: '.' only when the pass does not hold it yet, 'X'
// taken out when it is there and added when it is not, '+' kept only when
// it was there.
void place_code(PassAnswer& p, int code, char l6, int count) {
  std::set<int> have = codes_in(p.text);
  if (l6 == '.' && have.count(code)) return;
  if (l6 == 'X' || l6 == '+') {
    bool had = have.erase(code) > 0;
    if (l6 == 'X' && !had) have.insert(code);
    if (l6 == '+' && had) have.insert(code);
    // The text is rebuilt from the set, so the codes come out in rising order and without their
    // counts.
    p.text.clear();
    for (int c : have) add_piece(p, std::to_string(c), 1, true);
    p.given = true;
    return;
  }
  add_piece(p, std::to_string(code), count, true);
}

// The rank of v among the values of a question's whole answer: 1 for the
// largest (for the smallest with `ascending`).
int rank_of(double v, int q, bool ascending) {
  // Equal values share a rank: among 5, 3, 3 and 1, ranked from the largest, both 3s are 2 and the
  // 1 is 4.
  int r = 1;
  for (double o : values_of(whole(q)))
    if (ascending ? o < v : o > v) ++r;
  return r;
}

int highest_of(int q) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return q > 0 && q < static_cast<int>(lq.t2.size()) ? lq.t2[static_cast<size_t>(q)] & 0x7FFF : 0;
}

void code_put(PassAnswer& p, const ConstructionLine& l, int code, double value, int count) {
  if (l.l4 == 'R' || l.l4 == 'r') code = rank_of(value, l.d5, l.l4 == 'r');
  // Numbers the combinations with the previous code: with highest code 9, previous code 2 and code
  // 3 the result is 3 + 10 * 2 = 23. The combined code becomes the new previous one, so a further
  // 'S' line builds on it.
  if (l.l4 == 'S') code = code + (highest_of(l.d5) + 1) * p.previous_code;
  p.previous_code = code;
  if (l.l10 == 'Z' && l.d1 < 0) {
    add_piece(p, " " + std::string(1, static_cast<char>(code_chars().blank)), 1, false);
    return;
  }
  place_code(p, code, l.l6, count);
}

// A code line: the codes D1 .. D3, or by the values of question D5.
void code_line(PassAnswer& p, const ConstructionLine& l, int count) {
  if (l.d1 < 0 && l.l4 != 'R' && l.l4 != 'r') {
    add_piece(p, std::to_string(count), 1, false);
    return;
  }
  if (l.d5 == 0) {
    int last = l.d3 > 0 ? l.d3 : l.d1;
    for (int c = l.d1; c <= last; ++c) code_put(p, l, c, 0, count);
    return;
  }
  // D9 is the top of the value range when set. Otherwise the range is as wide as the codes: D1 1,
  // D3 5 and D7 10 make 10 to 14, and value 12 becomes code 3. With neither D9 nor D3, only D7
  // itself fits and gives D1.
  int high = l.d9 != 0 ? l.d9 : (l.d3 ? l.d7 + l.d3 - l.d1 : l.d7);
  for (double v : values_of(construct_part(l.d5))) {
    if (!l.ranked && (v < l.d7 || v > high)) continue;
    int code = l.d3 ? static_cast<int>(v) - l.d7 + l.d1 : l.d1;
    code_put(p, l, code, v, count);
  }
}

// A copy of question n's answer part (L4 a code letter, 'Z' or '[').
std::string copy_piece(const ConstructionLine& l) {
  std::string c(construct_part(l.d3));
  if (l.l4 == '[') {
    size_t open = l.right.find('[');
    int start = 1, length = 32000;
    if (open != std::string::npos) std::sscanf(l.right.c_str() + open + 1, "%d,%d", &start, &length);
    c = start - 1 < static_cast<int>(c.size()) ? c.substr(static_cast<size_t>(std::max(0, start - 1)), static_cast<size_t>(std::max(0, length))) : "";
  } else if (l.l4 >= 'A' && l.l4 <= 'Y') {
    // Turns the list separators into the loop field character of the letter's level: 'A' is 64 +
    // 1, the same character construct_one writes between passes at level 1.
    for (char& ch : c)
      if (static_cast<uint8_t>(ch) == code_chars().list) ch = static_cast<char>(code_chars().code_base + l.l4);
  }
  return c;
}

void assignment(PassAnswer& p, const ConstructedQuestion& c, const ConstructionLine& l, int count) {
  if (!l.right.empty() && l.right[0] == '"') {
    std::string lit = l.right.substr(1);
    if (!lit.empty() && lit.back() == '"') lit.pop_back();
    add_piece(p, " " + lit, 1, false);
    return;
  }
  if (l.copy) {
    add_piece(p, copy_piece(l), 1, false);
    return;
  }
  uint64_t mask = 0;
  bool mask_q = c.value_coded && c.codes.kind == ValueCodes::kMasks;
  double v = expr_eval(c, l.right, mask_q ? &mask : nullptr);
  if (c.value_coded) {
    // value_code gets the first source question's text up to its first quote, or all of it when
    // there is none. refs holds ranked questions negated, hence the abs.
    std::string text(construct_part(std::abs(c.refs.empty() ? 0 : c.refs[0])));
    int code = value_code(c, l, v, mask, text.substr(0, text.find('"')));
    if (code < 0) {
      tab_say(kPanelRecodePatternNoFit, {c.question, recode_state().constructed + 1});
      code = 0;
    }
    add_piece(p, std::to_string(code), count, true);
  } else if (l.d1 < 0) {
    add_piece(p, " " + number_text(v, (c.flags & kQfNumeric) != 0), 1, false);
  } else {
    // D1 carries the result as a factor: D1 4 and value 2.5 give 4*2.5X, value 1 gives just 4.
    std::string piece = std::to_string(l.d1);
    if (v != 1) piece += "*" + number_text(v, true) + "X";
    add_piece(p, piece, 1, false);
  }
}

// The items a condition matched: its 'U' count, its matches, or 1.
int matched_items() {
  // Reads what the last filter left behind, so it must follow filter_true directly. The result is
  // never below 1.
  const FilterState& f = filter_state();
  if (f.u_count > 0) return f.u_count;
  return std::max<int>(1, static_cast<int>(f.matches.size()));
}

// The answer check of a pass's answer: 0, or the check's code.
int answer_check(const ConstructedQuestion& c, std::string_view a) {
  // Numeric questions hold values, not codes, and pass unchecked.
  if (c.flags & kQfNumeric) return 0;
  // Results below: 1 for a character that does not belong, 3 for a code above the highest, 4 for a
  // list in a question without kQfMulti, 7 for a code repeated where codes must be distinct.
  // check_failed takes them as 1-based places in check_texts.
  const CodeChars& cc = code_chars();
  std::set<int> seen;
  int items = 0;
  for (size_t i = 0; i < a.size();) {
    char ch = a[i];
    if (is_digit(ch)) {
      int n = 0;
      while (i < a.size() && is_digit(a[i])) n = n * 10 + (a[i++] - '0');
      ++items;
      if (n > c.highest) return 3;
      if ((c.flags & kQfMulti) && (c.flags & kQfDistinct) && !seen.insert(n).second) return 7;
      if (i < a.size() && a[i] == '*') {
        size_t x = a.find('X', i);
        i = x == std::string_view::npos ? a.size() : x + 1;
      }
      continue;
    }
    uint8_t b = static_cast<uint8_t>(ch);
    if (b == cc.list) {
      if (!(c.flags & kQfMulti)) return 4;
    } else if (!(ch == ' ' || b == cc.blank || is_loop_field_char(b))) {
      return 1;
    }
    ++i;
  }
  return 0;
}

void check_failed(int code, const ConstructedQuestion& c) {
  RecodeState& r = recode_state();
  ++r.failures;
  if (r.failures > kChecksShown) return;
  if (r.failures == kChecksShown) {
    tab_say(kPanelRecodeChecksSilent);
    return;
  }
  const auto& texts = construct_state().check_texts;
  std::string what = code >= 1 && code <= static_cast<int>(texts.size()) ? texts[static_cast<size_t>(code - 1)] : "";
  // constructed grows only when a case is finished, so + 1 is this case's place among those
  // constructed.
  tab_say(kPanelRecodeCheckFailed, {what, c.question, r.constructed + 1});
}

// The answer of one pass.
std::string pass_answer(const ConstructedQuestion& c) {
  PassAnswer p;
  for (const ConstructionLine& l : c.lines) {
    // A 'Z' line is a fallback: it runs only while no earlier line of this pass has given a piece.
    if (l.l10 == 'Z' && p.given) continue;
    int count = 1;
    if (!l.condition.empty()) {
      if (!filter_true(l.condition)) continue;
      count = matched_items();
    }
    if (l.assignment) assignment(p, c, l, count);
    else code_line(p, l, count);
  }
  return p.text;
}

void construct_one(const ConstructedQuestion& c) {
  std::string answer;
  // passes_of splits at this same character, so the built answer divides into passes again when a
  // later question reads it. Level 0 makes one pass and never writes it.
  const char sep = static_cast<char>(code_chars().code_base + 64 + std::max(1, c.loop_level));
  int pass = 0;
  // The new answer is stored only after the last pass, as the parts are views into the old answers
  // and a question may read itself.
  construct_each_pass(c, *g_parts.answers, [&]() {
    std::string part = pass_answer(c);
    if (int code = answer_check(c, part)) check_failed(code, c);
    if (pass++ > 0) answer += sep;
    answer += part;
  });
  if (answer.empty()) answer.assign(1, static_cast<char>(code_chars().blank));
  (*g_parts.answers)[static_cast<size_t>(c.question)] = answer + static_cast<char>(code_chars().end);
}

}  // namespace

void construct_each_pass(const ConstructedQuestion& c, std::vector<std::string>& answers,
                         const std::function<void()>& each) {
  std::vector<std::string>* outer = g_parts.answers;
  g_parts.answers = &answers;
  AnswerSource& src = answers_state().source;
  AnswerSource saved = src;
  src.answer = filter_source;
  int level = c.loop_level;
  int passes = 1;
  std::vector<std::vector<std::string_view>> pieces(c.refs.size());
  for (size_t k = 0; k < c.refs.size(); ++k) {
    // Ranked references (negative) and constructed questions without a loop level get no pieces,
    // so construct_part falls back to the whole answer.
    if (c.refs[k] < 0 || level == 0) continue;
    pieces[k] = passes_of(whole(c.refs[k]), level);
    passes = std::max(passes, static_cast<int>(pieces[k].size()));
  }
  for (int pass = 0; pass < passes; ++pass) {
    g_parts.parts.clear();
    for (size_t k = 0; k < c.refs.size(); ++k) {
      if (pieces[k].empty()) continue;
      // A question with fewer pieces repeats its last: with 3 pieces in one and 1 in another,
      // passes 2 and 3 read the single piece again.
      size_t at = std::min(pieces[k].size() - 1, static_cast<size_t>(pass));
      g_parts.parts.emplace_back(c.refs[k], pieces[k][at]);
    }
    each();
  }
  g_parts.parts.clear();
  src = saved;
  g_parts.answers = outer;
}

namespace {

uint16_t question_flags(int q) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return q > 0 && q < static_cast<int>(lq.t3.size()) ? lq.t3[static_cast<size_t>(q)] : 0;
}

}  // namespace

CaseAnswersInScope::CaseAnswersInScope(std::vector<std::string>& answers)
    : outer_(g_parts.answers), saved_(answers_state().source) {
  // Only a pointer is kept, so the answers must outlive the scope. The destructor puts back the
  // former source, so nested scopes must end in reverse order.
  g_parts.answers = &answers;
  AnswerSource& src = answers_state().source;
  src.answer = filter_source;
  src.flags = question_flags;
  src.highest_code = highest_of;
  src.max_question = 0;
}

CaseAnswersInScope::~CaseAnswersInScope() {
  answers_state().source = saved_;
  g_parts.answers = outer_;
}

// Gives the pass's piece first, else the whole answer, and an empty view when no case is set.
std::string_view construct_part(int q) {
  for (const auto& [r, part] : g_parts.parts)
    if (r == q) return part;
  return g_parts.answers ? whole(q) : std::string_view();
}

void recode_construct(std::vector<std::string>& answers) {
  ConstructState& s = construct_state();
  if (s.questions.empty()) return;
  g_parts.answers = &answers;
  const std::vector<int>& only = recode_state().only;
  for (const ConstructedQuestion& c : s.questions) {
    if (static_cast<size_t>(c.question) >= answers.size()) continue;
    if (!only.empty() && std::find(only.begin(), only.end(), c.question) == only.end()) continue;
    construct_one(c);
  }
  g_parts.answers = nullptr;
  ++recode_state().constructed;
}

}  // namespace zq
