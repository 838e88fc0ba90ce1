// The printed questionnaire's answer lists: the codes in columns with the
// jumps they take, the line of an open answer, the jumps that start at a
// question and its group specifications.
#include <algorithm>
#include <cstdlib>

#include "casedata/filter/filter.h"
#include "shell/core/forms.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/linefields.h"
#include "spec/compiler/reader.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "spec/tools/quesprint_detail.h"

namespace zq::quesprint_detail {

namespace {

// Prints what stands under a question's text: the jumps that start there, then a blank to fill in
// or the list of codes, and separately its group specifications. To tell which codes take a jump,
// the jump's condition is evaluated with each code in turn as the question's answer. The filter
// callbacks have no argument for this, so the tried answer and the sought question pass through
// file-level variables set just before each call. The sub-group and code details come from the
// question buffer, which must hold the question being printed.
constexpr int kMsgWords = 1003, kMsgBetween = 1007;
constexpr int kMsgIf = 1012, kMsgForward = 1013, kMsgSame = 1014, kMsgBackward = 1015, kMsgTo = 1016,
              kMsgEndingAt = 1017, kMsgToEnd = 1018, kMsgGoTo = 1019, kMsgBackTo = 1020;
constexpr int kIndent = 12, kCodeColumns = 7;
constexpr uint16_t kLetterM = 1 << 0, kLetterU = 1 << 1, kLetterL = 1 << 8;
constexpr char kArrowRight = '\x1A', kArrowLeft = '\x1B';

int position(int qn) {
  const Run& r = run();
  // Targets marked backward are negative, so the sign is dropped before the look-up; 0 means the
  // question is not in the order.
  qn = std::abs(qn);
  return qn > 0 && static_cast<size_t>(qn) < r.pos.size() ? r.pos[static_cast<size_t>(qn)] : 0;
}

// True when the target lies after the last question that is not computed
// (or names no question of the order: the compiler's maximum, the end).
bool to_the_end(int target) {
  // The sign is lost in position, so callers that care about the backward mark test the target
  // themselves.
  const Run& r = run();
  int p = position(target);
  return p == 0 || p > position(r.last_asked);
}

// Question qn's answer for the evaluations that try its codes.
int g_tried_question = 0;
bool tried_field(int qn, int& start, int& length);
std::string g_tried;
// Offers the filter one field, the tried code, starting at column 1 of g_tried. For other
// questions it returns false, so only the tried question has an answer here.
bool tried_field(int qn, int& start, int& length) {
  if (qn != g_tried_question) return false;
  start = 1;
  length = static_cast<int>(g_tried.size());
  return true;
}

// Code 12 becomes the record "12" with a field of length 2. The question is set back to 0
// afterwards, so that no field is offered outside this call.
bool condition_holds(std::string_view condition, int qn, int code) {
  g_tried_question = qn;
  g_tried = std::to_string(code);
  bool holds = filter_true(condition, g_tried, tried_field);
  g_tried_question = 0;
  return holds;
}

// Whether the condition names the question.
int g_sought = 0;
bool g_named = false;
void note_reference(int qn, int, int, int) {
  if (qn == g_sought) g_named = true;
}
// The filter's check walks the condition and reports its references to note_reference; only the
// flag raised there counts, and the result of the check itself is ignored.
bool names_question(std::string_view condition, int qn) {
  g_sought = qn;
  g_named = false;
  (void)filter_check_cb(condition, note_reference, 0);
  return g_named;
}

// The condition and its result clause (after the clause separator, up to
// '|').
std::pair<std::string, std::string> split_clause(const std::string& text) {
  // The separator is the character whose code the setting holds; a value outside 1 to 255 falls
  // back to ';'. With ';', "A;B|C" gives condition "A" and clause "B". Without a separator the
  // whole text, any '|' included, is the condition.
  int sep = setting_number(kSettingFilterRanks);
  size_t at = text.find(static_cast<char>(sep > 0 && sep < 256 ? sep : ';'));
  if (at == std::string::npos) return {text, {}};
  std::string clause = text.substr(at + 1);
  return {text.substr(0, at), clause.substr(0, clause.find('|'))};
}

// Whether a jump's condition can hold at its start: each code of the start
// question is tried when the condition names it.
bool can_hold(const Jump& j, int qn) {
  std::string condition = split_clause(j.condition).first;
  // A condition that does not name the start question cannot be judged from its codes, so the jump
  // is kept.
  if (condition.empty() || !names_question(condition, qn)) return true;
  int highest = loaded_questionnaire().t2[static_cast<size_t>(qn)];
  // Code 0 is tried as well, and one code that satisfies the condition is enough.
  for (int code = 0; code <= highest; ++code)
    if (condition_holds(condition, qn, code)) return true;
  return false;
}

std::string direction(int start, int to) {
  int a = position(start), b = position(to);
  return msg_line(to < 0 || b < a ? kMsgBackward : b == a ? kMsgSame : kMsgForward, 0);
}

// "To the end" is said only for targets without the backward mark; others are named, with the sign
// taken off.
std::string target_name(int target) { return to_the_end(target) && target > 0 ? msg_line(kMsgToEnd, 0) : name_of(std::abs(target)); }

std::string jump_words(const Jump& j) {
  auto [condition, clause] = split_clause(j.condition);
  std::string line = condition.empty() ? msg_line(kMsgIf, 1) : msg_line(kMsgIf, 0) + " " + words_of(condition);
  if (!clause.empty()) line += " " + clause;
  line += ": " + direction(j.start, j.target) + " " + msg_line(kMsgTo, 0) + " " + target_name(j.target);
  if (j.end != 0) line += ", " + msg_line(kMsgEndingAt, 0) + " " + direction(j.start, j.end) + " " + target_name(j.end);
  return line;
}

bool print_at_text(const std::string& text, int indent = kIndent) {
  Run& r = run();
  // Wrapped to what the indent leaves of the width, so the indented lines still fit.
  for (const std::string& l : wrap_plain(text, r.out->width() - indent))
    if (!put(std::string(static_cast<size_t>(indent), ' ') + l)) return false;
  return true;
}

// The text of a sub-group line ('S' item) that begins at the code.
std::string subgroup_text(int code) {
  const QuestionRecordState& s = qrec_state();
  size_t col = static_cast<size_t>(field_col_w(11, loaded_questionnaire().width));
  // Searches the items of the question in the buffer from item 1 on; the first 'S' item that
  // starts at this code and can be read gives the text.
  for (int k = 1; k < s.item_count; ++k) {
    QItem it = qrec_item_at(k);
    std::string rec;
    if (it.kind != 'S' || it.first != code || !vq_record(it.record, rec)) continue;
    std::string text = rec.size() > col ? rec.substr(col) : std::string();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  return {};
}

bool print_open(int qn) {
  Run& r = run();
  int width = loaded_questionnaire().t4[static_cast<size_t>(qn)];
  int most = r.out->width() - kIndent - 5;
  // A field width of 0 draws 14 underscores. The line is cut to what fits after the indent with 5
  // columns to spare: at width 80 a field of 100 is drawn with 63.
  width = std::min(width == 0 ? 14 : width, std::max(1, most));
  return put(std::string(static_cast<size_t>(kIndent), ' ') + std::string(static_cast<size_t>(width), '_'));
}

bool print_code(int qn, int code, int digits, bool several, const std::string& text) {
  Run& r = run();
  std::string number = std::to_string(code);
  // Zeros bring the number to the width of the highest code, and a comma marks a question with
  // several answers. The cell is then filled from the left to 7 columns: code 5 with 2 digits
  // gives "05," behind four fill characters.
  if (static_cast<int>(number.size()) < digits) number = std::string(static_cast<size_t>(digits) - number.size(), '0') + number;
  if (several) number += ',';
  std::string cell = std::string(static_cast<size_t>(std::max(0, kCodeColumns - static_cast<int>(number.size()))), r.fill) + number;
  std::string full = text;
  if (std::string jumps = code_jumps(qn, code); !jumps.empty()) full += (full.empty() ? "" : "  ") + jumps;
  int lead = kIndent + kCodeColumns + 1;
  // The negative width asks quesprint_wrap to treat ':' as the place of a line break. Following
  // lines are indented by 20 columns, under the text and not under the number.
  std::vector<std::string> lines = quesprint_wrap(full, -(r.out->width() - lead), r.choices.layout);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string left = i == 0 ? std::string(static_cast<size_t>(kIndent), ' ') + cell + " " : std::string(static_cast<size_t>(lead), ' ');
    if (!put(left + lines[i])) return false;
  }
  return true;
}

}  // namespace

std::string code_jumps(int qn, int code) {
  const Run& r = run();
  std::string out;
  int p = position(qn);
  for (const Jump& j : r.jumps) {
    int from = position(j.start);
    // Jumps starting at the next question count too, since a test of this question's code there
    // acts like a jump from the code: for position 4, starts at 4 and 5 are looked at. Jumps
    // without a condition do not depend on the code and are left to print_jumps_from.
    if ((from != p && from != p + 1) || j.condition.empty()) continue;
    std::string condition = split_clause(j.condition).first;
    if (!names_question(condition, qn) || !condition_holds(condition, qn, code)) continue;
    std::string shown;
    if (to_the_end(j.target) && j.target > 0) shown = msg_line(kMsgToEnd, 0);
    else if (r.choices.labels != 0) shown = std::string(1, j.target < 0 || position(j.target) < from ? kArrowLeft : kArrowRight) + " " + name_of(std::abs(j.target));
    else shown = msg_line(j.target < 0 || position(j.target) < from ? kMsgBackTo : kMsgGoTo, 0) + " " + name_of(std::abs(j.target));
    out += (out.empty() ? "" : ", ") + shown;
  }
  return out;
}

bool print_jumps_from(int qn) {
  const Run& r = run();
  for (const Jump& j : r.jumps) {
    if (j.start != qn) continue;
    // A jump counts as forward only with a positive target at a later position; the others are
    // printed when all_jumps is set.
    bool forward = j.target > 0 && position(j.target) > position(qn);
    if (!forward && !r.choices.all_jumps) continue;
    if (!can_hold(j, qn)) continue;
    if (!print_at_text(jump_words(j))) return false;
  }
  return true;
}

bool print_answer_list(int qn) {
  const LoadedQuestionnaire& q = loaded_questionnaire();
  if (!print_jumps_from(qn)) return false;
  uint16_t mask = q.t3[static_cast<size_t>(qn)];
  // An open question has no code list, so its line of underscores ends the work here.
  if (mask & kLetterU) return print_open(qn);
  int highest = q.t2[static_cast<size_t>(qn)];
  std::vector<QuestionCode> codes = question_codes(qn);
  int digits = static_cast<int>(std::to_string(highest).size());
  int open_from = -1;  // an open list's codes (held in the case data file) are plain codes
  for (int k = 1; k < qrec_state().item_count; ++k)
    if (QItem it = qrec_item_at(k); it.kind == 'C' && it.count == kOpenList) open_from = it.first;
  for (const QuestionCode& c : codes) {
    // Ends the whole list at this code, which relies on the codes coming in ascending order. Codes
    // from open_from on may lie above the highest.
    if (c.code > highest && (open_from < 0 || c.code < open_from)) break;
    if ((open_from < 0 || c.code < open_from) && code_has_s(c.code) != 0) continue;
    if (std::string sub = subgroup_text(c.code); !sub.empty() && !print_at_text(sub, kIndent + 2)) return false;
    if (!print_code(qn, c.code, digits, (mask & kLetterM) != 0, c.text)) return false;
  }
  return true;
}

namespace {

// The words of a group line's flag in field k: letters to lines of 1003.
std::string flag_words(const std::string& g, int k, std::string_view letters, std::initializer_list<int> lines) {
  size_t col = static_cast<size_t>(field_col_w(k, loaded_questionnaire().width));
  char c = col < g.size() ? g[col] : ' ';
  size_t at = c == ' ' ? std::string_view::npos : letters.find(c);
  if (at == std::string_view::npos) return {};
  return " " + msg_line(kMsgWords, *(lines.begin() + static_cast<long>(at)));
}

bool print_group(int qn, const std::string& g) {
  const LoadedQuestionnaire& q = loaded_questionnaire();
  size_t col = static_cast<size_t>(field_col_w(11, q.width));
  std::string text = g.size() > col ? g.substr(col) : std::string();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // With 'P' in field 10 the text is printed as it stands; it is not split into questions and
  // condition.
  if (field_col_w(10, q.width) < static_cast<int>(g.size()) && g[static_cast<size_t>(field_col_w(10, q.width))] == 'P')
    return print_at_text(msg_line(kMsgWords, 17) + " " + text);
  // Only the first '=' divides: "A=B=1" gives the question list "A" and the condition "B=1".
  // Without one, the whole text is the list.
  size_t eq = text.find('=');
  std::string line = msg_line(kMsgWords, (q.t3[static_cast<size_t>(qn)] & kLetterL) ? 14 : 15);
  for (int32_t n : number_list(text.substr(0, eq))) line += " " + name_of(n);
  if (eq != std::string::npos) {
    auto [condition, clause] = split_clause(text.substr(eq + 1));
    line += " " + msg_line(kMsgWords, 16) + " " + words_of(condition);
    if (!clause.empty()) line += " " + words_of(clause);
  }
  line += flag_words(g, 4, "ARSUar", {0, 1, 2, 4, 5, 3});
  line += flag_words(g, 6, ".DRr", {6, 7, 8, 9});
  line += flag_words(g, 10, "ERS", {12, 10, 11});
  return print_at_text(line + " >>");
}

}  // namespace

bool print_groups(int qn) {
  const LoadedQuestionnaire& q = loaded_questionnaire();
  size_t at = static_cast<size_t>(qn);
  if (at + 1 >= q.t5.size()) return true;
  // t5 holds offsets into group_strings, each question's strings ending where the next one's
  // begin: offsets 4 and 6 mean strings 4 and 5. Equal offsets mean no groups.
  size_t from = q.t5[at], to = q.t5[at + 1];
  for (size_t k = from; k < to && k < q.group_strings.size(); ++k) {
    if (k > from && !print_at_text(msg_line(kMsgBetween, 0))) return false;
    if (!print_group(qn, q.group_strings[k])) return false;
  }
  return true;
}

}  // namespace zq::quesprint_detail
