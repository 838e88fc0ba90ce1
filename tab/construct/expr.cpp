// Arithmetic expressions of construction lines, read strictly from left to
// right without precedence.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "casedata/answers/codechars.h"
#include "shell/panels/panel_calls.h"
#include "tab/construct/construct.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

// Computes an expression for one case in a single pass from left to right. expr_eval sets up a
// Cursor, eval folds the terms of one level into a running total, and term reads a constant, a
// random number, a question's answer or a bracket, for which it calls eval again. The levels share
// the cursor's position, mask and stop mark, so a bracket hands back the place it reached, and a
// stop inside it ends the outer levels too.
constexpr int kMaxDepth = 50;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Cursor {
  std::string_view text;
  size_t pos = 0;
  const ConstructedQuestion* c = nullptr;
  bool mask_question = false;
  uint64_t mask = 0;
  int depth = 0;
  bool stop = false;  // a term with status -1
};

// Gives a blank past the end, so a text without a trailing blank ends like one that has it.
char at(const Cursor& k) { return k.pos < k.text.size() ? k.text[k.pos] : ' '; }

// The sum of the numeric values of an answer part (a mask question takes
// its codes as bits instead).
double answer_value(Cursor& k, int q) {
  std::string_view a = construct_part(q);
  double sum = 0;
  const CodeChars& cc = code_chars();
  for (size_t i = 0; i < a.size();) {
    char ch = a[i];
    if (is_digit(ch) || ((ch == '-' || ch == '.') && i + 1 < a.size() && is_digit(a[i + 1]))) {
      char* end = nullptr;
      // strtod needs a terminated string, which a view does not promise, hence the copy of at most
      // 40 characters.
      std::string num(a.substr(i, 40));
      double v = std::strtod(num.c_str(), &end);
      size_t used = static_cast<size_t>(end - num.c_str());
      if (used == 0) used = 1;
      i += used;
      if (k.mask_question) {
        int code = static_cast<int>(v);
        // Codes 1 and 3 give mask 5. Other codes have no bit in 64 and are left out.
        if (code >= 1 && code <= 64) k.mask |= uint64_t{1} << (code - 1);
      } else {
        sum += v;
      }
      // A count group ("*n X") repeats the item: passed over.
      if (i < a.size() && a[i] == '*') {
        // The item has been added once, so "5*3X" adds 5; without an 'X' the rest of the answer is
        // skipped.
        size_t x = a.find('X', i);
        i = x == std::string_view::npos ? a.size() : x + 1;
      }
      continue;
    }
    bool allowed = ch == ' ' || ch == '+' || ch == 'X' || static_cast<uint8_t>(ch) == cc.list ||
                   static_cast<uint8_t>(ch) == cc.end || is_loop_field_char(static_cast<uint8_t>(ch));
    if (!allowed) {
      tab_say(kPanelRecodeAnswerChar, {q, k.c ? k.c->question : 0, std::string(1, ch)});
      return 0;
    }
    ++i;
  }
  return sum;
}

double eval(Cursor& k);

// One term: a bracket, a constant, a random number or a question.
double term(Cursor& k, char& terminator) {
  if (at(k) == '(') {
    ++k.pos;
    double v = ++k.depth > kMaxDepth ? 0 : eval(k);
    --k.depth;
    terminator = at(k);
    // A blank is left unread, so a bracket that ends at one ends the levels around it as well.
    if (terminator != ' ') ++k.pos;
    return v;
  }
  size_t start = k.pos;
  long n = 0;
  while (is_digit(at(k))) n = n * 10 + (k.text[k.pos++] - '0');
  char t = at(k);
  double v = 0;
  if (t == '?') {
    ++k.pos;
    // From 0 to 1, both included; digits before the '?' are read but not used.
    v = static_cast<double>(std::rand() % 32768) / 32767.0;
  } else if (t == '.') {
    size_t x = k.text.find('X', k.pos);
    std::string num(k.text.substr(start, x == std::string_view::npos ? std::string_view::npos : x - start));
    v = std::strtod(num.c_str(), nullptr);
    k.pos = x == std::string_view::npos ? k.text.size() : x + 1;
  } else if (t == 'X') {
    ++k.pos;
    v = static_cast<double>(n);
  } else {
    // A question that builds its text cannot supply a number to its own expression; the stop makes
    // the whole result 0.
    if (k.c && n == k.c->question && (k.c->flags & kQfBuildsText)) k.stop = true;
    v = k.stop ? 0 : answer_value(k, static_cast<int>(n));
    terminator = t;
    if (t != ' ') ++k.pos;
    return v;
  }
  terminator = at(k);
  if (terminator != ' ') ++k.pos;
  return v;
}

double apply(double acc, char op, double v, std::string_view text) {
  switch (op) {
    case '+': return acc + v;
    case '-': return acc - v;
    case '*': return acc * v;
    // Division by zero and logarithms of zero or less give 0. 'L', 'l' and 'x' work on acc alone
    // and ignore v.
    case '/': return v == 0 ? 0 : acc / v;
    case 'P': return std::pow(acc, v);
    case 'L': return acc > 0 ? std::log(acc) : 0;
    case 'l': return acc > 0 ? std::log10(acc) : 0;
    case 'x': return std::exp(acc);
    default:
      tab_say(kPanelRecodeOperator, {std::string(text.substr(0, text.find(' ')))});
      return acc + v;
  }
}

// A level of the expression: up to a blank, the end, or its ')'.
double eval(Cursor& k) {
  double acc = 0;
  char op = '+';
  for (;;) {
    bool negate = false;
    // A minus here belongs to the next term only, so "5X*-2X" gives -10; a minus after a term was
    // already taken as its operator.
    if (at(k) == '-') {
      negate = true;
      ++k.pos;
    }
    char terminator = ' ';
    double v = term(k, terminator);
    if (k.stop) return 0;
    if (negate) v = -v;
    // No operator binds tighter than another: "2X+3X*4X" is 20, while "2X+(3X*4X)" is 14.
    acc = apply(acc, op, v, k.text);
    if (terminator == ')' || terminator == ' ' || k.pos >= k.text.size()) return acc;
    op = terminator;
  }
}

}  // namespace

double expr_eval(const ConstructedQuestion& c, std::string_view expression, uint64_t* mask) {
  Cursor k;
  k.text = expression;
  k.c = &c;
  k.mask_question = mask != nullptr;
  double v = eval(k);
  if (mask) *mask = k.stop ? 0 : k.mask;
  return k.stop ? 0 : v;
}

}  // namespace zq
