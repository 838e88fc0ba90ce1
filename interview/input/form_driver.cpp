// The keyboard driver's form mode: the form built from the question's
// text, run on the screen or, without a terminal, one field a line.
#include "interview/input/form_driver.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <utility>

#include "casedata/answers/codechars.h"
#include "comms/dialer/dialer.h"
#include "comms/station/station.h"
#include "interview/engine/form_route.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/positions.h"
#include "interview/engine/script.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/forms/builder.h"
#include "interview/forms/question_form.h"
#include "interview/input/answer_input.h"
#include "interview/input/code_list.h"
#include "interview/input/soft_check.h"
#include "interview/qlog/qlog.h"
#include "interview/qlog/windows.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "sample/comms/commsfile.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/eventloop.h"
#include "shell/input/fields.h"
#include "shell/input/keys.h"
#include "shell/modules/help.h"
#include "shell/panels/directive.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"

namespace zq {

namespace {

constexpr int kFormColours = 3;

// The answers a form left for the questions after its first. A field the
// form's jumps passed over has none (the walker's jumps pass its question
// over too); one whose group line passed it over is given the separator,
// the answer of a question passed over (the walker reads no group lines).
struct Waiting {
  int qn = 0;
  std::string answer;
  bool jumped = false;
};
std::deque<Waiting> g_waiting;
// The position of the question asked last: a walk that comes back to it
// or before it (a back-up, a loop's next iteration, the next case) finds
// nothing waiting.
int g_last_pos = 0;
// What a form left after some of its fields were answered, for the first
// of its questions without an answer waiting: the end of the input (the
// interview stops there, as a question asked on its own would), or the
// command of the interview key typed in that field (it acts there: an end
// code keeps the answers before it).
struct LeftAfter {
  bool ended = false;
  std::string command;
  bool any() const { return ended || !command.empty(); }
};
LeftAfter g_after;

bool take_left_after(AskResult& result, std::string& answer) {
  result = g_after.ended ? kAskEnded : kAskAnswered;
  if (!g_after.ended) answer = g_after.command;
  g_after = LeftAfter{};
  return true;
}
// What the form's fields held when an interview key left it: a key whose
// command comes back to the form (a jump or an edit that was cancelled, an
// earlier answer edited) finds them in place. Any other question asked
// first forgets them.
struct LeftForm {
  int pos = 0;
  std::vector<int> questions;
  std::vector<std::string> values;
};
LeftForm g_left;

// ---- The engine's side ----

std::string refusal(int qn, std::string_view a) { return answer_refusal(a, qn); }
uint16_t flags(int qn) { return engine_state().q_flags.get(qn); }
int highest(int qn) { return engine_state().q_maxcode.get(qn); }
std::string format(int qn) {
  const EngineState& e = engine_state();
  std::string label = qn > 0 && static_cast<size_t>(qn) < e.q_label.size() ? e.q_label[static_cast<size_t>(qn)] : "";
  size_t tab = label.find('\t');
  return tab == std::string::npos ? std::string() : label.substr(tab + 1);
}
uint16_t code_attributes(int qn, int code) { return load_qrec(qn) ? qrec_item(code) : 0; }

// The station's flag lives in the request file of telephone interviewing:
// raised in the station's slot of ZQ$COMMS.SYS for the supervisor.
std::string station_flag() {
  StationState& s = station_state();
  if (!engine_state().cati_flag || !s.connected) return "The station's flag is raised only when interviewing by telephone.";
  if (!comms_slot_flag(comms_desc(), s.station, true)) return "The station has no number, so it has no flag to raise.";
  return {};
}
void note_key() { note_edit(interview_windows_state().note); }

// An open text longer than its place, edited in the window of rows 18 to
// 23. In telephone interviewing the dialer's key runs the dialer's action
// on the text (its voice messages), and with voice dialing an empty text
// starts with a recording; outside it the key says it is not there.
constexpr int kMsgComment = 1818, kMsgLongText = 1977, kMsgEndsCancel = 44, kMsgEndsLineFeed = 46;
bool dialer_key(int key) { return key == kKeyDialAction; }

bool telephone() { return station_state().connected; }

bool long_text_edit(std::string& text, size_t limit) {
  if (!ui_screen()) return false;
  if (text.empty() && setting_text_view(kSettingDial).find(':') != std::string_view::npos) {
    if (!telephone()) {
      form_window(kPanelDialerTelephoneOnly);
    } else {
      int key = 0;
      text = dial_action(key, 1, "");
    }
  }
  form_text_edit(kMsgLongText, text, true, limit);
  return true;
}

bool accept_first() {
  if (!ui_screen()) return true;
  std::string ask = "Take what was typed in this field first? (Y/N)";
  locate(window_height(windows_state().current) - 1, 0);
  window_write(ask.data(), static_cast<int>(ask.size()));
  int k = ui_key();
  return k == 'y' || k == 'Y' || k == kKeyEnter;
}

// True when the question's text holds a directive that makes fields of
// the questions after it.
bool holds_form(int qn) {
  for (const std::string& line : question_text_lines(qn))
    for (size_t i = 0; i + 1 < line.size(); ++i)
      if (line[i] == '^' && std::string_view("BbEePpAa").find(line[i + 1]) != std::string_view::npos) return true;
  return false;
}

// A grid of the built form: its rows' lines and its fields on the run.
struct BuiltGrid {
  int line = 0, rows = 0, columns = 0;
  int first_field = 0;  // in the run's fields
  int visible = 0;      // 0: as many rows as the window leaves
};

struct BuiltForm {
  std::vector<std::string> lines;
  std::vector<int> questions;
  std::vector<std::string> values;
  std::vector<BuiltGrid> grids;
  std::string refused;
  std::string note;  // fields left out, said on the status line
};

// The items of a question's answer: one per loop iteration it holds.
size_t items_of(int qn) {
  const EngineState& e = engine_state();
  if (qn < 1 || static_cast<size_t>(qn) >= e.q_answer.size()) return 0;
  return answer_items(e.q_answer[static_cast<size_t>(qn)]).size();
}

// In a loop, a later question's answer belongs to this iteration only
// when it holds more items than the form's own question, which is being
// asked: otherwise it is an earlier iteration's, and its field starts
// empty (Enter on it would copy that answer into this iteration).
bool answered_here(const AskContext& c, int qn) { return c.depth == 0 || items_of(qn) > items_of(c.qn); }

// A form backed over offers each field its question's kept answer, as a
// question asked on its own offers its own (when the form's own question
// has one: the kept answers stand for the walk as it was).
void offer_kept(const AskContext& c, BuiltForm& f) {
  if (c.offered.empty()) return;
  int ahead = 0;
  for (int qn : f.questions) ahead = std::max(ahead, position_of(qn) - c.pos);
  std::vector<std::string> kept = stack_offers_ahead(ahead);
  for (size_t i = 1; i < f.questions.size(); ++i) {
    size_t k = static_cast<size_t>(position_of(f.questions[i]) - c.pos);
    if (!f.values[i].empty() || k < 1 || k > kept.size()) continue;
    const std::string& a = kept[k - 1];
    bool passed_over = a.size() == 1 && static_cast<uint8_t>(a[0]) == code_chars().blank;
    if (!passed_over) f.values[i] = a;
  }
}

BuiltForm build_form(const AskContext& c) {
  BuiltForm f;
  question_form_start(true, c.pos + 1);
  for (const std::string& line : question_text_lines(c.qn)) {
    QuestionFormBuild(line, c.pos + 1);
    form_line_end();
  }
  const FormBuild& b = question_form_build();
  f.refused = b.refused;
  f.lines = b.lines;
  while (!f.lines.empty() && f.lines.back().empty()) f.lines.pop_back();
  f.questions.push_back(c.qn);
  f.values.emplace_back(c.offered);
  const EngineState& e = engine_state();
  std::vector<int> run_index;  // each built field's index on the run (-1: left out)
  for (const FormField& field : b.fields) {
    int qn = field.qn < 0 ? -field.qn : field.qn;
    int pos = qn > 0 && qn < e.ques ? position_of(qn) : e.ques;
    run_index.push_back(-1);
    if (pos >= e.ques || pos > e.last_pos || pos <= c.pos) {
      f.note = "Question " + std::to_string(qn) + " cannot be a field of this form (it is not asked after question " +
               std::to_string(c.qn) + "): its field is left out.";
      continue;
    }
    run_index.back() = static_cast<int>(f.questions.size());
    f.questions.push_back(qn);
    f.values.push_back(answered_here(c, qn) ? field.value : std::string());
  }
  for (const FormGrid& g : b.grids) {
    size_t first = static_cast<size_t>(g.first_field), count = static_cast<size_t>(g.rows() * g.columns());
    // A grid that lost a field would shift every row after it.
    for (size_t k = first; k < first + count && f.refused.empty(); ++k)
      if (k >= run_index.size() || run_index[k] < 0)
        f.refused = "question " + std::to_string(std::abs(b.fields[std::min(k, b.fields.size() - 1)].qn)) +
                    " of the grid at question " + std::to_string(std::abs(b.fields[first].qn)) +
                    " is not asked after question " + std::to_string(c.qn);
    if (!f.refused.empty()) break;
    f.grids.push_back({.line = g.line, .rows = g.rows(), .columns = g.columns(), .first_field = run_index[first],
                       .visible = g.visible});
  }
  offer_kept(c, f);
  return f;
}

// Each grid's window on the run: the rows its header block gives, else
// on the screen as many as the window leaves beside the form's other
// lines, and without a terminal every row (the form is printed once).
void grids_start(FormRun& r, const BuiltForm& f, int window_rows) {
  // Each grid's rows stand in for its table's lines, one more for its codes.
  int other = static_cast<int>(f.lines.size());
  for (const BuiltGrid& g : f.grids) other -= g.rows - 1;
  for (const BuiltGrid& g : f.grids) {
    int visible = g.visible;
    if (visible == 0) visible = window_rows > 0 ? std::max(window_rows - other, 1) : g.rows;
    form_run_grid(r, g.first_field, g.rows, g.columns, visible);
  }
}

// ---- Drawing ----

std::string boxed(const std::string& shown, int width) {
  std::string s = shown.size() > static_cast<size_t>(width) ? shown.substr(0, static_cast<size_t>(width)) : shown;
  return "[" + s + std::string(static_cast<size_t>(width) - s.size(), ' ') + "]";
}

// As wide as its mask or what it shows, 6 columns to the field's place.
int field_width(const FormRun& r, int i) {
  const FormModeField& f = r.fields[static_cast<size_t>(i)];
  int w = static_cast<int>(std::max(f.input.shown.size(), form_field_shown(r, i).size()));
  return w < 6 ? 6 : w > kFormFieldPlace ? kFormFieldPlace : w;
}

// The codes a coded field offers, as the field's definition lists them.
std::string codes_line(int qn) {
  std::string out;
  for (const QuestionCode& code : question_codes(qn)) out += "  " + std::to_string(code.code) + " " + code.text;
  return out;
}

// Field i as the form draws it; a grid's field (column > 0) as wide as
// its column, without its codes (the list opens below it).
std::string field_text(const FormRun& r, int i, int column = 0) {
  const FormModeField& f = r.fields[static_cast<size_t>(i)];
  int width = column > 0 ? column : field_width(r, i);
  std::string s = (i == r.cursor ? ">" : " ") + f.prefix + boxed(form_field_shown(r, i), width);
  if (f.coded && !f.skipped && column == 0) s += codes_line(f.qn);
  return s;
}

// The width a grid's field directive "G|Q q,columns,width" gives, 0 for
// any other.
int grid_column_width(std::string_view d) {
  if (d.substr(0, 3) != "G|Q") return 0;
  size_t comma = d.find(',', d.find(',') + 1);
  return comma == std::string_view::npos ? 0 : std::max(std::atoi(std::string(d.substr(comma + 1)).c_str()), 1);
}

// The columns of a form row shown in the window.
constexpr size_t kFormShown = 76;

std::string cut(std::string s) {
  if (s.size() > kFormShown) s.resize(kFormShown);
  return s;
}

// True when a code begins at `at`: two blanks, then its number.
bool code_begins(const std::string& row, size_t at) {
  return row.compare(at, 2, "  ") == 0 && at + 2 < row.size() && row[at + 2] >= '0' && row[at + 2] <= '9';
}

// Where a row's codes begin: just after a field's box that a code follows
// (npos: the row lists no codes).
size_t codes_start(const std::string& row) {
  for (size_t at = row.find(']'); at != std::string::npos; at = row.find(']', at + 1))
    if (code_begins(row, at + 1)) return at + 1;
  return std::string::npos;
}

// A row too wide for the window whose codes it can break: the codes go on
// as many rows as they need, each code whole, the rows after the first
// starting under the first code.
std::vector<std::string> codes_wrapped(const std::string& row) {
  size_t from = codes_start(row);
  if (row.size() <= kFormShown || from == std::string::npos || from >= kFormShown) return {row};
  std::vector<std::string> codes;
  for (size_t at = from; at < row.size();) {
    size_t next = at + 2;
    while (next < row.size() && !code_begins(row, next)) ++next;
    codes.push_back(row.substr(at, next - at));
    at = next;
  }
  size_t indent = from < kFormShown / 2 ? from : 2;
  std::vector<std::string> out = {row.substr(0, from)};
  for (const std::string& code : codes) {
    if (out.back().size() + code.size() > kFormShown && out.back().size() > indent)
      out.push_back(std::string(indent, ' '));
    out.back() += code;
  }
  return out;
}

// The form's rows on a screen of `most` rows: wide rows of codes broken
// while the whole form still fits, else cut at the window's edge.
std::vector<std::string> screen_rows(const std::vector<std::string>& rows, size_t most) {
  std::vector<std::string> out;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> w = codes_wrapped(rows[i]);
    if (out.size() + w.size() + (rows.size() - i - 1) > most) w = {rows[i]};
    out.insert(out.end(), w.begin(), w.end());
  }
  return out;
}

// The form's printed text: field i drawn where its directive stands.
std::string line_with_fields(const std::string& line, const FormRun& r, int& next) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == kFormContinuation) {
      out += ' ';
      continue;
    }
    if (line[i] != '{') {
      out += line[i];
      continue;
    }
    size_t close = line.find('}', i);
    std::string_view d = std::string_view(line).substr(i + 1, (close == std::string::npos ? line.size() : close) - i - 1);
    if (has_modifier(d, 'Q') && next < static_cast<int>(r.fields.size())) {
      out += field_text(r, next, grid_column_width(d));
      ++next;
    }
    i = close == std::string::npos ? line.size() : close;
  }
  return out;
}

