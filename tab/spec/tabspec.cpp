// The loader of the compiled table specification: one pass of tables at a
// time, with the labels, the factor table and the question stack.
#include "tab/spec/tabspec.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "casedata/filter/filter.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "tab/spec/loops.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

// Turns a file of 80-byte records into the tables of one pass at a time, all of it held in g_spec.
// tab_spec_open reads the whole file into records; each tab_spec_load then walks them from
// g_spec.position until an E record, or until a table finds no room and is left for the next pass.
// Labels and factors are taken in the first pass only, before its first T record, and stay for the
// later ones. A fault shows its message, sets g_spec.fault and ends the run, so callers further up
// test the result and go no further.
TabSpecState g_spec;

// The path after its last slash, for the messages; a path without a slash is shown whole.
std::string file_name() {
  size_t slash = g_spec.path.find_last_of('/');
  return slash == std::string::npos ? g_spec.path : g_spec.path.substr(slash + 1);
}

// A limit of the catalogue: the error box of its number when used is at it.
bool limit_reached(size_t used, NumberSetting limit) {
  // Reaching the limit counts as exceeding it: with a limit of 50, used = 49 passes and used = 50
  // sets the fault. Callers therefore ask before they add an entry.
  if (static_cast<int64_t>(used) < setting_number(limit)) return false;
  tab_limit_box(limit.n);
  g_spec.fault = kPanelTabLimit.msg;
  return true;
}

