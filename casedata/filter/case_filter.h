// The case filter of an analysis module: the condition a case must meet to
// be taken (a job list entry's filter, the filter typed in a dialog). The
// module sets it before it reads the cases of a data file and tests each
// case it has loaded.
#pragma once

#include <string>
#include <string_view>

namespace zq {

struct CaseFilterState {
  std::string filter;   // empty: every case is taken
  int result = 1;       // the result of the last test
};
CaseFilterState& case_filter_state();
void case_filter_reset();

void case_filter_set(std::string_view filter);
// 1 when no case filter is set, else the result of the filter over the
// loaded case's answers; the result is kept in the state.
int case_filter_test();

}  // namespace zq