// ---- Running the form ----

bool run_line(FormRun& r, const std::vector<std::string>& lines, bool& shown, int& k) {
  if (!shown)
    for (const std::string& row : form_rows(lines, r)) out_printf("%s\n", row.c_str());
  shown = true;
  if (!r.status.empty()) out_printf("! %s\n", r.status.c_str());
  out_printf("Question %d> ", r.fields[static_cast<size_t>(r.cursor)].qn);
  std::string line;
  for (int key = ui_key(); key != '\n'; key = ui_key()) {
    if (key < 0) {
      if (line.empty()) {
        out_write("\n");
        return false;
      }
      break;
    }
    if (key != '\r') line += static_cast<char>(key);
  }
  out_printf("%s\n", line.c_str());
  std::string command;
  if (!line.empty() && line[0] == '@') {
    if (interview_window_command(line)) {
      k = kFormGoOn;
      return true;
    }
    if (!script_answer(line, {}, command)) {
      r.status = "\"" + line + "\" is not a command of the interview";
      k = kFormRefused;
      return true;
    }
    r.command_key = -answer_command(command);
    k = kFormCommand;
    return true;
  }
  k = form_run_line(r, line);
  return true;
}

// Where the typing goes in the current field: after what was typed (at
// the mask's first place still to fill), at its start when nothing was.
int field_cursor(const FormRun& r) {
  const FormModeField& f = r.fields[static_cast<size_t>(r.cursor)];
  if (!f.touched) return 0;
  std::string shown = form_field_shown(r, r.cursor);
  size_t at = std::min(shown.find(kMaskFill), shown.size());
  return std::min(static_cast<int>(at), field_width(r, r.cursor));
}