std::string trim_end(std::string s) {
  // On an all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
  // is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

void tab_questionnaire_labels() {
  const LoadedQuestionnaire& q = loaded_questionnaire();
  std::string rec, last_text;
  int last = -1;
  // A directives_start of 0 means no label section, which the r > 0 test turns into no loop at
  // all. An empty or E record ends the section.
  for (uint32_t r = static_cast<uint32_t>(q.directives_start); r > 0 && vq_record(r, rec); ++r) {
    if (rec.empty() || rec[0] == 'E') break;
    // A continuation counts only directly behind a special label; last is -1 after any other
    // record, so the tail of an ordinary label is passed over.
    if (rec[0] == '/' && last >= 90) {
      g_spec.labels[last] += trim_end(rec.substr(1));
      continue;
    }
    last = -1;
    if (rec[0] != 'L') continue;
    int n = std::atoi(rec.substr(1, static_cast<size_t>(q.width)).c_str());
    // Every label number raises the highest, also those below 90 whose text is not kept here.
    g_spec.highest_label = std::max(g_spec.highest_label, n);
    if (n < 90 || n > 99) continue;
    last = n;
    g_spec.labels[n] = trim_end(rec.size() > static_cast<size_t>(field_col_w(11, q.width))
                                    ? rec.substr(static_cast<size_t>(field_col_w(11, q.width)))
                                    : std::string());
    ++g_spec.special_labels;
  }
}

namespace {

void first_pass_setup() {
  // Runs before g_spec.started is set. The questionnaire's labels go in first, so that 90 to 99
  // are in place when the specification's own labels follow.
  g_spec.tables.clear();
  g_spec.bytes = 0;
  if (g_spec.inverted) pushtab(1, -6);
  tab_questionnaire_labels();
}

// A W record: the definition of a factor range over its first question's codes.
bool factor_record(const std::string& rec) {
  if (limit_reached(g_spec.factor_defs.size(), kSettingWeightLimit)) return false;
  int first = vt_number(rec, 1);
  pushtab(first, -3);
  // Definitions lie end to end in the factor table. A definition of width 10 at position 0 fills 0
  // to 10, so running moves on by 11 for the next one; it moves only when there is a definition
  // before this one.
  if (!g_spec.factor_defs.empty()) g_spec.running += g_spec.factor_defs.back().width + 1;
  FactorDef d;
  d.first = first;
  d.last = vt_number(rec, 3) ? vt_number(rec, 3) : first;
  // Only the first question of the range is measured; the others share its positions. Codes run
  // from 0 to width inclusive, so a question_width of 9 gives width 10 and 11 positions.
  d.width = question_width(first) + 1;
  d.position = g_spec.running;
  if (limit_reached(static_cast<size_t>(g_spec.running + d.width + 1), kSettingCodePositionLimit)) return false;
  size_t f11 = static_cast<size_t>(vt_field_col(11));
  double factor = rec.size() > f11 ? std::atof(rec.substr(f11, 10).c_str()) : 0;
  // The table must grow before the default is spread over the positions, which code_factor_record
  // then overwrites code by code.
  g_spec.factors.resize(static_cast<size_t>(d.position + d.width + 1), 0);
  for (int k = 0; k <= d.width; ++k) g_spec.factors[static_cast<size_t>(d.position + k)] = factor;
  g_spec.factor_defs.push_back(d);
  return true;
}

// A blank record: the factor of a code range of the current W question.
void code_factor_record(const std::string& rec) {
  // A blank record belongs to the last W record read; before any W record there is nothing to
  // change and it is ignored.
  if (g_spec.factor_defs.empty()) return;
  const FactorDef& d = g_spec.factor_defs.back();
  int first = vt_number(rec, 1);
  // Field 3 counts only behind a '/'; without it the record sets one code.
  int last = vt_char(rec, 2) == '/' ? vt_number(rec, 3) : first;
  size_t f11 = static_cast<size_t>(vt_field_col(11));
  double factor = rec.size() > f11 ? std::atof(rec.substr(f11, 15).c_str()) : 0;
  // The range is clipped to the question's own positions: codes 2 to 15 of a width of 10 set 2 to
  // 10. Without the clip the factors of the next definition, or memory past the table, would be
  // written.
  for (int c = std::max(0, first); c <= last && c <= d.width; ++c)
    g_spec.factors[static_cast<size_t>(d.position + c)] = factor;
}

// A label record and its continuations.
bool label_record(size_t& i) {
  const std::string& rec = g_spec.records[i];
  int n = vt_number(rec, 1);
  // 90 to 99 belong to the questionnaire, loaded in first_pass_setup; a specification that defines
  // one would overwrite it, so the run ends.
  if (n >= 90 && n <= 99) {
    tab_say(kPanelTabSpecialLabel, {file_name(), static_cast<long>(i + 1), n});
    g_spec.fault = kPanelTabSpecialLabel.msg;
    return false;
  }
  std::string text = vt_text(rec);
  // i is the caller's index and is left on the last continuation, so that the loop in record_loop
  // goes on behind the label. The look at byte 0 relies on records being 80 bytes each.
  while (i + 1 < g_spec.records.size() && g_spec.records[i + 1][0] == '/') {
    ++i;
    // The line feed marks where a piece ends. Blanks before it belong to the text and survive,
    // since trim_end stops at the line feed; what lies behind it is padding and is cut.
    text = text.substr(0, text.find('\n'));
    text += trim_end(g_spec.records[i].substr(1));
  }
  text = text.substr(0, text.find('\n'));
  // Numbers outside 1 to 99 are read over with their continuations but not stored; label 0 stays
  // free of them.
  if (n > 0 && n < kLabels) {
    g_spec.labels[n] = text;
    g_spec.highest_label = std::max(g_spec.highest_label, n);
  }
  return true;
}

// The text of the table whose T record is at i, with its continuations.
std::string table_text(size_t& i) {
  std::string text = trim_end(g_spec.records[i]);
  size_t f11 = static_cast<size_t>(vt_field_col(11));
  // Short records are widened to field 11, so that the fixed fields can be cut out without a
  // length test.
  if (text.size() < f11) text.resize(f11, ' ');
  while (i + 1 < g_spec.records.size() && g_spec.records[i + 1][0] == '/') {
    ++i;
    // The trimmed T record gets its 80 columns back before the continuation is joined. If its text
    // stopped at column 60, the 20 blanks restored keep the next piece at the column it was cut
    // from.
    text.resize(std::max<size_t>(text.size(), kVtRecord), ' ');
    text += trim_end(g_spec.records[i].substr(1));
  }
  return text;
}

void put_word(std::string& text, size_t at, int value) {
  // Low byte first: 300 is stored as 44 and 1. Only 16 bits are kept.
  if (text.size() < at + 2) text.resize(at + 2, ' ');
  text[at] = static_cast<char>(value & 0xFF);
  text[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

bool tab_weight_form_ok(const std::string& field) {
  // The first column decides the form. "L12 " passes as a label, "5,12" as a list, and " L1" fails
  // because its letter stands in a list; an empty field passes.
  bool label = !field.empty() && field[0] == 'L';
  for (size_t k = label ? 1 : 0; k < field.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(field[k]);
    if (label ? !(std::isdigit(c) || c == ' ') : std::isalpha(c) != 0) return false;
  }
  return true;
}

std::vector<int> tab_weight_questions(const std::string& field) {
  std::string list = field;
  if (!field.empty() && field[0] == 'L') {
    // A label number outside 1 to 99 gives an empty list, so the field then names no question.
    int n = std::atoi(field.c_str() + 1);
    list = n > 0 && n < kLabels ? g_spec.labels[n] : std::string();
  }
  std::vector<int> out;
  const char* p = list.c_str();
  while (*p) {
    // Whatever is not a digit separates, so "5,12" gives 5 and 12, and "3-5" gives 3 and 5 rather
    // than a range. Order and repeats are kept.
    if (*p < '0' || *p > '9') {
      ++p;
      continue;
    }
    char* end = nullptr;
    out.push_back(static_cast<int>(std::strtol(p, &end, 10)));
    p = end;
  }
  return out;
}

TableEntry table_entry_of(const std::string& given, bool binary) {
  std::string text = given;
  // The padding guarantees that the substr calls on fields 5 and 7 start inside the text.
  if (text.size() < static_cast<size_t>(vt_field_col(11))) text.resize(static_cast<size_t>(vt_field_col(11)), ' ');
  TableEntry t;
  auto word = [&](size_t at) {
    // Both bytes go through uint8_t, since a plain char above 127 could be negative and spoil the
    // upper bits.
    return at + 1 < text.size() ? static_cast<uint8_t>(text[at]) | static_cast<uint8_t>(text[at + 1]) << 8 : 0;
  };
  // The same bytes hold either digits or a word, and nothing in the text tells which: the caller
  // must say. A text that has been through here holds words and must be read with binary set.
  t.across = binary ? word(1) : vt_number(text, 1);
  t.down = binary ? word(static_cast<size_t>(vt_field_col(3))) : vt_number(text, 3);
  t.kind = vt_char(text, 2);
  t.extreme = vt_char(text, 8);
  int w = g_spec.width;
  // w + 1 characters take in the character field behind the number: field 6 for weight5, and field
  // 8, also read as extreme, for weight7.
  t.weight5 = text.substr(static_cast<size_t>(vt_field_col(5)), static_cast<size_t>(w + 1));
  t.weight7 = text.substr(static_cast<size_t>(vt_field_col(7)), static_cast<size_t>(w + 1));
  TableParts p = table_parts(text, w, g_spec.labels);
  t.stats = p.stats;
  t.filter = p.filter_at < text.size() ? trim_end(text.substr(p.filter_at)) : std::string();
  t.text = text;
  // The words go in last, after everything that reads the digits has done so.
  put_word(t.text, 1, t.across);
  put_word(t.text, static_cast<size_t>(vt_field_col(3)), t.down);
  return t;
}

namespace {

bool bitmap_kind(char k) { return k >= '@' && k <= 'D'; }

// Room for a table in the pass: 1 taken, 0 deferred to the next pass, -1
// dropped (it cannot be tabulated at all).
int table_alloc(TableEntry& t, size_t record) {
  int64_t limit = setting_number(kSettingTablesPerPass);
  // Tests the count before the size is worked out, so a pass holds at most limit - 1 tables.
  if (static_cast<int64_t>(g_spec.tables.size()) >= limit - 1) return 0;
  int32_t rows = 0;
  int32_t cols = tab_table_size(t, rows);
  t.rows = rows;
  t.cols = cols;
  int64_t cells = static_cast<int64_t>(rows) * cols;
  // This limit holds for one table on its own, so a later pass would not help: the table is
  // dropped, not deferred.
  if (bitmap_kind(t.kind) && cells > kBitmapCellLimit) {
    tab_say(kPanelTabBitmapLarge, {static_cast<long>(cells)});
    return -1;
  }
  // A cell takes 8 bytes and a bitmap kind one more bit per cell, rounded up by a byte: 1000 cells
  // cost 8000 + 126 = 8126.
  int64_t bytes = cells * 8 + (bitmap_kind(t.kind) ? cells / 8 + 1 : 0);
  int64_t budget = setting_number(kSettingTabMemoryBudget);
  if (g_spec.bytes + bytes > budget) {
    // With other tables in the pass, an empty next pass may have the room. A table that does not
    // fit into an empty pass fits into none, and deferring it would repeat for ever.
    if (!g_spec.tables.empty()) return 0;
    std::string head = g_spec.records[record].substr(0, static_cast<size_t>(vt_field_col(5)));
    tab_say(kPanelTabTooLarge, {head});
    return -1;
  }
  // Memory is taken and charged to the pass only once every test has passed; deferred and dropped
  // tables leave g_spec.bytes as it was.
  t.cells.assign(static_cast<size_t>(cells), 0.0);
  if (bitmap_kind(t.kind)) t.bitmap.assign(static_cast<size_t>(cells / 8 + 1), 0);
  g_spec.bytes += bytes;
  return 1;
}

// The last steps of a table: its questions on the stack, its entry kept.
bool table_finish(TableEntry& t, size_t record) {
  // Measured on the joined text. Being longer than kTableTextMax, it surely reaches field 11,
  // where the part shown begins.
  if (t.text.size() > static_cast<size_t>(kTableTextMax)) {
    std::string f = t.text.substr(static_cast<size_t>(vt_field_col(11)));
    tab_say(kPanelTabTextLong, {file_name(), static_cast<long>(record + 1), f});
    g_spec.fault = kPanelTabTextLong.msg;
    return false;
  }
  // A weight field is a question list, or "L" in its first column and a
  // label number: a letter elsewhere (" L1") would weight by the wrong
  // question.
  for (int field : {5, 7}) {
    // Field 7's last character is field 8, the extreme-value letter.
    std::string wq = field == 5 ? t.weight5 : t.weight7.substr(0, static_cast<size_t>(g_spec.width));
    if (tab_weight_form_ok(wq)) continue;
    wq.erase(wq.find_last_not_of(' ') + 1);
    tab_say(kPanelTabWeightForm, {file_name(), static_cast<long>(record + 1), wq, field});
    g_spec.fault = kPanelTabWeightForm.msg;
    return false;
  }
  for (const std::string* wq : {&t.weight5, &t.weight7}) {
    // A label's list is pushed with type -5, one written in the field itself with -6. The forms
    // were checked above, so an L can only stand in the first column here.
    if (!wq->empty() && (*wq)[0] == 'L') {
      int n = std::atoi(wq->c_str() + 1);
      if (n > 0 && n < kLabels) tab_push_questions(g_spec.labels[n], -5);
    } else {
      tab_push_questions(*wq, -6);
    }
  }
  if (!t.filter.empty()) filter_check_cb(t.filter, [](int qn, int, int, int) { pushtab(qn, -4); }, -1);
  t.weights5 = tab_weight_questions(t.weight5);
  t.weights7 = tab_weight_questions(t.weight7);
  t.derived.clear();
  // One noted pair alone makes no derived table. The swap moves the deepest loop's pair to the
  // front, and the pair that stood there takes its place; at equal depth the earlier one wins.
  if (g_spec.derived_count >= 2) {
    // The pair of the most deeply nested loop is the base, first.
    t.derived = g_spec.derived;
    auto depth = [](const std::pair<int, int>& p) { return tab_loops()[static_cast<size_t>(p.second)].level; };
    auto deepest = std::max_element(t.derived.begin(), t.derived.end(),
                                    [&](const auto& a, const auto& b) { return depth(a) < depth(b); });
    std::iter_swap(t.derived.begin(), deepest);
  }
  // Numbers run over all passes and are given when a table is kept, so a deferred table gets its
  // number in the pass that takes it.
  t.number = ++g_spec.tables_seen;
  g_spec.tables.push_back(std::move(t));
  return true;
}

// One T record: 1 taken, 0 the pass ends before it, -1 the run ends.
int table_record(size_t& i) {
  // table_text moves i past the continuations, while the messages and a deferral need the T record
  // itself.
  size_t at = i;
  // Cleared before the first pushtab, so that pairs noted for the table before do not reach this
  // one; -1 turns the noting off.
  g_spec.derived_count = setting_flag(kSettingDerivedVariables) ? 0 : -1;
  g_spec.derived.clear();
  std::string text = table_text(i);
  TableEntry t = table_entry_of(text);
  pushtab(t.across, -6);
  pushtab(t.down, -6);
  int room = table_alloc(t, at);
  if (g_spec.fault != 0) return -1;  // a limit of the sub-groups was reached
  if (room == 0) {
    g_spec.deferred = true;
    // The next pass starts at the T record and reads it with its continuations again.
    g_spec.position = at;
    // Passes count from 0, so with a limit of 10 pass 9 is the last. Clearing deferred makes the
    // next tab_spec_load return 0, while the tables already in this pass are still tabulated.
    if (g_spec.pass >= setting_number(kSettingPassLimit) - 1) {
      tab_say(kPanelTabPassLimit, {static_cast<int>(setting_number(kSettingPassLimit))});
      g_spec.deferred = false;
    }
    return 0;
  }
  if (room < 0) {
    // Of tables 1, 2 and 3 with 2 dropped, the last is still table 3.
    ++g_spec.tables_seen;  // keeps the numbers of the tables after it
    return 1;
  }
  return table_finish(t, at) ? 1 : -1;
}

// The record loop of a pass.
int record_loop() {
  bool first_table = false;
  size_t i = g_spec.position;
  for (; i < g_spec.records.size(); ++i) {
    const std::string& rec = g_spec.records[i];
    char type = rec.empty() ? ' ' : rec[0];
    // Labels and factors count only ahead of the first table of the first pass; a later pass
    // starts at a T record and keeps what was loaded.
    bool before_tables = !first_table && g_spec.pass == 0 && !g_spec.started;
    if (type == 'E') {
      g_spec.deferred = false;
      return 1;
    }
    if (type == 'T') {
      first_table = true;
      int r = table_record(i);
      if (r <= 0) return r;
      continue;
    }
    if (!before_tables) continue;
    if (type == 'L' && !label_record(i)) return -1;
    if (type == 'W' && !factor_record(rec)) return -1;
    if (type == ' ') code_factor_record(rec);
  }
  // Running off the records without an E means an incomplete file, and the run ends even if tables
  // were loaded.
  tab_say(kPanelTabSpecNoEnd, {file_name(), static_cast<long>(g_spec.records.size())});
  g_spec.fault = kPanelTabSpecNoEnd.msg;
  return -1;
}

}  // namespace

TabSpecState& tab_spec() { return g_spec; }

std::string tab_spec_path() {
  JobState& j = job_state();
  // A name the job file was opened with wins over the one built from job name and table letter; a
  // blank letter adds nothing.
  if (!j.files[kKindVT].name.empty()) return j.files[kKindVT].name;
  std::string base = as_directory(j.kind_dir[kKindVT]) + j.job_name;
  if (j.table_letter != ' ') base += j.table_letter;
  return job_host_path("", base + ".VT");
}
void tab_spec_reset() {
  g_spec = TabSpecState{};
  tab_positions_reset();
  tab_loops_reset();
}

bool tab_spec_open(const std::string& path) {
  // inverted is set before the file is opened, so it is carried over the reset.
  bool inverted = g_spec.inverted;
  g_spec = TabSpecState{};
  g_spec.inverted = inverted;
  g_spec.path = path;
  std::string bytes;
  // An empty file, or one whose size is no multiple of 80, is refused here; record_loop and its
  // helpers rely on whole records.
  if (!read_whole_file(path, bytes) || bytes.empty() || bytes.size() % kVtRecord != 0) {
    tab_say(kPanelTabSpecUnreadable, {file_name()});
    g_spec.fault = kPanelTabSpecUnreadable.msg;
    return false;
  }
  for (size_t at = 0; at < bytes.size(); at += kVtRecord) g_spec.records.push_back(bytes.substr(at, kVtRecord));
  const LoadedQuestionnaire& q = loaded_questionnaire();
  g_spec.width = q.width == 4 ? 4 : 3;
  g_spec.questions = q.ques - 2;
  std::string_view job = setting_text_view(kSettingJob);
  size_t colon = job.find(':');
  // The character before the first colon: "AB:JOB" gives 'B'. No colon, or one at the very start,
  // gives a blank.
  g_spec.job_type = colon != std::string_view::npos && colon > 0 ? job[colon - 1] : ' ';
  return true;
}

int tab_spec_load() {
  // Once the E record or the pass limit was met, further calls return 0 and leave the last pass's
  // tables in place.
  if (g_spec.started && !g_spec.deferred) return 0;
  if (!g_spec.started) first_pass_setup();
  // The tables of the pass before end here, and with them all pointers and references into them.
  g_spec.tables.clear();
  g_spec.bytes = 0;
  g_spec.deferred = false;
  int r = record_loop();
  // Set only after the loop, which reads it to tell whether labels and factors may still be taken.
  g_spec.started = true;
  if (r < 0) return -1;
  if (g_spec.tables.empty()) {
    // An empty pass is a normal end when earlier ones had tables, and a fault when the whole
    // specification gave none.
    if (!g_spec.passes.empty()) return 0;
    tab_say(kPanelTabNoTable, {file_name()});
    g_spec.fault = kPanelTabNoTable.msg;
    return -1;
  }
  // Each pair is the tables before the pass and the tables in it: passes of 5 and 3 give (0, 5)
  // and (5, 3). Dropped tables are not counted.
  int before = g_spec.passes.empty() ? 0 : g_spec.passes.back().first + g_spec.passes.back().second;
  g_spec.passes.emplace_back(before, static_cast<int>(g_spec.tables.size()));
  return 1;
}

}  // namespace zq
