// The tabulation subsystem's install call.
#pragma once

namespace zq {

// Registers the tabulation modules (PINSTALL, RECODE, ANALYSE, INVERT,
// TABWEIGHT, TAB, TABSEQ, TABINV, PRINT, VALTAB, HOLECOUNT).
void tab_install();

}  // namespace zq
