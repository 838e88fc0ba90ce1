// The per-case tabulation.
#include "tab/engine/tabcase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "casedata/filter/filter.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "tab/engine/stats.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

TabCaseState g_case;

constexpr uint16_t kFlagNotCoded = 0x0002;

std::string_view answer_of(int q) {
  if (q < 0 || q >= static_cast<int>(g_case.answers.size())) return {};
  std::string_view a = g_case.answers[static_cast<size_t>(q)];
  if (!a.empty() && static_cast<uint8_t>(a.back()) == code_chars().end) a.remove_suffix(1);
  return a;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number of text from i: its value, i behind it.
double read_number(std::string_view s, size_t& i) {
  size_t start = i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  while (i < s.size() && (is_digit(s[i]) || s[i] == '.')) ++i;
  return std::atof(std::string(s.substr(start, i - start)).c_str());
}

// The factor of a "W n m" item.
double w_item_factor(std::string_view s, size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
  int q = static_cast<int>(read_number(s, i));
  while (i < s.size() && !is_digit(s[i])) ++i;
  int c = static_cast<int>(read_number(s, i));
  return tab_factor(q, c);
}

int end_value(std::string_view s, size_t i) {
  if (i >= s.size()) return 0;
  uint8_t b = static_cast<uint8_t>(s[i]);
  int code = 0;
  if (is_loop_field_char(b, &code)) return code;
  if (b == code_chars().end) return 0;
  return b;
}

bool loaded_flag(int q, uint16_t bit) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return q >= 0 && q < static_cast<int>(lq.t3.size()) && (lq.t3[static_cast<size_t>(q)] & bit);
}

}  // namespace

TabCaseState& tab_case_state() { return g_case; }
void tab_case_reset() { g_case = TabCaseState{}; }

double tab_factor(int q, int c) {
  const TabSpecState& s = tab_spec();
  for (const FactorDef& d : s.factor_defs) {
    if (q < d.first || q > d.last) continue;
    if (c < 0 || c > d.width) return 1;
    return s.factors[static_cast<size_t>(d.position + c)];
  }
  return 1;
}

void tab_items(std::string_view a, std::vector<TabItem>& out) {
  out.clear();
  const CodeChars& cc = code_chars();
  size_t i = 0;
  while (i < a.size()) {
    char c = a[i];
    if (static_cast<uint8_t>(c) == cc.quote) {
      size_t close = a.find(c, i + 1);
      i = close == std::string_view::npos ? a.size() : close + 1;
      continue;
    }
    if (!is_digit(c) && !(c == '-' && i + 1 < a.size() && is_digit(a[i + 1]))) {
      ++i;
      continue;
    }
    TabItem it;
    it.value = read_number(a, i);
    if (i < a.size() && a[i] == '*') {
      ++i;
      while (i < a.size() && a[i] == ' ') ++i;
      size_t x = a.find('X', i);
      std::string q(a.substr(i, x == std::string_view::npos ? std::string_view::npos : x - i));
      it.factor = std::atof(q.c_str());
      it.quantity = true;
      i = x == std::string_view::npos ? a.size() : x + 1;
    } else if (i < a.size() && a[i] == 'W') {
      ++i;
      it.factor = w_item_factor(a, i);
    }
    it.end = end_value(a, i);
    out.push_back(it);
  }
}

