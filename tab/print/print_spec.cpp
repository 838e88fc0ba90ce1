/*
 * Turns the print records, compiled or typed, into settings of the shared state behind
 * table_print(). After print_spec_start, each print_spec_advance gives the next table of the
 * current P record or calls print_spec_read, which hands records one by one to record_take until a
 * P record or the end comes. Label, heading and factor records met on the way change the state at
 * once, so they have to stand before the P record they are meant for. A P record sets its table
 * range and options, then parses its items up to the first heading item.
 */
#include "tab/print/print_spec.h"

#include <cstdlib>

#include "shell/core/jobs.h"
#include "shell/panels/panel_calls.h"
#include "tab/engine/results.h"
#include "tab/print/print_control.h"
#include "tab/print/print_expression.h"
#include "tab/print/print_load.h"
#include "tab/print/print_table.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

constexpr int kHeadingLimit = 40;
constexpr int kFactorLimit = 32000;
constexpr int kWGroupLimit = 99;
constexpr double kNoFactor = 1e29, kGroupEnd = 1e32;

TablePrintState& P() { return table_print(); }

std::string record_at(size_t n) {
  const std::vector<std::string>& r = tab_spec().records;
  return n < r.size() ? r[n] : std::string();
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string padded(std::string s, size_t n) {
  if (s.size() < n) s.resize(n, ' ');
  return s;
}

// A record with its continuations joined: while the text ends in a line
// feed, the feed is dropped and the next record's text from column 2 goes on.
std::string joined(std::string rec) {
  rec = trimmed(rec);
  while (!rec.empty() && rec.back() == '\n') {
    rec.pop_back();
    std::string next = record_at(P().spec_at);
    if (next.empty()) break;
    // The continuation is used up here; otherwise record_take would get it as a record of its own.
    ++P().spec_at;
    rec += trimmed(next).substr(1);
  }
  return rec;
}

std::string text_of(const std::string& rec) { return vt_text(rec); }

// A label slot named by "L" and its number in a field.
std::string slot_text(const std::string& field) {
  int n = std::atoi(field.c_str() + 1);
  return n >= 0 && n < kPrintLabels ? P().labels[n] : std::string();
}

// Puts the end mark one behind the highest factor of the group. When no factor is waiting, nothing
// is written, so a second call changes nothing.
void close_factor_group() {
  TablePrintState& s = P();
  if (!s.factors_stored) return;
  size_t at = static_cast<size_t>(s.w_high + 1);
  if (s.factors.size() <= at) s.factors.resize(at + 1, 0.0);
  s.factors[at] = kGroupEnd;
  s.factors_stored = false;
}

void w_record(const std::string& rec) {
  TablePrintState& s = P();
  int group = vt_number(rec, 1);
  if (group < 0 || group > kWGroupLimit) {
    tab_say(kPanelPrintWGroupLimit, {trimmed(rec), kWGroupLimit});
    return;
  }
  // Taken before the close, which clears factors_stored. With factors at 0 to 4, w_high is 4, the
  // end mark goes to 5 and the new group starts at 6; the first group of all starts at 0.
  int start = s.factors_stored ? s.w_high + 2 : std::max(0, s.w_high + 1);
  close_factor_group();
  if (s.w_starts.size() <= static_cast<size_t>(group)) s.w_starts.resize(static_cast<size_t>(group) + 1, -1);
  s.w_starts[static_cast<size_t>(group)] = start;
  // w_high starts at the group's own start, so the next group begins behind it even when this one
  // gets no factor.
  s.w_start = s.w_high = start;
}

void factor_record(const std::string& rec) {
  TablePrintState& s = P();
  int index = vt_number(rec, 1) + s.w_start;
  if (index < 0 || index > kFactorLimit) {
    tab_say(kPanelPrintFactorLimit, {trimmed(rec), kFactorLimit});
    return;
  }
  std::string text = text_of(rec);
  double f = text.empty() ? kNoFactor : std::atof(text.substr(0, 10).c_str());
  if (s.factors.size() <= static_cast<size_t>(index)) s.factors.resize(static_cast<size_t>(index) + 1, 0.0);
  s.factors[static_cast<size_t>(index)] = f;
  s.w_high = std::max(s.w_high, index);
  s.factors_stored = true;
}

void l_record(const std::string& rec) {
  int n = std::atoi(rec.substr(1, 3).c_str());
  if (n < 0 || n >= kPrintLabels) return;
  P().labels[n] = text_of(joined(rec));
}

// The option list of fields 7 to 10 (or a label slot's), with slot 2's
// default list in front.
std::string option_list(const std::string& rec) {
  int w = tab_spec().width;
  size_t at = static_cast<size_t>(vt_field_col(7));
  std::string field = at < rec.size() ? rec.substr(at, static_cast<size_t>(2 * w + 2)) : std::string();
  std::string list = !field.empty() && field[0] == 'L' ? slot_text(field) : field;
  const std::string& standard = P().labels[2];
  // A record list that is empty or starts with a blank means slot 2's list on its own; otherwise
  // slot 2 "5,7" and the record's "12" give "5,7,12".
  if (!standard.empty()) list = (list.empty() || list[0] == ' ') ? standard : standard + "," + list;
  return list;
}

bool p_record(const std::string& rec) {
  TablePrintState& s = P();
  // The last factor group before the P record has no W record behind it to close it.
  close_factor_group();
  s.heading_block = false;
  int first = vt_number(rec, 1), last = vt_number(rec, 3);
  // False makes record_take return 2, so the record is skipped and the reading goes on, with the
  // table range of the P record before still in place.
  if (first < 1) {
    tab_say(kPanelPrintFirstTable, {trimmed(rec)});
    return false;
  }
  s.p_record = padded(rec, static_cast<size_t>(vt_field_col(11)));
  s.first_table = first;
  s.last_table = std::max(first, last);
  s.current_table = first;
  // Read again for the next panel of its table (B), the record goes on with
  // that table from the panel reached.
  if (s.resume_table > 0) s.current_table = std::min(s.resume_table, s.last_table);
  else s.panel_from = 0;
  s.resume_table = 0;
  s.combine = vt_char(rec, 4);
  s.factor_group = vt_number(rec, 5);
  s.rewind = vt_char(rec, 6) == 'B';
  s.rewind_at = -2;
  print_options_clear();
  std::string list = option_list(rec);
  if (!list.empty() && list[0] != ' ') print_options_toggle(list);
  // Chart text holds no base rows.
  if (s.destination == 4 && s.data_kind == 0) PrintOption(13, kOptionSet);
  s.side_by_side_first = 0;
  if (s.combine == 'S') {
    PrintOption(2, kOptionSet);
    s.side_by_side_first = first;
  }
  // -3 stands for not given, so the tests after the item loop can tell whether item kind 1 was
  // there. With first table 5, the item 1/101 gives the offset 96, and 5 + 96 is the printed 101.
  s.item_table = s.item_page = -3;
  print_item_text();
  PrintItem item;
  while (print_item_parse(item) && item.kind <= 10) {
  }
  // Item kind 1 gives the printed number of the record's first table and
  // the number of the next page; either absent keeps the run's count.
  if (s.item_table != -3) s.table_offset = s.item_table - s.first_table;
  if (s.item_page > 0) s.page_next = s.item_page;
  return true;
}

}  // namespace

