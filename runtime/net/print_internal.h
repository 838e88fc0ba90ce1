// Shared between the print set-up and the printer output.
#pragma once

#include <string>
#include <string_view>

#include "runtime/net/print.h"
#include "runtime/net/serial_port.h"

namespace zq {

// The spooler's program found on PATH (or as given when it holds a '/');
// empty when there is none.
std::string spooler_program(const PrintDestState& ps);

// Runs the spooler on a file with an argument vector (no shell); true when
// it took the file. A spooler that does not end in time is stopped.
bool hand_to_spooler(const PrintDestState& ps, const std::string& file, const PortCapture& queue);

// The serial text "port,baud,parity,data bits,stop bits" read the way the
// port is set up: a baud value below 100 is in hundreds, parity E or O (any
// other: none), 8 data bits or else 7, 2 stop bits or else 1.
SerialSetup parse_serial(std::string_view text);
// The port opened and set up; run-time error 283 for a rate that is not one
// of the eight from 110 to 9600 baud, 282 when the port cannot be opened.
int open_serial_printer(const PrintDestState& ps, const SerialSetup& setup);

}  // namespace zq
