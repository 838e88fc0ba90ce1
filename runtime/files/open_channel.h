// An open file channel owned by a scope: CLOSE runs when the owner goes, so
// that a channel opened for one task is closed on every way out of it. get()
// is the number that the channel routines take. A channel that something
// else closed meanwhile (every channel closed at once) is left alone.
#pragma once

#include "runtime/files/channels.h"

namespace zq {

class OpenChannel {
 public:
  OpenChannel() = default;
  explicit OpenChannel(int channel) : channel_(channel) {}
  // OPEN, with its failures; name is consumed.
  OpenChannel(StringVector name, char letter, int record_length)
      : channel_(OPEN(name, letter, record_length)) {}
  OpenChannel(OpenChannel&& other) noexcept : channel_(other.release()) {}
  OpenChannel& operator=(OpenChannel&& other);
  OpenChannel(const OpenChannel&) = delete;
  OpenChannel& operator=(const OpenChannel&) = delete;
  // A failed close is run-time error 70, as for CLOSE; while another error
  // is already on its way out, it is not reported over that one.
  ~OpenChannel() noexcept(false);

  int get() const { return channel_; }
  // The channel, no longer owned: the caller closes it.
  [[nodiscard]] int release() {
    int ch = channel_;
    channel_ = 0;
    return ch;
  }
  // CLOSE now; the owner is empty afterwards.
  void close();

 private:
  int channel_ = 0;
};

}  // namespace zq