void print_spec_start() {
  TablePrintState& s = P();
  s.spec_at = 0;
  s.continue_marker = 1;
  // With both at 0 the first print_spec_advance finds 1 above 0 and reads the first P record.
  s.current_table = s.last_table = 0;
}

void print_item_text() {
  TablePrintState& s = P();
  std::string text = text_of(s.p_record);
  s.item_text = !text.empty() && text[0] == 'L' ? slot_text(text) : text;
  s.item_at = 0;
  // -3 means no sort item; item_store turns an item without a column into -1, so the two cases
  // stay apart.
  s.sort_column = s.group_sort_column = -3;
  s.decimals_first = s.decimals_second = s.group_base_row = 0;
}

namespace {

// A number (a run of digits and '-') at the reading position: -3 when none.
int number_token(const std::string& t, size_t& at) {
  size_t from = at;
  while (at < t.size() && ((t[at] >= '0' && t[at] <= '9') || t[at] == '-')) ++at;
  return at > from ? std::atoi(t.substr(from, at - from).c_str()) : -3;
}

void item_store(const PrintItem& item) {
  TablePrintState& s = P();
  switch (item.kind) {
    case 1:
      if (item.first != -3) s.item_table = item.first;
      if (item.second != -3) s.item_page = item.second;
      break;
    case 2: s.decimals_second = std::max(0, item.first); break;
    case 3: s.decimals_first = std::max(0, item.first); break;
    case 4:
      s.sort_column = item.first == -3 ? -1 : item.first;
      s.sort_kind = std::max(0, item.second);
      break;
    case 5:
      s.group_sort_column = item.first == -3 ? -1 : item.first;
      s.group_base_row = std::max(0, item.second);
      break;
    default: break;
  }
}

}  // namespace

