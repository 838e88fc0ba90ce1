// The keyboard driver: a person at the station answers the interview. Each
// question is shown in the question window (its text built from its caret
// directives, its codes, the answer kept for it, why the last answer was
// refused) with the answer field below; the keys go to the masked answer
// field. Without a terminal the same is printed as lines and a line of the
// standard input is the answer (commands written as the scripted driver's,
// "@back", "@jump 5", "=" for the kept answer; "@log" and the other window
// commands print the interviewer's windows).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "interview/cases/case_control.h"
#include "interview/engine/replay_walk.h"
#include "interview/engine/script.h"
#include "interview/engine/state.h"
#include "interview/forms/builder.h"
#include "interview/forms/question_form.h"
#include "interview/input/code_list.h"
#include "interview/input/answer_input.h"
#include "interview/input/field.h"
#include "interview/input/form_driver.h"
#include "interview/input/soft_check.h"
#include "interview/qlog/qlog.h"
#include "interview/qlog/windows.h"
#include "runtime/core/output.h"
#include "shell/core/forms.h"
#include "shell/core/menu_screen.h"
#include "shell/core/settings.h"
#include "shell/input/keymap.h"
#include "shell/input/keys.h"
#include "shell/modules/help.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/panel_state.h"
#include "shell/screen/open_window.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kQuestionColours = 3;
constexpr int kEditNoteRow = 23;  // the row under the question window's frame
// The interview's pick lists (questions to jump to or edit): rows 2 to 21
// at most, the frame inside the screen.
constexpr int kPickTop = 2, kPickRows = 20, kPickWidest = 76, kScreenCols = 80;
constexpr uint16_t kFlagOpen = 0x0002, kFlagMulti = 0x0001;

std::string g_shown_title;  // the interview's title last printed without a terminal

// The format after the summary's first tab.
std::string format_text(std::string_view summary) {
  size_t tab = summary.find('\t');
  return tab == std::string_view::npos ? std::string() : std::string(summary.substr(tab + 1));
}

bool coded(const AskContext& c) { return !(c.flags & kFlagOpen) && c.highest_code > 0; }

AnswerField field_for(const AskContext& c) {
  int width = code_field_width(c.highest_code, static_cast<int>(setting_number(kSettingCodeWidth)));
  MaskFacts mf{.coded = coded(c), .code_width = width, .label_width = 40};
  AnswerFieldFacts ff;
  ff.coded = coded(c);
  ff.multi = (c.flags & kFlagMulti) != 0;
  ff.code_width = width;
  // Outside loops, a job that has case numbers typed twice has "." typed
  // on its own refused too, instead of taken as an answer.
  ff.dot_refused = c.depth == 0 && setting_number(kSettingCaseNumberTwice) == 1;
  for (const SpecialAnswer& s : special_answers()) ff.key_list += s.key;
  return answer_field_start(question_mask(format_text(c.label), mf), ff);
}

// What the interview is on: the case, whether it is a replay of a stored
// case, and the overlay questionnaire whose questions are asked.
bool in_replay() { return replay_walk().on || engine_state().replay_variant != 0; }

std::string interview_title() {
  const EngineState& e = engine_state();
  bool replay = in_replay();
  std::string title = (replay ? "Replay of case " : "Interview: case ") + std::to_string(e.case_number);
  if (e.case_number <= 0) title = replay ? "Replay" : "Interview";
  if (!e.overlay_name.empty()) title += ", questions of " + e.overlay_name;
  return title;
}

// What the question shows: heading, text, codes.
std::vector<std::string> question_lines(const AskContext& c) {
  std::vector<std::string> out;
  out.push_back("Question " + std::to_string(c.qn) + ": " + summary_label(c.label));
  for (std::string& l : question_shown_lines(c.qn)) {
    if (!l.empty() && l[0] == kFormContinuation) l[0] = ' ';
    out.push_back(" " + l);
  }
  if (coded(c)) {
    for (const QuestionCode& code : question_codes(c.qn)) {
      std::string n = std::to_string(code.code);
      out.push_back(std::string(n.size() < 3 ? 3 - n.size() : 0, ' ') + n + "  " + code.text);
    }
  }
  return out;
}

// The answer kept for the question, as the interviewer reads it (never
// the special answer's stored character).
std::string kept_shown(const AskContext& c) { return form_value_shown(c.offered, special_answers()); }

// ---- Without a terminal ----

// A line of the standard input; false at its end.
bool read_line(std::string& line) {
  line.clear();
  for (;;) {
    int k = ui_key();
    if (k < 0) return !line.empty();
    if (k == '\n') return true;
    if (k != '\r') line += static_cast<char>(k);
  }
}

