// The filter language: a condition over the answers of a case (or the
// fields of a sample record) that is true or false. Questions, jumps, quota
// cells, tabulation bases, the record editor and the sample server all test
// their conditions with filter_eval; filter_check tests a text's syntax and
// prints it in words.
//
// The operator characters are installation settings 162 to 175 (read once,
// at the first use; FilterOps below). In the grammar they are named:
//   OR 162, AND 163, TO 164, NOT 165, REF 166, ALL 167 (after REF: join its
//   values with AND), GT 168, EQ 169 (after GT or LT: or equal), LT 170,
//   ANSWERED 171, RANKS 172 (a distinct-rank filter), HASTEXT 173,
//   TEXTREF 174, SPECIAL 175 (a special code, then a digit 1 to 9).
// Blanks are not skipped.
//
//   filter     = RANKS list | expression
//   expression = operand { (OR | AND) [NOT] operand }
//   operand    = [NOT] ( "(" expression ")" | "(M" expression ")" | "*" operand | term )
//   term       = question [type] "(" values ")"    type: A D E S T U V d
//   values     = item { (OR | AND) item }      item = value | [NOT] "(" values ")"
//   value      = [NOT] [GT | LT] [EQ] number [TO number] | ANSWERED | HASTEXT
//              | '"' text '"' | SPECIAL digit | REF question [ALL] ["[" codes "]"]
//              | TEXTREF question
//
// AND binds tighter than OR (a OR b AND c is a OR (b AND c)) and evaluation
// stops as soon as the result is decided. A text is read once, on its first
// evaluation, and kept in a compiled form that later evaluations run
// without reading it again (until the operator characters change). A
// question number is mapped by filter_question_map. Term types: none, D, d and T compare each number of
// the field (one that fits is enough); A the number of items; S and V the
// length of the field; E the field's numbers one per value, in order (more
// numbers than values is false); U counts the numbers that lie in the
// values' ranges over all values (the count is FilterState::u_count) and
// holds when it is above 0. D and d take dates (day/month/year in the
// installation's order; d has no day) compared as minute counts.
//
// Matched parts. "(M" group ")" tests its group once per loop iteration of
// the answers: in iteration k every term of the group reads only the k-th
// part of its question's field (the parts end with the answer-end mark), and
// of that part only the text behind its last loop field character; a
// question with fewer parts reads an empty field. The iterations run from 1
// to the largest number of parts among the group's questions. The matched
// part holds when the group holds in at least one iteration; the iterations
// in which it holds are its matches (FilterState::matches, in order; their
// number is the match count), so that a tabulation walks a matched filter
// once per match. A matched part inside another one splits the part that
// the outer one is on at its loop field characters instead, and so on, up
// to kMatchLevels levels; the counts of each level are kept. A matched part
// is always evaluated: it never reads as true without its group holding.
//
// "*" operand marks a facility part: the operand is not evaluated now but
// kept for filter_facility; a group that holds nothing else is true.
//
// A filter is false, and says why, when it cannot be evaluated: a text that
// begins with 'F' (no facility filters), a ")" without its "(", nesting
// deeper than kFilterDepth, an operator set that collides. A value list that
// is not closed is run-time error 182.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "casedata/answers/answers.h"

