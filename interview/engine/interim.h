// The interview engine's entries in the program.
#pragma once

namespace zq {

// Registers the engine's modules (ENTRY, TESTMODE) with the dispatcher.
void interview_register();

}  // namespace zq
