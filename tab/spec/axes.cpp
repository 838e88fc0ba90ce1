// The axes of a table: the positions of a question, the statistics entries
// of a list, the sub-groups of a question and a table's dimensions; and
// the question stack of a pass.
#include <algorithm>
#include <cstdlib>

#include "shell/input/linefields.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "tab/spec/loops.h"
#include "tab/spec/tabspec.h"
#include "tab/spec/tabsay.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Works out how many positions questions, statistics letters and sub-group ranges give a table,
// and collects the questions that tables use. Ask positions are parsed into g_ask once per
// questionnaire load, while sub-groups are registered in tab_spec() when first needed.
// tab_table_size joins widths, statistics and sub-groups into the two dimensions.
// tab_push_questions hands numbers to pushtab, which goes through tab_derived_note and may be
// called back from there for the first question of a loop.
constexpr uint16_t kFlagNotCoded = 0x0002;
constexpr uint16_t kFlagRawWidth = 0x0020 | 0x0800;

// The top bit of a t2 entry is not part of the count: 0x8005 gives 5 codes. A number outside the
// table gives 0.
int code_count(int q) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  if (q < 0 || q >= static_cast<int>(lq.t2.size())) return 0;
  return lq.t2[static_cast<size_t>(q)] & 0x7FFF;
}

uint16_t flags_of(int q) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  if (q < 0 || q >= static_cast<int>(lq.t3.size())) return 0;
  return lq.t3[static_cast<size_t>(q)];
}

// The ask order of label 0 of the compiled questionnaire: the positions of
// its questions, from 1.
struct AskPositions {
  // All ones stands for nothing read yet, so a fresh or reset cache is filled at the next call.
  uint64_t generation = ~0ull;
  std::vector<int> pos;
};
AskPositions g_ask;

const std::vector<int>& ask_positions() {
  uint64_t& generation = g_ask.generation;
  std::vector<int>& pos = g_ask.pos;
  const LoadedQuestionnaire& q = loaded_questionnaire();
  if (generation == q.generation) return pos;
  generation = q.generation;
  // Indexed by question number; 0 means the ask order does not name the question. The max keeps a
  // negative count from turning into a huge size.
  pos.assign(static_cast<size_t>(std::max(q.ques, 0) + 2), 0);
  std::string rec, text;
  bool in_label0 = false;
  for (uint32_t r = static_cast<uint32_t>(q.directives_start); r > 0 && vq_record(r, rec); ++r) {
    if (rec.empty() || rec[0] == 'E') break;
    // Continuation records count only directly behind a label 0 record or its other continuations.
    // They are joined without a separator, so a number may run on: "1,2" and "3,4" become
    // "1,23,4".
    if (rec[0] == '/' && in_label0) {
      text += rec.substr(1);
      continue;
    }
    in_label0 = false;
    if (rec[0] != 'L') continue;
    std::string num = rec.substr(1, static_cast<size_t>(q.width));
    // A blank label number counts as label 0, like a written zero.
    if (num.find_first_not_of(' ') != std::string::npos && std::atoi(num.c_str()) != 0) continue;
    in_label0 = true;
    size_t f11 = static_cast<size_t>(field_col_w(11, q.width));
    text = rec.size() > f11 ? rec.substr(f11) : std::string();
  }
  int at = 0;
  const char* p = text.c_str();
  while (*p) {
    if (*p < '0' || *p > '9') {
      ++p;
      continue;
    }
    char* end = nullptr;
    long a = std::strtol(p, &end, 10), b = a;
    // "5/8" stands for 5, 6, 7 and 8; a range whose end lies below its start adds nothing.
    if (*end == '/') b = std::strtol(end + 1, &end, 10);
    // The first mention of a question fixes its position: "3,1/4" puts 3 at position 1, 1 at 2, 2
    // at 3 and 4 at 4. The 100000 bound ends an oversized range early.
    for (long n = a; n <= b && n - a < 100000; ++n)
      if (n > 0 && n < static_cast<long>(pos.size()) && pos[static_cast<size_t>(n)] == 0)
        pos[static_cast<size_t>(n)] = ++at;
    p = end;
  }
  return pos;
}

}  // namespace

void tab_positions_reset() { g_ask = AskPositions{}; }

