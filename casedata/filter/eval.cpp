// Evaluation: filter_eval and the evaluations built on it.
#include <algorithm>
#include <cstdio>

#include "casedata/answers/codechars.h"
#include "casedata/filter/program.h"
#include "casedata/filter/walker.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"

namespace zq {

namespace {

// Runs one filter text against the answers and leaves the outcome in a shared state, which the
// wrappers then read back. An evaluation clears the earlier results, puts any override in place,
// runs the compiled steps or the walker on one Walker object and copies its findings out. Facility
// parts and sample records take the same path, with a callback that says where a question's field
// lies in the override text. The next evaluation overwrites the results, so callers must read them
// first.
constexpr int kTraceFilters = 1000;
constexpr int kSmsMissingItem = 48;
constexpr int kSmsUnknownValue = 49;

FilterState g_filter;
const SmsRecordFacts* g_sms = nullptr;  // the record of sms_filter_match in progress

// Tests for exactly 1000: a higher trace level does not turn this trace on.
bool tracing() { return rt_config().trace_level == kTraceFilters; }

// The override of one evaluation, put back as it was afterwards (nothing
// to do for an evaluation without one).
class OverrideScope {
 public:
  // An empty text with a callback still counts as an override, which is how a field of length 0
  // can be evaluated.
  OverrideScope(std::string_view text, AnswerCallback callback) : active_(!text.empty() || callback) {
    if (!active_) return;
    AnswersState& a = answers_state();
    saved_overridden_ = a.overridden;
    saved_text_ = std::move(a.override_text);
    saved_callback_ = a.callback;
    a.overridden = true;
    a.override_text = std::string(text);
    a.callback = callback;
  }
  ~OverrideScope() {
    if (!active_) return;
    AnswersState& a = answers_state();
    a.overridden = saved_overridden_;
    a.override_text = std::move(saved_text_);
    a.callback = saved_callback_;
  }
  // A copy would put the saved values back a second time, from a text already moved away.
  OverrideScope(const OverrideScope&) = delete;
  OverrideScope& operator=(const OverrideScope&) = delete;

