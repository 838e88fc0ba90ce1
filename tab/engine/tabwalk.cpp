// The code walk of a table: items, cells, bitmaps, extreme values.
#include "tab/engine/tabwalk.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "casedata/answers/codechars.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "tab/spec/loops.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

constexpr uint16_t kFlagNotCoded = 0x0002;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number of text from i: its value, i behind it (no allocation). Whole
// numbers, which most items are, are read digit by digit.
double read_number(std::string_view s, size_t& i) {
  size_t j = i;
  int64_t whole = 0;
  while (j < s.size() && is_digit(s[j]) && j - i < 15) whole = whole * 10 + (s[j++] - '0');
  auto ends = [&](size_t k) { return k >= s.size() || (!is_digit(s[k]) && s[k] != '.'); };
  if (j > i && ends(j)) {
    i = j;
    return static_cast<double>(whole);
  }
  // A decimal fraction of at most 15 digits in all, as weights are written:
  // its digits as a whole number and the power of ten are both exact, so
  // the one division rounds once and gives the nearest double, as strtod
  // does.
  if (j < s.size() && s[j] == '.') {
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t k = j + 1, digits = j - i;
    int places = 0;
    while (k < s.size() && is_digit(s[k]) && digits < 15) {
      whole = whole * 10 + (s[k++] - '0');
      ++digits;
      ++places;
    }
    if (digits > 0 && ends(k)) {
      i = k;
      return static_cast<double>(whole) / kTens[places];
    }
  }
  char buf[40];
  size_t n = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) buf[n++] = s[i++];
  while (i < s.size() && (is_digit(s[i]) || s[i] == '.')) {
    if (n + 1 < sizeof buf) buf[n++] = s[i];
    ++i;
  }
  buf[n] = '\0';
  return std::strtod(buf, nullptr);
}

// The factor of a "W n m" item.
double w_item_factor(std::string_view s, size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
  int q = static_cast<int>(read_number(s, i));
  while (i < s.size() && !is_digit(s[i])) ++i;
  int c = static_cast<int>(read_number(s, i));
  return tab_factor(q, c);
}

bool not_coded(int q) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return q >= 0 && q < static_cast<int>(lq.t3.size()) && (lq.t3[static_cast<size_t>(q)] & kFlagNotCoded);
}

bool bitmap_kind(char k) { return k >= '@' && k <= 'D'; }

void bit_clear(Walk& w) {
  for (int64_t k : w.touched) w.t->bitmap[static_cast<size_t>(k / 8)] = 0;
  w.touched.clear();
}

// A code outside its axis counts at 0 and is reported.
int checked_position(Walk& w, int q, double v, int width) {
  int code = static_cast<int>(v);
  if (v >= 0 && code <= width + 1 && v == code) return code;
  if (not_coded(q) && v >= 0 && code <= width + 1) return code;
  TabCaseState& c = tab_case_state();
  ++c.errors;
  tab_say(kPanelTabBadCode, {q, code, width, c.case_counter, w.t->number});
  return 0;
}

// Extreme values: the table's value kept as a maximum (and a minimum) in
// the cells the letter names, only ever behind the axis's codes, so that
// no count is written over and nothing is written outside the table.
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
    case 'c': if (a + 2 > aw + 1) { put(a + 1, d, true); put(a + 2, d, false); } break;
    case 'r': if (d + 2 > dw + 1) { put(a, d + 1, true); put(a, d + 2, false); } break;
    default: break;
  }
}

void pair(Walk& w, const TabItem& ai, const TabItem& di, int a, int d, int run) {
  TableEntry& t = *w.t;
  double inc = w.weight * ai.factor * di.factor;
  if (run == 1) {
    size_t cell = static_cast<size_t>(a) * static_cast<size_t>(t.cols) + static_cast<size_t>(d);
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
  }
  stats_add(*w.stats, t, a, d, w.f, w.weight, inc, ai, run);
}