// With 3 codes and 2 special labels, a coded question takes 5 positions and a not coded one max(3,
// 5) + 2 = 7. Job type '_' adds 5 to the coded one, giving 10, and does not look at the raw-width
// flags, which otherwise bring the result back to 3.
int question_width(int question) {
  const TabSpecState& s = tab_spec();
  if (question == s.questions + 1) return 1;
  int raw = code_count(question);
  uint16_t flags = flags_of(question);
  int n = raw;
  if (flags & kFlagNotCoded) n = std::max(n, 5);
  n += s.special_labels;
  if (s.job_type == '_') return (flags & kFlagNotCoded) ? n : n + 5;
  return (flags & kFlagRawWidth) ? raw : n;
}

// A question the ask order does not name keeps its own number as its position.
int question_position(int question) {
  const std::vector<int>& pos = ask_positions();
  if (question > 0 && question < static_cast<int>(pos.size()) && pos[static_cast<size_t>(question)] > 0)
    return pos[static_cast<size_t>(question)];
  return question;
}

// Keeps one character per entry: what follows it above '_' (lower case, for instance) or as 'Z' is
// passed over, and so is "=..." through the next comma. "AbG=5,C" gives "AGC".
std::string tab_stat_letters(std::string_view list) {
  std::string letters;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == ' ') continue;
    letters += list[i];
    while (i + 1 < list.size() && (static_cast<unsigned char>(list[i + 1]) > '_' || list[i + 1] == 'Z')) ++i;
    if (i + 1 < list.size() && list[i + 1] == '=') {
      size_t comma = list.find(',', i + 1);
      i = comma == std::string_view::npos ? list.size() : comma;
    }
  }
  return letters;
}

// After the shift A to F, M and N count down, while G to L and O to Z count across; "AG" gives one
// of each.
StatCounts tab_stat_count(std::string_view list) {
  StatCounts c;
  for (char letter : tab_stat_letters(list)) {
    unsigned char ch = static_cast<unsigned char>(letter);
    // Letters count 17 lower ('A' as '0', 'G' as '6').
    int code = ch >= 'A' && ch <= 'Z' ? ch - 17 : ch;
    bool across = (code >= 54 && code <= 59) || code > 61;
    (across ? c.across : c.down) += 1;
  }
  return c;
}

// Looks only at registered questions, so tab_subgroups_register has to run first; otherwise the
// answer is 0.
int tab_subgroup_count(int question) {
  for (const TabSubgroups& g : tab_spec().subgroups)
    if (g.question == question) return static_cast<int>(g.ranges.size());
  return 0;
}

// Returns the entry's place counted from 1, or 0 when there are no sub-groups or a limit is hit. A
// repeated call finds the existing entry. The new one is built in g and stored last, so a failure
// leaves the list unchanged.
int tab_subgroups_register(int question) {
  TabSpecState& s = tab_spec();
  for (size_t k = 0; k < s.subgroups.size(); ++k)
    if (s.subgroups[k].question == question) return static_cast<int>(k) + 1;
  if (question <= 0 || question > s.questions || !load_qrec(question)) return 0;
  TabSubgroups g;
  g.question = question;
  const LoadedQuestionnaire& q = loaded_questionnaire();
  int items = qrec_state().item_count;
  std::vector<QItem> found;
  for (int k = 1; k < items; ++k)
    if (qrec_item_at(k).kind == 'S') found.push_back(qrec_item_at(k));
  // The entry limit applies to the ranges of all registered questions together, not to each
  // question.
  size_t entries = 0;
  for (const TabSubgroups& e : s.subgroups) entries += e.ranges.size();
  std::string rec;
  for (const QItem& it : found) {
    // The bound is inclusive: an item at record 40 with count 2 covers records 40, 41 and 42.
    for (uint32_t r = it.record; r <= static_cast<uint32_t>(it.record) + it.count && vq_record(r, rec); ++r) {
      if (rec.size() > static_cast<size_t>(field_col_w(2, q.width)) && rec[static_cast<size_t>(field_col_w(2, q.width))] == '/')
        continue;
      if (static_cast<int64_t>(entries + g.ranges.size()) >= setting_number(kSettingSubgroupEntryLimit)) {
        tab_limit_box(kSettingSubgroupEntryLimit.n);
        s.fault = kPanelTabLimit.msg;
        return 0;
      }
      auto num = [&](int k) {
        size_t at = static_cast<size_t>(field_col_w(k, q.width));
        return at < rec.size() ? std::atoi(rec.substr(at, static_cast<size_t>(q.width)).c_str()) : 0;
      };
      // A missing or zero field 3 makes a range of one code: 4 and 0 become 4 to 4.
      g.ranges.emplace_back(num(1), num(3) ? num(3) : num(1));
      size_t text_at = static_cast<size_t>(field_col_w(11, q.width));
      std::string label = text_at < rec.size() ? rec.substr(text_at) : std::string();
      std::erase(label, '^');
      label.erase(label.find_last_not_of(' ') + 1);
      g.labels.push_back(label);
    }
  }
  if (g.ranges.empty()) return 0;
  if (static_cast<int64_t>(s.subgroups.size()) >= setting_number(kSettingSubgroupQuestionLimit)) {
    tab_limit_box(kSettingSubgroupQuestionLimit.n);
    s.fault = kPanelTabLimit.msg;
    return 0;
  }
  s.subgroups.push_back(std::move(g));
  return static_cast<int>(s.subgroups.size());
}

