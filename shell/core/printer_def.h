// The printer record handed to the run time: the print layer's printer
// definition (where printing goes, the start and end texts, the default
// font's selection) and the text writer's printer codes, one entry per font
// (its selection string to start it, the emphasis strings as attribute 0
// and the second pair as attribute 1; the default font is current).
#pragma once

#include "shell/core/startup.h"

namespace zq {

void printer_definition_apply(const PrinterTable& p);
// Releases the text writer's printer codes.
void printer_codes_free();

}  // namespace zq
