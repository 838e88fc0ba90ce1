// The question form builder on the engine's state: the builder's source
// filled from the engine's tables and the loaded questionnaire, the
// question's text lines and codes read from its question record.
#include "interview/forms/question_form.h"

#include <algorithm>

#include "casedata/answers/codechars.h"
#include "comms/station/station.h"
#include "interview/engine/state.h"
#include "interview/forms/builder.h"
#include "interview/forms/form_mode.h"
#include "interview/phone/call_screen.h"
#include "runtime/platform/dates.h"
#include "shell/core/jobs.h"
#include "shell/input/linefields.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/openlist.h"
#include "spec/questionnaire/qrec.h"

namespace zq {

namespace {

QuestionFormState g_form;
FormBuild g_build;

size_t index_of(int qn) { return static_cast<size_t>(qn < 0 ? -qn : qn); }

int src_ask_order(int pos) { return engine_state().ask_order.get(pos); }

// The answer of the current loop iteration: the text after the last loop
// field character.
std::string src_answer(int qn) {
  const EngineState& e = engine_state();
  if (index_of(qn) >= e.q_answer.size()) return {};
  const std::string& a = e.q_answer[index_of(qn)];
  size_t from = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (is_loop_field_char(static_cast<uint8_t>(a[i]))) from = i + 1;
  std::string item = a.substr(from);
  if (!item.empty() && static_cast<uint8_t>(item[0]) == code_chars().blank) item.clear();
  return item;
}

uint16_t src_flags(int qn) { return engine_state().q_flags.get(qn); }
int src_length(int qn) { return engine_state().q_maxcode.get(qn); }
bool src_asked(int qn) { return !src_answer(qn).empty(); }

std::string src_code_text(int qn, int code) {
  for (const QuestionCode& c : question_codes(qn))
    if (c.code == code) return c.text;
  return {};
}

std::string src_text_table(int n) {
  const EngineState& e = engine_state();
  size_t i = static_cast<size_t>(n - 1);
  return i < e.text_list.size() ? e.text_list[i] : std::string();
}

std::string src_interviewer() { return engine_state().station_text; }
int32_t src_sample_record() { return engine_state().cati_flag ? static_cast<int32_t>(station_state().record) : 0; }
std::string src_today() { return vec_take(date_format(vec_copy("DL"), 0)); }

// A question's answer as a date in the form given (day, month, year or
// the full date, long or short); an answer that is no date is shown as it
// stands, and no answer shows nothing (never today's date).
std::string src_date_of(std::string_view form, std::string_view answer) {
  if (answer.empty()) return {};
  std::string shown = format_date(form, &answer);
  return shown.empty() ? std::string(answer) : shown;
}

FormSource engine_source();

// The loop text: the current iteration's answer of the head question of
// the innermost loop the question stands in, shown as ^n shows an answer
// (codes by their response texts); nothing outside a loop.
std::string src_loop_text() {
  const EngineState& e = engine_state();
  int best = 0;
  for (int k = 1; k < e.loop_count; ++k) {
    if (e.loop_start.get(k) > e.cur_pos || e.cur_pos > e.loop_end.get(k) || e.loop_flag.get(k) == kLoopOut) continue;
    if (!best || e.loop_end.get(k) - e.loop_start.get(k) < e.loop_end.get(best) - e.loop_start.get(best)) best = k;
  }
  return best ? form_answer_text(engine_source(), e.ask_order.get(e.loop_start.get(best))) : std::string();
}

FormSource engine_source() {
  return FormSource{.ask_order = src_ask_order, .answer = src_answer, .flags = src_flags, .answer_length = src_length,
                    .asked = src_asked, .code_text = src_code_text, .text_table = src_text_table,
                    .interviewer = src_interviewer, .loop_text = src_loop_text, .sample_record = src_sample_record,
                    .call_choice = call_chosen_text, .call_menu = call_menu_inline, .today = src_today,
                    .date_of = src_date_of};
}

}  // namespace

QuestionFormState& question_form() { return g_form; }
void question_form_reset() {
  g_form = QuestionFormState{};
  g_build = FormBuild{};
}
FormBuild& question_form_build() { return g_build; }

void question_form_start(bool form_mode, int position) {
  g_build = FormBuild{};
  g_build.form_mode = form_mode;
  g_build.next_position = position;
  g_form.form_mode = form_mode;
  g_form.next_position = position;
  g_form.lines.clear();
}

void QuestionFormBuild(std::string_view line, int context) {
  g_build.form_mode = g_form.form_mode;
  if (g_form.next_position) g_build.next_position = g_form.next_position;
  form_build_line(g_build, engine_source(), line, context);
  g_form.next_position = g_build.next_position;
  g_form.lines = g_build.lines;
}

void form_text_out(std::string_view text) {
  form_out(g_build, text);
  g_form.lines = g_build.lines;
}

void form_line_end(std::string_view text) {
  form_end_line(g_build, text);
  g_form.lines = g_build.lines;
}

std::string question_field_rewrite(std::string_view directive, int column) {
  int q = form_question_of(directive);
  int qn = q < 0 ? -q : q;
  if (qn == 0) return {};
  const EngineState& e = engine_state();
  QuestionFieldFacts f;
  for (const QuestionCode& c : question_codes(qn)) f.codes.emplace_back(c.code, c.text);
  f.several = (e.q_flags.get(qn) & kQMulti) != 0;
  f.current = e.cur_qn;
  if (static_cast<size_t>(qn) < e.q_label.size()) f.title = e.q_label[static_cast<size_t>(qn)].substr(0, e.q_label[static_cast<size_t>(qn)].find('\t'));
  return form_question_field(directive, column, f);
}

std::string question_text_expand(std::string_view text) {
  FormBuild b;
  form_build_line(b, engine_source(), text, 0);
  return b.lines.empty() ? std::string() : b.lines[0];
}

std::vector<std::string> question_shown_lines(int qn) {
  question_form_start(false, 0);
  for (const std::string& line : question_text_lines(qn)) {
    QuestionFormBuild(line, 0);
    form_line_end();
  }
  std::vector<std::string> lines = g_build.lines;
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace zq