// Returns the down dimension and puts the across one in rows. Sub-groups multiply the statistics,
// not the codes: 2 sub-groups, 1 across statistic and a width of 4 give (2 + 1) * 1 + 4 + 2 = 9.
int32_t tab_table_size(const TableEntry& t, int32_t& rows) {
  int sa = tab_subgroups_register(t.across) ? tab_subgroup_count(t.across) : 0;
  int sd = tab_subgroups_register(t.down) ? tab_subgroup_count(t.down) : 0;
  StatCounts c = tab_stat_count(t.stats);
  if (c.across == 0) sa = 0;
  if (c.down == 0) sd = 0;
  int across_width = t.across == tab_spec().questions + 1 ? 1 : question_width(t.across);
  rows = static_cast<int32_t>((sa + 1) * c.across + across_width + 2);
  return static_cast<int32_t>((sd + 1) * c.down + question_width(t.down) + 2);
}

// Notes questions in loops as long as their loops nest with the first one noted. An unrelated loop
// is reported once, and the count of -1 then stops further noting.
void tab_derived_note(int question, int type) {
  TabSpecState& s = tab_spec();
  if (type == -3 || type == -4 || s.derived_count < 0) return;
  int loop = tab_loop_of(question);
  if (loop < 0) return;
  for (const auto& p : s.derived)
    if (p.first == question) return;
  if (!s.derived.empty()) {
    int first = s.derived[0].second;
    if (loop == first) return;
    if (!tab_loop_holds(first, loop) && !tab_loop_holds(loop, first)) {
      tab_say(kPanelTabLoopsUnrelated, {s.derived[0].first, question});
      s.derived_count = -1;
      s.derived.clear();
      return;
    }
  }
  s.derived.emplace_back(question, loop);
  s.derived_count = static_cast<int>(s.derived.size());
  // Type -4 returns at the top of this function, which ends the mutual recursion with pushtab.
  pushtab(tab_loops()[static_cast<size_t>(loop)].first, -4);
}

void pushtab(int question, int type) {
  TabSpecState& s = tab_spec();
  if (question == 0) return;
  s.highest_question = std::max(s.highest_question, std::abs(question));
  // Done before the question itself is stacked, so the first question of a newly noted loop comes
  // to lie below it.
  if (s.derived_count >= 0) tab_derived_note(question, type);
  if (!s.inverted) return;
  // The sign is ignored: 5 and -5 share one stack entry, and the one pushed first stays.
  auto it = std::find_if(s.stack.begin(), s.stack.end(), [&](int e) { return std::abs(e) == std::abs(question); });
  if (it == s.stack.end()) {
    s.stack.push_back(question);
    it = s.stack.end() - 1;
  }
  if (type == -3 || type == -5) s.temp_index = static_cast<int>(it - s.stack.begin());
}

// Pushes the question numbers left of '=', without those in parentheses: "12(1/3)+7=5" pushes 12
// and 7. A text starting with 'L' pushes none.
void tab_push_questions(std::string_view text, int type) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos || text[i] == 'L') return;
  while (i < text.size() && text[i] != '=') {
    char c = text[i];
    if (c == '(') {
      size_t close = text.find(')', i);
      if (close == std::string_view::npos) return;
      i = close + 1;
      continue;
    }
    if (c >= '0' && c <= '9') {
      int n = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') n = n * 10 + (text[i++] - '0');
      pushtab(n, type);
      continue;
    }
    ++i;
  }
}

}  // namespace zq
