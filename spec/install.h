// The specification subsystem's install call.
#pragma once

namespace zq {

// Registers the specification modules (QUESPRINT, CVTEXT, VALQUES,
// DOCPRINT, SPGEN, JUMPMAP, INCDEF) and fills the questionnaire service the
// shell calls.
void spec_install();

}  // namespace zq