bool run_screen(FormRun& r, const std::vector<std::string>& lines, int& k) {
  window_cls();
  int rows = window_height(windows_state().current);
  int row = 0, cursor_row = -1, cursor_col = 0;
  const FormModeField& f = r.fields[static_cast<size_t>(r.cursor)];
  std::string mark = ">" + f.prefix + "[";
  for (const std::string& l : screen_rows(form_rows(lines, r), static_cast<size_t>(std::max(rows - 2, 0)))) {
    if (row >= rows - 2) break;
    // The current field's place: its list of codes opens below it, and the
    // cursor stands in it.
    if (size_t at = l.find(mark); cursor_row < 0 && at != std::string::npos && at < kFormShown) {
      code_list_field_at(row + 1, static_cast<int>(at) + 2);
      cursor_row = row;
      cursor_col = std::min(static_cast<int>(at + mark.size()) + field_cursor(r), static_cast<int>(kFormShown) - 1);
    }
    locate(row++, 0);
    std::string s = cut(l);
    window_write(s.data(), static_cast<int>(s.size()));
  }
  std::string status = cut(r.status.empty() ? "Enter: next field  Up: back  F10: done" : r.status);
  locate(rows - 1, 0);
  window_write(status.data(), static_cast<int>(status.size()));
  if (cursor_row >= 0) locate(cursor_row, cursor_col);
  // The help key shows the topic of the field's question.
  help_state().question = f.qn;
  int key = ui_key();
  if (key < 0 || keyboard_input().leaving) return false;
  k = form_run_key(r, key);
  if (k == kFormRefused) beep(1, 1);
  return true;
}

