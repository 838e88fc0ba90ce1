// Telephone interviewing as ENTRY's case loop (interview/phone).
#pragma once

namespace zq {

// The calls of a telephone ENTRY: join, each record on the call screen,
// its interview or outcome, and the leave.
void telephone_loop();
// Gives the station side what it asks of the interview.
void telephone_install();

}  // namespace zq
