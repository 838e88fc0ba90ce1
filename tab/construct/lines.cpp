// Construction lines: gathered from the compiled questionnaire, their
// columns read once, the questions they read, and the set-up of a question.
#include <algorithm>
#include <cstdlib>

#include "casedata/filter/filter.h"
#include "shell/core/forms.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "tab/construct/construct.h"
#include "tab/construct/values.h"
#include "tab/spec/loops.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

ConstructState g_construct;

constexpr int kMsgCheckTexts = 3;
constexpr int kCheckTextsMost = 40;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string trim_end(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Columns a .. a + n - 1 (1-based) of a line as a number; `blank` when
// they hold no number.
int number_at(std::string_view t, int a, int n, int blank) {
  std::string s;
  for (int k = a; k < a + n; ++k) {
    char c = k - 1 < static_cast<int>(t.size()) ? t[static_cast<size_t>(k - 1)] : ' ';
    if (c != ' ') s += c;
  }
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return is_digit(c) || c == '-'; })) return blank;
  return std::atoi(s.c_str());
}

char char_at(std::string_view t, int col) {
  return col - 1 < static_cast<int>(t.size()) ? t[static_cast<size_t>(col - 1)] : ' ';
}

ConstructedQuestion* g_scanning = nullptr;

void ref_add(ConstructedQuestion& c, int q, bool ranked) {
  if (q <= 0) return;
  for (int r : c.refs)
    if (std::abs(r) == q) return;
  if (static_cast<int64_t>(c.refs.size()) >= std::max<int64_t>(1, setting_number(kSettingDeferredLimit))) {
    tab_limit_box(kSettingDeferredLimit.n);
    return;
  }
  c.refs.push_back(ranked ? -q : q);
}

// The questions a line reads: the numbers of an assignment's right side
// that are no constants (followed by 'X', '.' or '?'), or the source
// question D5, and every question of its condition.
void refs_scan(ConstructedQuestion& c, const ConstructionLine& l) {
  if (l.copy) {
    ref_add(c, l.d3, l.ranked);
  } else if (l.assignment && !l.right.empty() && l.right[0] != '"') {
    const std::string& r = l.right;
    for (size_t i = 0; i < r.size() && r[i] != '[';) {
      if (!is_digit(r[i])) {
        ++i;
        continue;
      }
      int n = 0;
      while (i < r.size() && is_digit(r[i])) n = n * 10 + (r[i++] - '0');
      char after = i < r.size() ? r[i] : ' ';
      if (after == 'X' || after == '.' || after == '?') continue;
      if (!(after == 'W' && n == 0)) ref_add(c, n, l.ranked);
    }
  } else if (!l.assignment && l.d5 > 0) {
    ref_add(c, l.d5, l.ranked);
  }
  if (!l.condition.empty()) {
    g_scanning = &c;
    filter_check_cb(l.condition, [](int qn, int, int, int) { ref_add(*g_scanning, qn, false); }, -1);
    g_scanning = nullptr;
  }
}

}  // namespace

ConstructState& construct_state() { return g_construct; }
void construct_reset() { g_construct = ConstructState{}; }

