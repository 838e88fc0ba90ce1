// The export and field-transfer subsystem's entries in the program.
#pragma once

namespace zq {

// Registers the export modules (IMPORT, EXPORT, EXTRACT, CAPIGET, REVAVAR,
// RADEVOR) with the dispatcher.
void export_register();

}  // namespace zq
