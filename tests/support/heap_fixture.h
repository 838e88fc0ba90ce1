// Fixture and helpers shared by the heap tests.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/heap.h"
#include "runtime/core/heap_blocks.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "tests/support/printed.h"
#include "tests/support/reset_all.h"

namespace zq::test {

inline void to_stderr(std::string_view t) { fwrite(t.data(), 1, t.size(), stderr); }
inline int key_e() { return 'E'; }

inline std::string format_pointer(const void* p) {
  char buf[40];
  snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

// The header words of heap j's blocks, in order (the end marker not included).
inline std::vector<uint16_t> blocks(int j) {
  std::vector<uint16_t> v;
  heapblk::BlockWalk w(heaps_state().heap[j].base);
  while (w.next()) v.push_back(w.header);
  return v;
}

// The slots in use.
inline int heaps_in_use() {
  int n = 0;
  for (const HeapSlot& h : heaps_state().heap) n += h.type != 0;
  return n;
}

// The rover of heap j offers no more than the block or tail it points at.
inline bool rover_sound(int j) {
  const char* b = heaps_state().heap[j].base;
  uint32_t a = heapblk::avail(b), r = heapblk::rover(b);
  if (a == 0) return true;
  heapblk::BlockWalk w(b);
  while (w.next())
    if (w.off == r) return w.is_free() && a <= w.data_size();
  return !w.broken && w.off == r && a <= heapblk::tail_room(b, r);
}

class Heaps : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_all_state();
    errors_state().throw_for_tests = true;
    capture_output();
    output_hooks().read_key = key_e;
  }
  void TearDown() override { reset_all_state(); }
};

}  // namespace zq::test
