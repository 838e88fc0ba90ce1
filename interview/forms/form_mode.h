// Form mode: one screen form holding the fields of several questions (the
// question asked and the questions its text's field directives name, in
// ask order). Each field is tied to its question: typed through the
// question's masked field or its input picture, checked by the
// interview's answer check when it is left, and the questionnaire's jumps
// are followed inside the form (a jump to a later question of the form
// clears the fields it passes over and moves the cursor there). Special
// answers (not known, refused ...) are typed with their reserved keys, a
// code that allows it and an open text take a comment (kept behind the
// answer between quotes), a question marked for double entry
// takes a changed answer only when it is typed twice alike, and the
// interview's own keys end the form with their command.
//
// The run knows nothing of the screen or of the engine: FormServices is
// what it asks of the interview (the keyboard driver fills it from the
// engine, tests their own), and the driver draws `FormRun` after each key.
//
//   FormRun r = form_run_start(fields, services);
//   for (;;) {
//     int k = form_run_key(r, key);
//     if (k == kFormFinished) ...       // every field's value is its answer
//     if (k == kFormCommand) ...        // r.command_key: an interview key
//     if (k == kFormRefused) bell();    // r.status says why
//   }
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interview/input/field.h"

namespace zq {

// A special answer: its reserved key and the text shown for it; a text
// written with ";C" after it lets the answer take a comment.
struct SpecialAnswer {
  char key = 0;
  std::string text;
  bool comment = false;
};

// What form mode asks of the interview.
struct FormServices {
  // Why an answer (the engine's form) is refused for question qn; empty
  // when it is taken.
  std::string (*refusal)(int qn, std::string_view answer) = nullptr;
  // Where the questionnaire's routing goes after the question of field
  // `from`, the form's answers as they stand: the index of the field it
  // reaches, fields.size() when it goes past the form's last question,
  // -1 when it leaves the form (a question not on it, a jump back).
  int (*route)(const std::vector<int>& questions, const std::vector<std::string>& answers, int from) = nullptr;
  uint16_t (*flags)(int qn) = nullptr;           // the question's flag word
  std::string (*format)(int qn) = nullptr;       // its format text (the label after its tab)
  int (*highest_code)(int qn) = nullptr;
  uint16_t (*code_attributes)(int qn, int code) = nullptr;  // 0x01 exclusive, 0x20 takes a comment
  // Edits a comment in place; false when the edit was left without one.
  bool (*comment_edit)(std::string& text) = nullptr;
  // Every comment begun must be written: an empty one typed with a line
  // (two quotes) is asked for through comment_edit instead of passing.
  bool comment_required = false;
  // Asks whether the keys typed in a field are taken before an interview
  // key acts (true: taken).
  bool (*accept_first)() = nullptr;
  void (*log_question)(int qn) = nullptr;        // a tied field was entered
  // The station's flag for the supervisor raised (key 654): empty when it
  // was, else why not (shown on the status line).
  std::string (*station_flag)() = nullptr;
  // The interview note edited (key 656); it says itself when it cannot be.
  void (*note_edit)() = nullptr;
  // A fault the interviewer may keep the answer over (empty: none), and
  // the question that keeps the answer (true) or goes back to change it.
  std::string (*soft_fault)(int qn, std::string_view answer) = nullptr;
  bool (*keep_answer)(const std::string& why) = nullptr;
  // Edits an open text longer than its place on the form in a window of
  // its own that takes no more than `limit` bytes (the answer's width);
  // false when the window could not be shown.
  bool (*long_text_edit)(std::string& text, size_t limit) = nullptr;
  // A coded field's codes chosen from the list of its question's codes
  // (the lookup key): the answer in the engine's form in and out, each
  // code's comment between quotes after it; false when the list was left
  // without a choice.
  bool (*code_list)(int qn, std::string& answer) = nullptr;
  std::vector<SpecialAnswer> specials;
  int date_order = 0;
  int code_width = 1;
};

// The columns a field takes on the form: a longer open text is edited in
// a window of its own (the lookup key).
constexpr int kFormFieldPlace = 40;

// One field of the run.
struct FormModeField {
  int qn = 0;
  uint16_t flags = 0;
  bool coded = false;
  AnswerField input;         // the entry under way
  std::string prefix;        // the input picture's text before its class letter
  std::string value;         // the answer in the engine's form ("" none)
  std::string kept;          // double entry: the first entry, kept aside
  std::string soft_kept;     // the answer kept over its soft fault (not asked again)
  bool skipped = false;      // passed over by a jump inside the form
  bool touched = false;      // keys were typed since the field was entered
  std::string fault;         // why the field's input picture was not taken
  std::string long_refused;  // a text from the long-text window that did not fit
};

enum FormKeyResult : int {
  kFormGoOn = 0,
  kFormRefused = 1,   // the bell; status says why
  kFormFinished = 2,  // every field checked: the values are the answers
  kFormCommand = 3,   // an interview key ended the form (command_key)
};

// A grid of the form: a table of rows of fields, shown a window of rows
// at a time. Moving on from a row's last field enters the next row at its
// first, moving back from a row's first field the row before at its last;
// the window scrolls one row when the cursor leaves it at its bottom or
// top, and as far as a jump inside the form takes the cursor.
struct FormGridRun {
  int first_field = 0;  // the index in `fields` of its first field
  int rows = 0, columns = 0;
  int visible = 0;      // rows shown at a time
  int top = 0;          // the first row shown (from 0)
  // The grid's row of field i, -1 when the field is none of its.
  int row_of(int i) const { return i >= first_field && i < first_field + rows * columns ? (i - first_field) / columns : -1; }
  bool shown(int row) const { return row >= top && row < top + visible; }
};

struct FormRun {
  std::vector<FormModeField> fields;
  std::vector<FormGridRun> grids;
  FormServices services;
  int cursor = 0;
  bool routing = true;        // the questionnaire's jumps are followed in the form
  std::string status;         // the status line
  int command_key = 0;        // the interview key that ended the form
  std::string given_comment;  // a comment typed with the line (no comment window)
};

// The input picture of a question-tied text field from the question's
// format text (empty: the format says nothing of the field).
std::string form_picture(std::string_view format, int date_order);
// The picture split at its first class letter into the text before it and
// the field's mask ("/" + letter + the rest); false when it has none.
bool form_picture_split(std::string_view picture, std::string& prefix, std::string& mask);

// The code that ends the panel for an interview key, 0 none; supervisor:
// the interview's supervisor flag is set.
int form_key(int key, bool supervisor = false);
// The index of the item holding code in a field definition's "|R" codes
// (the number of "|R" codes when none holds it).
int tie_field_of_code(std::string_view directive, int code);
// The special answer of a key (null when the key is none).
const SpecialAnswer* form_special(const FormServices& s, int key);

// A question-built field directive of the panels' form mode, "C|Q q,..."
// (coded list), "P|Q q,width,list width,..." or "G|Q q,..." (pop-up list,
// scale), rewritten into a field definition with the question's responses
// as its items (each its label and "|R" and its code): a coded list
// becomes one "S" field ("M" for several codes) tied to the question, its
// labels cut to the column width that `column` (where the field starts)
// and the columns leave. Empty when the text is none of these.
struct QuestionFieldFacts {
  std::vector<std::pair<int, std::string>> codes;  // code and label, in order
  bool several = false;   // the question takes several codes
  int current = 0;        // the interview's current question
  std::string title;      // the question's title (pop-up lists)
};
std::string form_question_field(std::string_view directive, int column, const QuestionFieldFacts& facts);
// The question a question-built directive names (0 when it is none).
int form_question_of(std::string_view directive);

FormRun form_run_start(const std::vector<int>& questions, const std::vector<std::string>& values, const FormServices& s);
// Adds a grid over fields [first, first + rows x columns) showing
// `visible` rows (at least 1, at most rows); false, and no grid, when
// its fields are not all the form's.
bool form_run_grid(FormRun& r, int first, int rows, int columns, int visible);
int form_run_key(FormRun& r, int key);
// A line typed whole into the current field (without a terminal): its
// characters, then Enter; a quoted text after a code is that code's comment
// (two quotes with nothing between them ask for it where comment_required).
int form_run_line(FormRun& r, std::string_view line);
// What field i shows: its special answer's text, its entry or its value.
std::string form_field_shown(const FormRun& r, int i);
// An answer in the engine's form as the interviewer reads it: a special
// answer by its text, each comment between parentheses after its code.
std::string form_value_shown(std::string_view value, const std::vector<SpecialAnswer>& specials);

}  // namespace zq
