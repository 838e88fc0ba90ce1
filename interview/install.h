// The interview engine's install call.
#pragma once

namespace zq {

// Registers the engine's modules (ENTRY, TESTMODE) and fills the engine
// service the shell calls.
void interview_install();

}  // namespace zq
