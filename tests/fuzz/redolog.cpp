// Fuzzes the redo log reader: the input is a whole log image, the first byte
// the connection it is read for. The reader must never read outside the
// image, and every commit it accepts must hold together: its writes name
// its files and lie inside the image, and its numbers rise.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/net/netshell_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view image(reinterpret_cast<const char*>(data) + 1, size - 1);
  zq::LogImage log = zq::net_log_parse(image, data[0]);
  if (log.damaged && !log.commits.empty()) __builtin_trap();
  uint64_t last = 0;
  for (const zq::LogCommit& c : log.commits) {
    if (c.seq <= last) __builtin_trap();
    last = c.seq;
    for (const zq::LogWrite& w : c.writes) {
      if (w.file >= c.files.size()) __builtin_trap();
      if (w.bytes.data() < image.data() || w.bytes.data() + w.bytes.size() > image.data() + image.size())
        __builtin_trap();
    }
  }
  if (log.end > image.size()) __builtin_trap();
  return 0;
}
