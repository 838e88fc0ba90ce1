// The keyboard driver's form mode: a question whose text holds field
// directives for the questions after it (^B, ^E, ^P, ^A) is asked as one
// form with their fields (interview/forms/form_mode.h). The form's first
// answer goes back to the walker at once; the others wait, and the walker
// takes each when it comes to its question (a question its jumps reach
// another way, or one refused after all, is asked on its own). A field
// its group line passed over waits as a question passed over; what waits
// for questions the walk passes over is dropped, and a walk that comes
// back to where it was finds nothing waiting. An interview key typed in a
// later field, or the end of the input there, leaves the answers of the
// fields before it waiting and acts at that field's question; a form
// backed over offers each field its kept answer.
#pragma once

#include <string>
#include <vector>

#include "interview/engine/driver.h"
#include "interview/forms/form_mode.h"

namespace zq {

// True when the driver answered the question through a form (or from the
// answers a form left waiting): result and answer are set.
// A form that cannot be asked (too many fields, a loop holding only some
// of its questions ...) leaves why in note, and its questions are asked
// one by one.
bool form_ask(const AskContext& context, AskResult& result, std::string& answer, std::string* note = nullptr);
// Forgets the answers waiting (a new case, tests).
void form_driver_reset();
// The routing of the forms for the replay (ReplayWalkHooks): true when
// question qn stands on the form of an earlier question and a group line
// of that form passes it over on the engine's answers as they stand.
bool form_passes_over(int qn);

// The interview's special answers from their setting: entries separated
// by "|", each its key and its text ("?Don't know"), ";C" after the text
// when the answer takes a comment.
std::vector<SpecialAnswer> special_answers();
// The form services filled from the engine.
FormServices engine_form_services();
// A comment or a long text edited in the window of rows 18 to 23, titled
// by message title and how the text ends; with dialer, the dialer's key in
// it says that it waits for telephone interviewing. Returns how the edit
// ended, as the text area gives it (13, kKeyCancel, kKeyEndInput).
int form_text_edit(int title, std::string& text, bool dialer, size_t limit = 0);
// A code's comment edited in its window (without a screen, as a question of
// the plain forms). With the setting TextRequired an empty comment is edited
// again, after the alarm (and, without a screen, a line saying it is
// needed), until one is written, the edit is cancelled or the input ends.
// True when the comment is not empty.
bool comment_edit(std::string& text);
// The help document of the questionnaire being asked: its name with the
// document's extension, in the job's help directory (HOUSE.HLP for an
// overlay questionnaire HOUSE.VQ, whose question numbers are its own).
std::string asked_help_file();
// A special key typed alone as a question's answer, in the engine's form.
std::string special_answer_stored(std::string_view typed);

// What the form shows, one text per row: the form's lines with each
// field drawn in place (its value, or its entry, between brackets; a
// coded field followed by its codes). For the screen and for the lines
// printed without a terminal.
std::vector<std::string> form_rows(const std::vector<std::string>& lines, const FormRun& r);

}  // namespace zq