// The items of the answer parts read in the case so far, by where each
// part lies: a banner that every table of a case crosses is read once. The
// case serial changes with the case and whenever derived answers replace
// answers or give them back, so a part that lies where another lay before
// is read again.
struct ItemsMemo {
  uint64_t serial = 0;
  const char* data = nullptr;
  size_t size = 0;
  std::vector<TabItem> items;
};
constexpr size_t kMemos = 64;
ItemsMemo g_memos[kMemos];
const std::vector<TabItem> g_no_items;
const std::vector<TabItem> g_total_item(1, TabItem{1, 0, 1, false, 1});

ItemsMemo& memo_of(std::string_view a) {
  return g_memos[(reinterpret_cast<uintptr_t>(a.data()) / 8 + a.size()) % kMemos];
}

// The items of an answer part, read once per case: they stay as they are
// until the next part that falls in the same memo is read.
const std::vector<TabItem>& items_of(std::string_view a, uint64_t serial) {
  if (a.empty()) return g_no_items;
  ItemsMemo& m = memo_of(a);
  if (m.serial != serial || m.data != a.data() || m.size != a.size()) {
    tab_items(a, m.items);
    m.serial = serial;
    m.data = a.data();
    m.size = a.size();
  }
  return m.items;
}

// The items of question q's whole answer, read once per case (by the
// question: no lookup of where the answer lies), with what the short road
// of plain tables asks of them: whether every factor is 1, the highest
// position, and the distinct positions in their order.
constexpr int kDistinctMost = 16;
struct QuestionItems {
  uint64_t serial = 0;
  std::vector<TabItem> items;
  bool unit = true;  // every item's factor is 1
  // The highest item as a position: -1 none; INT_MAX when an item is not
  // a whole number from 0.
  int top = -1;
  // Found when a table with statistics entries first asks in the case:
  // -2 not yet, -1 more than kDistinctMost.
  mutable int distinct_count = 0;
  mutable int distinct[kDistinctMost] = {};
};
std::vector<QuestionItems> g_question_items;  // [q]

QuestionItems entry_of(std::vector<TabItem> items) {
  QuestionItems e;
  e.items = std::move(items);
  for (const TabItem& it : e.items) {
    e.top = std::max(e.top, it.whole);
    e.distinct[e.distinct_count++] = it.whole;
  }
  return e;
}
const QuestionItems g_total_entry = entry_of(g_total_item), g_no_entry = entry_of({});

// Room for question q's items: made before a reference to another
// question's items is taken, so that none moves while it is held.
void question_items_room(int q) {
  if (q >= 0 && static_cast<size_t>(q) >= g_question_items.size()) g_question_items.resize(static_cast<size_t>(q) + 1);
}

// Reads question q's items for the case.
[[gnu::noinline]] void question_items_read(QuestionItems& m, int q, uint64_t serial) {
  tab_items(tab_answer(q), m.items);
  bool unit = true;
  int top = -1;
  for (const TabItem& it : m.items) {
    unit = unit && it.factor == 1;
    top = std::max(top, it.whole < 0 ? INT_MAX : it.whole);
  }
  m.unit = unit;
  m.top = top;
  m.distinct_count = -2;
  m.serial = serial;
}

// The distinct positions of the items, in their order (for items that all
// lie on their axis).
const QuestionItems& with_distinct(const QuestionItems& m) {
  if (m.distinct_count != -2) return m;
  m.distinct_count = 0;
  for (const TabItem& it : m.items) {
    if (std::find(m.distinct, m.distinct + m.distinct_count, it.whole) != m.distinct + m.distinct_count) continue;
    if (m.distinct_count == kDistinctMost) {
      m.distinct_count = -1;
      break;
    }
    m.distinct[m.distinct_count++] = it.whole;
  }
  return m;
}

// Question q's items and what is known of them, for a question there is
// room for.
[[gnu::always_inline]] inline const QuestionItems& question_entry(const Walk& w, int q) {
  if (q == w.total) return g_total_entry;
  if (q < 0) return g_no_entry;
  QuestionItems& m = g_question_items[static_cast<size_t>(q)];
  if (m.serial != w.serial) question_items_read(m, q, w.serial);
  return m;
}

