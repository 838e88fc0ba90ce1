// The case filter of an analysis module.
#include "casedata/filter/case_filter.h"

#include "casedata/filter/filter.h"

namespace zq {

namespace {
CaseFilterState g_case_filter;
}

CaseFilterState& case_filter_state() { return g_case_filter; }
void case_filter_reset() { g_case_filter = CaseFilterState{}; }

void case_filter_set(std::string_view filter) { g_case_filter.filter = std::string(filter); }

int case_filter_test() {
  CaseFilterState& s = g_case_filter;
  // An empty filter takes the case without evaluating anything. The result is stored as well as
  // returned, so the state keeps it until the next test or reset.
  s.result = s.filter.empty() ? 1 : filter_true(s.filter) ? 1 : 0;
  return s.result;
}

}  // namespace zq
