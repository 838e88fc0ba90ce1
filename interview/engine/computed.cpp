/*
 * Works out the answers of questions that the program fills in itself. action_of reads a
 * question's action record, compute picks the value by the action's number, and computed_answer
 * puts the text into the engine's line and returns its length. Values come from the clock, the
 * interview's start, other answers, arithmetic or date expressions, the data file and, for the
 * overlay numbers, a hook. The stored flag, set for mode 2, runs through all reading of answers
 * and decides whether a leading blank code counts as no answer.
 */
#include "interview/engine/computed.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "interview/engine/positions.h"
#include "interview/engine/state.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "shell/core/jobs.h"
#include "shell/input/linefields.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"

namespace zq {

namespace {

// The overlay hook may be unset; overlay numbers then give an empty text.
ComputedHooks g_hooks;

using Action = ComputedAction;

// Reads field k as a number of width w; a field beyond the record's end or without digits gives 0.
int number_field(std::string_view rec, int k, int w) {
  size_t col = static_cast<size_t>(field_col_w(k, w));
  if (col >= rec.size()) return 0;
  return std::atoi(std::string(rec.substr(col, static_cast<size_t>(w))).c_str());
}

// Loads the question through load_qrec, so qrec_state holds this question afterwards. The first
// item of kind 'A' decides and later ones are not looked at. If its record cannot be read, the
// action still counts as found, with its number set and the other fields at their defaults.
Action action_of(int qn) {
  Action a;
  if (!load_qrec(qn)) return a;
  const QuestionRecordState& r = qrec_state();
  for (int k = 1; k < r.item_count; ++k) {
    QItem it = qrec_item_at(k);
    if (it.kind != 'A') continue;
    a.found = true;
    a.number = it.first;
    std::string rec;
    if (!vq_record(it.record, rec)) return a;
    int w = loaded_questionnaire().width;
    size_t c2 = static_cast<size_t>(field_col_w(2, w));
    a.letter = c2 < rec.size() ? rec[c2] : ' ';
    size_t c4 = static_cast<size_t>(field_col_w(4, w)), c10 = static_cast<size_t>(field_col_w(10, w));
    a.letter4 = c4 < rec.size() ? rec[c4] : ' ';
    a.letter10 = c10 < rec.size() ? rec[c10] : ' ';
    a.first = number_field(rec, 3, w);
    a.second = number_field(rec, 5, w);
    size_t c11 = static_cast<size_t>(field_col_w(11, w));
    a.text = c11 < rec.size() ? rec.substr(c11) : std::string();
    while (!a.text.empty() && a.text.back() == ' ') a.text.pop_back();
    return a;
  }
  return a;
}

std::string number_text(int64_t v) { return std::to_string(v); }

DateParts parts_of_minutes(int32_t minutes) {
  DateParts p;
  CalendarRec r;
  minutes_to_date(minutes, &r);
  p.year = r.year;
  p.month = r.month;
  p.day = r.day;
  p.weekday = r.weekday;
  p.minutes = minutes;
  return p;
}

// Three date numbers in the installation's date order.
std::string ordered(const DateParts& d, char sep) {
  // These numbers are not padded, unlike those of date_text_today: 5 March 2024 in the default
  // order gives 5/3/2024.
  int f[3];
  switch (rt_config().date_format) {
    case 1: f[0] = d.month, f[1] = d.day, f[2] = d.year; break;
    case 2: f[0] = d.year, f[1] = d.month, f[2] = d.day; break;
    default: f[0] = d.day, f[1] = d.month, f[2] = d.year; break;
  }
  return std::to_string(f[0]) + sep + std::to_string(f[1]) + sep + std::to_string(f[2]);
}

// Today's date text: dd/mm/yyyy in the date order, two digits each but the year.
std::string date_text_today() {
  DateParts d = parts_of_minutes(time_to_minutes(time_now()));
  char b[32];
  switch (rt_config().date_format) {
    case 1: std::snprintf(b, sizeof b, "%02d/%02d/%04d", d.month, d.day, d.year); break;
    case 2: std::snprintf(b, sizeof b, "%04d/%02d/%02d", d.year, d.month, d.day); break;
    default: std::snprintf(b, sizeof b, "%02d/%02d/%04d", d.day, d.month, d.year); break;
  }
  return b;
}

// A date text of a question's answer, as the minute count of its day; -1 none.
int32_t answer_date(int qn, bool stored) {
  std::string t = answer_value_text(qn, stored);
  if (t.empty()) return -1;
  return parse_date_text(t, installation_century());
}

// For mode 2 the answer is the blank code itself and the hook is not asked.
std::string overlay(int number, int mode) {
  if (mode == 2) return std::string(1, static_cast<char>(code_chars().blank));
  return g_hooks.overlay_field ? g_hooks.overlay_field(number) : std::string();
}

// None of these numbers has a case of its own in compute, whose default branch asks here; a number
// in neither place gives an empty text.
bool is_overlay_number(int n) {
  static const int kOverlay[] = {0,  1,  2,  3,  18, 19, 20, 21, 22, 23, 24, 25, 28, 29, 30, 31,
                                 33, 35, 36, 37, 40, 43, 44, 45, 49, 50, 51, 55, 56, 57, 58};
  for (int v : kOverlay)
    if (v == n) return true;
  return false;
}

// The data file's date and time, as a time value.
uint32_t data_file_time() {
  const EngineState& e = engine_state();
  // A result of 0 stands for no file or no readable time, and compute turns it into an empty text.
  if (!e.case_handle || e.case_handle->path.empty()) return 0;
  struct stat st {};
  if (stat(e.case_handle->path.c_str(), &st) != 0) return 0;
  struct tm t {};
  time_t s = st.st_mtime;
  localtime_r(&s, &t);
  // The minute count drops the seconds, so they are added back to the time value.
  return minutes_to_time(date_to_minutes(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min)) +
         static_cast<uint32_t>(t.tm_sec);
}

// Items are counted from 1: item 2 of "a,b,c" is "b". A number below 1 or past the last item gives
// an empty text.
std::string list_item(std::string_view list, int n) {
  size_t from = 0;
  for (int k = 1; from <= list.size(); ++k) {
    size_t comma = list.find(',', from);
    if (k == n) return std::string(list.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return {};
}

std::string compute(const Action& a, int mode) {
  const EngineState& e = engine_state();
  bool stored = mode == 2;
  DateParts d = interview_date();
  // For actions 6 to 13 a date expression replaces the interview's date. When it gives no valid
  // date, date_value leaves d alone and the interview's date stands.
  if (!a.text.empty() && (a.number >= 6 && a.number <= 13)) date_value(a.text, d, stored);
  switch (a.number) {
    case 4: return number_text(rt_config().station);
    case 5: return e.job_title;
    case 6: return number_text(d.minutes / 1440);
    case 7: return number_text(d.year);
    case 8: return number_text(d.year % 100);
    case 9: return number_text(d.month);
    case 10: return number_text(d.day);
    case 11: return number_text(d.weekday + 1);
    case 12: return ordered(d, '/');
    case 13: return number_text(d.minutes / 1440);
    case 14: return expression_answer(a.text, stored);
    // The zero padding keeps the columns fixed: in the default order 5 March 2024 is "05/03/2024",
    // so this action gives "05", the next "03", and action 17 without a length "05/03".
    case 15: return date_text_today().substr(0, 2);
    case 16: return date_text_today().substr(3, 2);
    case 17: return date_text_today().substr(0, static_cast<size_t>(a.first ? a.first : 5));
    case 26: {
      int32_t then = answer_date(a.first, stored);
      if (then < 0) return {};
      int32_t today = time_to_minutes(time_now()) / 1440;
      // Both end days count: a date of today gives 1, yesterday 2.
      return number_text(today - then / 1440 + 1);
    }
    case 27: return number_text(e.start_value);
    case 34: return answer_value_text(a.first, stored);
    // Copied out of the line, since computed_answer then overwrites that same line with the
    // result.
    case 38: return std::string(last_item(e.line));
    case 39: {
      int32_t then = answer_date(a.first, stored);
      if (then < 0) return {};
      // Inside a loop the iteration is added as days: 5 March in iteration 3 gives 8 March.
      // Outside a loop the date stays as answered.
      int loop = e.cur_loop ? e.loop_iter.get(e.cur_loop) : 0;
      DateParts p = parts_of_minutes(then + loop * 1440);
      return ordered(p, '/');
    }
    case 41: {
      int32_t now = time_to_minutes(time_now());
      // Minutes since midnight: 14:30 gives 870.
      return number_text(now % 1440);
    }
    case 46: return number_text(e.interview_count);
    case 47: return era_date(d.year, d.month, d.day);
    case 48: {
      uint32_t t = data_file_time();
      return t ? time_text(t) : std::string();
    }
    case 52: return list_item(answer_value_text(a.first, stored), a.second);
    case 53: return e.case_handle ? number_text(e.case_handle->case_count) : std::string();
    case 54: return e.case_handle ? number_text(e.case_handle->current_case) : std::string();
    default: return is_overlay_number(a.number) ? overlay(a.number, mode) : std::string();
  }
}

}  // namespace

ComputedHooks& computed_hooks() { return g_hooks; }

DateParts interview_date() {
  const EngineState& e = engine_state();
  // Tied to the interview's start when one is set, so the date does not change if the interview
  // runs past midnight. The actions that use time_now follow the clock instead.
  int64_t seconds = e.start_seconds ? e.start_seconds : local_now().seconds;
  int32_t minutes = static_cast<int32_t>((seconds + kSecondsYear0To1970) / 60);
  return parts_of_minutes(minutes);
}

std::string era_date(int year, int month, int day) {
  char letter = 'M';
  int base = 1867;
  era_of_date(year, month, day, &letter, &base);
  // The base is the year before the era's first, so that first year counts as 1. With letter M and
  // base 1867, 2 May 1900 becomes M33/5/2.
  return std::string(1, letter) + std::to_string(year - base) + "/" + std::to_string(month) + "/" + std::to_string(day);
}

std::string answer_text_item(int qn) {
  const EngineState& e = engine_state();
  if (qn < 1 || static_cast<size_t>(qn) >= e.q_answer.size()) return {};
  return std::string(last_item(e.q_answer[static_cast<size_t>(qn)]));
}

std::string answer_value_text(int qn, bool stored) {
  if (qn == 0) return {};
  std::string t = answer_text_item(qn);
  // An answer that begins with the blank code counts as no answer here; a caller that asks for the
  // stored form gets the code itself.
  if (!stored && !t.empty() && static_cast<uint8_t>(t[0]) == code_chars().blank) return {};
  return t;
}

// t is a time of day in seconds. A negative difference means midnight has passed: from 86000 to
// 100 is -85900, and adding 86400 gives 500. Spans of a day or more cannot be told apart. The
// result is also left in the engine's elapsed field.
int elapsed_seconds(int t) {
  int now = static_cast<int>(((local_now().seconds % 86400) + 86400) % 86400);
  int v = now - t;
  if (v < 0) v += 86400;
  engine_state().elapsed = v;
  return v;
}

namespace {

// A term of an arithmetic expression at i (moved past it): a question's
// answer (Qn) or a number; false when none starts there.
bool expression_term(std::string_view x, size_t& i, bool stored, double& value) {
  // The caller must ensure that i is inside the text, as x[i] is read unchecked.
  bool question = x[i] == 'Q' || x[i] == 'q';
  size_t from = question ? i + 1 : i;
  // At most nine digits are taken, which keeps the number within an int.
  size_t to = from;
  while (to < x.size() && to - from < 9 && x[to] >= '0' && x[to] <= '9') ++to;
  // A Q without a number is no term; i stays where it was and the caller steps over the letter.
  if (to == from) return false;
  int n = std::atoi(std::string(x.substr(from, to - from)).c_str());
  value = question ? std::strtod(answer_value_text(n, stored).c_str(), nullptr) : n;
  i = to;
  return true;
}

std::string number_shown(double v) {
  if (!std::isfinite(v)) return "0";
  // Whole numbers below 1e15 are shown without a point; the limit keeps the cast to int64_t in
  // range.
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<int64_t>(v));
  char b[48];
  // Four decimals at most: 2.5 is printed as 2.5000 and stripped back to 2.5. The point ends the
  // stripping of zeros, so zeros of the whole part survive.
  std::snprintf(b, sizeof b, "%.4f", v);
  std::string t = b;
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t;
}

}  // namespace

// Works strictly from left to right with no precedence: 2+3*4 gives 20, not 14. Characters that
// are neither term nor operator are skipped, and of several operators in a row the last one
// counts.
std::string expression_answer(std::string_view x, bool stored) {
  double acc = 0;
  char op = '+';
  for (size_t i = 0; i < x.size();) {
    double term = 0;
    if (!expression_term(x, i, stored, term)) {
      if (std::string_view("+-*/").find(x[i]) != std::string_view::npos) op = x[i];
      ++i;
      continue;
    }
    switch (op) {
      case '-': acc -= term; break;
      case '*': acc *= term; break;
      // Division by zero makes the running value 0 and the rest of the expression goes on from
      // there.
      case '/': acc = term == 0 ? 0 : acc / term; break;
      default: acc += term; break;
    }
    op = '+';
  }
  return number_shown(acc);
}

int32_t date_value(std::string_view x, DateParts& parts, bool stored) {
  // In the default order "1/3/2024 +7" fills day 1, month 3 and year 2024; the space closes the
  // year, so 7 becomes a day offset and the result is 8 March 2024. Without that space the 7 would
  // be added to the year.
  int values[3] = {0, 0, 0};
  int part = 0, sign = 1;
  int64_t offset = 0;
  bool in_term = false;
  int64_t term = 0;
  auto close_term = [&] {
    // Returning before the reset keeps a sign that was read ahead of a space, so "- 7" still
    // subtracts.
    if (!in_term) return;
    if (part < 3) values[part] += static_cast<int>(sign * term);
    else offset += sign * term;
    in_term = false;
    term = 0;
    sign = 1;
  };
  for (size_t i = 0; i < x.size(); ++i) {
    char c = x[i];
    if (c == 'T') break;
    if (c == 'X') continue;
    if (c == '+' || c == '-') {
      close_term();
      sign = c == '-' ? -1 : 1;
      continue;
    }
    if (c == 'Q' || c == 'q') {
      int qn = 0;
      while (i + 1 < x.size() && x[i + 1] >= '0' && x[i + 1] <= '9' && qn < 100000) qn = qn * 10 + (x[++i] - '0');
      term = std::atoi(answer_value_text(qn, stored).c_str());
      in_term = true;
      continue;
    }
    if (c >= '0' && c <= '9') {
      term = term * 10 + (c - '0');
      in_term = true;
      continue;
    }
    if (c == ' ' || c == '/') {
      bool had = in_term;
      close_term();
      // Moves on only when a term was closed, so repeated spaces do not skip a date part.
      if (had && part < 3) ++part;
    }
  }
  close_term();
  DateParts p;
  switch (rt_config().date_format) {
    case 1: p.month = values[0], p.day = values[1], p.year = values[2]; break;
    case 2: p.year = values[0], p.month = values[1], p.day = values[2]; break;
    default: p.day = values[0], p.month = values[1], p.year = values[2]; break;
  }
  if (p.year > 0 && p.year < 100) p.year += installation_century();
  int32_t m = date_to_minutes(p.year, p.month, p.day, 0, 0);
  // On failure parts is left untouched, which compute relies on to keep the interview's date.
  if (m <= 0 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31) return -1;
  // The offset is applied to the finished date, not to the day field, so it crosses month ends: 30
  // April with +7 becomes 7 May.
  parts = parts_of_minutes(m + static_cast<int32_t>(offset) * 1440);
  return parts.minutes / 1440;
}

// A question without an action gets a blank when it is open and "0" otherwise. Action 42 leaves
// the line as it already stands.
int computed_answer(int mode) {
  EngineState& e = engine_state();
  Action a = action_of(e.cur_qn);
  if (!a.found) {
    e.line = e.cur_qflags & kQOpen ? " " : "0";
    return static_cast<int>(e.line.size());
  }
  if (a.number == 42) return static_cast<int>(e.line.size());
  e.line = compute(a, mode);
  return static_cast<int>(e.line.size());
}

ComputedAction computed_action(int qn) { return action_of(qn); }

bool computed_is_overlay(int qn) {
  Action a = action_of(qn);
  return a.found && is_overlay_number(a.number);
}

}  // namespace zq
