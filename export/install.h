// The export and field-transfer subsystem's install call.
#pragma once

namespace zq {

// Registers the export modules (IMPORT, EXPORT, EXTRACT, CAPIGET, REVAVAR,
// RADEVOR).
void export_install();

}  // namespace zq
