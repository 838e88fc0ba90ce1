// The per-case tabulation: the case's answers as the filters and the walk
// see them, derived variables, table sets and the runs of a table.
#include "tab/engine/tabcase.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "casedata/filter/filter.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "tab/engine/tabwalk.h"
#include "tab/spec/loops.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

TabCaseState g_case;

// The answers as the filters read them: the passes of a loop answer are
// separated by its level-1 loop field characters, which the filter's
// matched parts take as the answer-end marks between iterations. Made for
// a question when a filter first reads it in a case.
struct FilterForms {
  std::vector<std::string> text;
  std::vector<uint64_t> made;   // the case each is of
  uint64_t serial = 1;
};
FilterForms g_forms;

bool is_level1(uint8_t b) {
  int code = 0;
  return is_loop_field_char(b, &code) && code == 65;
}

std::string_view filter_answer(int q) {
  std::string_view a = tab_answer(q);
  if (std::none_of(a.begin(), a.end(), [](char c) { return is_level1(static_cast<uint8_t>(c)); })) return a;
  size_t k = static_cast<size_t>(q);
  if (g_forms.text.size() <= k) {
    g_forms.text.resize(k + 1);
    g_forms.made.resize(k + 1, 0);
  }
  if (g_forms.made[k] != g_forms.serial) {
    std::string& f = g_forms.text[k];
    f.assign(a);
    for (char& c : f)
      if (is_level1(static_cast<uint8_t>(c))) c = static_cast<char>(code_chars().end);
    g_forms.made[k] = g_forms.serial;
  }
  return g_forms.text[k];
}

uint16_t source_flags(int qn) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return qn >= 0 && qn < static_cast<int>(lq.t3.size()) ? lq.t3[static_cast<size_t>(qn)] : 0;
}
int source_highest(int qn) {
  const LoadedQuestionnaire& lq = loaded_questionnaire();
  return qn >= 0 && qn < static_cast<int>(lq.t2.size()) ? lq.t2[static_cast<size_t>(qn)] & 0x7FFF : 0;
}

// ---- Derived variables ----

// An answer of loop level `level` laid out over the passes of the base
// answer: each piece of the base answer (between its loop field
// characters) takes the question's part of the same pass of its own loop.
std::string derived_answer(std::string_view own, int level, std::string_view base) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  for (size_t i = 0; i <= own.size(); ++i) {
    int code = 0;
    if (i < own.size() && !is_loop_field_char(static_cast<uint8_t>(own[i]), &code)) continue;
    parts.push_back(own.substr(from, i - from));
    from = i + 1;
  }
  std::string out;
  size_t pass = 0;
  from = 0;
  for (size_t i = 0; i <= base.size(); ++i) {
    int code = 0;
    if (i < base.size() && !is_loop_field_char(static_cast<uint8_t>(base[i]), &code)) continue;
    if (pass < parts.size()) out += parts[pass];
    if (i < base.size()) {
      out += base[i];
      if (code - 64 <= level) ++pass;
    }
    from = i + 1;
  }
  return out;
}

// The derived answers of a table in place of their questions' answers; the
// answers they replace are kept to be put back.
void derive(const TableEntry& t, std::vector<std::pair<int, std::string>>& saved) {
  saved.clear();
  if (t.derived.size() < 2) return;
  int base = t.derived[0].first;
  const std::vector<TabLoop>& loops = tab_loops();
  std::string base_answer(tab_answer(base));
  for (size_t k = 1; k < t.derived.size(); ++k) {
    auto [q, loop] = t.derived[k];
    if (q <= 0 || static_cast<size_t>(q) >= g_case.answers.size()) continue;
    std::string d = derived_answer(tab_answer(q), loops[static_cast<size_t>(loop)].level, base_answer);
    saved.emplace_back(q, std::move(g_case.answers[static_cast<size_t>(q)]));
    g_case.answers[static_cast<size_t>(q)] = d + static_cast<char>(code_chars().end);
  }
  ++g_forms.serial;
}

