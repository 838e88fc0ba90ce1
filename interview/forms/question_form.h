// The question screen-form builder: a question's text lines carry caret
// directives (a caret, a letter or a number, parameters); the builder
// copies the plain text to the output and turns each directive into text
// (answers, dates, values) or into a field directive of the panels' form
// mode (shell/panels/panel.h, prompt_form). In form mode the output goes
// into the form lines, which the keyboard driver hands to prompt_form;
// otherwise it is the question window's text.
//
// The walker reaches it through run_sub (sub-routines, case_control.h) and
// list_form (navigation); the keyboard driver through the question's
// presentation. The engine declares here what it calls; the question forms
// (interview/forms) define it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "spec/questionnaire/qrec.h"

namespace zq {

struct QuestionFormState {
  bool form_mode = false;
  std::vector<std::string> lines;   // the form lines (at most 500)
  int next_position = 0;            // the next ask-order position fields take questions from
};
QuestionFormState& question_form();
void question_form_reset();

// Processes one text line (the current line's text) into the output.
void QuestionFormBuild(std::string_view line, int context);
// Appends text to the output; starts a new output line.
void form_text_out(std::string_view text);
void form_line_end(std::string_view text = {});

// The builder's whole state (interview/forms/builder.h): the fields, the
// faults of the directives, why a form was refused.
struct FormBuild;
FormBuild& question_form_build();
// Starts a new output: a form (form mode) whose fields take their
// questions from the ask order at position, or a question's text.
void question_form_start(bool form_mode, int position);
// A text with its directives expanded (answers, dates ...), no fields:
// the words and items of overlay fields and sub-routines.
std::string question_text_expand(std::string_view text);
// The lines a question shows: its text lines built without fields.
std::vector<std::string> question_shown_lines(int qn);

// The panels' rewrite of a question-built field directive in a form line
// (shell/panels/form_hooks.h): the definition with the question's
// responses, from the loaded questionnaire; empty when it is none.
std::string question_field_rewrite(std::string_view directive, int column);

}  // namespace zq