namespace {

struct Walk {
  TableEntry* t = nullptr;
  double weight = 1, f = 1, value = 1;
  int across_width = 0, down_width = 0;
  TableStats stats;
  std::vector<int64_t> touched;   // bitmap bits set this case
  std::vector<TabItem> across_items, down_items;
};

bool bitmap_kind(char k) { return k >= '@' && k <= 'D'; }

void bit_clear(Walk& w) {
  for (int64_t k : w.touched) w.t->bitmap[static_cast<size_t>(k / 8)] = 0;
  w.touched.clear();
}

// A code outside its axis counts at 0 and is reported.
int checked_position(Walk& w, int q, double v, int width) {
  int code = static_cast<int>(v);
  if (v >= 0 && code <= width + 1 && v == code) return code;
  if (loaded_flag(q, kFlagNotCoded) && v >= 0 && code <= width + 1) return code;
  ++g_case.errors;
  tab_say(kPanelTabBadCode, {q, code, width, g_case.case_counter, w.t->number});
  return 0;
}

void extreme(Walk& w, int a, int d) {
  TableEntry& t = *w.t;
  if (w.value == 0) return;
  auto put = [&](int row, int col, bool max) {
    if (row < 0 || col < 0 || row >= t.rows || col >= t.cols) return;
    double& cell = t.cells[static_cast<size_t>(row) * t.cols + col];
    if (cell == 0 || (max ? w.value > cell : w.value < cell)) cell = w.value;
  };
  int aw = w.across_width, dw = w.down_width;
  switch (t.extreme) {
    case 'C': put(aw, d, true); put(aw - 1, d, false); break;
    case 'U': put(aw, d, true); break;
    case 'R': put(a, dw, true); put(a, dw - 1, false); break;
    // The positions behind the code: only behind the axis's codes, so that
    // no count is written over.
    case 'c': if (a + 2 > aw + 1) { put(a + 1, d, true); put(a + 2, d, false); } break;
    case 'r': if (d + 2 > dw + 1) { put(a, d + 1, true); put(a, d + 2, false); } break;
    default: break;
  }
}

void pair(Walk& w, const TabItem& ai, const TabItem& di, int a, int d) {
  TableEntry& t = *w.t;
  double inc = w.weight * ai.factor * di.factor;
  size_t cell = static_cast<size_t>(a) * t.cols + d;
  if (bitmap_kind(t.kind)) {
    int64_t k = static_cast<int64_t>(cell);
    uint8_t mask = static_cast<uint8_t>(1u << (k % 8));
    if (!(t.bitmap[static_cast<size_t>(k / 8)] & mask)) {
      t.cells[cell] += inc;
      t.bitmap[static_cast<size_t>(k / 8)] |= mask;
      w.touched.push_back(k);
    }
    int kind = t.kind;
    bool clear = di.end != 0 ? (di.end >= 64 && di.end <= kind)
                             : ((ai.end >= 64 && ai.end <= kind) || (kind >= 'A' && ai.end == 0));
    if (clear) bit_clear(w);
  } else {
    t.cells[cell] += inc;
  }
  if (t.extreme != ' ') extreme(w, a, d);
  stats_add(w.stats, t, a, d, w.f, w.weight, inc, ai, 1);
}

void code_walk(Walk& w, std::string_view across, std::string_view down) {
  TableEntry& t = *w.t;
  tab_items(across, w.across_items);
  tab_items(down, w.down_items);
  if (t.across == tab_spec().questions + 1) w.across_items.assign(1, TabItem{1, 0, 1, false});
  if (t.down == tab_spec().questions + 1) w.down_items.assign(1, TabItem{1, 0, 1, false});
  for (const TabItem& ai : w.across_items) {
    int a = checked_position(w, t.across, ai.value, w.across_width);
    for (const TabItem& di : w.down_items) {
      int d = checked_position(w, t.down, di.value, w.down_width);
      pair(w, ai, di, a, d);
    }
  }
}

// The weights of fields 5 and 7.
std::vector<int> weight_questions(const std::string& field) {
  std::string list = field;
  if (!field.empty() && field[0] == 'L') {
    int n = std::atoi(field.c_str() + 1);
    list = n > 0 && n < kLabels ? tab_spec().labels[n] : std::string();
  }
  std::vector<int> out;
  const char* p = list.c_str();
  while (*p) {
    if (!is_digit(*p)) {
      ++p;
      continue;
    }
    char* end = nullptr;
    out.push_back(static_cast<int>(std::strtol(p, &end, 10)));
    p = end;
  }
  return out;
}

void case_weight(Walk& w) {
  TableEntry& t = *w.t;
  w.f = 1;
  std::vector<TabItem> items;
  for (int q : weight_questions(t.weight5)) {
    tab_items(answer_of(q), items);
    w.f *= items.empty() ? 0 : tab_factor(q, static_cast<int>(items[0].value));
  }
  double p = 1;
  w.value = 1;
  std::vector<int> vq = weight_questions(t.weight7);
  for (size_t k = 0; k < vq.size(); ++k) {
    tab_items(answer_of(vq[k]), items);
    double v = items.empty() ? 0 : items[0].value;
    if (k + 1 < vq.size()) p *= v;
    else w.value = v;
  }
  w.weight = t.extreme == 'U' ? w.f * p : w.f * p * w.value;
}

// The k-th loop pass of an answer, or the whole of it when it has one pass.
std::string_view pass_part(int q, int k) {
  std::string_view a = g_case.answers.size() > static_cast<size_t>(q) ? std::string_view(g_case.answers[static_cast<size_t>(q)])
                                                                       : std::string_view();
  if (answer_iteration_count(a) <= 1) return answer_of(q);
  return answer_iteration(a, k);
}

void tabulate_table(TableEntry& t, Walk& w) {
  w.t = &t;
  w.touched.clear();
  w.across_width = t.across == tab_spec().questions + 1 ? 1 : question_width(t.across);
  w.down_width = question_width(t.down);
  stats_setup(w.stats, t, w.across_width, w.down_width);
  case_weight(w);
  bool pass = true;
  std::vector<int> matches;
  if (!t.filter.empty()) {
    pass = filter_true(t.filter);
    matches = filter_state().matches;
  }
  if (!pass) return;
  if (matches.empty()) {
    code_walk(w, answer_of(t.across), answer_of(t.down));
  } else {
    for (int k : matches) code_walk(w, pass_part(t.across, k), pass_part(t.down, k));
  }
  if (bitmap_kind(t.kind)) bit_clear(w);
}

Walk& walk() {
  static Walk w;
  return w;
}

std::string_view source_answer(int qn) { return answer_of(qn); }
uint16_t source_flags(int qn) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return qn >= 0 && qn < static_cast<int>(lq.t3.size()) ? lq.t3[static_cast<size_t>(qn)] : 0;
}
int source_highest(int qn) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return qn >= 0 && qn < static_cast<int>(lq.t2.size()) ? lq.t2[static_cast<size_t>(qn)] & 0x7FFF : 0;
}

}  // namespace

void tab_case() {
  AnswerSource& src = answers_state().source;
  src.answer = source_answer;
  src.flags = source_flags;
  src.highest_code = source_highest;
  src.max_question = 0;
  if (g_case.answers.empty()) g_case.answers.resize(1);
  if (!g_case.inverted) g_case.answers[0] = std::to_string(g_case.case_counter) + static_cast<char>(code_chars().end);
  if (!g_case.global_filter.empty() && !filter_true(g_case.global_filter)) return;
  ++g_case.tabulated;
  for (TableEntry& t : tab_spec().tables) tabulate_table(t, walk());
}

}  // namespace zq
