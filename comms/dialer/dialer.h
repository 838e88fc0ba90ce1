// The dialer as the station side and the call screen call it. There is no
// modem here yet: every call answers that nothing was dialed, and the
// interviewer dials by hand from the call screen. The modem's serial port
// and the dial scripts fill these calls in place.
#pragma once

#include <string_view>

namespace zq {

// The answer of a call that did nothing.
constexpr int kNothingDialed = 255;

// Dials a telephone number: kNothingDialed (dial by hand).
int dial_number(std::string_view number);
// Hangs the modem up after a call: kNothingDialed.
int modem_hangup();
// Runs the dial script's log-off section and closes the port:
// kNothingDialed.
int modem_logoff();
// The dial script's search text for the next record (setting 133 = 3):
// empty, for there is no script.
std::string_view dial_script_search();

}  // namespace zq
