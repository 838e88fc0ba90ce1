/*
 * A lock taken without waiting decides who holds the claim, and a semaphore named after the same
 * file carries the holder's station number. A refused station opens that semaphore just long
 * enough to read the number for its message; the destructor gives back whatever take obtained.
 */
#include "spec/compiler/claim.h"

#include "runtime/core/rtconfig.h"
#include "runtime/net/locks.h"
#include "runtime/net/netfile.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"

namespace zq {

namespace {
constexpr const char* kClaimText = "VALQUES";
}  // namespace

CompileClaim::~CompileClaim() {
  if (semaphore_) (void)CloseSemaphore(semaphore_);
  if (held_) record_lock(source_, connection_, 0, kClaimText, kLockRelease);
}

bool CompileClaim::take(const std::string& path) {
  connection_ = net_path_connection(path);
  if (connection_ == 0) return true;
  source_ = net_file_name(path);
  std::string name = std::string(kClaimText) + ": " + source_;
  int count = 0;
  if (record_lock(source_, connection_, 0, kClaimText, kLockTry) != 0) {
    uint32_t h = 0;
    int station = 0;
    if (OpenSemaphore(name, 0, h, count) == 0) {
      (void)ExamineSemaphore(h, station, count);
      (void)CloseSemaphore(h);
    }
    compile_say(kPanelCompiledElsewhere, {station > 0 ? station : 0});
    return false;
  }
  held_ = true;
  // Without the semaphore the claim still stands on the lock; a station refused meanwhile just
  // cannot learn this one's number.
  if (OpenSemaphore(name, rt_config().station, semaphore_, count) != 0) semaphore_ = 0;
  return true;
}

}  // namespace zq
