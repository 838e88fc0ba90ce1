// The pop-up list of a coded field's codes in an interview form.
#include "interview/input/code_list.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "interview/engine/state.h"
#include "interview/forms/question_form.h"
#include "interview/input/form_driver.h"
#include "shell/core/forms.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/keys.h"
#include "shell/screen/open_window.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"
#include "spec/questionnaire/qrec.h"

namespace zq {

namespace {

// Shows a question's codes in a pop-up list and turns the choice back into answer text. The answer
// is parsed into items, code_list_choose changes their marks and comments key by key, and Enter
// builds a new answer from them. The window's place comes from g_list, shared state that
// code_list_field_at must set before the list opens, or the place of an earlier field is used.
constexpr int kListColours = 3;
constexpr int kLastRow = 22, kLastCol = 78;
constexpr char kCheckMark = '\xFB';  // the check mark of code page 437
constexpr char kMarked = '\xFE';     // a filled square

struct CodeListState {
  int field_row = 2, field_col = 1;
};
CodeListState g_list;

// Space marks and unmarks: an exclusive code stands alone (the alarm)
// where the codes are checked.
bool toggle(std::vector<CodeListItem>& items, size_t at, bool checked) {
  CodeListItem& it = items[at];
  // Only marking is checked; unmarking always succeeds. With code 1 marked and code 9 exclusive,
  // marking 9 returns false and changes nothing.
  if (!it.marked && checked) {
    for (size_t k = 0; k < items.size(); ++k)
      if (k != at && items[k].marked && (it.exclusive || items[k].exclusive)) return false;
  }
  it.marked = !it.marked;
  // Unmarking keeps the comment, so marking the code again does not ask for it twice.
  if (it.marked && it.takes_comment && it.comment.empty()) comment_edit(it.comment);
  return true;
}

}  // namespace

bool single_code_checks(uint16_t question_flags) {
  return (question_flags & kQNoDups) || !setting_flag(kSettingCodesUnchecked);
}

CodeListBox code_list_box(int width, int items, bool fixed, int field_row, int field_col) {
  CodeListBox b;
  // Between 1 and 21 rows, which keeps the upper bound of the clamp on b.top at 2 or more, never
  // below its lower bound.
  int rows = std::min(std::max(items, 1), kLastRow - 1);
  if (fixed) {
    b.top = 2;
    b.left = 71 - width;
  } else {
    // The frame on the row below the field, or on the row above it.
    b.top = field_row + 2;
    // With the field on row 15 and 10 items, top 17 would end on row 26, past 22. The list then
    // takes rows 4 to 13, with its frame on row 14.
    if (b.top + rows - 1 > kLastRow) b.top = field_row - 1 - rows;
    b.left = field_col;
  }
  b.top = std::clamp(b.top, 1, kLastRow - rows + 1);
  // The inner max keeps the upper bound at 1 or more for a list wider than the screen, as
  // std::clamp needs ordered bounds. The right edge is then cut at kLastCol.
  b.left = std::clamp(b.left, 1, std::max(kLastCol - width + 1, 1));
  b.bottom = b.top + rows - 1;
  b.right = std::min(b.left + width - 1, kLastCol);
  return b;
}

std::vector<CodeListItem> code_list_items(int qn, const std::string& answer) {
  std::vector<CodeListItem> items;
  bool loaded = load_qrec(qn);
  for (const QuestionCode& c : question_codes(qn)) {
    // Without a loaded question record the codes are still listed, but none is exclusive or takes
    // a comment.
    uint16_t a = loaded ? qrec_item(c.code) : 0;
    items.push_back({.code = c.code, .text = c.text, .takes_comment = (a & 0x20) != 0, .exclusive = (a & 0x01) != 0, .comment = {}});
  }
  for (size_t i = 0; i < answer.size();) {
    if (answer[i] < '0' || answer[i] > '9') {
      ++i;
      continue;
    }
    size_t end = answer.find_first_not_of("0123456789", i);
    int code = std::atoi(answer.substr(i, end - i).c_str());
    std::string comment;
    i = end == std::string::npos ? answer.size() : end;
    // A comment counts only when its quote directly follows the number. Skipping past the closing
    // quote keeps digits inside the comment from being read as codes; without a closing quote the
    // rest of the answer is the comment.
    if (i < answer.size() && answer[i] == '"') {
      size_t close = answer.find('"', i + 1);
      comment = answer.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      i = close == std::string::npos ? answer.size() : close + 1;
    }
    // A code the question does not list is dropped here, and for a code given twice the later
    // comment wins.
    for (CodeListItem& it : items)
      if (it.code == code) {
        it.marked = true;
        it.comment = comment;
      }
  }
  return items;
}

std::string code_list_answer(const std::vector<CodeListItem>& items) {
  std::string out;
  for (const CodeListItem& it : items) {
    if (!it.marked) continue;
    if (!out.empty()) out += ',';
    out += std::to_string(it.code);
    if (!it.comment.empty()) out += "\"" + it.comment + "\"";
  }
  return out;
}

std::vector<std::string> code_list_lines(const std::vector<CodeListItem>& items) {
  std::vector<std::string> lines;
  for (const CodeListItem& it : items) {
    std::string n = std::to_string(it.code);
    // Numbers are right-aligned in three columns: 7 gets two blanks before it, 12 gets one, and a
    // longer number is not cut.
    std::string line = std::string(1, it.marked ? kMarked : ' ') + std::string(n.size() < 3 ? 3 - n.size() : 0, ' ') + n +
                       " " + it.text;
    if (!it.comment.empty()) line += std::string(" ") + kCheckMark;
    lines.push_back(line);
  }
  return lines;
}

void code_list_field_at(int row, int col) { g_list = {row, col}; }

bool code_list_choose(int qn, std::string& answer) {
  if (!ui_screen()) return false;
  std::vector<CodeListItem> items = code_list_items(qn, answer);
  if (items.empty()) return false;
  uint16_t flags = engine_state().q_flags.get(qn);
  bool several = (flags & kQMulti) != 0;
  bool checked = single_code_checks(flags);
  auto marked = std::find_if(items.begin(), items.end(), [](const CodeListItem& it) { return it.marked; });
  int selected = marked == items.end() ? 0 : static_cast<int>(marked - items.begin());
  // Lines and box are rebuilt on each turn, because a changed mark or comment alters the text and
  // perhaps the width. selected lives outside the loop, so the cursor stays on its code.
  for (;;) {
    std::vector<std::string> lines = code_list_lines(items);
    int width = 4;
    for (const std::string& l : lines) width = std::max(width, static_cast<int>(l.size()) + 3);
    CodeListBox b = code_list_box(width, static_cast<int>(lines.size()), setting_flag(kSettingFixedListPosition),
                                  g_list.field_row, g_list.field_col);
    int k = 0;
    {
      OpenWindow w(window_open(b.top, b.left, b.bottom, b.right, kWinSingle, kListColours, vec_copy("")));
      k = several ? form_list(FormListPlace{.right = 1}, lines, &selected, {kKeyComment, kKeySpace})
                  : form_list(FormListPlace{.right = 1}, lines, &selected, {kKeyComment});
    }
    CodeListItem& it = items[static_cast<size_t>(selected)];
    // Leaving the list drops the marks made in it: answer is written only after Enter.
    if (k == 0) return false;
    if (k == kKeyComment) {
      if (it.takes_comment) comment_edit(it.comment);
      else beep(1, 1);
      continue;
    }
    if (k == kKeySpace) {
      if (!toggle(items, static_cast<size_t>(selected), checked)) beep(1, 1);
      continue;
    }
    // Enter: the marked codes of several, the code under the cursor of one.
    if (!several || std::none_of(items.begin(), items.end(), [](const CodeListItem& x) { return x.marked; })) {
      // Clearing the other marks first means toggle finds no exclusive code in conflict. On a
      // single-code question with 1 marked, Enter on 3 gives "3".
      for (CodeListItem& x : items)
        if (&x != &it) x.marked = false;
      // A code already marked must not go through toggle, which would unmark it.
      if (!it.marked && !toggle(items, static_cast<size_t>(selected), checked)) continue;
    }
    answer = code_list_answer(items);
    return true;
  }
}

}  // namespace zq