// The items of question q, for which there is room.
const std::vector<TabItem>& question_items_in_room(const Walk& w, int q) { return question_entry(w, q).items; }

const std::vector<TabItem>& question_items(const Walk& w, int q) {
  question_items_room(q);
  return question_items_in_room(w, q);
}

// The first number of an answer part: a weight question's value.
double first_value(std::string_view a, uint64_t serial) {
  const std::vector<TabItem>& items = items_of(a, serial);
  return items.empty() ? 0 : items[0].value;
}

// The first number of question q's part in loop pass k.
double first_value(const Walk& w, int q, int k) {
  if (k <= 0 || tab_loop_of(q) < 0) {
    const std::vector<TabItem>& items = question_items(w, q);
    return items.empty() ? 0 : items[0].value;
  }
  return first_value(tab_pass_part(q, k), w.serial);
}

// The position of an item on its axis without a report: -1 when the
// checked position must say what is wrong.
int plain_position(const TabItem& it, int width) { return it.whole <= width + 1 ? it.whole : -1; }

// Every across item paired with every down item.
void walk_items(Walk& w, const std::vector<TabItem>& across, const std::vector<TabItem>& down, int run) {
  TableEntry& t = *w.t;
  // The down positions, found once for every across item (a bad one is
  // checked, and said, at each pair).
  std::vector<int>& dpos = w.down_positions;
  dpos.clear();
  for (const TabItem& di : down) {
    int d = run == 1 ? plain_position(di, w.down_width) : static_cast<int>(di.value);
    if (run != 1 && (d < 0 || d > w.down_width + 1)) d = 0;
    dpos.push_back(d);
  }
  // A plain table (no bitmap, extreme values or statistics entries) only
  // adds each pair's increment to its cell.
  bool plain = run == 1 && !bitmap_kind(t.kind) && t.extreme == ' ' && w.stats->entries.empty();
  for (const TabItem& ai : across) {
    int a = static_cast<int>(ai.value);
    if (run == 1) {
      a = plain_position(ai, w.across_width);
      if (a < 0) a = checked_position(w, t.across, ai.value, w.across_width);
    } else if (a < 0 || a > w.across_width + 1) {
      a = 0;
    }
    if (plain) {
      double* row = t.cells.data() + static_cast<size_t>(a) * static_cast<size_t>(t.cols);
      double base = w.weight * ai.factor;
      for (size_t j = 0; j < down.size(); ++j) {
        int d = dpos[j] >= 0 ? dpos[j] : checked_position(w, t.down, down[j].value, w.down_width);
        row[d] += base * down[j].factor;
      }
      continue;
    }
    for (size_t j = 0; j < down.size(); ++j) {
      int d = dpos[j] >= 0 ? dpos[j] : checked_position(w, t.down, down[j].value, w.down_width);
      pair(w, ai, down[j], a, d, run);
    }
  }
}

}  // namespace

double tab_factor(int q, int c) {
  const TabSpecState& s = tab_spec();
  for (const FactorDef& d : s.factor_defs) {
    if (q < d.first || q > d.last) continue;
    if (c < 0 || c > d.width) return 1;
    return s.factors[static_cast<size_t>(d.position + c)];
  }
  return 1;
}

