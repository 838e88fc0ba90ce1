// The case data subsystem's install call.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zq {

// Registers the maintenance modules (CLEAN, RECOVER, INIT, BEDIT, CARDDEF)
// and fills the case-data services the shell calls, and the journal's
// (journal_register of shell/journal).
void casedata_install();

// The editor's layout conditions (installed as the line cursor's evaluator):
// a filter over the field values of the current line, field n answering as
// question n.
bool layout_condition(std::string_view condition);

// The editor's renumbering scanner (installed as its filter hook): where
// the digits of each question number of a filter begin (from 0), as the
// syntax check's walk reports them, up to its first fault.
std::vector<size_t> filter_question_refs(std::string_view filter);

}  // namespace zq
