// What form mode (the interview's screen forms, built with the interview
// engine) adds to the field kinds: special answers, comments of codes,
// exclusive codes, the status line and the interview's own keys. The field
// kinds call these only in form mode; the interview fills them when it
// builds form mode. A null entry is a part that is not there: the kind does
// what it does outside form mode.
#pragma once

#include <string>
#include <string_view>

namespace zq {

struct FormHooks {
  // True while the interview browses: the form is read-only.
  bool (*browse)() = nullptr;
  // True when the character is a special answer of the current question
  // (not known, refused and the like).
  bool (*special_key)(int ch) = nullptr;
  // Edits the comment of the field's item (choice fields, pick lists).
  void (*comment_edit)(int field, int item) = nullptr;
  // True when the item of the field carries a comment: a pick list shows
  // the check mark after it (field -1: a list of no field).
  bool (*item_comment)(int field, int item) = nullptr;
  // True when the code may not be marked together with another code.
  bool (*code_exclusive)(int code) = nullptr;
  // True when the interview wants pop-up lists at a fixed place (row 2, at
  // the right).
  bool (*fixed_list_position)() = nullptr;
  // Shows status message n on the interview's status line.
  void (*status)(int message) = nullptr;
  // The code that ends the panel for an interview key, 0 when it is none.
  int (*interview_key)(int key) = nullptr;
  // A question-built directive ("C|Q", "P|Q" or "G|Q" and the question's
  // number) rewritten into a field definition with the question's
  // responses as its items; column: where it stands in its line. Empty:
  // the directive is left as it is.
  std::string (*question_field)(std::string_view directive, int column) = nullptr;
};

FormHooks& form_hooks();

// A form line with its question-built directives rewritten (form mode's
// lines, before the panel reads them).
std::string form_question_fields(std::string_view line);

}  // namespace zq