// The fields from the first on that hold an answer or were passed over,
// up to the first still to answer.
size_t answered_fields(const FormRun& r) {
  size_t n = 0;
  while (n < r.fields.size() && (r.fields[n].skipped || !r.fields[n].value.empty())) ++n;
  return n;
}

// The answers of the fields after the first, up to field `upto`, wait for
// their questions.
void leave_waiting(const FormRun& r, size_t upto) {
  std::vector<int> questions;
  std::vector<std::string> answers;
  for (const FormModeField& f : r.fields) {
    questions.push_back(f.qn);
    answers.push_back(f.skipped ? std::string() : f.value);
  }
  for (size_t i = 1; i < upto && i < r.fields.size(); ++i) {
    Waiting w{.qn = r.fields[i].qn, .answer = answers[i]};
    if (r.fields[i].skipped) {
      if (form_group_passes_over(questions, answers, static_cast<int>(i))) w.answer = command_answer(kCmdSeparator);
      else w.jumped = true;
    }
    g_waiting.push_back(std::move(w));
  }
}

// A loop that holds some of the form's questions and not others would
// repeat some fields and not the rest: such a form cannot be asked.
std::string loop_fault(const std::vector<int>& questions) {
  const EngineState& e = engine_state();
  for (int k = 1; k < e.loop_count; ++k) {
    int s = e.loop_start.get(k), t = e.loop_end.get(k);
    size_t inside = 0;
    for (int q : questions) inside += position_of(q) >= s && position_of(q) <= t;
    if (inside > 0 && inside < questions.size())
      return "the loop from question " + std::to_string(e.ask_order.get(s)) + " to question " +
             std::to_string(e.ask_order.get(t)) + " holds only some of its questions";
  }
  return {};
}

