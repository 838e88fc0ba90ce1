// The case data subsystem's install call.
#pragma once

namespace zq {

// Registers the maintenance modules (CLEAN, RECOVER, INIT, BEDIT, CARDDEF)
// and fills the case-data services the shell calls, and the journal's
// (journal_register of shell/journal).
void casedata_install();

}  // namespace zq
