// The overlay numbers computed from the interview's own counts and from the
// overlay fields' state: the summary, key counts and elapsed time with their
// running totals, the station memory, the free-day search, the call outcome
// kept for the call screen, the quota-full test and the search in the value
// an overlay questionnaire gave.
#include <algorithm>
#include <cstdlib>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "comms/station/station.h"
#include "interview/engine/driver.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/forms/question_form.h"
#include "interview/overlay/overlay_state.h"
#include "interview/phone/telephone.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/taglist.h"
#include "sample/quota/quota.h"
#include "shell/input/eventloop.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/station_strings.h"

namespace zq {

namespace {

std::string sep() { return std::string(1, kOverlaySeparator); }

int32_t numeric(std::string_view text) { return static_cast<int32_t>(std::atol(std::string(text).c_str())); }

int keys_read() {
  const EngineState& e = engine_state();
  return static_cast<uint16_t>(event_loop_state().key_counter - e.key_start);
}

int elapsed() { return elapsed_seconds(static_cast<int>(engine_state().start_seconds % 86400)); }

// ---- Station memory ----

std::vector<std::string> memory_items() {
  std::vector<std::string> out;
  const std::string& m = overlay_state().memory;
  if (m.empty()) return out;
  size_t at = 0;
  for (;;) {
    size_t next = m.find(kOverlaySeparator, at);
    out.push_back(m.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return out;
    at = next + 1;
  }
}

void memory_put(const std::vector<std::string>& items) {
  std::string m;
  for (size_t i = 0; i < items.size(); ++i) m += (i ? sep() : std::string()) + items[i];
  overlay_state().memory = m;
}

// The memory made to hold at least n items (separators appended); said
// when it held fewer.
std::vector<std::string> memory_of_length(int n, bool say) {
  std::vector<std::string> items = memory_items();
  if (static_cast<int>(items.size()) >= n) return items;
  if (say) engine_notice(kPanelOverlayMemoryShort, {std::to_string(n), std::to_string(items.size())});
  items.resize(static_cast<size_t>(n));
  memory_put(items);
  return items;
}

std::string memory_value(int n) {
  if (n <= 0) return "0";  // the sample record number: none outside telephone interviewing
  return memory_of_length(n, true)[static_cast<size_t>(n - 1)];
}

std::string memory_replace(int n, std::string_view text) {
  if (n < 1) return sep();
  std::vector<std::string> items = memory_of_length(n, false);
  items[static_cast<size_t>(n - 1)] = question_text_expand(text);
  memory_put(items);
  return sep();
}

// ---- The summary ----

std::string summary(int number, const ComputedAction& a) {
  if (std::string kept; a.first == 1 && overlay_kept_value(kept)) return kept;
  const EngineState& e = engine_state();
  bool totals = number == 43;
  std::string c(1, static_cast<char>(code_chars().code_base + e.loop_depth + 65));
  std::string first = memory_item(1);
  return std::to_string(elapsed() + (totals ? e.total_seconds : 0)) + c + time_part(-1) + c +
         std::to_string(keys_read() + (totals ? e.total_keys : 0)) + c + (first.empty() ? sep() : first);
}

// ---- Dates ----

// The date of a question's answer (its last item) as a day number; -1 none.
int32_t answer_day(int qn) {
  std::string t = answer_value_text(qn, false);
  if (t.empty()) return -1;
  int32_t m = parse_date_text(t, installation_century());
  return m < 0 ? -1 : m / 1440;
}

int32_t today() { return time_to_minutes(time_now()) / 1440; }

std::string day_text(int32_t day) {
  std::string t = time_text(minutes_to_time(day * 1440));
  return t.size() >= 17 ? t.substr(9, 8) : std::string();
}

// A day moved by the argument text: up to four terms separated by '+', '-',
// a blank or '/' (a '-' makes the next term negative); "X" before a number
// takes it as it stands, any other number names a question whose answer's
// numeric value is used. The terms are added to the day, the month, the
// year and (the fourth) the minutes. -1 for no day.
int32_t date_add(int32_t day, std::string_view text) {
  if (day < 0) return -1;
  int32_t terms[4] = {0, 0, 0, 0};
  int k = 0, sign = 1;
  for (size_t i = 0; i < text.size() && k < 4;) {
    char ch = text[i];
    if (ch == '+' || ch == '-' || ch == ' ' || ch == '/') {
      if (ch == '-') sign = -1;
      ++i;
      continue;
    }
    bool literal = ch == 'X' || ch == 'x';
    if (literal) ++i;
    size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == start) {
      ++i;  // a character that is no term is passed over
      continue;
    }
    int32_t n = numeric(text.substr(start, i - start));
    terms[k++] = sign * (literal ? n : numeric(answer_value_text(n, false)));
    sign = 1;
  }
  CalendarRec r;
  minutes_to_date(day * 1440, &r);
  int32_t m = date_to_minutes(r.year + terms[2], r.month + terms[1], r.day + terms[0], 0, 0) + terms[3];
  return std::abs(m) / 1440;
}

// ---- The free-day search ----

constexpr int kDayMapMost = 3660;  // ten years of days

bool day_busy(const DayMap& d, int day) { return d.bits[static_cast<size_t>(day / 8)] & (1u << (day % 8)); }

std::string day_search_start(const ComputedAction& a) {
  const EngineState& e = engine_state();
  DayMap& d = overlay_state().days;
  d = DayMap{};
  int32_t base = a.second == 0 || a.second == e.cur_qn ? today() : answer_day(a.second);
  base = date_add(base, a.text);
  int32_t end = date_add(answer_day(a.first), a.text);
  if (base >= 0 && end >= base && end - base < kDayMapMost) {
    d.base_day = base;
    d.days = end - base + 1;
    d.bits.assign(static_cast<size_t>(d.days / 8 + 1), 0);
  }
  return sep();
}

// The answer's dates read from the end as pairs: every day from the first
// of a pair to the second that lies in the map is busy.
void mark_pairs(int qn) {
  DayMap& d = overlay_state().days;
  std::string t = answer_value_text(qn, false);
  std::vector<int32_t> dates;
  size_t at = 0;
  while (qn > 0 && at <= t.size()) {
    size_t next = std::min(t.find(kOverlaySeparator, at), t.size());
    int32_t m = parse_date_text(t.substr(at, next - at), installation_century());
    if (m >= 0) dates.push_back(m / 1440);
    at = next + 1;
  }
  for (size_t i = dates.size(); i >= 2; i -= 2)
    for (int32_t day = dates[i - 2]; day <= dates[i - 1]; ++day) {
      int k = day - d.base_day;
      if (k >= 0 && k < d.days) d.bits[static_cast<size_t>(k / 8)] |= static_cast<uint8_t>(1u << (k % 8));
    }
}

std::string day_search_busy(const ComputedAction& a) {
  mark_pairs(a.first);
  mark_pairs(0);
  return sep();
}

// Numbers 24 and 25: the gap of at least n free days that this call
// reaches, walking from the last day down: its first day and its length.
std::string day_search_gap(int number, const ComputedAction& a) {
  DayMap& d = overlay_state().days;
  int wanted = ++d.calls[number - 24];
  int least = std::max(1, a.first), gaps = 0;
  for (int day = d.days - 1; day >= 0;) {
    if (day_busy(d, day)) {
      --day;
      continue;
    }
    int last = day;
    while (day >= 0 && !day_busy(d, day)) --day;
    int length = last - day;
    if (length >= least && ++gaps == wanted) return day_text(d.base_day + day + 1) + sep() + std::to_string(length);
  }
  return sep();
}

// ---- Quota and search ----

// True when a quota cell that the case qualifies for is full.
bool quota_full_any() {
  EngineState& e = engine_state();
  if (!e.case_handle) return false;
  QdtHandle& h = *e.case_handle;
  uint16_t mode = quota_heads(h).mode;
  for (int n : quota_list_cells(quota_case_cells(h))) {
    QuotaCell cell;
    if (quota_cell_find(h, n, cell) && quota_cell_full(cell, mode)) return true;
  }
  return false;
}

// The digits behind the last occurrence of the text, followed by a digit,
// in the value the last overlay questionnaire gave.
std::string search_value(const ComputedAction& a) {
  const EngineState& e = engine_state();
  std::string what = e.line.empty() ? a.text : e.line;
  const std::string& in = overlay_state().last_value;
  if (what.empty()) return {};
  for (size_t at = in.rfind(what); at != std::string::npos; at = at ? in.rfind(what, at - 1) : std::string::npos) {
    size_t from = at + what.size(), to = from;
    while (to < in.size() && in[to] >= '0' && in[to] <= '9') ++to;
    if (to > from) return in.substr(from, to - from);
    if (at == 0) break;
  }
  return {};
}

}  // namespace

std::string time_part(int which) {
  if (which < -1 || which > 6) return {};
  int32_t day = today();
  if (which >= 0) {
    CalendarRec r;
    minutes_to_date(day * 1440, &r);
    day += ((which - r.weekday + 6) % 7 + 7) % 7 + 1;
  }
  return day_text(day);
}

std::string memory_item(int n) {
  std::vector<std::string> items = memory_items();
  return n >= 1 && static_cast<size_t>(n) <= items.size() ? items[static_cast<size_t>(n - 1)] : std::string();
}

namespace {

// The record's call history (item 3 of its PARM_): 8-byte events, a code
// byte (15 a call's outcome, 128 the case number noted), a byte, the time
// at 2 and a word at 6.
constexpr size_t kHistoryEvent = 8;
constexpr unsigned char kEventOutcome = 15, kEventCase = 128;

std::string record_history() {
  return vec_take(taglist_get(3, vec_copy(station_strings_state().strings[7])));
}

// Field 18: the number of this call, the record's calls so far plus 1.
std::string call_number() {
  std::string h = record_history();
  int calls = 0;
  for (size_t at = 0; at + kHistoryEvent <= h.size(); at += kHistoryEvent)
    if (static_cast<unsigned char>(h[at]) == kEventOutcome) ++calls;
  return std::to_string(calls + 1);
}

// Field 37: a part of the last call event (nothing after a case number's).
std::string last_call_part(int n) {
  std::string h = record_history();
  if (h.size() < kHistoryEvent || n < 0 || n > 5) return {};
  const char* ev = h.data() + (h.size() / kHistoryEvent - 1) * kHistoryEvent;
  if (static_cast<unsigned char>(ev[0]) == kEventCase) return {};
  std::string when = time_text(le_u32(ev, 2));
  switch (n) {
    case 0: return std::to_string(static_cast<unsigned char>(ev[0]));
    case 1: return std::to_string(static_cast<unsigned char>(ev[1]));
    case 2: return when.substr(0, 8);
    case 3: return when.size() >= 17 ? when.substr(9, 8) : std::string();
    case 4: return when;
    default: return std::to_string(le_u16(ev, 6));
  }
}

// The fields that answer from the record of telephone interviewing.
bool telephone_value(int number, const ComputedAction& a, std::string& out) {
  const StationState& s = station_state();
  switch (number) {
    case 18: out = call_number(); return true;
    case 21: out = vec_take(taglist_get(5, vec_copy(station_strings_state().strings[7]))); return true;
    case 31: out = std::to_string(s.record); return true;
    case 33:
      if (a.first != 0) return false;
      out = std::to_string(s.record);
      return true;
    case 37: out = last_call_part(a.first); return true;
    case 57: out = telephone_added_record(a.first, a.text); return true;
    default: return false;
  }
}

}  // namespace

bool overlay_kept_value(std::string& out) {
  if (stack_empty()) return false;
  // Read, not taken: the question's store takes its item off the stack as
  // it does every question's.
  out = stack_offer();
  return true;
}

bool overlay_table_value(int number, const ComputedAction& a, std::string& out) {
  const EngineState& e = engine_state();
  if (e.cati_flag && telephone_value(number, a, out)) return true;
  switch (number) {
    case 0: case 43: out = summary(number, a); return true;
    case 1: out = std::to_string(keys_read()); return true;
    case 44: out = std::to_string(keys_read() + e.total_keys); return true;
    case 2: out = std::to_string(elapsed()); return true;
    case 45: out = std::to_string(elapsed() + e.total_seconds); return true;
    case 3: out = memory_item(1); return true;
    case 20:
      if (a.letter4 != 'Q') return false;
      out = quota_full_any() ? "0" : "1";
      return true;
    case 22: out = day_search_start(a); return true;
    case 23: out = day_search_busy(a); return true;
    case 24: case 25: out = day_search_gap(number, a); return true;
    case 28:
      overlay_state().call_outcome = a.first;
      overlay_state().outcome_question = a.second;
      out = std::to_string(a.first);
      return true;
    case 31: out = "0"; return true;  // no sample record outside telephone interviewing
    case 33: out = memory_value(a.first); return true;
    case 35:
      // Its text stands in the status window while the interview goes on;
      // a replay that shows nothing shows nothing of it either.
      if (walker_state().replay_state != 9) engine_status(kPanelOverlayStatusText, {question_text_expand(a.text)});
      out = " ";
      return true;
    case 49: out = search_value(a); return true;
    case 56: out = quota_full_any() ? "1" : "0"; return true;
    case 58: out = memory_replace(a.first, a.text); return true;
    default: return false;
  }
}

}  // namespace zq
