// The question screen-form builder's core: one text line with caret
// directives in, plain text and field directives out. A directive is a
// caret, a letter or a number, and parameters:
//
//   ^n      the answer of question n (in a form that collects fields: a
//           field for it); letters C L N V n may follow, and W or w with a
//           display width (W right-justified, w left-justified)
//   ^A(w..) a grid: one "G" field for each of the next questions, widths given
//   ^B      a field for the next question (one asked already is asked again)
//   ^Cn     columns of coded lists (0 is 1); ^CP copies the rest unchanged
//   ^D      today's date; ^D(form[,n]) the date of question n's answer
//   ^E      an open-text field of the next question
//   ^Fn     the chosen entry of pick list n (no call screen here: nothing)
//   ^fn(w,l) a value field of station string n, w wide, l long
//   ^Hn     a header block of n rows
//   ^I      the interviewer text           ^R the sample record number
//   ^Pk(w..) a row of k fields (1 to 9, else 1)
//   ^Qn     a call-screen menu (no call screen here: nothing)
//   ^Sd     the column width of coded lists  ^Tn entry n of the text table
//   ^X      the loop text                   ^Yn ^Zn the Y and Z values
//
// A letter that is none of these passes over the caret, the letter and the
// character after it, and is noted as a fault of the line (the interview
// shows it and goes on).
//
// Field directives written in form mode (q the question, k the field):
//   coded      {C|Q q,columns,width,Y,Z;}
//   grid row   {P|Q q,r,w,,,Z;}          grid of ^A {G|Q q,r,w;}
//   open text  {U; w blanks [|L len] |:k|Q q}   (w the answer length, 60 at most)
//   value      {Vn; w blanks [|L l]}
//
// A grid is the run of lines that follow one another each holding ^A
// directives, one row of the grid a line, every row as many fields as the
// first. A header block ^Hn on the line before the grid's first row gives
// the rows the grid's window shows at a time (without it, as many as the
// form's window leaves); the window scrolls over the rest of the table,
// whose hidden rows the form's height does not count.
//
// A form that would pass 500 fields, the window's rows or, for a grid, its
// width is refused: the build stops, says why in `refused`, and the caller
// asks the questions without the form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kFormFieldLimit = 500;
constexpr int kFormLineLimit = 500;
constexpr int kFormWidth = 80;
constexpr int kFormRows = 22;
constexpr char kFormContinuation = 11;  // the first character of a wrapped line

// What the builder reads of the questionnaire and the interview; the
// interview fills it (interview/forms/question_form.cpp), tests their own.
struct FormSource {
  int (*ask_order)(int pos) = nullptr;           // the question at a position (0 none)
  std::string (*answer)(int qn) = nullptr;       // its current answer in the engine's form
  uint16_t (*flags)(int qn) = nullptr;           // its flag word
  int (*answer_length)(int qn) = nullptr;        // its answer's length (open questions)
  bool (*asked)(int qn) = nullptr;               // it has an answer already
  std::string (*code_text)(int qn, int code) = nullptr;  // the response text of a code
  std::string (*text_table)(int n) = nullptr;    // entry n of the question's text table
  std::string (*interviewer)() = nullptr;        // the interviewer text
  std::string (*loop_text)() = nullptr;          // the loop text of the question
  int32_t (*sample_record)() = nullptr;          // the current sample record number
  std::string (*call_choice)(int n) = nullptr;   // the call screen's entry chosen last in its section n
  std::string (*call_menu)(int n) = nullptr;     // the call screen's section n on one line
  std::string (*today)() = nullptr;              // today's long date
  std::string (*date_of)(std::string_view form, std::string_view answer) = nullptr;  // an answer's date
  bool replaying = false;                        // a replay runs: ^B asks no question again
};

// One field of the form.
struct FormField {
  int qn = 0;          // negative: typed over the old answer
  std::string value;
};

// A grid of the form.
struct FormGrid {
  int line = 0;                // the form line of its first row
  int first_field = 0;         // the index in `fields` of its first field
  std::vector<int> row_fields;  // the fields of each row (its first row's count for all)
  int visible = 0;             // rows shown at a time (0: as many as the window leaves)
  int rows() const { return static_cast<int>(row_fields.size()); }
  int columns() const { return row_fields.empty() ? 0 : row_fields[0]; }
};

// The builder's state for one form (or one question's text).
struct FormBuild {
  bool form_mode = false;        // collecting a form: fields are made
  std::vector<std::string> lines{std::string()};
  std::vector<FormField> fields;
  int next_position = 0;         // the ask-order position the next field takes its question from
  int header_rows = 0;           // rows of header blocks
  int header_pending = 0;        // rows of the open header block
  int header_line = -1;          // the form line that opened it
  // The layout of coded lists.
  int columns = 1, width = 0, y = 0, z = 0;
  std::vector<FormGrid> grids;
  std::vector<int> asked_again;  // questions ^B asks again (message 2098)
  std::vector<std::string> faults;  // directives that are none
  std::string refused;           // why the form cannot be shown (empty: it can)
};

// Builds one text line into the form. context: the next ask-order position
// (0: the text of a single question).
void form_build_line(FormBuild& b, const FormSource& src, std::string_view line, int context);
// The primitives.
void form_out(FormBuild& b, std::string_view text);
void form_end_line(FormBuild& b, std::string_view text = {});
int form_out_column(const FormBuild& b);
// False (and the form refused) when one more field would pass the limit.
bool form_bank_check(FormBuild& b);

// The answer of a question as the text shows it: its codes as their
// response texts, separated by ", "; an open answer as it stands.
std::string form_answer_text(const FormSource& src, int qn);

}  // namespace zq
