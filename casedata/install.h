// The case data subsystem's install call.
#pragma once

#include <string_view>

namespace zq {

// Registers the maintenance modules (CLEAN, RECOVER, INIT, BEDIT, CARDDEF)
// and fills the case-data services the shell calls, and the journal's
// (journal_register of shell/journal).
void casedata_install();

// The editor's layout conditions (installed as the line cursor's evaluator):
// a filter over the field values of the current line, field n answering as
// question n.
bool layout_condition(std::string_view condition);

}  // namespace zq