// Flattened: the items' appends are the scan's most frequent call.
[[gnu::flatten]] void tab_items(std::string_view a, std::vector<TabItem>& out) {
  out.clear();
  // An answer that is one whole number of at most 9 digits, the commonest
  // (a single-coded answer): its one item, as the scan below reads it.
  if (!a.empty() && a.size() <= 9) {
    int whole = 0;
    size_t j = 0;
    while (j < a.size() && is_digit(a[j])) whole = whole * 10 + (a[j++] - '0');
    if (j == a.size()) {
      TabItem it;
      it.value = whole;
      it.whole = whole;
      out.push_back(it);
      return;
    }
  }
  // The job's special characters taken once for the answer, not at each
  // item: the scan below is the walk's most frequent work.
  const CodeChars& cc = code_chars();
  const uint8_t quote = cc.quote, end_mark = cc.end;
  const int base = cc.code_base, highest = cc.highest_loop_code;
  auto end_at = [&](size_t i) {
    if (i >= a.size()) return 0;
    const uint8_t b = static_cast<uint8_t>(a[i]);
    const int v = b - base;
    if (v >= 64 && v <= highest) return v;
    return b == end_mark ? 0 : static_cast<int>(b);
  };
  const size_t n = a.size();
  size_t i = 0;
  while (i < n) {
    char c = a[i];
    if (static_cast<uint8_t>(c) == quote) {
      size_t close = a.find(c, i + 1);
      i = close == std::string_view::npos ? n : close + 1;
      continue;
    }
    if (is_digit(c)) {
      // A whole number of at most 9 digits followed by neither a digit,
      // a decimal point, a quantity nor a W factor: most items are one.
      size_t j = i;
      int whole = 0;
      while (j < n && j - i < 9 && is_digit(a[j])) whole = whole * 10 + (a[j++] - '0');
      const char next = j < n ? a[j] : ',';
      if (!is_digit(next) && next != '.' && next != '*' && next != 'W') {
        TabItem it;
        it.value = whole;
        it.whole = whole;
        it.end = end_at(j);
        out.push_back(it);
        i = j;
        continue;
      }
    } else if (!(c == '-' && i + 1 < n && is_digit(a[i + 1]))) {
      ++i;
      continue;
    }
    TabItem it;
    it.value = read_number(a, i);
    if (it.value >= 0 && it.value <= 1e9 && it.value == static_cast<int>(it.value)) it.whole = static_cast<int>(it.value);
    if (i < n && a[i] == '*') {
      ++i;
      while (i < n && a[i] == ' ') ++i;
      size_t x = a.find('X', i);
      std::string_view q = a.substr(i, x == std::string_view::npos ? std::string_view::npos : x - i);
      size_t at = 0;
      it.factor = read_number(q, at);
      it.quantity = true;
      i = x == std::string_view::npos ? n : x + 1;
    } else if (i < n && a[i] == 'W') {
      ++i;
      it.factor = w_item_factor(a, i);
    }
    it.end = end_at(i);
    out.push_back(it);
  }
}

std::string_view tab_pass_part(int q, int k) {
  std::string_view a = tab_answer(q);
  if (k <= 0 || tab_loop_of(q) < 0) return a;
  size_t from = 0;
  int piece = 1;
  for (size_t i = 0; i <= a.size(); ++i) {
    int code = 0;
    if (i < a.size() && !(is_loop_field_char(static_cast<uint8_t>(a[i]), &code) && code == 65)) continue;
    if (piece == k) return a.substr(from, i - from);
    ++piece;
    from = i + 1;
  }
  return {};
}

// The weight last worked out, kept while the case's answers stay the same:
// the tables that share a weight list take it as it is.
struct WeightMemo {
  uint64_t serial = 0;
  int k = 0;
  int list = -1;
  double f = 1, value = 1, weight = 1;
};
WeightMemo g_weight_memo;

// The weight lists of the run's tables, each once, by number.
struct WeightList {
  std::vector<int> weights5, weights7;
  bool u = false;
};
std::vector<WeightList> g_weight_lists;

void walk_weight(Walk& w, int k) {
  TableEntry& t = *w.t;
  w.f = 1;
  if (t.weights5.empty() && t.weights7.empty()) {
    w.value = 1;
    w.weight = 1;
    return;
  }
  WeightMemo& m = g_weight_memo;
  bool u = t.extreme == 'U';
  if (w.weight_list < 0) w.weight_list = walk_weight_list(t);
  if (m.serial == w.serial && m.k == k && m.list == w.weight_list) {
    w.f = m.f;
    w.value = m.value;
    w.weight = m.weight;
    return;
  }
  const std::vector<int>& fq = t.weights5;
  for (size_t j = 0; j < fq.size(); ++j)
    w.f *= tab_factor(fq[j], static_cast<int>(first_value(w, fq[j], j + 1 == fq.size() ? k : 0)));
  double p = 1;
  w.value = 1;
  const std::vector<int>& vq = t.weights7;
  for (size_t j = 0; j < vq.size(); ++j) {
    if (j + 1 == vq.size()) w.value = first_value(w, vq[j], k);
    else p *= first_value(w, vq[j], 0);
  }
  w.weight = u ? w.f * p : w.f * p * w.value;
  m.serial = w.serial;
  m.k = k;
  m.list = w.weight_list;
  m.f = w.f;
  m.value = w.value;
  m.weight = w.weight;
}

