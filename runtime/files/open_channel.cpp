// Channels closed by their owners.
#include "runtime/files/open_channel.h"

#include <exception>

namespace zq {

namespace {

bool still_open(int channel) {
  return channel > 0 && channel < kChannelCount && channels_state().fcb[channel].name != 0;
}

}  // namespace

OpenChannel& OpenChannel::operator=(OpenChannel&& other) {
  if (this != &other) {
    close();
    channel_ = other.release();
  }
  return *this;
}

OpenChannel::~OpenChannel() noexcept(false) {
  if (!still_open(channel_)) return;
  if (std::uncaught_exceptions() == 0) {
    CLOSE(channel_);
    return;
  }
  // A run-time error is unwinding through this scope (tests catch them):
  // a second report from here would end the process before the first is seen.
  try {
    CLOSE(channel_);
  } catch (...) {
  }
}

void OpenChannel::close() {
  if (still_open(channel_)) CLOSE(channel_);
  channel_ = 0;
}

}  // namespace zq