void underive(std::vector<std::pair<int, std::string>>& saved) {
  if (saved.empty()) return;
  for (auto& [q, a] : saved) g_case.answers[static_cast<size_t>(q)] = std::move(a);
  saved.clear();
  ++g_forms.serial;
}

// ---- Tables ----

// What a table's walk needs of the table, worked out at its first case and
// kept while its questions stay the same: its axes' widths and its
// statistics entries. The table's number tells a table already set up.
struct TableSetup {
  int number = 0;
  int across = -1, down = -1;
  int across_width = 0, down_width = 0;
  int total = 0;
  int weight_list = -1;
  int filter = -1;  // the number of the table's filter text, -1 none
  // Counted by the short road: no derived variables, bitmap or extreme
  // values, no statistics entries but those whose values do not depend on
  // the items, and not a table set.
  bool plain = false;
  TableStats stats;
};
std::vector<TableSetup> g_setups;  // by the table's place in the pass
std::vector<PlainRoad> g_roads;    // the same, of the tables on the short road
// The roads' runs are found again when a table was set up since, or the
// pass's tables are others (another pass, another run).
struct RunsFound {
  bool stale = true;
  const TableEntry* tables = nullptr;
  size_t count = 0;
  int pass = -1;
};
RunsFound g_runs;

// The filter texts of the run's tables, each once, with its result for
// the case: the short road finds a shared filter's result by its number.
struct FilterResult {
  uint64_t serial = 0;
  bool result = false;
  bool matched = false;  // the filter matched loop parts
};
struct FilterNumbers {
  std::vector<std::string> texts;
  std::vector<FilterResult> results;
};
FilterNumbers g_filter_numbers;

int filter_number(const std::string& filter) {
  if (filter.empty()) return -1;
  std::vector<std::string>& texts = g_filter_numbers.texts;
  auto at = std::find(texts.begin(), texts.end(), filter);
  if (at != texts.end()) return static_cast<int>(at - texts.begin());
  texts.push_back(filter);
  g_filter_numbers.results.emplace_back();
  return static_cast<int>(texts.size()) - 1;
}

// Statistics entries the short road counts: each adds 1, F, W or W / F
// whatever the items (A, B, C, M across the down codes; G, H behind the
// across codes), once a case in each cell (not a table of kind Z, whose
// entries count every item).
bool plain_entries(const TableStats& s, const TableEntry& t) {
  if (s.entries.empty()) return true;
  if (t.kind == 'Z') return false;
  return std::all_of(s.entries.begin(), s.entries.end(), [](const StatEntry& e) {
    return (e.number >= 1 && e.number <= 4) || e.number == 9 || e.number == 10;
  });
}

void table_setup(TableEntry& t, Walk& w) {
  std::vector<TableEntry>& tables = tab_spec().tables;
  size_t at = static_cast<size_t>(&t - tables.data());
  if (g_setups.size() < tables.size()) g_setups.resize(tables.size());
  TableSetup& s = g_setups[at];
  w.t = &t;
  w.touched.clear();
  w.stats = &s.stats;
  w.serial = g_forms.serial;
  if (s.number == t.number && t.number != 0) {
    w.across_width = s.across_width;
    w.down_width = s.down_width;
    w.total = s.total;
    w.weight_list = s.weight_list;
    return;
  }
  walk_questions_room(std::max(t.across, t.down));
  s.weight_list = walk_weight_list(t);
  w.weight_list = s.weight_list;
  if (s.across != t.across || s.down != t.down) {
    s.across = t.across;
    s.down = t.down;
    s.across_width = t.across == tab_spec().questions + 1 ? 1 : question_width(t.across);
    s.down_width = question_width(t.down);
  }
  s.number = t.number;
  s.total = tab_spec().questions + 1;
  w.total = s.total;
  w.across_width = s.across_width;
  w.down_width = s.down_width;
  stats_setup(s.stats, t, w.across_width, w.down_width);
  s.filter = filter_number(t.filter);
  s.plain = t.derived.size() < 2 && !(t.kind >= '@' && t.kind <= 'D') && t.extreme == ' ' &&
            plain_entries(s.stats, t) && !s.stats.second_run && !s.stats.inverted_run &&
            !(t.kind == 'T' && t.set_size != 0);
  if (g_roads.size() < tables.size()) g_roads.resize(tables.size());
  PlainRoad& r = g_roads[at];
  r = PlainRoad{};
  g_runs.stale = true;
  if (s.plain) {
    r.number = t.number;
    r.filter = s.filter;
    r.weight_list = s.weight_list;
    r.across = t.across;
    r.down = t.down;
    r.across_width = s.across_width;
    r.down_width = s.down_width;
    r.total = s.total;
    r.cols = t.cols;
    r.cells = t.cells.data();
    r.stats = s.stats.entries.empty() ? nullptr : &s.stats;
  }
}

