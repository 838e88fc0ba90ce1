// The case data files' entries in the program.
#pragma once

namespace zq {

// Registers the maintenance modules (CLEAN, RECOVER, INIT, BEDIT, CARDDEF)
// and the case-data services the shell calls.
void casedata_register();

}  // namespace zq