std::string command_of(const FormRun& r) {
  if (r.command_key < 0) return command_answer(static_cast<AnswerCommand>(-r.command_key));
  int action = key_action(r.command_key);
  return action ? command_answer(static_cast<AnswerCommand>(action)) : std::string();
}

}  // namespace

int form_text_edit(int title, std::string& text, bool dialer, size_t limit) {
  int ends = input_fields_state().lf_ends ? kMsgEndsLineFeed : kMsgEndsCancel;
  OpenWindow w(window_open(18, 1, 23, 78, kWinSingle, kFormColours, vec_copy(msg_line(title, 0) + msg_line(ends, 0))));
  InputFieldsState& in = input_fields_state();
  auto filter = in.key_filter;
  in.key_filter = dialer_key;
  StrVar v(vec_copy(text));
  int how = kKeyEnter;
  while ((how = text_area_input(v, true, dialer, limit)) == kKeyDialAction) {
    if (!telephone()) {
      form_window(kPanelDialerTelephoneOnly);
      continue;
    }
    int key = 0;
    std::string got = dial_action(key, 0, v.view());
    if (!got.empty()) {
      v = StrVar(vec_copy(got));
      how = kKeyEnter;
      break;
    }
  }
  in.key_filter = filter;
  text = std::string(v.view());
  return how;
}

