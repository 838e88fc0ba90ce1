// The statistics entries of a table.
#include "tab/engine/stats.h"

#include <algorithm>

#include "shell/core/forms.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

// The raw value of a list character: letters from 1, digits 1 to 5 as
// themselves, 6 to 9 one more; below 1 is 1, above 16 is 7.
int raw_value(unsigned char c) {
  int v = 0;
  if (c >= 'A' && c <= 'Z') v = c - 64;
  else if (c >= '1' && c <= '5') v = c - 48;
  else if (c >= '6' && c <= '9') v = c - 47;
  if (v < 1) v = 1;
  if (v > 16) v = 7;
  return v;
}

// The case's base keys: a mark per cell of the table, and the cells marked,
// so that a key is found without a scan and the marks go at the case's end.
bool counted(TableEntry& t, int64_t key, int64_t limit) {
  if (t.key_marks.empty()) t.key_marks.assign(t.cells.size(), 0);
  if (t.key_marks[static_cast<size_t>(key)]) return true;
  if (static_cast<int64_t>(t.keys_counted.size()) >= limit) {
    tab_limit_box(kSettingCaseKeyLimit.n);
    return true;
  }
  t.key_marks[static_cast<size_t>(key)] = 1;
  t.keys_counted.push_back(static_cast<int32_t>(key));
  return false;
}

void add_once(const TableStats& s, TableEntry& t, int row, int col, double v, bool every_item) {
  if (row < 0 || col < 0 || row >= t.rows || col >= t.cols) return;
  int64_t key = static_cast<int64_t>(row) * t.cols + col;
  if (!every_item && counted(t, key, s.key_limit)) return;
  t.cells[static_cast<size_t>(key)] += v;
}

// The value an entry adds in a run; false when it adds nothing.
bool entry_value(const StatEntry& e, int run, double f, double w, double inc, const TabItem& across, bool qtable,
                 double& v) {
  int n = e.number;
  bool x = e.modifier == 'X';
  if (run == 2) {
    if (x) return false;
    n += 16;
  }
  if (run == 3 && !x) return false;
  double qty = across.quantity ? across.factor : 1;
  switch (n) {
    case 1: case 21: v = 1; return true;
    case 2: case 22: v = f; return true;
    case 3: case 23: v = w; return true;
    case 4: case 24: v = f == 0 ? 0 : w / f; return true;
    case 9: case 29: v = 1; return true;
    case 10: case 30: v = f; return true;
    case 11: case 31: v = qtable ? w : (qty == 0 ? 1 : inc / qty); return true;
    case 12: case 32: v = f == 0 ? 0 : (qtable ? w / f : inc / f / (qty == 0 ? 1 : qty)); return true;
    default: return false;
  }
}

// Which of 1, F, W and W / F an entry adds in run 1 (0 to 3).
int distinct_value(int number) {
  switch (number) {
    case 2: case 10: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
  }
}

// The layout stats_add_distinct reads. The crossing of across entry r and
// down entry c takes the value of the first entry, in the list's order,
// whose adds reach it: c's when r has no Z, r's when c has none (the first
// pair's stats_add adds each entry in turn, and a cell counts once).
void distinct_setup(TableStats& s, const TableEntry& t) {
  s.down_sides.clear();
  s.across_sides.clear();
  s.crosses.clear();
  s.distinct_usable = t.kind != 'Z' && t.kind != 'I' && t.kind != 'i' && !s.entries.empty() &&
                      std::all_of(s.entries.begin(), s.entries.end(), [](const StatEntry& e) {
                        return (e.number >= 1 && e.number <= 4) || e.number == 9 || e.number == 10;
                      });
  if (!s.distinct_usable) return;
  for (const StatEntry& e : s.entries)
    if (e.down ? e.slot < t.cols : e.slot < t.rows)
      (e.down ? s.down_sides : s.across_sides).push_back({e.slot, distinct_value(e.number)});
  for (const StatEntry& e : s.entries)
    for (const StatEntry& o : s.entries) {
      if (o.down == e.down || o.z) continue;
      int row = e.down ? o.slot : e.slot, col = e.down ? e.slot : o.slot;
      if (row < 0 || col < 0 || row >= t.rows || col >= t.cols) continue;
      int64_t key = static_cast<int64_t>(row) * t.cols + col;
      if (std::none_of(s.crosses.begin(), s.crosses.end(), [&](const TableStats::Cross& c) { return c.key == key; }))
        s.crosses.push_back({key, distinct_value(e.number)});
    }
}

}  // namespace

