// Testing conditions, and the faults of the quota layer: each written to the
// station's error log at once, and shown (a window and a key) only when a
// person is at the station and no transaction is open, so that nobody waits
// for a key while this station holds the cells of other stations' counts.
#include <cstdio>

#include "casedata/filter/filter.h"
#include "runtime/core/errors.h"
#include "runtime/files/msgfile.h"
#include "runtime/net/netshell.h"
#include "sample/quota/quota_internal.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

QuotaState g_quota;

// A multiple condition ("M" ... "+" filter) as the filter language tests
// it: the filter behind the "+" as a matched part. Also the offset of that
// filter in the condition, to report a fault's position in the text as
// written.
std::string as_tested(std::string_view filter, size_t& offset) {
  offset = 0;
  if (filter.empty() || filter[0] != 'M') return std::string(filter);
  size_t plus = filter.find('+');
  offset = plus == std::string_view::npos ? 1 : plus + 1;
  return "(M" + std::string(filter.substr(offset)) + ")";
}

// The fault as a line of the station's error log (what its window says).
std::string log_line(const PanelCall& panel, const std::string& text, int32_t a, int32_t b) {
  std::string n = std::to_string(a), m = std::to_string(b);
  if (&panel == &kPanelQuotaCellCondition)
    return "Quota cell " + n + ": the condition " + text + " does not parse at character " + m + "; it counts nothing";
  if (&panel == &kPanelQuotaTableCondition)
    return "Quota table " + n + ": the condition " + text + " does not parse at character " + m + "; it matches nothing";
  if (&panel == &kPanelQuotaTableBad)
    return "Quota table " + n + " (record " + m + ") is damaged and is not counted: " + text;
  return text + ": record " + n + " of a chain of quota cells is not a quota cell (kind " + m +
         "); the cells after it are not counted";
}

}  // namespace

QuotaState& quota_state() { return g_quota; }
void quota_reset() { g_quota = QuotaState{}; }

namespace quota_detail {

bool Tester::parses(std::string_view filter, const PanelCall& what, int number) const {
  if (filter.empty()) return true;
  size_t offset = 0;
  int at = filter_check(as_tested(filter, offset), 0);
  if (at == 0) return true;
  int written = offset ? std::max(1, std::abs(at) - 2 + static_cast<int>(offset)) : std::abs(at);
  fault(what, std::string(filter), number, written);
  return false;
}

bool Tester::holds(std::string_view filter, const PanelCall& what, int number) const {
  if (filter.empty()) return true;
  if (!parses(filter, what, number)) return false;
  size_t offset = 0;
  std::string tested = as_tested(filter, offset);
  return facts ? sms_filter_match(tested, record_text, *facts) : filter_true(tested);
}

void fault(const PanelCall& panel, std::string text, int32_t a, int32_t b) {
  std::string key = std::to_string(panel.msg) + " " + std::to_string(a) + " " + std::to_string(b) + " " + text;
  for (const std::string& s : g_quota.seen)
    if (s == key) return;
  g_quota.seen.push_back(key);
  if (std::FILE* log = station_line()) {
    std::fprintf(log, "%s\n", log_line(panel, text, a, b).c_str());
    std::fclose(log);
  }
  g_quota.faults.push_back({&panel, std::move(text), a, b});
}

void walk_begin() { g_quota.seen.clear(); }

void walk_end() {
  if (!tts_in_transaction()) quota_faults_show();
}

}  // namespace quota_detail

void quota_faults_show() {
  std::vector<QuotaFault> faults = std::move(g_quota.faults);
  g_quota.faults.clear();
  if (!sms_person_present() || !msg_file_open()) return;
  // Each panel takes its values in the order its text names them.
  for (QuotaFault& f : faults) {
    StrVar text(vec_copy(f.text));
    if (f.panel == &kPanelQuotaNotCell) form_window(*f.panel, {text, f.a, f.b});
    else if (f.panel == &kPanelQuotaTableBad) form_window(*f.panel, {f.a, f.b, text});
    else form_window(*f.panel, {f.a, text, f.b});
  }
}

}  // namespace zq
