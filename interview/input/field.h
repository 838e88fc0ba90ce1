// The masked answer field: the keys an interviewer types for a question,
// one at a time, turned into the question's answer or into a command of
// the walker. The field knows nothing of the screen: the keyboard driver
// draws `shown` and rings the bell when a key is refused.
//
//   AnswerField f = answer_field_start(mask, facts);
//   for (;;) {
//     int r = answer_field_key(f, key, answer);
//     if (r == kFieldDone) break;      // answer: the typed answer or a command
//     if (r == kFieldRefused) bell();
//     draw(f.shown);
//   }
//
// Coded questions take code numbers, each at most the code field's width,
// separated by the list separator when the question takes several codes;
// other questions take what their mask takes, fitted into its picture.
// The interview's logical keys give their commands (a zero byte and the
// action's number), '.' on an empty field the dot answer that ends a loop.
#pragma once

#include <string>

#include "interview/input/mask.h"

namespace zq {

enum FieldKeyResult : int {
  kFieldGoOn = 0,     // the key was taken; read the next
  kFieldRefused = 1,  // the key was refused (the bell); read the next
  kFieldDone = 2,     // the answer is in `answer`
};

struct AnswerFieldFacts {
  bool coded = false;
  bool multi = false;      // several codes
  bool restricted = false; // the end keys give nothing (reviewing)
  int code_width = 1;
  std::string key_list;    // the question's special keys
  int date_order = 0;
  bool dot_refused = false;  // "." typed first is refused (the alarm), not taken as the answer "."
};

struct AnswerField {
  AnswerMask mask;
  MaskMatch match;
  AnswerFieldFacts facts;
  std::string typed;   // what was typed so far
  std::string shown;   // what the field shows
  int status = 0;      // why the last key or answer was refused (the status texts' codes)
  bool confirm = false; // the last key asks for a confirmation before its command counts
};

// Status codes of a refusal.
constexpr int kStatusEmpty = 1;       // nothing entered
constexpr int kStatusCharacter = 2;   // a character the field does not take
constexpr int kStatusNoFit = 4;       // the characters do not fit the mask
constexpr int kStatusIncomplete = 5;  // the mask is not filled

// The status line's text of a refusal's code.
const char* answer_field_status_text(int status);

AnswerField answer_field_start(const AnswerMask& mask, const AnswerFieldFacts& facts);
// One key. The answer is set with kFieldDone.
int answer_field_key(AnswerField& f, int key, std::string& answer);
// A typed line taken whole, as a field without a screen takes it: each
// character as its key, then Enter. kFieldDone with the answer, or
// kFieldRefused with the status set.
int answer_field_line(AnswerField& f, std::string_view line, std::string& answer);

}  // namespace zq
