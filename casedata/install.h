// The case data subsystem's install call.
#pragma once

namespace zq {

// Registers the maintenance modules (CLEAN, RECOVER, INIT, BEDIT, CARDDEF)
// and fills the case-data services the shell calls (and, until the journal
// installs its own, the journal's).
void casedata_install();

}  // namespace zq