// The walk of a table over the parts its filter gave (its matches, or the
// whole answers), in one run.
void walk_parts(Walk& w, const std::vector<int>& matches, int run) {
  const TableEntry& t = *w.t;
  if (matches.empty()) {
    walk_weight(w, 0);
    walk_whole(w, run);
    return;
  }
  for (int k : matches) {
    walk_weight(w, k);
    walk_codes(w, tab_pass_part(t.across, k), tab_pass_part(t.down, k), run);
  }
}

// The pieces of an answer between its loop field characters.
void pieces_of(std::string_view a, std::vector<std::string_view>& out) {
  out.clear();
  size_t from = 0;
  for (size_t i = 0; i <= a.size(); ++i) {
    if (i < a.size() && !is_loop_field_char(static_cast<uint8_t>(a[i]))) continue;
    out.push_back(a.substr(from, i - from));
    from = i + 1;
  }
}

// A table with derived variables: the across and the down answer laid
// over the same passes, walked piece by piece.
void walk_aligned(Walk& w, int run) {
  const TableEntry& t = *w.t;
  static std::vector<std::string_view> across, down;
  pieces_of(tab_answer(t.across), across);
  pieces_of(tab_answer(t.down), down);
  walk_weight(w, 0);
  for (size_t p = 0; p < std::max(across.size(), down.size()); ++p)
    walk_codes(w, p < across.size() ? across[p] : std::string_view(), p < down.size() ? down[p] : std::string_view(), run);
}

// A table's filter, evaluated once while the case's answers stay the same:
// the tables that share a filter take the first one's result and matches.
struct FilterMemo {
  uint64_t serial = 0;
  std::string filter;
  bool result = false;
  std::vector<int> matches;  // kept from case to case: no allocation a case
};
FilterMemo g_filter_memo;

bool table_filter(const std::string& filter) {
  FilterMemo& m = g_filter_memo;
  if (m.serial == g_forms.serial && m.filter == filter) return m.result;
  m.result = filter_true(filter);
  m.matches.assign(filter_state().matches.begin(), filter_state().matches.end());
  m.filter = filter;
  m.serial = g_forms.serial;
  return m.result;
}

void tabulate_table(TableEntry& t, Walk& w) {
  table_setup(t, w);
  bool pass = true;
  static const std::vector<int> none;
  if (!t.filter.empty()) pass = table_filter(t.filter);
  const std::vector<int>& matches = t.filter.empty() ? none : g_filter_memo.matches;
  bool aligned = t.derived.size() >= 2 && matches.empty();
  if (pass) {
    if (aligned) walk_aligned(w, 1);
    else walk_parts(w, matches, 1);
    if (w.stats->second_run) aligned ? walk_aligned(w, 2) : walk_parts(w, matches, 2);
  } else if (w.stats->inverted_run) {
    walk_parts(w, {}, 3);
  }
  walk_end(w);
}

