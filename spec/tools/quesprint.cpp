// QUESPRINT's module flow, its tables of the questionnaire and its page
// handling.
#include "spec/tools/quesprint.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "casedata/filter/filter.h"
#include "runtime/core/output.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/textlines.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "spec/questionnaire/directives.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "spec/questionnaire/vqformat.h"
#include "spec/tools/quesprint_detail.h"

namespace zq {

namespace quesprint_detail {

namespace {

// Carries a print run from the dialog to the closed output. QUESPRINT takes the choices, loads the
// questionnaire and opens the output; quesprint_run then fills one shared Run with the ask order,
// positions, jumps, loops and names, and hands a range of positions to print_range. Lines go out
// through put, which starts pages when needed, and a false from it travels back up the callers to
// end the run. take_directives has to come first, since sorting the loops and finding the range
// both look questions up in the positions it sets.
Run g_run;

constexpr int kMsgTitle = 1009, kMsgData = 1010, kMsgPage = 1011;
constexpr int kMsgWorking = 273, kMsgDialog = 6001;
constexpr int kNameWidth = 11;

// The page heading on the printer and in the file: the title, the job's
// sub-title and the data name, the page number at the right; 4 lines.
bool heading() {
  // Page 0 means that no heading has been written yet, so the first one starts no new page. The
  // lines go straight to the output and not through put, which itself calls heading.
  Run& r = g_run;
  if (r.out->on_screen()) return true;
  if (r.page > 0 && !r.out->new_page()) return false;
  ++r.page;
  std::string left = msg_line(kMsgTitle, 0);
  if (!job_state().description.empty()) left += "  " + job_state().description;
  left += "  " + msg_line(kMsgData, 0) + " " + job_state().data_name;
  std::string right = msg_line(kMsgPage, 0) + " " + std::to_string(r.page);
  size_t width = static_cast<size_t>(r.out->width());
  // The page number is pushed to the right edge: at width 80, a right part of 6 characters has the
  // left part padded to 74. When both do not fit with a blank between them, one blank joins them
  // and the line runs past the width.
  if (left.size() + 1 + right.size() < width) left.resize(width - right.size(), ' ');
  else left += ' ';
  return r.out->line(left + right) && r.out->line(std::string(width, '-')) && r.out->line("") && r.out->line("");
}

}  // namespace

Run& run() { return g_run; }

bool put(const std::string& line) {
  Run& r = g_run;
  // Twelve lines are kept free at the foot of a page: with a length of 66, the line asked for
  // after 54 are used goes below a new heading. Page 0 forces the first heading.
  if (!r.out->on_screen() && (r.page == 0 || r.out->lines_used() >= r.out->length() - 12) && !heading()) return false;
  std::string shown = line;
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return r.out->line(shown);
}

bool room(int lines) {
  Run& r = g_run;
  if (r.out->on_screen() || r.page == 0) return true;
  // The same twelve-line margin as in put, plus the block that must stay together: with a length
  // of 66 and 6 lines wanted, a new page starts once more than 48 are used. Before the first page
  // there is nothing to do, as the next put writes the heading.
  if (r.out->lines_used() > r.out->length() - lines - 12) return heading();
  return true;
}

std::string name_of(int qn) {
  const Run& r = g_run;
  // A question without a label falls back to its number in brackets, even when labels were chosen,
  // so the result is never empty.
  if (r.choices.labels != 0 && qn > 0 && static_cast<size_t>(qn) < r.names.size() && !r.names[static_cast<size_t>(qn)].empty())
    return r.names[static_cast<size_t>(qn)];
  return "(" + std::to_string(qn) + ")";
}

std::string code_text(int qn, int code) {
  for (const QuestionCode& c : question_codes(qn))
    if (c.code == code) return c.text;
  return {};
}

namespace {

std::string question_name(void*, int qn) { return name_of(qn); }
// A code of a question by its text, with the labels choice.
std::string value_name(void*, int qn, int32_t number) {
  if (g_run.choices.labels == 0 || qn <= 0) return {};
  std::string text = code_text(qn, number);
  return text.empty() ? std::string() : "\"" + text + "\"";
}

}  // namespace

std::string words_of(std::string_view condition) {
  FilterNames names{.question = question_name, .value = value_name};
  return filter_words(condition, names);
}

namespace {

// The tables of the directive section: ask order, jumps, loops, labels.
void take_directives() {
  Run& r = g_run;
  const LoadedQuestionnaire& q = loaded_questionnaire();
  // The last number below ques belongs to the end question, so ordinary questions stop at ques - 2
  // and the end question gets no position.
  r.highest = q.ques - 2;
  std::vector<VqDirective> ds;
  (void)vq_directives(ds);  // a section without its end gives what it holds
  std::vector<int> order;
  for (int n = 1; n <= r.highest; ++n) order.push_back(n);
  // A non-empty result from vq_ask_order adds the questions in number order behind what the list
  // holds. Repeats do no harm, as the loop below keeps the first place of each: 3, 1 followed by
  // 1, 2, 3, 4 gives 3, 1, 2, 4.
  for (const VqDirective& d : ds)
    if (d.kind == 'L' && vq_directive_number(d.record, 1) == 0 && !vq_ask_order(d.text, r.highest, order).empty())
      for (int n = 1; n <= r.highest; ++n) order.push_back(n);
  // Slot 0 is a filler, so that positions count from 1 and position 0 can mean "not in the order".
  r.order = {0};
  r.pos.assign(static_cast<size_t>(q.ques) + 2, 0);
  for (int n : order)
    if (n >= 1 && n <= r.highest && q.qindex[static_cast<size_t>(n)] != 0 && r.pos[static_cast<size_t>(n)] == 0) {
      r.pos[static_cast<size_t>(n)] = static_cast<int>(r.order.size());
      r.order.push_back(n);
    }
  for (const VqDirective& d : ds) {
    int n1 = vq_directive_number(d.record, 1), n3 = vq_directive_number(d.record, 3);
    if (d.kind == 'J') {
      Jump j{n1, n3, vq_directive_number(d.record, 5), d.text};
      // The sign carries the backward mark: users of target and end take the absolute value for
      // the question and test the sign for the direction.
      if (vq_directive_char(d.record, 10) == 'B') j.target = -j.target;
      if (vq_directive_char(d.record, 6) == 'B') j.end = -j.end;
      r.jumps.push_back(j);
    } else if (d.kind == 'R') {
      r.loops.push_back({n1, n3, d.text, 0});
    } else if (d.kind == 'L' && n1 >= 10 && n1 <= 98) {
      r.labels.emplace_back(n1, d.text);
    }
  }
  r.last_asked = 0;
  // The last entry with bit 11 of its mask clear wins. to_the_end measures jump targets against
  // this question.
  for (size_t p = 1; p < r.order.size(); ++p)
    if (!(q.t3[static_cast<size_t>(r.order[p])] & (1u << 11))) r.last_asked = r.order[p];
}

// Loops by their first position, each with the loops that start inside it.
void sort_loops() {
  Run& r = g_run;
  auto at = [&](int qn) { return qn > 0 && static_cast<size_t>(qn) < r.pos.size() ? r.pos[static_cast<size_t>(qn)] : 0; };
  // Of loops that start together the longer comes first, so an enclosing loop has a lower index
  // than the loops in it. loop_at relies on this when it searches only behind the current index.
  std::stable_sort(r.loops.begin(), r.loops.end(), [&](const Loop& a, const Loop& b) {
    return at(a.first) != at(b.first) ? at(a.first) < at(b.first) : at(a.last) > at(b.last);
  });
  // Counts the loops that start within a, leaving out those with the same start that end with it
  // or later. For positions 2-8, 2-5 and 4-6 the counts are 2, 1 and 0. Only a loop with count 0
  // may become a grid.
  for (Loop& a : r.loops)
    for (const Loop& b : r.loops)
      if (&a != &b && at(b.first) >= at(a.first) && at(b.first) <= at(a.last) && !(at(b.first) == at(a.first) && at(b.last) >= at(a.last)))
        ++a.inner;
}

// The questions' labels (field 11 of the question line up to its first
// '.', at most 11 characters), read once: a name is wanted while another
// question is in the question buffer.
void take_names() {
  Run& r = g_run;
  const LoadedQuestionnaire& q = loaded_questionnaire();
  size_t col = static_cast<size_t>(field_col_w(11, q.width));
  r.names.assign(static_cast<size_t>(q.ques) + 1, std::string());
  for (int qn = 1; qn < q.ques; ++qn) {
    // load_qrec replaces the question in the buffer, so this pass has to be over before printing
    // begins to work from that buffer.
    if (q.qindex[static_cast<size_t>(qn)] == 0 || !load_qrec(qn)) continue;
    const std::string& line = qrec_state().line;
    std::string label = line.size() > col ? line.substr(col) : std::string();
    // Cut at the '.' first, then to 11 characters: "AGE OF CHILD. How old" becomes "AGE OF CHIL".
    label = label.substr(0, label.find('.')).substr(0, kNameWidth);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    r.names[static_cast<size_t>(qn)] = label;
  }
}

// ZQHOTKEY.TXT of data path 2: "n text" a line, n 1 to 100.
void take_hotkeys() {
  std::vector<std::string> lines;
  if (!read_text_lines(job_host_path(job_state().data_path[2], "ZQHOTKEY.TXT"), lines)) return;
  for (const std::string& raw : lines) {
    // A line must begin with digits and have something after them. One blank behind the number is
    // dropped, so "12 Help" stores "Help" under 12; a later line with the same number replaces the
    // earlier.
    size_t digits = raw.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos) continue;
    int n = std::atoi(raw.c_str());
    if (n < 1 || n > 100) continue;
    std::string text = raw.substr(raw[digits] == ' ' ? digits + 1 : digits);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    g_run.hotkeys[static_cast<size_t>(n)] = text;
  }
}

}  // namespace

}  // namespace quesprint_detail