 private:
  bool active_;
  bool saved_overridden_ = false;
  std::string saved_text_;
  AnswerCallback saved_callback_ = nullptr;
};

void report_refusal(std::string_view filter, const filter_detail::Walker& w) {
  if (!filter.empty() && filter[0] == 'F') {
    out_printf("\nF facility in filter absent");
    return;
  }
  // The view need not end in a zero, which %s relies on, so the text is copied.
  std::string text(filter);
  out_printf("\nThe condition %s is taken as false: %s at position %d", text.c_str(), w.why, w.error);
}

}  // namespace

FilterState& filter_state() { return g_filter; }
// The fresh state has ops_loaded false, so the next evaluation loads the operator characters
// again.
void filter_reset() {
  g_filter = FilterState{};
  g_sms = nullptr;
  filter_detail::compiled_filters_clear();
}

int filter_eval(std::string_view filter, std::string_view override, AnswerCallback callback) {
  FilterState& s = g_filter;
  if (!s.ops_loaded) filter_ops_load();
  const bool traced = tracing();
  if (traced) out_printf("\nevaluating %s", std::string(filter).c_str());
  // Cleared before anything can stop the evaluation, so that both early returns leave a false
  // result and no matches of an earlier filter.
  s.global_result = 0;
  s.error_pos = 0;
  if (!s.error.empty()) s.error.clear();
  s.u_count = 0;
  s.matches.clear();
  std::fill(std::begin(s.match_count), std::end(s.match_count), 0);
  if (!s.ops_valid) {
    s.error_pos = 1;
    s.error = "the operator characters of the installation collide";
    return 1;
  }
  // Has to outlive the run below, which reads the answers; its destructor restores them on either
  // return.
  OverrideScope scope(override, callback);
  filter_detail::Walker w(filter, s.ops, false);
  w.sms = g_sms;
  bool value = false;
  bool ok = true;
  using filter_detail::FilterForm;
  // A form of kind Walker belongs to a text that could not be compiled: the walker runs it to find
  // the reason and the position.
  const filter_detail::CompiledFilter* compiled = s.walker_only ? nullptr : &filter_detail::compiled_filter(filter, s.ops);
  if (compiled && compiled->form != FilterForm::Walker)
    filter_detail::compiled_run(*compiled, w, value);
  else
    ok = w.run(value);
  // The positions count within the whole filter text, so the text is kept along with them.
  if (w.facility_from) {
    s.facility_filter = std::string(filter);
    s.facility_from = w.facility_from;
    s.facility_to = w.facility_to;
  }
  if (!ok) {
    s.error_pos = w.error;
    s.error = w.why;
    report_refusal(filter, w);
    return w.error;
  }
  s.global_result = value ? 1 : 0;
  s.u_count = w.u_count;
  if (w.matched) {
    s.matches = w.top_matches;
    std::copy(std::begin(w.match_count), std::end(w.match_count), std::begin(s.match_count));
  }
  if (traced) out_printf("\nglobal result = %d", s.global_result);
  return 0;
}

// The returned position can be dropped: an evaluation that stopped has left global_result at 0.
bool filter_true(std::string_view filter, std::string_view override, AnswerCallback callback) {
  filter_eval(filter, override, callback);
  return g_filter.global_result == 1;
}

// A filter that holds without a matched part also gives 0, so 0 alone does not mean false.
int filter_match(std::string_view filter) {
  if (!filter_true(filter)) return 0;
  return static_cast<int>(g_filter.matches.size());
}

namespace {
int g_facility_length = 0;
// Gives the whole override as the field, whichever question is asked for; filter_facility sets the
// length just before it evaluates.
bool facility_callback(int, int& start, int& length) {
  start = 1;
  length = g_facility_length;
  return true;
}
}  // namespace

// Puts qn in front of the marked part and evaluates that as a filter. With qn 5, a part "(1)",
// from 3 and to 7 the text is "5(1)", tested against the 7 - 3 - 1 = 3 characters at positions 3
// to 5.
int filter_facility(int qn, int from, int to) {
  FilterState& s = g_filter;
  if (s.facility_from == 0 || s.facility_filter.empty()) return 0;
  std::string part = s.facility_filter.substr(static_cast<size_t>(s.facility_from - 1),
                                              static_cast<size_t>(s.facility_to - s.facility_from));
  std::string text = std::to_string(qn) + part;
  std::string_view answer = answer_field(qn);
  size_t at = static_cast<size_t>(std::max(from, 1) - 1);
  size_t n = static_cast<size_t>(std::max(to - from - 1, 0));
  // substr throws for a start beyond the text, so a position past the answer gives an empty piece
  // instead.
  std::string piece(at < answer.size() ? answer.substr(at, n) : std::string_view{});
  // The inner evaluation clears the result and the matches, so the whole state is copied and put
  // back.
  FilterState saved = s;
  g_facility_length = static_cast<int>(piece.size());
  filter_eval(text, piece.empty() ? std::string_view(" ", 0) : std::string_view(piece), facility_callback);
  int result = s.global_result;
  s = saved;
  return result;
}

// ---- Sample records ----

namespace {

// Finds item qn by stepping over qn - 1 end marks. With / as the mark, "ab/cde/" gives question 2
// the start 4 and the length 3.
bool sms_answer_callback(int qn, int& start, int& length) {
  const std::string& t = answers_state().override_text;
  const char end = static_cast<char>(code_chars().end);
  size_t from = 0;
  for (int i = 1; i < qn; ++i) {
    size_t at = t.find(end, from);
    // Too few items: the error is logged and an empty field just behind the text is given, so the
    // evaluation goes on.
    if (at == std::string::npos) {
      if (g_sms && g_sms->log_error) g_sms->log_error(g_sms->record, kSmsMissingItem, qn);
      start = static_cast<int>(t.size()) + 1;
      length = 0;
      return true;
    }
    from = at + 1;
  }
  // The last item may lack its end mark and then runs to the end of the text.
  size_t to = t.find(end, from);
  start = static_cast<int>(from) + 1;
  length = static_cast<int>((to == std::string::npos ? t.size() : to) - from);
  return true;
}

}  // namespace

namespace {

// n characters of a time's text from at, or the blank mark when the time
// has no text: a record never called has the stamp 0, which has none.
std::string time_part(uint32_t time, size_t at, size_t n) {
  // The text must cover the whole stretch: 8 characters from offset 9 need at least 17.
  std::string text = time_text(time);
  if (text.size() < at + n) return std::string(1, static_cast<char>(code_chars().blank));
  return text.substr(at, n);
}

}  // namespace

bool filter_detail::sms_record_value(const SmsRecordFacts& r, int qn, std::string& out) {
  CalendarRec stamp;
  minutes_to_date(time_to_minutes(r.stamp), &stamp);
  CalendarRec now;
  minutes_to_date(time_to_minutes(time_now()), &now);
  switch (qn) {
    case 0:
    case 21: out = std::to_string(r.fixed_word ? r.fixed_word(r.record, qn) : 0); return true;
    case 7: out = std::to_string(stamp.weekday); return true;
    // No leading zero: 2005 gives "5".
    case 8: out = std::to_string(stamp.year % 100); return true;
    case 9: out = std::to_string(stamp.month); return true;
    case 10: out = std::to_string(stamp.day); return true;
    case 11: out = std::to_string(stamp.hour); return true;
    case 12: out = time_part(r.stamp, 9, 8); return true;  // the date part, in the date order
    case 15: out = std::to_string(now.hour); return true;
    case 16: out = std::to_string(now.minute); return true;
    case 17: out = time_part(time_now(), 0, 5); return true;
    default: break;
  }
  if (r.log_error) r.log_error(r.record, kSmsUnknownValue, qn);
  out = std::string(1, static_cast<char>(code_chars().blank));
  return true;
}

// An empty filter returns before any evaluation and leaves the shared results as they were.
bool sms_filter_match(std::string_view filter, std::string_view override, const SmsRecordFacts& record) {
  if (filter.empty()) return true;
  const SmsRecordFacts* outer = g_sms;
  g_sms = &record;
  // An own copy, since the override scope moves the current override text away, and the caller's
  // view could point into it.
  std::string text(override);
  filter_eval(filter, text.empty() ? std::string_view(" ", 0) : std::string_view(text), sms_answer_callback);
  // Put back rather than set to null, so that a match begun inside another one leaves the outer
  // record in place.
  g_sms = outer;
  return g_filter.global_result == 1;
}

}  // namespace zq
