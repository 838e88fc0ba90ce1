/*
 * Builds lists of questions from the engine's ask order, labels and answers, lets the interview
 * driver pick from them, and writes edited answers back. The pick lists are walked in ask order,
 * while the items carry question numbers, so positions and numbers must be kept apart. Edits from
 * the pick list and from the review both go through edit_answer_of, which checks the text,
 * replaces the last item of the answer and notes the position in the walker's edit words. Without
 * a driver nothing is picked or edited by hand, and the pick functions return 0.
 */
#include "interview/engine/navigate.h"

#include <cstdlib>

#include "casedata/answers/codechars.h"
#include "interview/engine/backup.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"

namespace zq {

namespace {

constexpr int kMostMarks = 100;
constexpr char kLabelMark = '\xB3';  // the summary's separator after the question number

// A number outside the table gives a reference to an empty string, so the label readers below need
// no range check of their own.
const std::string& label(int qn) {
  static const std::string none;
  const EngineState& e = engine_state();
  return qn > 0 && static_cast<size_t>(qn) < e.q_label.size() ? e.q_label[static_cast<size_t>(qn)] : none;
}

// Only the last item counts. One that is just the blank code is the mark of a question passed over
// and is taken as no answer.
bool answered(int qn) {
  const EngineState& e = engine_state();
  if (qn < 1 || static_cast<size_t>(qn) >= e.q_answer.size()) return false;
  std::string_view item = last_item(e.q_answer[static_cast<size_t>(qn)]);
  return !item.empty() && !(item.size() == 1 && static_cast<uint8_t>(item[0]) == code_chars().blank);
}

// The level a "[" in the label gives (0 none).
int label_level(int qn) {
  // Only the first "[" and the one digit after it are read: "[3" gives 3, "[12" gives 1, and the
  // dependency form "[D5" gives 0.
  const std::string& l = label(qn);
  size_t at = l.find('[');
  if (at == std::string::npos || at + 1 >= l.size() || l[at + 1] < '0' || l[at + 1] > '9') return 0;
  return l[at + 1] - '0';
}

// The "B" mark of a label's tab part (not after a quote): its level 1-4, or
// 0 for a mark without one; -1 when the label has none.
int back_mark(int qn) {
  const std::string& l = label(qn);
  size_t tab = l.find('\t');
  if (tab == std::string::npos) return -1;
  for (size_t i = tab + 1; i < l.size(); ++i) {
    if (l[i] == '\'') return -1;
    if (l[i] != 'B') continue;
    // The first "B" decides: "B3" gives 3, while "B" alone or "B7" gives 0, which still counts as
    // marked. Callers must therefore test for a negative result, not for zero.
    char d = i + 1 < l.size() ? l[i + 1] : 0;
    return d >= '1' && d <= '4' ? d - '0' : 0;
  }
  return -1;
}

std::vector<PickItem> marked_items(bool earlier) {
  const EngineState& e = engine_state();
  std::vector<PickItem> items;
  // Line texts are numbered from 10, hence the index. When text 30 is there, a question must also
  // be in list 30 to be offered; without it the mark alone is enough.
  int list30 = e.line_text[30 - 10].empty() ? 0 : 30;
  int from = earlier ? 1 : e.cur_pos + 1, to = earlier ? e.cur_pos - 1 : e.last_pos;
  for (int p = from; p <= to && items.size() < static_cast<size_t>(kMostMarks); ++p) {
    int qn = e.ask_order.get(p);
    if (back_mark(qn) < 0 || (list30 && !qlist_has(qn, list30))) continue;
    if (earlier && !answered(qn)) continue;
    items.push_back({qn, question_item_text(qn)});
  }
  return items;
}

// A named question never opens the pick list: it is returned when it is among the items, else the
// result is 0.
int choose(const std::vector<PickItem>& items, int title, int named) {
  if (named)
    for (const PickItem& i : items)
      if (i.value == named) return named;
  if (named) return 0;
  return pick_list(items, title);
}

}  // namespace

std::string question_item_text(int qn) {
  std::string l = label(qn);
  // The tab part goes first, so that a "(" inside it is not taken for the last one. "*Age
  // (years)", a tab and "B2" become "Age " with the blank kept.
  size_t cut = l.find_first_of("|\t");
  if (cut != std::string::npos) l.erase(cut);
  if (size_t paren = l.rfind('('); paren != std::string::npos) l.erase(paren);
  if (!l.empty()) l.erase(0, 1);
  for (char& c : l)
    if (c == kLabelMark) c = ' ';
  return l;
}

std::vector<PickItem> jump_items(int mask, int list, int position_filter, int lowest_level) {
  const EngineState& e = engine_state();
  std::vector<PickItem> items;
  for (int p = 1; p <= e.last_pos; ++p) {
    // Filter 1 stops before the current position, filter 2 after it, and other values run to
    // last_pos.
    if (position_filter == 1 && p >= e.cur_pos) break;
    if (position_filter == 2 && p > e.cur_pos) break;
    int qn = e.ask_order.get(p);
    if (qn < 1 || (e.q_flags.get(qn) & mask)) continue;
    if (list && !qlist_has(qn, list)) continue;
    int level = label_level(qn);
    // Questions without a level stay in whatever lowest_level is. With 2, a label with "[1" is
    // left out and one with "[2" is kept.
    if (level && level < lowest_level) continue;
    items.push_back({qn, question_item_text(qn)});
  }
  return items;
}

int jump_to_question(int mask, std::string_view title) {
  // A zero mask looks up no list and excludes no flags, so the whole ask order is offered.
  int list = mask ? qlist_find(10) : 0;
  std::vector<PickItem> items = jump_items(mask, list, 0, 0);
  (void)title;
  return pick_list(items, kPanelJumpPickTitle.msg);
}

int back_mark_pick(int named) { return choose(marked_items(true), kPanelBackMarkTitle.msg, named); }
int forward_mark_pick() { return choose(marked_items(false), kPanelForwardMarkTitle.msg, 0); }

int pick_list(const std::vector<PickItem>& items, int title) {
  if (items.empty()) return 0;
  InterviewDriver* d = interview_driver();
  return d ? d->pick(title, items) : 0;
}

// The checks all come before the first write, so a refused edit leaves both the answer and the
// walker's edit words unchanged.
std::string edit_answer_of(int qn, std::string_view text) {
  EngineState& e = engine_state();
  int pos = position_of(qn);
  if (qn < 1 || pos >= e.ques || static_cast<size_t>(qn) >= e.q_answer.size())
    return "there is no question " + std::to_string(qn);
  if (pos >= e.cur_pos || e.q_answer[static_cast<size_t>(qn)].empty())
    return "question " + std::to_string(qn) + " has not been answered yet";
  // An edit that gives no answer would leave the question unanswered.
  if (text.empty() || text == " ")
    return "no new answer was given; question " + std::to_string(qn) + " keeps its answer";
  std::string why = answer_refusal(text, qn);
  if (!why.empty()) return why;
  std::string& a = e.q_answer[static_cast<size_t>(qn)];
  // Items before the last one belong to earlier passes and stay; only the text from the start of
  // the last item is replaced.
  a.replace(last_item_start(a), std::string::npos, text.empty() ? std::string(" ") : std::string(text));
  edit_mark(qn, 1);
  return {};
}

void edit_answer(int limit) {
  const EngineState& e = engine_state();
  int qn = 0;
  // Both branches offer the questions before the current position under different titles. A pick
  // above a positive limit becomes 0 and ends the edit without a notice.
  if (limit < 0) {
    qn = pick_list(jump_items(0, 0, 1, 0), kPanelJumpPickTitle.msg);
  } else {
    std::vector<PickItem> items = jump_items(0, 0, 1, 0);
    qn = pick_list(items, kPanelEditPickTitle.msg);
    if (limit > 0 && qn > limit) qn = 0;
  }
  if (qn <= 0) return;
  InterviewDriver* d = interview_driver();
  if (!d) return;
  // The driver works on a copy, so when edit returns false the stored answer is as before.
  std::string text(last_item(e.q_answer[static_cast<size_t>(qn)]));
  engine_status(kPanelEditStart, {std::to_string(qn)});
  if (!d->edit(qn, question_item_text(qn), text)) return;
  std::string why = edit_answer_of(qn, text);
  if (!why.empty()) return engine_notice(kPanelAnswerRefused, {question_named(qn), why});
  engine_status(kPanelEditDone, {std::to_string(qn)});
}

void edit_mark(int question, int offset) {
  WalkerState& w = walker_state();
  const EngineState& e = engine_state();
  if (rt_config().trace_level == 55)
    std::fprintf(stderr, "\nedit question=%d,offset=%d,editqn_index=%d", question, offset, w.edit_start);
  if (w.editing) return;
  int pos = position_of(question);
  // edit_start holds the negated position of the earliest edit, 0 for none. Edits at positions 7,
  // 4 and 9 make it -7, then -4, and leave it at -4, while the offset and return position are
  // those of the latest edit.
  if (w.edit_start == 0 || pos < -w.edit_start) w.edit_start = -pos;
  w.edit_offset = offset;
  w.edit_return = e.cur_pos;
}

// The list's text begins with its first question, so "12,15" gives 12. That number is returned
// even when its record cannot be loaded, and form lines are added to what the caller's vector
// already holds.
int list_form(int first, std::vector<std::string>* lines) {
  int list = qlist_find(first);
  if (list == 0) return 0;
  const EngineState& e = engine_state();
  int qn = std::atoi(e.line_text[static_cast<size_t>(list - 10)].c_str());
  if (lines && qn > 0 && load_qrec(qn)) {
    const QuestionRecordState& r = qrec_state();
    QItem head = qrec_item_at(0);
    for (uint32_t k = 1; k <= head.count; ++k) {
      std::string rec;
      if (!vq_record(static_cast<uint32_t>(head.record) + k, rec)) break;
      if (!rec.empty() && rec[0] == '/') lines->push_back(rec.substr(1));
    }
    (void)r;
  }
  return qn;
}

void list_form_show() {
  std::vector<std::string> lines;
  int qn = list_form(20, &lines);
  if (qn == 0) return;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  engine_notice(kPanelListForm, {std::to_string(qn), text});
}

// Since edit_answer_of refuses positions from cur_pos on, the walk must stand behind the questions
// whose answers are to be changed. A refusal is shown and the review goes on with the next
// question.
int review_answers(std::string_view questions) {
  const EngineState& e = engine_state();
  InterviewDriver* d = interview_driver();
  if (!d) return 0;
  std::vector<int> list;
  for (size_t from = 0; from < questions.size();) {
    size_t comma = questions.find(',', from);
    // For the last number comma is npos and the length runs past the end, which substr cuts to the
    // rest of the text. Parts that give no positive number are dropped, so "3,x,7" reviews 3 and
    // 7.
    int q = std::atoi(std::string(questions.substr(from, comma - from)).c_str());
    if (q > 0) list.push_back(q);
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  // A text without a usable number also ends up here and reviews the whole ask order.
  if (list.empty())
    for (int p = 1; p <= e.last_pos; ++p) list.push_back(e.ask_order.get(p));
  for (int qn : list) {
    if (!answered(qn)) continue;
    std::string text(last_item(e.q_answer[static_cast<size_t>(qn)]));
    if (d->edit(qn, question_item_text(qn), text)) {
      std::string why = edit_answer_of(qn, text);
      if (!why.empty()) engine_notice(kPanelAnswerRefused, {question_named(qn), why});
    }
  }
  return 0;
}

// The limit itself is the first index refused: with a limit of 100, index 99 passes and 100 raises
// the error.
void bound_check(int limit, int index, const char*) {
  if (index >= limit) fatal_error(kErrIndexBeyondLimit, index, limit);
}

}  // namespace zq