// Reads kind/first/second=text, where parts may be missing: "4/2/1" gives 4, 2 and 1, "4//1"
// leaves first at -3, and "12=Sales" gives kind 12 with the text. A text ends at the next comma
// and so cannot hold one.
bool print_item_parse(PrintItem& item) {
  TablePrintState& s = P();
  const std::string& t = s.item_text;
  item = PrintItem{};
  while (s.item_at < t.size() && (t[s.item_at] == ',' || t[s.item_at] == ' ')) ++s.item_at;
  if (s.item_at >= t.size()) return false;
  size_t start = s.item_at;
  item.kind = number_token(t, s.item_at);
  if (s.item_at < t.size() && t[s.item_at] == '/') item.first = number_token(t, ++s.item_at);
  if (s.item_at < t.size() && t[s.item_at] == '/') item.second = number_token(t, ++s.item_at);
  if (s.item_at < t.size() && t[s.item_at] == '=') {
    size_t comma = t.find(',', s.item_at);
    item.text = t.substr(s.item_at + 1, comma == std::string::npos ? std::string::npos : comma - s.item_at - 1);
    s.item_at = comma == std::string::npos ? t.size() : comma;
  }
  // A character that begins no item is passed over.
  if (s.item_at == start) ++s.item_at;
  // A heading item is not used up: the next call gives the same item again, so a loop over the
  // items has to stop at a kind above 10, as p_record does.
  if (item.kind > 10) {
    s.item_at = start;  // the heading takes its items from here
    return true;
  }
  item_store(item);
  return true;
}

std::string print_spec_type() {
  for (;;) {
    std::vector<std::string> v{""};
    if (tab_dialog_ended(kPanelPrintTyped, v) != 1) return "E";
    std::string line = trimmed(v[0]);
    if (line.empty()) continue;
    // The type letter as the compiled records hold it.
    if (line[0] >= 'a' && line[0] <= 'z') line[0] = static_cast<char>(line[0] - 'a' + 'A');
    return line;
  }
}

namespace {

// One record taken: 1 a P record (read, its items too), 0 the end, 2 any
// other record (taken, and the reading goes on).
int record_take(const std::string& rec) {
  TablePrintState& s = P();
  switch (rec.empty() ? 'E' : rec[0]) {
    case 'P': return p_record(rec) ? 1 : 2;
    case 'L': l_record(rec); break;
    case 'H': print_heading_record(joined(rec)); break;
    case 'W': w_record(rec); break;
    case ' ': factor_record(rec); break;
    case 'E': return 0;
    default:
      // A table record (and its continuations): the factors start again.
      s.factors.clear();
      s.w_starts.clear();
      s.w_start = 0;
      s.w_high = -1;
      s.factors_stored = false;
      break;
  }
  return 2;
}

}  // namespace

bool print_spec_read() {
  TablePrintState& s = P();
  const std::vector<std::string>& records = tab_spec().records;
  while (!s.stop && s.continue_marker != 0) {
    if (!s.typed && s.spec_at >= records.size()) {
      s.failure = tab_spec().path + ": the print records have no end (no E record)";
      tab_say(kPanelPrintNoEnd, {tab_spec().path});
      return false;
    }
    // spec_at moves on before the record is taken, because joined() looks for continuations at
    // spec_at.
    int r = record_take(s.typed ? print_spec_type() : records[s.spec_at++]);
    if (r != 2) return r == 1;
  }
  return false;
}