bool stats_add_distinct(const TableStats& s, TableEntry& t, const int* as, size_t na, const int* ds, size_t nd,
                        double f, double w) {
  if (na == 0 || nd == 0) return true;
  const size_t keys = na * s.down_sides.size() + nd * s.across_sides.size() + s.crosses.size();
  if (!t.keys_counted.empty() || static_cast<int64_t>(keys) > s.key_limit) return false;
  const double values[4] = {1, f, w, f == 0 ? 0 : w / f};
  double* const cells = t.cells.data();
  const size_t cols = static_cast<size_t>(t.cols);
  for (const TableStats::Side& e : s.down_sides) {
    const double v = values[e.value];
    double* const column = cells + e.slot;
    for (size_t i = 0; i < na; ++i) column[static_cast<size_t>(as[i]) * cols] += v;
  }
  for (const TableStats::Side& e : s.across_sides) {
    const double v = values[e.value];
    double* const row = cells + static_cast<size_t>(e.slot) * cols;
    for (size_t j = 0; j < nd; ++j) row[ds[j]] += v;
  }
  for (const TableStats::Cross& c : s.crosses) cells[c.key] += values[c.value];
  return true;
}

int stat_number(unsigned char c) {
  if (c == ' ') return 0;
  int s = raw_value(c);
  if (s >= 4 && s <= 6) return s + 1;
  if (s >= 7 && s <= 9) return s + 2;
  if (s >= 10 && s <= 12) return s + 3;
  if (s == 13) return 4;
  if (s == 14) return 8;
  if (s == 15) return 12;
  return s;
}

void stats_setup(TableStats& s, const TableEntry& t, int across_width, int down_width) {
  if (s.list == t.stats && s.across == t.across && s.down == t.down) {
    distinct_setup(s, t);  // the kind and the cells are the table's own
    return;
  }
  s.list = t.stats;
  s.across = t.across;
  s.down = t.down;
  s.entries.clear();
  s.key_limit = setting_number(kSettingCaseKeyLimit);
  s.second_run = false;
  s.inverted_run = false;
  int sa = tab_subgroup_count(t.across), sd = tab_subgroup_count(t.down);
  int nd = 0, na = 0;
  const std::string& l = t.stats;
  for (size_t i = 0; i < l.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(l[i]);
    if (c == ' ') continue;
    StatEntry e;
    e.number = stat_number(c);
    int raw = raw_value(c);
    e.second = (raw >= 4 && raw <= 6) || (raw >= 10 && raw <= 12) || raw == 14 || raw == 16;
    e.down = e.number < 9;
    if (i + 1 < l.size() && static_cast<unsigned char>(l[i + 1]) > '_') {
      e.modifier = static_cast<char>(l[++i] - 32);
    }
    if (i + 1 < l.size() && l[i + 1] == 'Z') {
      e.z = true;
      ++i;
    }
    if (i + 1 < l.size() && l[i + 1] == '=') {
      size_t comma = l.find(',', i + 1);
      i = comma == std::string::npos ? l.size() : comma;
    }
    e.slot = e.down ? down_width + 2 + (nd++) * (sd + 1) : across_width + 2 + (na++) * (sa + 1);
    s.second_run = s.second_run || e.second;
    s.inverted_run = s.inverted_run || e.modifier == 'X';
    s.entries.push_back(e);
  }
  distinct_setup(s, t);
}

void stats_add(TableStats& s, TableEntry& t, int a, int d, double f, double w, double inc, const TabItem& across,
               int run) {
  if (s.entries.empty()) return;
  bool qkind = (t.kind == 'I' || t.kind == 'i') && across.quantity;
  bool every = t.kind == 'Z';
  for (const StatEntry& e : s.entries) {
    double v = 0;
    if (!entry_value(e, run, f, w, inc, across, qkind, v)) continue;
    if (e.down) {
      if (qkind && !(t.kind == 'i' && e.number == 1)) v *= across.factor;
      add_once(s, t, a, e.slot, v, every);
      for (const StatEntry& r : s.entries)
        if (!r.down && !r.z) add_once(s, t, r.slot, e.slot, v, false);
    } else {
      add_once(s, t, e.slot, d, v, every);
      for (const StatEntry& c : s.entries)
        if (c.down && !c.z) add_once(s, t, e.slot, c.slot, v, false);
    }
  }
}

void stats_case_end(TableEntry& t) {
  for (int32_t k : t.keys_counted) t.key_marks[static_cast<size_t>(k)] = 0;
  t.keys_counted.clear();
}

}  // namespace zq