namespace {

// Without a screen the comment is a question of the plain forms. Where one
// is required an empty answer is said, after the alarm, and the comment is
// asked again, until one is written or the input ends.
bool comment_ask_plain(std::string& text, bool required) {
  for (;;) {
    StrVar heading(vec_copy("Comment")), typed(vec_copy(text));
    if (form_or_input_end(kPanelAnswerEdit, {heading, typed}) != kPanelAccepted) return !text.empty();
    text = std::string(typed.view());
    if (!required || !text.empty()) return !text.empty();
    alarm_beep();
    form_window(kPanelCommentRequired);
  }
}

}  // namespace

bool comment_edit(std::string& text) {
  bool required = setting_flag(kSettingTextRequired);
  if (!ui_screen()) return comment_ask_plain(text, required);
  while (form_text_edit(kMsgComment, text, false) == kKeyEnter && required && text.empty()) alarm_beep();
  return !text.empty();
}

std::string asked_help_file() {
  std::string name = loaded_questionnaire().file_name;
  name = name.substr(name.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  if (name.empty()) return {};
  return job_host_path(job_state().data_path[5], name + ".HLP");
}

std::vector<SpecialAnswer> special_answers() {
  std::vector<SpecialAnswer> out;
  std::string_view s = setting_text_view(kSettingSpecialAnswers);
  while (!s.empty()) {
    size_t bar = s.find('|');
    std::string_view e = s.substr(0, bar);
    s = bar == std::string_view::npos ? std::string_view{} : s.substr(bar + 1);
    if (e.empty() || out.size() >= 9) continue;
    SpecialAnswer a;
    a.key = e[0];
    std::string_view text = e.substr(1);
    size_t semi = text.find(';');
    a.comment = semi != std::string_view::npos && text.substr(semi).find('C') != std::string_view::npos;
    a.text = std::string(text.substr(0, semi));
    out.push_back(a);
  }
  return out;
}

std::string special_answer_stored(std::string_view typed) {
  if (typed.size() != 1) return std::string(typed);
  std::vector<SpecialAnswer> s = special_answers();
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i].key == typed[0]) return std::string(1, special_answer_char(static_cast<int>(i)));
  return std::string(typed);
}

FormServices engine_form_services() {
  FormServices s;
  s.refusal = refusal;
  s.route = form_route;
  s.flags = flags;
  s.format = format;
  s.highest_code = highest;
  s.code_attributes = code_attributes;
  s.comment_edit = comment_edit;
  s.comment_required = setting_flag(kSettingTextRequired);
  s.accept_first = accept_first;
  s.station_flag = station_flag;
  s.note_edit = note_key;
  s.soft_fault = answer_soft_fault;
  s.keep_answer = soft_fault_kept;
  s.long_text_edit = long_text_edit;
  s.code_list = code_list_choose;
  s.date_order = rt_config().date_format;
  s.log_question = qlog_question;
  s.specials = special_answers();
  s.code_width = static_cast<int>(setting_number(kSettingCodeWidth));
  return s;
}