void walk_codes(Walk& w, std::string_view across, std::string_view down, int run) {
  TableEntry& t = *w.t;
  int total = w.total;
  const std::vector<TabItem>* ai_list = t.across == total ? &g_total_item : &items_of(across, w.serial);
  const std::vector<TabItem>* di_list = &g_total_item;
  if (t.down != total) {
    // Both parts' items stay put unless the two fall in one memo.
    if (ai_list != &g_total_item && !across.empty() && !down.empty() && &memo_of(across) == &memo_of(down) &&
        (across.data() != down.data() || across.size() != down.size())) {
      w.across_items = *ai_list;
      ai_list = &w.across_items;
    }
    di_list = &items_of(down, w.serial);
  }
  walk_items(w, *ai_list, *di_list, run);
}

namespace {

// An axis position of an item: its whole number when it lies on the axis
// (0 .. last), else the checked position (said and counted at 0 when it
// is outside).
[[gnu::always_inline]] inline int position_of(Walk& w, const TabItem& it, int q, int width, unsigned last) {
  return static_cast<unsigned>(it.whole) <= last ? it.whole : checked_position(w, q, it.value, width);
}

// The pairs of a plain table's items added into its cells, when an item
// has a factor or lies off its axis: each pair's increment is the weight
// times the two factors, a position off its axis checked at each pair.
[[gnu::noinline]] void plain_pairs_checked(Walk& w, const PlainRoad& r, const QuestionItems& across,
                                           const QuestionItems& down) {
  const unsigned al = static_cast<unsigned>(r.across_width + 1), dl = static_cast<unsigned>(r.down_width + 1);
  double* const cells = r.cells;
  const size_t cols = static_cast<size_t>(r.cols);
  const double weight = w.weight;
  for (const TabItem& ai : across.items) {
    double* const row = cells + static_cast<size_t>(position_of(w, ai, r.across, r.across_width, al)) * cols;
    const double base = weight * ai.factor;
    for (const TabItem& di : down.items) row[position_of(w, di, r.down, r.down_width, dl)] += base * di.factor;
  }
}

// The pairs of a plain table's items added into its cells. When every
// item lies on its axis and every factor is 1, the increment is the weight
// itself (the weight times two factors of 1, the same double) and the
// positions need no check.
[[gnu::always_inline]] inline void plain_pairs(Walk& w, const PlainRoad& r, const QuestionItems& across,
                                               const QuestionItems& down) {
  if (!(across.unit && down.unit && across.top <= r.across_width + 1 && down.top <= r.down_width + 1)) {
    plain_pairs_checked(w, r, across, down);
    return;
  }
  double* const cells = r.cells;
  const size_t cols = static_cast<size_t>(r.cols);
  const double weight = w.weight;
  const TabItem* const a1 = across.items.data() + across.items.size();
  const TabItem* const d0 = down.items.data();
  const TabItem* const d1 = d0 + down.items.size();
  for (const TabItem* ai = across.items.data(); ai != a1; ++ai) {
    double* const row = cells + static_cast<size_t>(ai->whole) * cols;
    for (const TabItem* di = d0; di != d1; ++di) row[di->whole] += weight;
  }
}

// The short road of a plain table with statistics entries whose values do
// not depend on the items (tabcase.cpp says which): each entry's cells are
// counted at most once a case, the first time a pair reaches them, so only
// the pairs of the first across item and those of the first down item can
// reach a cell not yet counted: the others are passed over. When the
// entries' values do not depend on the table's kind either, and every
// item lies on its axis, the cells they reach are those of the distinct
// positions, found without the pairs.
[[gnu::noinline]] void walk_plain_stats(Walk& w, const PlainRoad& r, const QuestionItems& across,
                                        const QuestionItems& down) {
  TableEntry& t = *w.t;
  if (r.stats->distinct_usable && across.top <= r.across_width + 1 && down.top <= r.down_width + 1 &&
      with_distinct(across).distinct_count >= 0 && with_distinct(down).distinct_count >= 0 &&
      stats_add_distinct(*r.stats, t, across.distinct, static_cast<size_t>(across.distinct_count), down.distinct,
                         static_cast<size_t>(down.distinct_count), w.f, w.weight)) {
    plain_pairs(w, r, across, down);
    return;
  }
  const std::vector<TabItem>& ai_list = across.items;
  const std::vector<TabItem>& di_list = down.items;
  const int aw = r.across_width + 1, dw = r.down_width + 1;
  double* cells = r.cells;
  const size_t cols = static_cast<size_t>(r.cols);
  for (size_t i = 0; i < ai_list.size(); ++i) {
    const TabItem& ai = ai_list[i];
    int a = ai.whole >= 0 && ai.whole <= aw ? ai.whole : checked_position(w, r.across, ai.value, r.across_width);
    double* row = cells + static_cast<size_t>(a) * cols;
    const double base = w.weight * ai.factor;
    for (size_t j = 0; j < di_list.size(); ++j) {
      const TabItem& di = di_list[j];
      int d = di.whole >= 0 && di.whole <= dw ? di.whole : checked_position(w, r.down, di.value, r.down_width);
      double inc = base * di.factor;
      row[d] += inc;
      if (i == 0 || j == 0) stats_add(*r.stats, t, a, d, w.f, w.weight, inc, ai, 1);
    }
  }
}

}  // namespace

