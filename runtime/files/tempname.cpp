#include "runtime/files/tempname.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/install_open.h"
#include "runtime/files/paths.h"
#include "runtime/platform/fd.h"

namespace zq {

namespace {
TempNameState g_temp;
constexpr int kCounterWrap = 1000;
}  // namespace

TempNameState& temp_name_state() { return g_temp; }
void temp_name_reset() { g_temp = TempNameState{}; }

std::string temp_claim_text(std::string_view prefix, std::string_view suffix, Fd& claimed) {
  for (int tries = 0; tries < kCounterWrap; ++tries) {
    g_temp.counter = (g_temp.counter + 1) % kCounterWrap;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d$%03d", rt_config().station % 1000, g_temp.counter);
    std::string name = std::string(prefix) + digits + std::string(suffix);
    claimed = install_open(full_path_text(name), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (claimed) return name;
    // An existing name, or one we may not see, is taken; any other failure
    // (no such directory, disk full) will not go away with another number.
    if (errno != EEXIST && errno != EACCES && errno != ELOOP) break;
  }
  fatal_error(kErrNoTempName, prefix);
}

std::string temp_name_text(std::string_view prefix, std::string_view suffix) {
  Fd claimed;
  return temp_claim_text(prefix, suffix, claimed);
}

// The channel is opened on the descriptor that claimed the name, never by
// the name again.
int temp_open_text(std::string_view prefix, std::string_view suffix, char mode, int record_length) {
  Fd claimed;
  std::string name = temp_claim_text(prefix, suffix, claimed);
  return OPEN_claimed(vec_copy(name), std::move(claimed), mode, record_length);
}

void temp_close(int channel) {
  if (channel <= 0 || channel >= kChannelCount || channels_state().fcb[channel].name == 0) return;
  std::string name(vec_view(channels_state().fcb[channel].name));
  CLOSE(channel);
  // A temporary file that cannot be removed only stays behind: its name is
  // never handed out again while it is there.
  (void)KILL(vec_copy(name));
}

StringVector temp_name(StringVector prefix, StringVector suffix) {
  std::string p = vec_take(prefix), s = vec_take(suffix);
  return vec_copy(temp_name_text(p, s));
}

int temp_open(StringVector prefix, StringVector suffix, char mode, int record_length) {
  std::string p = vec_take(prefix), s = vec_take(suffix);
  return temp_open_text(p, s, mode, record_length);
}

}  // namespace zq