// The number of tables a table set spreads over (0: it counts as an
// ordinary table), worked out once per pass.
int set_size(std::vector<TableEntry>& tables, size_t i) {
  TableEntry& t = tables[i];
  if (t.set_size >= 0) return t.set_size;
  t.set_size = 0;
  size_t at = t.filter.find("(M");
  if (at == std::string::npos) return 0;
  t.set_filter = t.filter.substr(at);
  t.set_questions.clear();
  filter_check_cb(t.set_filter, [](int qn, int, int term, int) {
    if (term) tab_case_state().set_scratch.push_back(qn);
  }, -1);
  t.set_questions.swap(g_case.set_scratch);
  g_case.set_scratch.clear();
  long n = 1;
  for (int q : t.set_questions) n *= std::max(1, source_highest(q));
  StatCounts c = tab_stat_count(t.stats);
  long width = std::max<long>(c.down, (tab_subgroup_count(t.across) + 1) * c.across);
  long across_width = t.across == tab_spec().questions + 1 ? 1 : question_width(t.across);
  if (t.set_questions.empty() || i + static_cast<size_t>(n) > tables.size() ||
      (width + 1) * n * (t.cols + across_width + 1) > 65500)
    return 0;
  t.set_size = static_cast<int>(n);
  return t.set_size;
}

// A table set: each match of its filter counted into the table of the set
// that the pass's codes of the matched part's questions select.
void tabulate_set(std::vector<TableEntry>& tables, size_t i, Walk& w) {
  TableEntry& head = tables[i];
  if (!filter_true(head.filter)) return;
  // Kept from case to case: no allocation a case.
  static std::vector<int> matches;
  static std::vector<TabItem> items;
  matches.assign(filter_state().matches.begin(), filter_state().matches.end());
  for (int k : matches) {
    long index = 0;
    bool inside = true;
    for (int q : head.set_questions) {
      tab_items(tab_pass_part(q, k), items);
      long code = items.empty() ? 0 : static_cast<long>(items[0].value);
      long count = std::max(1, source_highest(q));
      inside = inside && code >= 1 && code <= count;
      index = index * count + (code - 1);
    }
    if (!inside) continue;
    TableEntry& t = tables[i + static_cast<size_t>(index)];
    table_setup(t, w);
    walk_weight(w, k);
    walk_codes(w, tab_pass_part(t.across, k), tab_pass_part(t.down, k), 1);
    walk_end(w);
  }
}

Walk& walk() {
  static Walk w;
  return w;
}

// Every 10th case of a range (every 50th from the inverted file): the
// progress of the run.
void progress() {
  long every = g_case.inverted ? 50 : 10;
  if (g_case.case_counter % every != 0) return;
  const TabSpecState& s = tab_spec();
  int last = s.tables.empty() ? 0 : s.tables.back().number;
  tab_progress(kPanelTabProgress, {s.pass + 1, last, g_case.case_counter, g_case.data_file, g_case.errors});
}

// The runs of the roads: from each road on, the roads of the tables in
// turn that are on the short road and share its filter, weight lists and
// across question.
void find_runs(const TableEntry* entries, size_t count) {
  const size_t n = std::min(g_roads.size(), count);
  auto on_road = [&](size_t k) {
    const PlainRoad& r = g_roads[k];
    return r.number != 0 && r.number == entries[k].number;
  };
  for (size_t i = n; i-- > 0;) {
    PlainRoad& r = g_roads[i];
    r.run = 1;
    if (!on_road(i) || i + 1 >= n || !on_road(i + 1)) continue;
    const PlainRoad& next = g_roads[i + 1];
    if (next.filter == r.filter && next.weight_list == r.weight_list && next.across == r.across) r.run = next.run + 1;
  }
  g_runs = RunsFound{false, entries, count, tab_spec().pass};
}