namespace zq {

constexpr int kFilterDepth = 200;  // brackets and matched parts inside each other
constexpr int kMatchLevels = 20;

// The operator characters, by setting number 162 .. 175.
struct FilterOps {
  char or_c = 0, and_c = 0, to = 0, not_c = 0, ref = 0, all = 0, gt = 0, eq = 0, lt = 0, answered = 0,
       ranks = 0, hastext = 0, textref = 0, special = 0;
};
constexpr int kFilterOpFirst = 162;
constexpr int kFilterOpLast = 175;

// The character of setting n (162 .. 175) in a set, and a way to set it.
char filter_op(const FilterOps& ops, int setting);
void filter_op_set(FilterOps& ops, int setting, char c);
// 0 when the set can be used; else the first setting whose character is not
// printable, is a blank, a digit, a term or grammar character ( ) " [ ] * / :
// . - M F and the term letters, or the character of another setting.
int filter_ops_collision(const FilterOps& ops);
// The installation's set from its settings; a set that collides is shown
// once (with the setting and its character) and every filter is then false.
void filter_ops_load();
// Makes a set current (tests, tools); false when it collides.
bool filter_ops_use(const FilterOps& ops);

struct FilterState {
  FilterOps ops;
  bool ops_loaded = false;
  bool ops_valid = false;
  int global_result = 0;          // the answer of the last evaluation
  int error_pos = 0;              // where the last evaluation could not go on (0: it could)
  std::string error;              // and why
  int u_count = 0;                // the count of the last 'U' term
  std::vector<int> matches;       // the matches of the last top-level matched part
  int match_count[kMatchLevels] = {};
  // The facility part of the last evaluation: its start and end (1-based).
  int facility_from = 0, facility_to = 0;
  std::string facility_filter;
  // The sample layer's special-code rule: SPECIAL n of a question not
  // flagged for special codes (flag bit 2) stands for n + its highest code.
  bool special_as_numbers = false;
  // Every evaluation by the walker alone, none by the compiled forms (the
  // tests compare the two).
  bool walker_only = false;
};
FilterState& filter_state();
void filter_reset();

// Evaluates a filter. With an override (not empty, or callback given) that
// text is the answer for this evaluation and the callback gives each
// question's field in it. Returns 0 when the whole filter was evaluated, or
// the position at which evaluation stopped (FilterState::error_pos);
// the answer is in FilterState::global_result (always 0 when it stopped).
int filter_eval(std::string_view filter, std::string_view override = {}, AnswerCallback callback = nullptr);
// The same, answering true or false.
bool filter_true(std::string_view filter, std::string_view override = {}, AnswerCallback callback = nullptr);
// The match count of a filter that is one matched part (or holds one at its
// top level): 0 when it does not hold.
int filter_match(std::string_view filter);

// Evaluates the facility part marked by the last evaluation for qn against
// the to - from - 1 characters of qn's answer that begin at position from,
// keeping every other piece of the evaluator's state; 0 when no facility
// part is marked.
int filter_facility(int qn, int from, int to);

// ---- Sample records ----
// What a sample record gives to the filter of its server and its quota
// cells (the sample layer fills it).
struct SmsRecordFacts {
  const void* record = nullptr;
  // The word of the record's fixed part that question 0 and question 21 name.
  int32_t (*fixed_word)(const void* record, int qn) = nullptr;
  // The record's time stamp (a time value) for questions 7 to 12.
  uint32_t stamp = 0;
  // The sample layer's error log: 48 a missing item (qn), 49 an unknown
  // record value (qn).
  void (*log_error)(const void* record, int code, int qn) = nullptr;
};
// A filter over one sample record: the override is the record's text, whose
// items (ended by the answer-end mark) are the answers of questions 1 up; a
// term of type 'T', and question 0, take a value of the record instead:
//   0, 21  a word of the fixed part
//   7      the stamp's day of the week (0 Sunday)   8  its year modulo 100
//   9      its month                                10 its day of the month
//   11     its hour                                 12 its date as text, day,
//          month and year in the installation's order with "/" between
//   15     the hour now    16 the minutes now     17 the time now as hh:mm
// any other number reads the blank mark (sample error 49). An empty filter
// is true.
bool sms_filter_match(std::string_view filter, std::string_view override, const SmsRecordFacts& record);

// ---- Syntax check and printing ----
// 0 when the text is well formed (an empty text is), else the 1-based
// position of the first fault; with a positive mode (the highest question
// number allowed) a question number above it gives minus its position.
// Mode -1 hands every question to the reference routine, -2 is the
// printing walk.
int filter_check(std::string_view text, int mode);
// The reference routine: (question, value, term flag, position); the term
// flag is 1 for a term of no type or of type 'E'.
using FilterRefRoutine = void (*)(int qn, int value, int term, int position);
int filter_check_cb(std::string_view text, FilterRefRoutine routine, int value);
// The check with a code routine, which is asked of each code that a term of
// no type or of type 'E' names (a value, or each end of a range; not a
// compared bound): routine(question, code) answers nonzero when the
// question has no such code. A text that is well formed then gives minus
// the position of the first code refused, as a question number above the
// highest does; mode as for filter_check.
using FilterCodeRoutine = int (*)(int qn, int code);
int filter_check_codes(std::string_view text, int mode, FilterCodeRoutine routine);
int filter_validate(std::string_view text, int mode);

// Elements of the printing walk.
enum FilterElement : int {
  kFilterOperator = 1,  // an operator character or a bracket
  kFilterQuestion = 2,  // a question number
  kFilterNumber = 3,    // a number (negative: a code, printed as its low 15 bits)
  kFilterText = 4,      // a quoted text
  kFilterType = 5,      // a term type letter
  kFilterCopy = 6,      // a stretch copied as it stands
};
// The printer: one call per element; for kFilterQuestion its answer says
// whether the question takes decimal answers (so that '-' and '.' runs in
// its numbers are accepted).
struct FilterPrinter {
  bool (*element)(void* context, int kind, std::string_view text, int32_t number) = nullptr;
  void* context = nullptr;
};
void filter_printer_set(const FilterPrinter& printer);
// A filter in words: operators as the words of message 969, the rest as it
// stands, one blank between elements.
std::string filter_words(std::string_view text);
// The same with the caller's names: a question by `question` (its name in
// a printed questionnaire, say) and a number inside a term's values by
// `value` (the question's code text, say); an empty answer keeps the
// default ("Q" and the number, the number). A term's type letter prints
// its line of message 969 (lines 19 to 22: A, D and d, E, S and V).
struct FilterNames {
  std::string (*question)(void* context, int qn) = nullptr;
  std::string (*value)(void* context, int qn, int32_t number) = nullptr;
  void* context = nullptr;
};
std::string filter_words(std::string_view text, const FilterNames& names);

}  // namespace zq