// The row under a grid: the codes of its current field (empty when the
// cursor is outside it or the field takes no codes).
std::string grid_codes_row(const FormRun& r, const FormGridRun& g) {
  if (g.row_of(r.cursor) < 0) return {};
  const FormModeField& f = r.fields[static_cast<size_t>(r.cursor)];
  return f.coded && !f.skipped ? codes_line(f.qn) : std::string();
}

std::vector<std::string> form_rows(const std::vector<std::string>& lines, const FormRun& r) {
  std::vector<std::string> rows;
  int next = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    int first = next;
    std::string row = line_with_fields(lines[i], r, next);
    if (i == 0 && !r.fields.empty()) row += " " + field_text(r, 0);
    // A grid's row outside its window is not shown; the window's first
    // row says which rows it shows when it hides some.
    const FormGridRun* grid = nullptr;
    for (const FormGridRun& g : r.grids)
      if (next > first && g.row_of(first) >= 0) grid = &g;
    if (grid && !grid->shown(grid->row_of(first))) continue;
    if (grid && grid->visible < grid->rows && grid->row_of(first) == grid->top)
      row += "  (rows " + std::to_string(grid->top + 1) + "-" + std::to_string(grid->top + grid->visible) + " of " +
             std::to_string(grid->rows) + ")";
    rows.push_back(row);
    // Below the window's last row, the codes of the grid's field being typed.
    if (grid && grid->row_of(first) == grid->top + grid->visible - 1) rows.push_back(grid_codes_row(r, *grid));
  }
  if (lines.empty() && !r.fields.empty()) rows.push_back(field_text(r, 0));
  return rows;
}

bool form_passes_over(int qn) {
  std::vector<int> owners = form_groups_naming(qn);
  if (owners.empty()) return false;
  const EngineState& e = engine_state();
  int pos = position_of(qn), earliest = pos;
  for (int owner : owners) earliest = std::min(earliest, position_of(owner));
  // The nearest form before the question that holds it: its group lines
  // route it as they route the form's fields in the interview.
  for (int p = pos - 1; p >= std::max(earliest, 1); --p) {
    int f = e.ask_order.get(p);
    if (f < 1 || !holds_form(f)) continue;
    AskContext c;
    c.qn = f;
    c.pos = p;
    BuiltForm b = build_form(c);
    auto at = std::find(b.questions.begin(), b.questions.end(), qn);
    if (at == b.questions.end()) continue;
    // A form asked question by question routes nothing by its groups.
    if (!b.refused.empty() || !loop_fault(b.questions).empty()) return false;
    std::vector<std::string> answers;
    for (int q : b.questions) {
      bool has = q > 0 && static_cast<size_t>(q) < e.q_answer.size();
      answers.emplace_back(has ? last_item(e.q_answer[static_cast<size_t>(q)]) : std::string_view());
    }
    return form_group_passes_over(b.questions, answers, static_cast<int>(at - b.questions.begin()));
  }
  return false;
}

void form_driver_reset() {
  g_waiting.clear();
  g_left = LeftForm{};
  g_last_pos = 0;
  g_after = LeftAfter{};
}

