// Answer strings: every answer of a case is held as text in the job's code
// characters (casedata/answers/codechars.h), one string per question. This
// layer finds the field of a question in one of three places and reads it:
// the numbers of its items, the part behind its last loop field character,
// the character-class and text-pattern tests of filters and the check that
// ranked questions do not share a rank.
//
// An answer field is a run of items. A number item is decimal digits,
// perhaps with a decimal point or a minus part, ended by a terminator: the
// list separator, a loop field character, the answer-end mark or the end of
// the field. A text item stands between two quote characters and may follow
// a number item. Bytes of 128 and above that are not loop field characters
// are marks and take part in no character test. The answer of a question in
// a loop holds the answers of all its iterations one after another, each
// ending with the answer-end mark.
//
// Where a question's field comes from, in this order:
//  1. an override answer set for one filter evaluation, with a callback that
//     gives the position and length of each question's field in it;
//  2. the analysis mode (tabulation): the field of qn in the current case
//     text at its data-position entry, as long as its data-length entry;
//  3. the engine's answer string of qn, without a trailing answer-end mark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

// Gives the 1-based start and the length of question qn's field in the
// override text; false when the text has none (the field is then empty).
using AnswerCallback = bool (*)(int qn, int& start, int& length);

// What the interview engine (or whoever holds the answers) supplies.
struct AnswerSource {
  // The answer string of question qn; empty when qn has none.
  std::string_view (*answer)(int qn) = nullptr;
  // The compiled flag word and the highest code of question qn.
  uint16_t (*flags)(int qn) = nullptr;
  int (*highest_code)(int qn) = nullptr;
  // The highest question number that conditions may name (0: no limit).
  int max_question = 0;
  // Inside a loop block numbered relative to the block: the block offset
  // word and the current position (filter_question_map).
  int block_offset = 0;
  int current_position = 0;
};

struct AnswersState {
  AnswerSource source;
  // The analysis mode: the current case's text and the far tables of data
  // positions and lengths, indexed by question number (entries 0 .. count-1).
  bool analysis = false;
  std::string_view case_text;
  const uint16_t* data_pos = nullptr;
  const uint16_t* data_len = nullptr;
  int table_count = 0;
  // The override answer of the evaluation in progress.
  bool overridden = false;
  std::string override_text;
  AnswerCallback callback = nullptr;
};
AnswersState& answers_state();
void answers_reset();

// ---- Fields ----
// The text that the positions below are in: the override, the case text in
// the analysis mode, or qn's answer string.
std::string_view answer_source_text(int qn);
// The 1-based start and the length of qn's field in that text.
int answer_loop_field(int qn);
int answer_item_pos(int qn);
// The field itself.
std::string_view answer_field(int qn);
// The 1-based position just behind the last loop field character of qn's
// field, or behind a text item that follows one; the field start when there
// is none (or when a text opens at the field's first character).
int answer_last_item(int qn);
// A question number of a filter as the engine numbers it: n + offset - 2
// inside a loop block numbered relative to the block, else n (0 stays 0).
int filter_question_map(int qn);
// The field of the question a filter's number qn names:
// answer_field(filter_question_map(qn)).
std::string_view filter_field(int qn);

// ---- Items ----
// One number item of a field.
struct AnswerNumber {
  int32_t value = 0;     // the integer part (32 bits)
  double real = 0;       // the whole number, point and sign included
  bool is_real = false;  // it had a decimal point or a sign
  int terminator = 0;    // the byte after it, a loop field character as its code (64 up), 0 at the end
};
// A cursor over a field; reading stops at the end of the field or at the
// answer-end mark.
struct AnswerCursor {
  std::string_view field;
  size_t pos = 0;
};
// The next number item: text items and marks are passed over, and after a
// terminator '*' or '.' the fill that follows ('-', '.', 'X', blanks and the
// digits between them) is read as part of the same item. False when no
// number is left.
bool answer_next_number(AnswerCursor& cursor, AnswerNumber& number);
// The number of items of a field, counted over list separators outside
// texts: 0 for an empty field or one that begins with the blank mark.
int answer_item_count(std::string_view field);
// The part of an answer string for loop iteration k (from 1): the parts end
// with the answer-end mark; empty when there are fewer parts.
std::string_view answer_iteration(std::string_view answer, int k);
int answer_iteration_count(std::string_view answer);

// ---- Character tests ----
enum class TextTestKind { Answered, HasText, Special, Pattern };
struct TextTest {
  TextTestKind kind = TextTestKind::Pattern;
  int special = 0;            // Special: the code 1 to 9
  std::string_view value;     // Pattern: the text between the quotes
  bool at_start = false;      // Pattern: only a match at the start of the field counts ('E' terms)
};
// The character-class and text-pattern test of a filter value over a field.
bool answer_text_test(std::string_view field, const TextTest& test);

// ---- Ranks ----
// The level of an answer: the highest of the low three bits of its code
// characters (the first highest-loop-code - 63 code characters); -1 when it
// has none.
int answer_code_level(std::string_view answer);
// Two answers conflict when at some level both have code characters, in
// different numbers.
bool rank_pair_conflict(std::string_view a, std::string_view b);
// The distinct-rank check over a list of question numbers and ranges
// (a range written with the filter language's TO character): 1 when two of
// the listed questions share a rank, else 0; 0 in the analysis mode.
int rank_unique_check(std::string_view list, char to);

// An answer item that stands for a question not answered yet and keeps
// what was given towards its answer: the blank code, then the answers of
// an overlay questionnaire whose interview stopped before its end
// (";n=answer" for each of its questions answered). A case taken up again
// goes on at that question, the overlay offers those answers again, and
// the answer the question then gets takes the item's place in the case.
bool answer_item_kept(std::string_view item);
std::string answer_item_keep(std::string_view answers);

}  // namespace zq