using namespace quesprint_detail;

// A group leaves a question out only when the question has all of its letters: "MU,X" drops those
// with both M and U, and those with X. Questions with both E and T are left out whatever the
// letters say.
bool quesprint_selected(uint16_t mask, std::string_view letters) {
  auto bit = [](char c) -> uint16_t {
    const char* at = std::strchr(kQuestionLetters, std::toupper(static_cast<unsigned char>(c)));
    // The test of c is needed because strchr also finds the zero that ends the letters.
    return at && c ? static_cast<uint16_t>(1u << (at - kQuestionLetters)) : 0;
  };
  uint16_t et = static_cast<uint16_t>(bit('E') | bit('T'));
  if ((mask & et) == et) return false;
  size_t at = 0;
  while (at <= letters.size()) {
    size_t comma = letters.find(',', at);
    std::string_view group = letters.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    uint16_t want = 0;
    for (char c : group)
      if (c != ' ') want = static_cast<uint16_t>(want | bit(c));
    // An empty group has no bits and must be passed over, since a want of 0 would match every
    // mask.
    if (want != 0 && (mask & want) == want) return false;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return true;
}

bool quesprint_run(const QuesprintChoices& choices, ReportOut& out) {
  Run& r = run();
  // Clears tables and print state of an earlier run; without it jumps, loops and labels would pile
  // up, as they are only appended to.
  r = Run{};
  r.choices = choices;
  r.out = &out;
  take_directives();
  sort_loops();
  take_hotkeys();
  take_names();
  r.printed.assign(r.pos.size(), false);
  // The choices are question numbers, the walk needs positions. A question outside the order gives
  // 0 and is treated like no choice: the start or the end of the whole order.
  int first = choices.first > 0 && static_cast<size_t>(choices.first) < r.pos.size() ? r.pos[static_cast<size_t>(choices.first)] : 0;
  int last = choices.last > 0 && static_cast<size_t>(choices.last) < r.pos.size() ? r.pos[static_cast<size_t>(choices.last)] : 0;
  if (first == 0) first = 1;
  if (last == 0) last = static_cast<int>(r.order.size()) - 1;
  bool done = print_range(first, last);
  if (done && choices.labels != 2)
    for (const auto& [n, text] : r.labels)
      if (!(done = put(text.empty() ? std::string() : "L" + std::to_string(n) + "  " + text))) break;
  // The output belongs to the caller, so the pointer is dropped when the run ends.
  r.out = nullptr;
  return done;
}

namespace {

// The other questionnaire to print instead of the job's: its name is the
// part of the file name after the last '\' or ':' and before its '.'.
std::string other_name(std::string_view file) {
  size_t cut = file.find_last_of("\\:/");
  std::string_view base = cut == std::string_view::npos ? file : file.substr(cut + 1);
  return std::string(base.substr(0, base.find('.')));
}

// Loads the questionnaire to print: empty, or why it cannot be printed.
std::string load(const QuesprintChoices& c, std::string& file) {
  if (!c.other.empty()) {
    std::string name = other_name(c.other);
    // A path that ends in a separator leaves no name and is refused like a file that cannot be
    // opened; file then holds what the user typed, for the message.
    if (name.empty() || !job_file_open(kKindVQ, 0, 0, name)) {
      file = c.other;
      return "it is not there";
    }
  }
  file = job_state().files[kKindVQ].name;
  return questionnaire_load_checked(kLoadPrint);
}

}  // namespace

// Returns 1 when printed or cancelled, 0 when the user stopped the print, and -1 when the
// questionnaire was refused or the output could not be written.
int QUESPRINT(ModuleCall& call) {
  QuesprintChoices c;
  StrVar letters, other;
  // The dialog comes back until the device is 1, 2 or 3; the choices live outside the loop and so
  // keep what was entered.
  for (;;) {
    OpenWindow dialog(form_window_open(kMsgDialog));
    int answer = form(kPanelQuesprint, {c.first, c.last, letters, c.device, c.labels, c.layout, c.all_jumps, other});
    if (answer == kPanelCancelled) return 1;
    c.letters = std::string(letters.view());
    c.other = std::string(other.view());
    if (c.device >= 1 && c.device <= 3) break;
  }
  std::string file;
  if (std::string why = load(c, file); !why.empty()) {
    StrVar f(vec_copy(file)), w(vec_copy(why));
    form_window(kPanelQuesprintRefused, {f, w});
    call.result = -1;
    return -1;
  }
  std::string path = job_host_path(job_state().data_path[2], job_state().data_name + ".QR");
  ReportOut out;
  out.open(static_cast<ReportDevice>(c.device), path);
  OpenWindow working;
  if (c.device != 2 && ui_screen()) {
    working = OpenWindow(form_window_open(kMsgWorking));
    StrVar shown(vec_copy(path));
    if (c.device == 1) form(kPanelQuesprintPrinting);
    else form(kPanelQuesprintFile, {shown});
  }
  bool done = quesprint_run(c, out);
  working.close();
  // The error is known only once the output is closed, so this check comes before the result of
  // the run is looked at.
  if (int err = out.close(); err != 0) {
    StrVar f(vec_copy(path)), w(vec_copy(std::strerror(err)));
    form_window(kPanelQuesprintNotWritten, {f, w});
    return -1;
  }
  return done ? 1 : 0;
}

}  // namespace zq
