// The tabulation subsystem's entries in the program.
#pragma once

namespace zq {

// Registers the tabulation modules (PINSTALL, RECODE, ANALYSE, INVERT,
// TABWEIGHT, TAB, TABSEQ, TABINV, PRINT, VALTAB, HOLECOUNT) and the
// services the shell calls.
void tab_register();

}  // namespace zq