void walk_plain_run(Walk& w, const PlainRoad* roads, TableEntry* tables, size_t n) {
  const QuestionItems& across = question_entry(w, roads[0].across);
  for (size_t k = 0; k < n; ++k) {
    const PlainRoad& r = roads[k];
    w.t = &tables[k];
    if (!r.stats) {
      plain_pairs(w, r, across, question_entry(w, r.down));
      continue;
    }
    w.stats = r.stats;
    walk_plain_stats(w, r, across, question_entry(w, r.down));
    stats_case_end(tables[k]);
  }
}

bool walk_weight_kept(Walk& w) {
  const WeightMemo& m = g_weight_memo;
  if (m.serial != w.serial || m.k != 0 || m.list != w.weight_list) return false;
  w.f = m.f;
  w.value = m.value;
  w.weight = m.weight;
  return true;
}

void walk_whole(Walk& w, int run) {
  const std::vector<TabItem>& across = question_items_in_room(w, w.t->across);
  walk_items(w, across, question_items_in_room(w, w.t->down), run);
}

void walk_reset() {
  for (ItemsMemo& m : g_memos) m = ItemsMemo{};
  g_question_items.clear();
  g_weight_memo = WeightMemo{};
  g_weight_lists.clear();
}

int walk_weight_list(const TableEntry& t) {
  if (t.weights5.empty() && t.weights7.empty()) return -1;
  bool u = t.extreme == 'U';
  for (size_t k = 0; k < g_weight_lists.size(); ++k) {
    const WeightList& l = g_weight_lists[k];
    if (l.u == u && l.weights5 == t.weights5 && l.weights7 == t.weights7) return static_cast<int>(k);
  }
  g_weight_lists.push_back({t.weights5, t.weights7, u});
  return static_cast<int>(g_weight_lists.size()) - 1;
}

void walk_questions_room(int q) { question_items_room(q); }

void walk_end(Walk& w) {
  if (bitmap_kind(w.t->kind)) bit_clear(w);
}

}  // namespace zq
