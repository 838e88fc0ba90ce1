// Fuzzes the message file reader: the input is the whole message file.
// Every text asked for must come back (possibly empty) or the header must
// be refused with run-time error 188; nothing may read out of bounds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/heap.h"
#include "runtime/files/channels.h"
#include "runtime/files/msgfile.h"
#include "runtime/strings/vstore.h"

namespace {

int file_fd() {
  static int fd = memfd_create("zq-msgfile", 0);
  return fd;
}

void query(const uint8_t* data, size_t size) {
  for (uint16_t n : {0, 1, 2, 5, 107, 298, 299, 300, 301, 599, 600, 601, 899, 16382, 65535})
    zq::vec_take(zq::msg_text(n));
  // Numbers taken from the input itself, where its index entries point.
  for (size_t at = 20; at + 1 < size && at < 60; at += 2)
    zq::vec_take(zq::text_line(zq::le_u16(data, at), data[at] & 7));
  zq::msg_set_variants(zq::msg_state().channel, 1);
  zq::vec_take(zq::msg_text(3));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zq::errors_state().throw_for_tests = true;
  int fd = file_fd();
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  int ch = zq::OPEN(zq::vec_copy("/proc/self/fd/" + std::to_string(fd)), 'B', 1);
  try {
    zq::msg_load(ch, zq::vec_copy("ENGLISH:B:?C:x"));
    query(data, size);
  } catch (const zq::RunTimeError& e) {
    if (e.number != 188) {
      std::fprintf(stderr, "run-time error %d\n", e.number);
      __builtin_trap();
    }
  }
  zq::msg_shutdown();
  zq::channels_reset();
  zq::strings_reset();
  zq::heaps_reset();
  return 0;
}