// A typed line as the transcript shows it: control characters in their
// visible form ("^[" for Esc, "^?" for Del), as the screen shows them, so
// that an answer cannot send a terminal's control sequences to whoever
// reads the transcript.
std::string echo_text(std::string_view line) {
  std::string out;
  for (unsigned char ch : line) {
    if (ch < 0x20 || ch == 0x7F) {
      out += '^';
      out += static_cast<char>(ch == 0x7F ? '?' : ch + 64);
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

AskResult ask_plain(const AskContext& c, std::string& answer) {
  // Each case's first question says what the interview is on.
  std::string title = interview_title();
  if (title != g_shown_title) out_printf("[%s]\n", title.c_str());
  g_shown_title = title;
  for (const std::string& l : question_lines(c)) out_printf("%s\n", l.c_str());
  if (!c.offered.empty()) out_printf("(kept answer: %s; = takes it)\n", kept_shown(c).c_str());
  if (!c.refusal.empty()) out_printf("! %s\n", std::string(c.refusal).c_str());
  for (;;) {
    out_write("> ");
    std::string line;
    if (!read_line(line)) {
      out_write("\n");
      return kAskEnded;
    }
    out_printf("%s\n", echo_text(line).c_str());
    if (!line.empty() && (line[0] == '@' || line == "=")) {
      if (interview_window_command(line)) continue;
      if (script_answer(line, c.offered, answer)) return kAskAnswered;
      out_printf("! \"%s\" is not a command of the interview\n", echo_text(line).c_str());
      continue;
    }
    AnswerField f = field_for(c);
    if (answer_field_line(f, line, answer) == kFieldDone) {
      answer = special_answer_stored(answer);
      std::string soft = answer_soft_fault(c.qn, answer);
      if (soft.empty() || soft_fault_kept(soft)) return kAskAnswered;
      out_printf("! %s\n", soft.c_str());
      continue;
    }
    out_printf("! %s\n", answer_field_status_text(f.status));
  }
}

// ---- On the screen ----

// The status text on its two rows over the answer prompt, broken at a
// space when it is longer than a row.
void draw_status(int row, std::string_view status) {
  constexpr size_t kWidth = 76;
  for (int r = row; r < row + 2 && !status.empty(); ++r) {
    size_t n = status.size();
    if (n > kWidth) {
      size_t space = status.rfind(' ', kWidth);
      n = space == std::string_view::npos || space == 0 ? kWidth : space;
    }
    locate(r, 0);
    window_write(status.data(), static_cast<int>(n));
    status.remove_prefix(n);
    while (!status.empty() && status.front() == ' ') status.remove_prefix(1);
  }
}

void draw_question(const AskContext& c, const AnswerField& f, std::string_view status) {
  window_cls();
  std::vector<std::string> lines = question_lines(c);
  int rows = window_height(windows_state().current);
  int row = 0;
  for (const std::string& l : lines) {
    if (row >= rows - 4) break;
    locate(row++, 0);
    window_write(l.data(), static_cast<int>(l.size() < 76 ? l.size() : 76));
  }
  if (!c.offered.empty()) {
    // The key that takes it, as the key map binds it: without it the
    // interviewer sees the answer and no way to take it but typing it.
    std::string kept = "Kept answer: " + kept_shown(c);
    // A replay's stored answer is offered to be typed again: the key that
    // takes kept answers forward moves the walk, which a replay refuses.
    std::string hint = "   " + keymap_key_text_of(kKeyForward) + " takes the kept answers";
    if (!replay_walk().on && kept.size() + hint.size() <= 76) kept += hint;
    locate(rows - 4, 0);
    window_write(kept.data(), static_cast<int>(kept.size() < 76 ? kept.size() : 76));
  }
  draw_status(rows - 3, status);
  std::string prompt = "Answer: " + f.shown;
  locate(rows - 1, 0);
  window_write(prompt.data(), static_cast<int>(prompt.size()));
  locate(rows - 1, static_cast<int>(8 + f.typed.size()));
}

KeyboardInputState g_input;

bool leaving() { return g_input.leaving; }

AskResult ask_screen(const AskContext& c, std::string& answer) {
  QuestionHelp help(c.qn, asked_help_file());  // the help key shows this question's topic
  // A replay takes no back-up, jump or edit: its line names only help and
  // the list of keys.
  OpenWindow hints(hint_window_open(msg_line(kPanelInterviewHint.msg, in_replay() ? 1 : 0)), WindowEnd::kKeep);
  OpenWindow w(window_open(1, 1, 22, 78, kWinSingle, kQuestionColours, vec_copy(interview_title())), WindowEnd::kKeep);
  AnswerField f = field_for(c);
  // A status notice given since the last question stands on the status
  // line until the first key.
  std::string status(c.refusal.empty() ? g_input.status_note : std::string(c.refusal));
  g_input.status_note.clear();
  for (;;) {
    draw_question(c, f, status);
    int key = ui_key();
    if (key < 0 || leaving()) return kAskEnded;
    int r = answer_field_key(f, key, answer);
    if (r == kFieldDone) {
      answer = special_answer_stored(answer);
      std::string soft = answer_soft_fault(c.qn, answer);
      if (soft.empty() || soft_fault_kept(soft)) return kAskAnswered;
      status = soft;
      continue;
    }
    if (r == kFieldRefused) {
      beep(1, 1);
      status = answer_field_status_text(f.status);
    } else {
      status.clear();
    }
  }
}

}  // namespace

KeyboardInputState& keyboard_input() { return g_input; }
void keyboard_input_reset() {
  g_input = KeyboardInputState{};
  g_shown_title.clear();
}

int interview_leave() {
  g_input.leaving = true;
  return kKeyCancel;  // a form or list waiting is cancelled; a question ends
}

bool KeyboardDriver::person() const { return !input_ended_; }

AskResult KeyboardDriver::ask(const AskContext& context, std::string& answer) {
  if (leaving()) {
    input_ended_ = true;
    return kAskEnded;
  }
  // A refusal said since the last question stands on its status line.
  AskContext c = context;
  std::string said = std::exchange(g_input.refusal, std::string());
  if (!said.empty()) c.refusal = said;
  // A form logs each of its questions as its field is entered.
  std::string note;
  if (AskResult r; form_ask(c, r, answer, &note)) {
    if (r == kAskEnded) input_ended_ = true;
    return r;
  }
  qlog_question(context.qn);
  if (c.refusal.empty()) c.refusal = note;
  AskResult r = ui_screen() ? ask_screen(c, answer) : ask_plain(c, answer);
  if (r == kAskEnded) input_ended_ = true;
  return r;
}

}  // namespace zq

namespace zq {

namespace {

// A declared panel over a list of text values (at most eight).
int form_over(const PanelCall& call, std::vector<StrVar>& v) {
  switch (v.size()) {
    case 0: return form_or_input_end(call);
    case 1: return form_or_input_end(call, {v[0]});
    case 2: return form_or_input_end(call, {v[0], v[1]});
    case 3: return form_or_input_end(call, {v[0], v[1], v[2]});
    case 4: return form_or_input_end(call, {v[0], v[1], v[2], v[3]});
    case 5: return form_or_input_end(call, {v[0], v[1], v[2], v[3], v[4]});
    case 6: return form_or_input_end(call, {v[0], v[1], v[2], v[3], v[4], v[5]});
    case 7: return form_or_input_end(call, {v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
    default: return form_or_input_end(call, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
  }
}

// A status notice as one line: the message's text, its value places
// ("{D...}") filled with the values in turn, its other places (buttons,
// layout) left out, its line breaks and runs of blanks one blank.
std::string status_text(const PanelCall& call, const std::vector<std::string>& values) {
  std::string t = panel_message(call.msg), out;
  size_t next = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char ch = t[i];
    if (ch == '{') {
      size_t close = t.find('}', i);
      if (close == std::string::npos) break;
      if (i + 1 < close && t[i + 1] == 'D' && next < values.size()) out += values[next++];
      i = close;
      continue;
    }
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
    if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += ch;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int panel_over(const PanelCall& call, std::vector<std::string>& values) {
  std::vector<StrVar> v;
  for (const std::string& s : values) v.emplace_back(vec_copy(s));
  int r = form_over(call, v);
  for (size_t i = 0; i < values.size(); ++i) values[i] = std::string(v[i].view());
  return r;
}

}  // namespace

namespace {

constexpr int kEndTextLine = 10;  // the label line whose text ends the interview

// The case number asked; after a case was stored, under the questionnaire's
// end text and what was stored (said once).
int case_number_after_store(std::vector<std::string>& values) {
  std::string& note = case_control().stored_note;
  if (note.empty() || values.empty()) return panel_over(kPanelCaseNumberAsk, values);
  std::vector<std::string> v = {engine_state().line_text[kEndTextLine - 10], note, values[0]};
  note.clear();
  int r = panel_over(kPanelCaseNumberAfterStore, v);
  values[0] = v[2];
  return r;
}

}  // namespace

int KeyboardDriver::question(const PanelCall& call, std::vector<std::string>& values, int otherwise) {
  // On a screen the question stands in a dialog window of its own, so that
  // asking it never scrolls the screen under it; that screen comes back.
  if (leaving()) {
    input_ended_ = true;
    return otherwise;
  }
  OpenWindow dialog(form_dialog_open());
  int r = call.msg == kPanelCaseNumberAsk.msg ? case_number_after_store(values) : panel_over(call, values);
  if (r != kFormInputEnded && !leaving()) return r;
  input_ended_ = true;
  return otherwise;
}

void KeyboardDriver::notice(const PanelCall& call, const std::vector<std::string>& values) {
  // The program is being left: nobody reads a notice that waits for a key.
  if (leaving()) return;
  std::vector<std::string> v = values;
  if (ui_screen()) {
    // A key or an answer refused goes on the status rows of the question
    // asked again: a window here would hide the question it is about.
    if (call.msg == kPanelCommandRefused.msg || call.msg == kPanelAnswerRefused.msg ||
        call.msg == kPanelLoopAnswerRefused.msg) {
      g_input.refusal = status_text(call, values);
      return;
    }
    // A notice with a button is done when the button is pressed; one of
    // text alone stays until a key.
    OpenWindow w(form_message_open(call.msg));
    panel_over(call, v);
    if (!panels_state().last_ran) (void)ui_key();
    return;
  }
  panel_over(call, v);
}

void KeyboardDriver::status(const PanelCall& call, const std::vector<std::string>& values) {
  if (leaving()) return;
  if (ui_screen()) {
    g_input.status_note = status_text(call, values);
    return;
  }
  std::vector<std::string> v = values;
  panel_over(call, v);
}

namespace {

// On a screen the list stands in a framed window of its own under its
// title, as wide as its longest line, and goes with it: the screen under
// it comes back.
OpenWindow pick_window(int title, const std::vector<std::string>& lines) {
  if (!ui_screen()) return {};
  std::string heading = msg_line(title, 0);
  int width = static_cast<int>(heading.size()) + 4;
  for (const std::string& l : lines) width = std::max(width, static_cast<int>(l.size()) + 2);
  width = std::min(width, kPickWidest);
  int rows = std::min(static_cast<int>(lines.size()), kPickRows);
  int left = (kScreenCols - width) / 2;
  return OpenWindow(window_open(kPickTop, left, kPickTop + rows - 1, left + width - 1, kWinSingle, kQuestionColours,
                                vec_copy(heading)));
}

}  // namespace

int KeyboardDriver::pick(int title, const std::vector<PickItem>& items) {
  if (leaving()) return 0;
  std::vector<std::string> lines;
  for (const PickItem& i : items) lines.push_back(i.text);
  if (lines.empty()) return 0;
  OpenWindow w = pick_window(title, lines);
  int selected = 0;
  int r = form_list(FormListPlace{.right = 1}, lines, &selected, {});
  if (r != 13 || selected < 0 || static_cast<size_t>(selected) >= items.size()) return 0;
  return items[static_cast<size_t>(selected)].value;
}

namespace {

// Under the edit's dialog, the codes of a coded question, the answer's own
// marked, in columns over the rows left to the screen.
OpenWindow edit_codes_open(int qn, const std::string& text) {
  std::vector<std::string> lines = code_list_lines(code_list_items(qn, text));
  if (lines.empty()) return OpenWindow();
  constexpr int kTop = 18, kBottom = 21, kRows = kBottom - kTop + 1, kInner = 69;
  size_t widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, l.size());
  int col_width = static_cast<int>(std::min<size_t>(widest + 2, kInner));
  int cols = std::max(1, kInner / col_width);
  OpenWindow w(window_open(kTop, 5, kBottom, 75, kWinSingle, kQuestionColours, 0));
  int capacity = cols * kRows;
  for (int i = 0; i < static_cast<int>(lines.size()) && i < capacity; ++i) {
    std::string l = lines[static_cast<size_t>(i)];
    if (i == capacity - 1 && static_cast<int>(lines.size()) > capacity)
      l = "... " + std::to_string(lines.size() - static_cast<size_t>(i)) + " more";
    locate(i % kRows, (i / kRows) * col_width);
    window_write(l.data(), std::min(static_cast<int>(l.size()), col_width - 1));
  }
  return w;
}

}  // namespace

bool KeyboardDriver::edit(int qn, const std::string& heading, std::string& text) {
  if (leaving()) return false;
  std::vector<std::string> v = {heading, text};
  // A status notice given for the edit (that it began) stands on the line
  // under the screen's frame while the dialog is open.
  OpenWindow note;
  if (ui_screen() && !g_input.status_note.empty()) {
    note = OpenWindow(window_open(kEditNoteRow, 1, kEditNoteRow, 78, kWinPlain, kQuestionColours, 0));
    std::string shown = std::exchange(g_input.status_note, std::string());
    window_write(shown.data(), static_cast<int>(std::min<size_t>(shown.size(), 78)));
  }
  OpenWindow codes;
  if (ui_screen()) codes = edit_codes_open(qn, text);
  // In a dialog of its own, as the case loop's questions are.
  OpenWindow dialog(form_dialog_open());
  int r = panel_over(kPanelAnswerEdit, v);
  if (r != kPanelAccepted || v[1] == text) return false;
  text = v[1];
  return true;
}

}  // namespace zq
