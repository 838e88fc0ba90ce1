/*
 * Works out computed columns and rows of the printed table from a short expression, writing the
 * results straight into the print matrix. print_computed expands the shorthand with
 * computed_expand, and Eval::run then reads the text token by token and applies each operation to
 * the whole target line before reading the next. Axis hides whether the target is a column or a
 * row, so the same code serves both. A '%' hands over to Eval::statistic, which takes its factors
 * from the shared print state. The matrix must be loaded first; an empty one or a target code
 * outside it gives an untouched default result.
 */
#include "tab/print/print_computed.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tab/print/print_control.h"
#include "tab/print/print_load.h"
#include "tab/print/print_stats.h"
#include "tab/print/print_table.h"

namespace zq {

namespace {

// The two limits are compared in this order of size: a factor above 1e28 leaves its code out, one
// above 1e31 ends the factors. The 1e29 used below therefore excludes a code without ending the
// list.
constexpr double kExcluded = 1e28, kOutOfRange = 1e31;

TablePrintState& T() { return table_print(); }

// The values from kStart to kModeE are positions in the operator strings of op_of, counted from 1,
// so both must change together. run also relies on everything up to kRoot being arithmetic.
enum Op : int { kEnd = 0, kStart = 1, kAdd, kSub, kMul, kDiv, kRoot, kDec, kStat, kWidth, kModeS, kModeI, kModeE };

// The axis the expression runs over: a computed column takes its operands
// from other columns at every row, a computed row from other rows at every
// column.
struct Axis {
  bool rows = false;
  int target = 0;
  int count() const { return rows ? T().matrix.arrays - 1 : T().matrix.cells - 1; }
  // Position k (from 0) along the target.
  double& at(int code, int k) const {
    // Cell 0 of an array is passed over: code 0 lies in cell 1 on either axis.
    PrintMatrix& m = T().matrix;
    return rows ? m.array(k)[code + 1] : m.array(code)[k + 1];
  }
  bool valid(int code) const {
    const PrintMatrix& m = T().matrix;
    return code >= 0 && (rows ? code + 1 < m.cells : code < m.arrays - 1);
  }
  // A code outside the table reads as 0 instead of reaching past the matrix.
  double get(int code, int k) const { return valid(code) ? at(code, k) : 0.0; }
  // The last code of the other axis (for Hk in a list).
  int other_codes() const { return rows ? T().across_codes : T().down_codes; }
};

struct Token {
  double n = 0;
  bool digits = false, constant = false;
  char t = 0;
};

struct Eval {
  std::string text;
  size_t pos = 0;
  Axis axis;
  ComputedResult result;

