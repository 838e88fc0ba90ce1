// Doorbells: a station that has put something in a shared file for another
// one (a request for the servers, an answer for a station) rings that
// one's doorbell, and a station that waits for it sleeps on its doorbell
// instead of polling in fixed steps. A doorbell is a file of the
// installation directory (ZQ$BELL.SYS for the servers, ZQ$BL<n>.SYS for
// station n); ringing writes a byte into it, and a waiter is woken by the
// kernel's notice of the write (inotify). On a network file system, where
// another machine's writes are not noticed, a wait simply sleeps its time:
// the waiter then finds what it waits for at its next look, as without
// doorbells. A wait may also end for a ring meant for another purpose; the
// waiter always looks for itself.
#pragma once

#include <string>

namespace zq {

constexpr const char* kServerDoorbell = "ZQ$BELL.SYS";
// Station n's doorbell name.
std::string station_doorbell(int station);

void doorbell_ring(const std::string& name);
// Waits up to hundredths of a second for a ring (returns true at once when
// one came since the last wait); false at the time-out.
bool doorbell_wait(const std::string& name, int hundredths);
// Closes the doorbells this station has open (the tests' reset).
void doorbells_reset();

}  // namespace zq