// The short road of a plain table already set up: its filter (a table
// whose filter is false is passed over before any walk), its weight and
// its whole answers' items into its cells. False when the table needs the
// whole road (a filter that matched loop parts). The table is counted
// with the rest of its run, which its filter's result passes or fails as
// a whole.
bool tabulate_plain(TableEntry& t, const PlainRoad& r, Walk& w) {
  if (r.filter >= 0) {
    FilterResult& f = g_filter_numbers.results[static_cast<size_t>(r.filter)];
    if (f.serial != g_forms.serial) {
      f.result = table_filter(t.filter);
      f.matched = !g_filter_memo.matches.empty();
      f.serial = g_forms.serial;
    }
    if (!f.result) return true;
    if (f.matched) return false;
  }
  w.t = &t;
  w.serial = g_forms.serial;
  w.total = r.total;
  w.weight_list = r.weight_list;
  if (r.weight_list < 0) {
    w.f = w.value = w.weight = 1;
  } else if (!walk_weight_kept(w)) {
    walk_weight(w, 0);
  }
  walk_plain_run(w, &r, &t, static_cast<size_t>(r.run));
  return true;
}

void tables_of_case() {
  std::vector<TableEntry>& tables = tab_spec().tables;
  static std::vector<std::pair<int, std::string>> saved;  // kept from case to case
  Walk& w = walk();
  // The tables stay where they are for the case; the roads are made room
  // for at a table's set-up, so they are looked up again after one.
  TableEntry* const entries = tables.data();
  const size_t count = tables.size();
  if (g_runs.stale || g_runs.tables != entries || g_runs.count != count || g_runs.pass != tab_spec().pass)
    find_runs(entries, count);
  const PlainRoad* roads = g_roads.data();
  size_t road_count = std::min(g_roads.size(), count);
  for (size_t i = 0; i < count;) {
    TableEntry& t = entries[i];
    if (i < road_count) {
      const PlainRoad& r = roads[i];
      if (r.number != 0 && r.number == t.number && tabulate_plain(t, r, w)) {
        i += static_cast<size_t>(r.run);  // a run shares the filter that passed or failed
        continue;
      }
    }
    derive(t, saved);
    int n = t.kind == 'T' ? set_size(tables, i) : 0;
    if (n > 1) {
      tabulate_set(tables, i, w);
    } else {
      tabulate_table(t, w);
      n = 1;
    }
    underive(saved);
    for (int k = 0; k < n; ++k) stats_case_end(tables[i + static_cast<size_t>(k)]);
    i += static_cast<size_t>(n);
    roads = g_roads.data();
    road_count = std::min(g_roads.size(), count);
  }
}

}  // namespace

std::string_view tab_answer(int q) {
  if (q < 0 || q >= static_cast<int>(g_case.answers.size())) return {};
  std::string_view a = g_case.answers[static_cast<size_t>(q)];
  if (!a.empty() && static_cast<uint8_t>(a.back()) == code_chars().end) a.remove_suffix(1);
  return a;
}

TabCaseState& tab_case_state() { return g_case; }
void tab_case_reset() {
  g_case = TabCaseState{};
  g_forms = FilterForms{};
  g_setups.clear();
  g_roads.clear();
  g_runs = RunsFound{};
  g_filter_memo = FilterMemo{};
  g_filter_numbers = FilterNumbers{};
  walk_reset();
}

void tab_case() {
  progress();
  ++g_forms.serial;
  AnswerSource& src = answers_state().source;
  src.answer = filter_answer;
  src.flags = source_flags;
  src.highest_code = source_highest;
  src.max_question = 0;
  if (g_case.answers.empty()) g_case.answers.resize(1);
  if (!g_case.inverted) {
    // The case counter as question 0's answer, written in place.
    char text[24];
    auto [end, ec] = std::to_chars(text, text + sizeof text - 1, g_case.case_counter);
    if (ec == std::errc()) *end++ = static_cast<char>(code_chars().end);
    g_case.answers[0].assign(text, static_cast<size_t>(end - text));
  }
  if (!g_case.global_filter.empty() && !filter_true(g_case.global_filter)) return;
  ++g_case.tabulated;
  tables_of_case();
}

}  // namespace zq
