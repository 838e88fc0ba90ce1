// The questionnaire specification's entries in the program.
#pragma once

namespace zq {

// Registers the specification modules (QUESPRINT, CVTEXT, VALQUES,
// DOCPRINT, SPGEN, JUMPMAP, INCDEF) and the services the shell calls.
void spec_register();

}  // namespace zq