// For a P record of tables 3 to 5 three calls give 3, 4 and 5; the fourth finds 6 above 5 and
// reads on.
bool print_spec_advance() {
  TablePrintState& s = P();
  ++s.current_table;
  if (s.current_table > s.last_table && !print_spec_read()) {
    s.stop = 1;
    return false;
  }
  // The record after the B record: the P record stands just before it. Typed
  // lines cannot be read again.
  if (s.rewind && s.rewind_at == -2 && !s.typed) s.rewind_at = static_cast<long>(s.spec_at);
  if (s.headings.size() == 1 && s.headings[0].empty()) s.headings.clear();
  return true;
}

namespace {

void heading_add(int n, const std::string& rec) {
  TablePrintState& s = P();
  if (trimmed(rec).size() == 1) {
    s.headings.clear();
    s.footers.clear();
    return;
  }
  // Field 5 is the column itself, except that 2 takes field 7 plus 1: with kind 12, field 3 as 2,
  // field 5 as 2, field 7 as 30 and the text Region the entry is "12,2,31=Region". Kinds 13 and 14
  // put field 9 behind the kind.
  int f = vt_number(rec, 5) == 2 ? vt_number(rec, 7) + 1 : vt_number(rec, 5);
  std::string entry = std::to_string(n) + ",";
  if (n == 13 || n == 14) entry += std::to_string(vt_number(rec, 9)) + ",";
  entry += std::to_string(vt_number(rec, 3)) + "," + std::to_string(f) + "=" + text_of(rec);
  // From the 41st heading on, each one replaces the last entry, so the list stays at 40.
  if (s.headings.size() >= static_cast<size_t>(kHeadingLimit)) s.headings.back() = entry;
  else s.headings.push_back(entry);
}

// The reals of an H 98 6 text: z, the base row, the index offset, then the
// three significance values.
void significance_text(const std::string& text) {
  TablePrintState& s = P();
  const char* p = text.c_str();
  char* end = nullptr;
  // The reading stops at the first missing comma and what follows keeps its value: "2.5" changes z
  // alone. Behind the third comma all three significance values are set, missing ones to 0:
  // "1.96,2,0,3.29" gives 3.29, 0 and 0.
  s.z_threshold = std::strtod(p, &end);
  if (*end != ',') return;
  s.significance_base = static_cast<int>(std::strtol(end + 1, &end, 10));
  if (*end != ',') return;
  s.index_offset = static_cast<int>(std::strtol(end + 1, &end, 10));
  if (*end != ',') return;
  for (double& v : s.significance) {
    v = *end == ',' ? std::strtod(end + 1, &end) : 0;
  }
}

// Another results set by its name: a plain name of the job's results
// directory.
void results_switch(const std::string& name) {
  std::string base = print_results_base(name);
  if (base.empty()) {
    tab_say(kPanelPrintResultsName, {name});
    return;
  }
  if (std::string why = print_results_switch(base); !why.empty()) {
    tab_say(kPanelPrintNoResults, {why});
    // Goes back to the set of results_base(), not to the one that was open before the failed
    // switch.
    print_results_switch(results_base());
  }
}

// The second results set, the one the combined tables come from.
void second_results(const std::string& name) {
  std::string base = print_results_base(name);
  if (base.empty()) tab_say(kPanelPrintResultsName, {name});
  // A rejected name also clears the second set named before, since base is empty then.
  P().second_results = base;
}

void h98(const std::string& rec) {
  TablePrintState& s = P();
  std::string text = text_of(rec);
  switch (vt_number(rec, 3)) {
    case 0: s.page_end_reopen = true; break;
    case 1:
      s.row_limit = vt_number(rec, 5);
      // A blank field 7 counts as 0 too, so its character is tested as well: blank gives -1, a
      // written 0 gives 0.
      s.first_row = vt_char(rec, 7) == ' ' && vt_number(rec, 7) == 0 ? -1 : vt_number(rec, 7);
      break;
    case 2: s.footers.push_back(text); break;
    case 3: s.value_texts_freq = text; break;
    case 4: s.value_texts_percent = text; break;
    case 5: s.column_separator = text.empty() ? ' ' : text[0]; break;
    case 6: significance_text(text); break;
    case 7: s.subtotal_indent = vt_number(rec, 5); break;
    case 8:
      switch (vt_number(rec, 5)) {
        case 1: results_switch(text); break;
        case 2: second_results(text); break;
        case 3:
          s.second_results.clear();
          if (std::string why = print_results_switch(results_base()); !why.empty()) tab_say(kPanelPrintNoResults, {why});
          break;
        case 4:
          if (!text.empty()) print_table_expression(text);
          break;
        default: break;
      }
      break;
    case 10: s.t_threshold = std::atof(text.c_str()); break;
    case 11: s.row_mark_threshold = std::atof(text.c_str()); break;
    case 99: s.headings.clear(); break;
    default: break;
  }
}

std::string code_string(const std::string& text) {
  std::string out;
  for (long v : print_numbers(!text.empty() && text[0] == '|' ? text.substr(1) : text)) out += static_cast<char>(v & 0xFF);
  return out;
}

void h99(const std::string& rec) {
  TablePrintState& s = P();
  int n = vt_number(rec, 3), v = vt_number(rec, 5);
  std::string text = text_of(rec);
  if (n == 0) {
    // Control codes for the printer: sent at once, and with value 1 again
    // at the start of every further page.
    std::string bytes = code_string(text);
    if (s.destination != 2 && print_page().out != nullptr) print_page().out->raw(bytes);
    if (v == 1) s.page_start = bytes;
  } else if (n == 11) {
    s.code0_text = text;
  } else if (n >= 40 && n <= 49) {
    size_t k = static_cast<size_t>(n - 40);
    // The list grows to reach line k: 43 on an empty layout makes four elements, the first three
    // with kind 0.
    if (s.control.layout.size() <= k) s.control.layout.resize(k + 1);
    s.control.layout[k] = {vt_char(rec, 4) == 'F' ? -v : v, text};
  } else if (n >= 50 && n <= 58) {
    size_t k = static_cast<size_t>(n - 50);
    if (s.control.bases.size() <= k) s.control.bases.resize(k + 1);
    s.control.bases[k] = text;
  } else if (n == 59) {
    s.marker = static_cast<char>(v);
  } else if (n >= 60 && n <= 69) {
    size_t k = static_cast<size_t>(n - 60);
    if (s.control.stats.size() <= k) s.control.stats.resize(k + 1);
    s.control.stats[k] = text;
  } else if (n >= 70 && n <= 79) {
    // Settings 70 to 79 replace label slots 0 to 9, so 72 changes the default option list of the P
    // records after it.
    s.labels[n - 70] = text;
  } else if (n >= 80 && n <= 83) {
    (n == 80 ? s.page_width : n == 81 ? s.stub_width : n == 82 ? s.column_min : s.page_length) = n == 83 ? v + 1 : v;
  } else if (n == 85) {
    // The sign is a flag: -12 stores 12 and sets next_first_page, 12 stores 12 and clears it.
    s.eject_char = v < 0 ? -v : v;
    s.next_first_page = v < 0;
  } else if (n >= 86 && n <= 88) {
    (n == 86 ? s.vertical_columns : n == 87 ? s.vertical_lines : s.two_byte_set) = v;
  } else if ((n >= 1 && n <= 10) || (n >= 13 && n <= 19)) {
    tab_say(kPanelPrintNoSuchSetting, {trimmed(rec)});
  }
}

}  // namespace

void print_heading_record(const std::string& rec) {
  TablePrintState& s = P();
  int n = vt_number(rec, 1);
  // The first H record after a P record, unless it is a 99, drops the headings collected before;
  // without such a record the next P record keeps them. Footers are not dropped here.
  if (!s.heading_block && n != 99) {
    s.heading_block = true;
    s.headings.clear();
  }
  if (n >= 1 && n <= 97) heading_add(n, rec);
  else if (n == 98) h98(rec);
  else if (n == 99) h99(rec);
}

}  // namespace zq
