// Question records: one question of the loaded compiled questionnaire
// (loader.h) at a time in the current-question buffer, the code entries of
// its code blocks rebuilt as code lines, and the small lookups the engine,
// the tools and the analysis modules make in it.
//
//   questionnaire_load(kLoadInterview);
//   if (load_qrec(12)) {                      // false: no question 12
//     const QuestionRecordState& r = qrec_state();
//     r.line;                                 // the question line ("Q 12 ...")
//     for (int k = 0; k < r.item_count; ++k) {
//       QItem it = qrec_item_at(k);           // head first, then the lines' items
//       if (it.kind == 'C' && it.count != kOpenList)
//         for (int c = 0; c <= (it.count & 0xFF); ++c)
//           job_record_line(2, it.first + c, kKindVQ, it.record, 0)
//               ... code_entry_index(it, c) entries into the block's record
//     }
//     qrec_item(5);                           // the attribute bits of code 5
//   }
//
// A question's record is read once: a second load_qrec of the same question
// of the same loaded file returns the copy. Records in the loader's record
// cache come from memory. With an extra-question count set (overlay
// questionnaires of the interview) questions above it are read from the
// extra channel instead of job file kind 7.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "spec/questionnaire/vqformat.h"

namespace zq {

struct QuestionRecordState {
  // The question in the buffer (0 none), its source (0 kind 7, 1 the extra
  // channel) and the load it came from.
  int qn = 0;
  int source = 0;
  uint64_t load_generation = 0;
  std::string items;      // the item bytes (ends with a blank kind)
  std::string line;       // the question line record, blank-padded
  int item_count = 0;     // items before the blank kind
  // The extra questions: above extra_count, read from extra_channel.
  int extra_count = 0;
  int extra_channel = 0;
  // The engine's last-answer position word: load_qrec sets it to -1.
  int last_answer_position = 0;
  // job_record_line: the record last read (its text without trailing
  // blanks), the line it built, the rest text after the separator, the line
  // filter (a text to find, up to ';'; one beginning with ':' filters
  // nothing), the separator splitting a code text (0 none) and the
  // characters stripped from the text part when asked.
  uint32_t text_record = 0;
  int text_source = -1;
  std::string text;
  std::string built;
  std::string rest;
  std::string line_filter;
  char separator = 0;
  std::string strip;
  // Set by the analysis and export modules: open code lists (held in the
  // case data file) are not read.
  bool no_open_lists = false;
};
QuestionRecordState& qrec_state();
// Forgets the buffer and the caches (the after-module reset, tests).
void qrec_reset();

// Loads question qn into the buffer: true when it has a question record.
bool load_qrec(int qn);
// load_qrec, then the item bytes (empty for no question).
const std::string& get_qrec(int qn);
// Item k of the current question (0 the head); blank past the end.
QItem qrec_item_at(int k);

// Builds the code line of one entry: the record `record` of kind `kind`
// (7, or the extra channel when the current question came from it), the
// entry after `field` zero-terminated entries: "C", the number from column
// 1, the entry's columns up to its '|' from field 2's column, its text from
// field 11's column (split at the separator: the part after it becomes
// qrec_state().rest; the strip set removed when flag is set). Record 0: the
// code's text from the current question's open list. The line is
// qrec_state().built. 0 when built, 1 when the line filter refused it.
int job_record_line(int field, int number, int kind, uint32_t record, int flag);

// The attribute bits of code's 'F' item in the current question; 0 none.
uint16_t qrec_item(int code);
// For the current question: 1 when no code block holds the code; otherwise
// the position (from 1) of 'S' in the code entry's field-3 text when its
// field 2 is '=', else 0. kCodeHasSRefused when the code lies in an open
// list that the running module may not read (the user was told; the caller
// fails its step).
constexpr int kCodeHasSRefused = -1;
int code_has_s(int code);

// ---- The texts of a question ----
// The question's text lines (the "/" records of its question record,
// without the '/' and trailing blanks).
std::vector<std::string> question_text_lines(int qn);
// The codes of a question and their response texts, in code order (an
// open list's codes from the case data file's list after its first).
struct QuestionCode {
  int code = 0;
  std::string text;
  std::string marks;   // fields 8 and 9 of the code line, blanks removed
};
std::vector<QuestionCode> question_codes(int qn);
// The label of a question's summary ("#7", its mark, "Channels(4)M", tab
// parts): without the number, the highest code and the label's letters.
std::string summary_label(std::string_view summary);

// "D/E: " + the name without its extension and without a final "_x" pair:
// the title of a data-entry screen, and the name of the semaphore that
// stations interviewing with a questionnaire hold.
std::string de_title(std::string_view name);
// The text without the characters of set.
std::string vstr_remove_chars(std::string_view text, std::string_view set);

}  // namespace zq
