// Constructed questions: questions that are never asked but whose answers
// are computed, case by case, from the answers of other questions. The
// questionnaire gives each its construction lines ("=" lines, compiled as
// the question's '=' item); RECODE computes the answers, ANALYSE writes the
// codes of value-coded ones from the data, TABWEIGHT computes weights, and
// the tabulation drivers construct before they count.
//
// A construction line, w the number width and W = w + 1 (columns from 1):
//   1          '='
//   2 .. W     D1   a code (blank: none)
//   W+1        L2   '=' an assignment line: its right side from column W+2
//                   up to a blank
//   W+2 .. 2W  D3   the last code of a code range
//   2W+1       L4   'R'/'r' rank, 'S' combined code, a code letter, 'Z' or
//                   '[' a copy of an answer
//   2W+2 .. 3W D5   the source question
//   3W+1       L6   'A' ranked; '.', '+', 'X' placement of the code
//   3W+2 .. 4W D7   the lowest source value
//   4W+2 .. 5W D9   the highest source value
//   5W+1       L10  the output letter ('Z' a default)
//   5W+2 ..         the condition (a filter)
// A code line (L2 not '=') gives codes: D1 to D3 when D5 is 0, else for
// each value v of question D5's answer within D7 .. D9 the code
// v - D7 + D1 (D1 alone when D3 is 0). An assignment line gives its right
// side: a quoted literal, a copy of question D3's answer (L4 a code
// letter, 'Z' or '['), or an expression read strictly from left to right:
// numbers followed by 'X' are constants, by '.' reals (up to an 'X'), by
// '?' a random number, any other number a question whose answer's values
// are summed; the character after a term is the operator (+ - * / P power,
// L ln, l log10, x exp); a blank ends it.
//
// A question is value-coded (flag letter R) when the codes come from a
// computed value: its code labels hold upper bounds (or, with the letter F,
// "low TO high" ranges), code masks (letter S: lists of code numbers) or
// text patterns ({template|order} in the source question's value texts).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "casedata/answers/answers.h"

namespace zq {

constexpr uint16_t kQfMulti = 0x0001, kQfNumeric = 0x0002, kQfRange = 0x0004, kQfDistinct = 0x0008,
                   kQfValueCoded = 0x0010, kQfMask = 0x0020, kQfNotConstructed = 0x0040,
                   kQfBuildsText = 0x0800;

// One construction line as stored: its columns read once.
struct ConstructionLine {
  std::string text;      // as compiled (continuations joined)
  char kind = '=';       // 'F' when it has a condition
  int d1 = -1, d3 = 0, d5 = 0, d7 = 0, d9 = 0;
  char l2 = ' ', l4 = ' ', l6 = ' ', l10 = ' ';
  bool assignment = false;
  bool copy = false;     // an assignment that copies question D3's answer
  bool ranked = false;
  std::string right;     // an assignment's right side (from column W+2)
  std::string condition; // from column 5W+2, trailing blanks cut
  double tolerance = -1; // field 5 as a number (8 characters), -1 none
};

// A value-coded question's codes, in code order from 1.
struct ValueCodes {
  enum Kind { kBounds, kMasks, kPatterns } kind = kBounds;
  std::vector<double> bounds;        // upper bounds (a zero bound is 1e-30)
  std::vector<uint64_t> masks;
  std::vector<std::string> patterns; // the keys the labels give
  std::string pattern_template;      // the letters before the '|'
  std::vector<int> pattern_order;    // the numbers after it
  std::vector<bool> right_aligned;
  bool analysed = true;              // every label marked 'U' by ANALYSE
};

struct ConstructedQuestion {
  int question = 0;
  uint16_t flags = 0;
  int highest = 0;                   // the highest code
  std::vector<ConstructionLine> lines;
  // The questions the lines read, in order of first reference; negated
  // for a ranked line's.
  std::vector<int> refs;
  int source = 0;                    // D3 of the first line (value texts)
  bool value_coded = false;
  ValueCodes codes;
  int loop_level = 0;                // 0 outside every loop
};

struct ConstructState {
  int width = 3;
  std::vector<ConstructedQuestion> questions;
  std::vector<std::string> check_texts;  // message 3, line e for check code e
  int capacity_refs = 0;                 // setting 265
  // The fault that ends the module, when one did (it has been shown).
  bool failed = false;
};
ConstructState& construct_state();
void construct_reset();

// The construction lines of the question in the question buffer (load_qrec
// first): false when it has none.
bool construct_lines_read(ConstructedQuestion& c);
// A line's columns from its text.
ConstructionLine construct_line_parse(std::string_view text, int width);

// Prepares question q for construction (its lines, references, codes):
// 0 go on (kept in the state when it is constructed), 1 stop (the user
// refused; a fault was shown). With `ask` a value-coded question whose
// codes ANALYSE has not written is asked about (message 814).
int construct_setup(int q, bool ask);

// The answer-check texts (message 3).
void answer_error_texts_load();

// ---- Evaluation (for the case whose answers are given) ----
// The value of an expression text (a right side) for the references'
// parts of the current pass; a mask question's mask in mask. Term status
// -1 (the question builds its text) gives 0.
double expr_eval(const ConstructedQuestion& c, std::string_view expression, uint64_t* mask = nullptr);

// The code a value gives a value-coded question (0 none).
int value_code(const ConstructedQuestion& c, const ConstructionLine& line, double value, uint64_t mask,
               std::string_view text);

// The numbers of a pattern text split by a template: the key (its pieces
// in the template's order), false when the text does not fit.
bool pattern_key(const ValueCodes& v, std::string_view text, std::string& key);

// Runs `each` once per loop pass of the question (once outside every
// loop) over the answers given, with the parts of its references for that
// pass current (construct_part) and the filters reading them.
void construct_each_pass(const ConstructedQuestion& c, std::vector<std::string>& answers,
                         const std::function<void()>& each);

// For its life the filters read the answers given (answers[q] with its
// end mark): a case's filter tested on a case an analysis module read.
class CaseAnswersInScope {
 public:
  explicit CaseAnswersInScope(std::vector<std::string>& answers);
  ~CaseAnswersInScope();
  CaseAnswersInScope(const CaseAnswersInScope&) = delete;
  CaseAnswersInScope& operator=(const CaseAnswersInScope&) = delete;

 private:
  std::vector<std::string>* outer_;
  AnswerSource saved_;
};

// The part of question q's answer for the pass being constructed (its
// whole answer outside loops and for ranked references).
std::string_view construct_part(int q);

}  // namespace zq