ConstructionLine construct_line_parse(std::string_view text, int width) {
  const int W = width + 1;
  ConstructionLine l;
  l.text = std::string(text);
  l.l2 = char_at(text, W + 1);
  l.assignment = l.l2 == '=';
  l.d1 = number_at(text, 2, width, -1);
  l.l4 = char_at(text, 2 * W + 1);
  l.l6 = char_at(text, 3 * W + 1);
  l.l10 = char_at(text, 5 * W + 1);
  l.d3 = number_at(text, W + 2, width, 0);
  if (l.assignment) {
    std::string_view r = text.size() > static_cast<size_t>(W + 1) ? text.substr(static_cast<size_t>(W + 1)) : "";
    size_t end = r.find(' ');
    if (!r.empty() && r[0] == '"') {
      size_t close = r.find('"', 1);
      end = close == std::string_view::npos ? std::string_view::npos : close + 1;
    }
    l.right = std::string(r.substr(0, end));
    // A copy: D3 a number (only digits and blanks in its columns) and L4
    // 'Z', '[' or a code letter; any other right side is a literal or an
    // expression, whatever stands in those columns.
    std::string d3(text.substr(std::min(text.size(), static_cast<size_t>(W + 1)), static_cast<size_t>(width)));
    bool number = d3.find_first_of("0123456789") != std::string::npos &&
                  d3.find_first_not_of("0123456789 ") == std::string::npos;
    l.copy = number && (l.l4 == 'Z' || l.l4 == '[' || (l.l4 >= 'A' && l.l4 <= 'Y' && l.l4 != 'R' && l.l4 != 'S'));
    if (l.copy) l.right = d3;
  } else {
    l.d5 = number_at(text, 2 * W + 2, width, 0);
    l.d7 = number_at(text, 3 * W + 2, width, 0);
    l.d9 = number_at(text, 4 * W + 2, width, 0);
    // Field 5 read as 8 characters: a tolerance when it holds a number.
    std::string t5(text.substr(std::min(text.size(), static_cast<size_t>(2 * W + 1)), 8));
    char* end = nullptr;
    double v = std::strtod(t5.c_str(), &end);
    if (end != t5.c_str() && t5.find('.') != std::string::npos) l.tolerance = v;
  }
  if (text.size() > static_cast<size_t>(5 * W + 1))
    l.condition = trim_end(std::string(text.substr(static_cast<size_t>(5 * W + 1))));
  l.kind = l.condition.empty() ? '=' : 'F';
  // A ranked line: 'R' or 'r' in L4, 'A' in L6, or a condition that
  // counts matched items (a number followed by 'M').
  bool counts = false;
  for (size_t i = 0; i + 1 < l.condition.size(); ++i)
    if (is_digit(l.condition[i]) && l.condition[i + 1] == 'M') counts = true;
  l.ranked = l.l4 == 'R' || l.l4 == 'r' || l.l6 == 'A' || counts;
  return l;
}

bool construct_lines_read(ConstructedQuestion& c) {
  const QuestionRecordState& s = qrec_state();
  std::string gathered, rec;
  bool any = false;
  auto store = [&]() {
    if (gathered.empty()) return;
    c.lines.push_back(construct_line_parse(trim_end(gathered), g_construct.width));
    refs_scan(c, c.lines.back());
    gathered.clear();
  };
  for (int k = 1; k < s.item_count; ++k) {
    QItem it = qrec_item_at(k);
    if (it.kind != '=') continue;
    any = true;
    for (uint32_t r = it.record; r <= static_cast<uint32_t>(it.record) + it.count && vq_record(r, rec); ++r) {
      if (!rec.empty() && rec[0] == '=') {
        store();
        gathered = trim_end(rec);
      } else if (rec.size() > 1) {
        gathered += trim_end(rec.substr(1));
      }
    }
    store();
  }
  return any;
}

void answer_error_texts_load() {
  g_construct.check_texts.clear();
  for (int k = 0; !msg_line(kMsgCheckTexts, k).empty(); ++k) {
    if (k >= kCheckTextsMost) {
      tab_limit_box(274);
      break;
    }
    g_construct.check_texts.push_back(msg_line(kMsgCheckTexts, k));
  }
}

int construct_setup(int q, bool ask) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  g_construct.width = lq.width;
  if (q <= 0 || q >= static_cast<int>(lq.t3.size()) || !load_qrec(q)) return 0;
  uint16_t flags = lq.t3[static_cast<size_t>(q)];
  if ((flags & (kQfNotConstructed | kQfBuildsText)) == (kQfNotConstructed | kQfBuildsText)) return 0;
  ConstructedQuestion c;
  c.question = q;
  c.flags = flags;
  c.highest = lq.t2[static_cast<size_t>(q)] & 0x7FFF;
  if (!construct_lines_read(c)) return 0;
  c.source = c.lines.empty() ? 0 : c.lines[0].d3;
  c.loop_level = static_cast<int>(tab_loops_of(q).size());
  c.value_coded = (flags & kQfValueCoded) != 0;
  if (c.value_coded) {
    value_codes_read(c);
    if (!c.codes.analysed && ask && !tab_ask(kPanelRecodeNotAnalysed, {q}, true)) return 1;
  }
  tab_progress(kPanelRecodeConstructing, {q});
  g_construct.questions.push_back(std::move(c));
  return 0;
}

}  // namespace zq