  // Reads digits and the one character that ends them. In "12+3" the first token is 12 with '+'.
  // "100X" is the constant 100 and not code 100; with a decimal point the number is a constant
  // too, and everything up to its X is skipped.
  Token token() {
    Token k;
    size_t from = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    k.digits = pos > from;
    k.n = k.digits ? std::atof(text.substr(from, pos - from).c_str()) : 0;
    k.t = pos < text.size() ? text[pos++] : 0;
    if (k.t == '.') {
      k.n = std::atof(text.substr(from).c_str());
      size_t x = text.find('X', pos);
      pos = x == std::string::npos ? text.size() : x + 1;
      k.constant = true;
    } else if (k.t == 'X') {
      k.constant = true;
    }
    return k;
  }
  int number() {
    Token k = token();
    if (k.t) --pos;  // the terminator stays for the caller
    return static_cast<int>(k.n);
  }
  bool at_char(char c) {
    if (pos < text.size() && text[pos] == c) return ++pos, true;
    return false;
  }
  int op_of(char c) const {
    if (c == 'r') c = 'R';
    const char* ops = axis.rows ? " +-*/RD%WSEI" : " +-*/RD%WSIE";
    const char* f = c ? std::strchr(ops, c) : nullptr;
    if (!f) return kEnd;
    int p = static_cast<int>(f - ops) + 1;
    if (axis.rows && p == kModeI) return kModeE;
    if (axis.rows && p == kModeE) return kModeI;
    return p;
  }
  // Operations run strictly left to right without precedence: "1+2*3" is (code 1 + code 2) * code
  // 3. Division by 0 and the root of a value not above 0 give 0, and the root ignores v.
  void apply(int op, int k, double v) {
    double& c = axis.at(axis.target, k);
    switch (op) {
      case kAdd: c += v; break;
      case kSub: c -= v; break;
      case kMul: c *= v; break;
      case kDiv: c = v == 0 ? 0 : c / v; break;
      case kRoot: c = c > 0 ? std::sqrt(c) : 0; break;
      default: c = v; break;
    }
  }
  // The sum of code n over a list of codes of the other axis, to ')'.
  bool list_sum(int n, double& sum) {
    sum = 0;
    for (;;) {
      // H counts from the last code of the other axis: with 6 as the last code, H1 is 7. In
      // "3(1/4,6)" code 3 is summed over codes 1 to 4 and 6.
      bool high = at_char('H');
      int a = number() + (high ? axis.other_codes() : 0);
      int b = at_char('/') ? number() : a;
      for (int c = a; c <= b; ++c) sum += T().matrix.empty() ? 0 : other_cell(n, c);
      if (at_char(')')) return true;
      if (!at_char(',')) return false;
    }
  }
  // Code n of this axis at code c of the other.
  double other_cell(int n, int c) const {
    if (c < 0 || c >= axis.count()) return 0;
    return axis.get(n, c);
  }
  void statistic();
  void run();
};

// The factor of code position p (the codes of the axis that the
// statistic runs over), with the factor group's markers.
double code_factor(int p, bool rows) {
  const TablePrintState& s = T();
  // With a group starting at 10, position 3 takes factors[13]. Without a group the factor is the
  // number leading the code's text under option 68, else the position itself.
  int g = s.factor_group;
  if (g > 0 && static_cast<size_t>(g) < s.w_starts.size() && s.w_starts[static_cast<size_t>(g)] >= 0) {
    size_t at = static_cast<size_t>(s.w_starts[static_cast<size_t>(g)] + p);
    return at < s.factors.size() ? s.factors[at] : 1e29;
  }
  if (print_option(68)) return stat_leading_number(print_code_text(rows ? s.down : s.across, p));
  return p;
}

// Must make the same test as code_factor, since it decides how a factor of 0 and the quartile
// widths are treated.
bool factors_used() {
  const TablePrintState& s = T();
  return s.factor_group > 0 && static_cast<size_t>(s.factor_group) < s.w_starts.size() &&
         s.w_starts[static_cast<size_t>(s.factor_group)] >= 0;
}

void Eval::statistic() {
  int kind = number();
  if (kind == 4) {
    int by = at_char('/') ? number() : -1;
    if (at_char('/')) number();
    // Ranks of the other axis's codes by their value in code `by` (the
    // total when none), larger values first; equal values share a rank.
    int codes = axis.other_codes();
    if (by < 0) by = axis.rows ? T().down_codes + 1 : T().across_codes + 1;
    // The values are copied before any rank is written, so ranking is right even when the target
    // is the line being ranked. Values 5, 9, 5 get ranks 2, 1, 2.
    std::vector<double> v;
    for (int c = 0; c <= codes; ++c) v.push_back(axis.rows ? T().matrix.array(c)[by + 1] : T().matrix.array(by)[c + 1]);
    for (int c = 0; c <= codes; ++c) {
      int rank = 1;
      for (double o : v) rank += o > v[static_cast<size_t>(c)];
      axis.at(axis.target, c) = rank;
    }
    return;
  }
  if (kind < 20 || kind > 26) return;
  int a = at_char('/') ? number() : 0;
  int b = at_char('/') ? number() : a;
  bool used = factors_used();
  for (int k = 0; k < axis.count(); ++k) {
    // Over codes a to b of this axis at position k.
    std::vector<std::pair<double, double>> fv;  // factor, cell
    bool past = false;
    for (int p = a; p <= b; ++p) {
      double f = past ? 0 : code_factor(p, axis.rows);
      // From this marker on the remaining codes have factor 0 but still count in n, so they weigh
      // on the mean and the deviation.
      if (f > kOutOfRange) past = true, f = 0;
      if (f > kExcluded || (f == 0 && !used && !print_option(16) && !past)) continue;
      fv.emplace_back(f, axis.get(p, k));
    }
    double n = 0, t = 0, q = 0;
    for (auto [f, v] : fv) n += v, t += f * v, q += f * f * v;
    double out = 0;
    switch (kind) {
      case 20: out = t; break;
      case 21: out = n == 0 ? t : t / n; break;
      // fabs keeps a tiny negative difference, left by rounding, from reaching the root.
      case 25: out = n < 2 ? 0 : std::sqrt(std::fabs(q - t * t / n) / (n - 1)); break;
      case 26: out = (n < 2 ? 0 : std::sqrt(std::fabs(q - t * t / n) / (n - 1))) / (n > 0 ? std::sqrt(n) : 1); break;
      default: {
        if (n == 0) break;
        // Kinds 22, 23 and 24 aim at a quarter, a half and three quarters of n.
        double target = (kind - 21) * n / 4, running = 0, before = 1e29;
        for (auto [f, v] : fv) {
          running += v;
          if (running >= target && v != 0) {
            double w = used ? (before > kExcluded ? f : f - before) : 1.0;
            // Interpolates within the code that reaches the target. Cells 2, 4, 2 at factors 1, 2,
            // 3 with width 1 have a median target of 4; the running sum is 6 at factor 2, so the
            // result is 2 + (4 - 6) / 4 + 0.5 = 2.
            out = f + w * ((target - running) / v + 0.5);
            break;
          }
          before = f;
        }
      }
    }
    axis.at(axis.target, k) = out;
  }
}

void Eval::run() {
  int op = kStart;
  bool first = true;
  for (;;) {
    Token k = token();
    if (axis.rows && first && k.t == '=') {
      first = false;
      continue;  // the target's own code
    }
    // A leading operator, as in "+2", has no operand before it, so the target keeps its value and
    // is added to. After an operator a missing number counts as code 0.
    bool operand = !(op == kStart && !k.digits && !(first && !text.empty() && text[0] == '0'));
    first = false;
    char next = k.t;
    if (k.t == '(') {
      double sum = 0;
      if (!list_sum(static_cast<int>(k.n), sum)) {
        result.fault = "the list of " + text + " has no ')'";
        return;
      }
      for (int p = 0; p < axis.count(); ++p) apply(op, p, sum);
      // The ')' or X took the place of the token's terminator, so the operator is the character
      // after it.
      next = pos < text.size() ? text[pos++] : 0;
    } else if (operand || op == kRoot) {
      int code = static_cast<int>(k.n);
      for (int p = 0; p < axis.count(); ++p)
        apply(op, p, k.constant ? k.n : axis.get(code, p) - (k.t == 'r' ? 1.0 : 0.0));
      if (k.constant) next = pos < text.size() ? text[pos++] : 0;
    }
    int o = op_of(next);
    if (o == kEnd || o == kStart) return;
    if (o <= kRoot) {
      op = o;
      continue;
    }
    if (o == kDec || o == kWidth) {
      int v = number();
      if (o == kWidth && !axis.rows) result.width = v;
      if (o == kDec && axis.rows) result.decimals = v;
      int after = op_of(pos < text.size() ? text[pos++] : 0);
      if (after == kEnd || after == kStart) return;
      if (after <= kRoot) op = after;
      continue;
    }
    if (o == kStat) return statistic();
    result.mode = o == kModeS ? 1 : o == kModeI ? 2 : 3;
    if (op == kStart && !operand) continue;  // at the start: the first operand follows
    if (pos < text.size()) result.fault = text + ": nothing may follow " + std::string(1, next);
    return;
  }
}

}  // namespace

std::string computed_expand(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == 'a' || c == 's' || c == 'e') {
      // A number written before the form is dropped.
      while (!out.empty() && std::isdigit(static_cast<unsigned char>(out.back()))) out.pop_back();
      size_t from = ++i;
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      int n = i > from ? std::atoi(text.substr(from, i - from).c_str()) : 1;
      std::string n0 = std::to_string(n), n1 = std::to_string(n + 1), n2 = std::to_string(n + 2);
      // With 4, 10 and 30 in codes 1, 2 and 3, "a1" becomes "2/1" and gives 2.5. "s1" becomes
      // "-2*2/1+3/1r": from a target of 0 this runs -10, -100, -25, 5, then 5 / 3 and its root,
      // about 1.29.
      if (c == 'a') out += n1 + "/" + n0;
      else out += "-" + n1 + "*" + n1 + "/" + n0 + "+" + n2 + "/" + n0 + (c == 'e' ? "/" + n0 : "") + "r";
      continue;
    }
    if (c == '\\') {
      size_t start = out.size();
      while (start > 0 && std::isdigit(static_cast<unsigned char>(out[start - 1]))) --start;
      // The first number is already in out and stays there: "2\5" becomes "2+3+4+5".
      int a = std::atoi(out.substr(start).c_str());
      size_t from = ++i;
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      int b = std::atoi(text.substr(from, i - from).c_str());
      for (int k = a + 1; k <= b; ++k) out += "+" + std::to_string(k);
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::string computed_expression(const std::string& text) {
  if (text.empty() || text[0] != '=') return {};
  // "=1+2 Total" gives "1+2" here and "Total" in computed_label; a text without '=' has no
  // expression and is all label.
  return text.substr(1, text.find(' ') == std::string::npos ? std::string::npos : text.find(' ') - 1);
}

std::string computed_label(const std::string& text) {
  if (text.empty() || text[0] != '=') return text;
  size_t blank = text.find(' ');
  if (blank == std::string::npos) return {};
  size_t from = text.find_first_not_of(' ', blank);
  return from == std::string::npos ? std::string() : text.substr(from);
}

ComputedResult print_computed(const std::string& expression, int code, bool rows) {
  Eval e;
  e.text = computed_expand(expression);
  e.axis = Axis{rows, code};
  if (T().matrix.empty() || !e.axis.valid(code)) return e.result;
  e.run();
  return e.result;
}

}  // namespace zq