namespace {

// What an earlier form left for the question: true when it answers it (an
// answer waiting, or what the form left after its answers); false, with
// waits, when an answer waits for a later question only.
bool take_waiting(const AskContext& c, AskResult& result, std::string& answer, bool& waits) {
  if (c.pos <= g_last_pos) {
    g_waiting.clear();
    g_after = LeftAfter{};
  }
  g_last_pos = c.pos;
  if (g_left.pos != c.pos) g_left = LeftForm{};
  // The questions the walk passed over (its jumps, after a jump that left
  // the form) take nothing of what waits for them.
  auto at = std::find_if(g_waiting.begin(), g_waiting.end(), [&](const Waiting& w) { return w.qn == c.qn; });
  waits = at != g_waiting.end();
  if (waits) g_waiting.erase(g_waiting.begin(), at);
  if (!g_waiting.empty() && g_waiting.front().qn == c.qn && c.refusal.empty()) {
    Waiting w = g_waiting.front();
    g_waiting.pop_front();
    // A question the form jumped over that the walk reaches after all is
    // asked on its own; the answers after it still wait.
    if (w.jumped) return g_after.any() && take_left_after(result, answer);
    answer = w.answer;
    result = kAskAnswered;
    return true;
  }
  return g_after.any() && take_left_after(result, answer);
}

// The form ended by the end of the input (ended) or by an interview key
// (answer holds its command): the answers given before the field it
// happened in are kept, and the end or the command acts at that field's
// question. Left from the first field, the form comes back as it was when
// the command returns to it.
AskResult form_left(const AskContext& c, const BuiltForm& built, const FormRun& r, bool ended, std::string& answer) {
  size_t kept = answered_fields(r);
  if (!ended) kept = std::min(kept, static_cast<size_t>(r.cursor));
  if (kept == 0) {
    if (ended) return kAskEnded;
    g_left = {.pos = c.pos, .questions = built.questions, .values = {}};
    for (const FormModeField& f : r.fields) g_left.values.push_back(f.skipped ? std::string() : f.value);
    return kAskAnswered;
  }
  if (ended) g_after.ended = true;
  else g_after.command = answer;
  answer = r.fields[0].value;
  leave_waiting(r, kept);
  return kAskAnswered;
}

}  // namespace

bool form_ask(const AskContext& c, AskResult& result, std::string& answer, std::string* note) {
  bool waits = false;
  if (take_waiting(c, result, answer, waits)) return true;
  // A question asked on its own between the form's fields (one the form's
  // routing could not reach) leaves the answers after it waiting.
  if (!waits && !holds_form(c.qn)) return false;
  g_waiting.clear();
  if (!holds_form(c.qn)) return false;
  BuiltForm built = build_form(c);
  if (built.refused.empty()) built.refused = loop_fault(built.questions);
  if (!built.refused.empty()) {
    if (note) *note = "The form of this question cannot be shown (" + built.refused + "): its questions are asked one by one.";
    return false;
  }
  if (built.questions.size() < 2) return false;
  if (g_left.pos == c.pos && g_left.questions == built.questions) built.values = g_left.values;
  g_left = LeftForm{};
  FormRun r = form_run_start(built.questions, built.values, engine_form_services());
  if (!built.note.empty()) r.status = built.note;
  if (!c.refusal.empty()) r.status = std::string(c.refusal);
  bool shown = false;
  std::optional<OpenWindow> w;
  std::optional<QuestionHelp> help;
  if (ui_screen()) {
    w.emplace(window_open(1, 1, 22, 78, kWinSingle, kFormColours, vec_copy("Interview form")));
    help.emplace(c.qn, asked_help_file());
  }
  // The form's rows on the screen are the window's less the status line's.
  grids_start(r, built, ui_screen() ? window_height(windows_state().current) - 2 : 0);
  for (;;) {
    int k = kFormGoOn;
    if (!(ui_screen() ? run_screen(r, built.lines, k) : run_line(r, built.lines, shown, k))) {
      // The input ended: the answers given up to the field it ended in are
      // kept, as those of questions asked one by one are.
      result = form_left(c, built, r, true, answer);
      return true;
    }
    if (k == kFormCommand) {
      answer = command_of(r);
      if (answer.empty()) continue;
      result = form_left(c, built, r, false, answer);
      return true;
    }
    if (k != kFormFinished) continue;
    answer = r.fields[0].value;
    leave_waiting(r, r.fields.size());
    result = kAskAnswered;
    return true;
  }
}

}  // namespace zq
