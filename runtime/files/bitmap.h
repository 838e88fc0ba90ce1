// Bit-set files: sets of 32-bit numbers far larger than memory.
//
// One bit per number, in pages of 256 bytes (2048 numbers) kept in a
// temporary ".BIT" file (a random file channel of 256-byte records, page p
// being record p + 1), four pages cached in memory. Pages never written read
// as zeros, and the file is only created when a changed page must be written
// out, so a sparse set costs little.
#pragma once

#include <cstdint>

namespace zq {

constexpr int kBitPageBytes = 256;
constexpr uint32_t kBitPageNumbers = kBitPageBytes * 8;
constexpr int kBitCachePages = 4;

constexpr uint16_t kBitPageInUse = 1;
constexpr uint16_t kBitPageChanged = 2;

struct BitPageCache {
  uint16_t flags = 0;  // kBitPageInUse, kBitPageChanged
  uint32_t page = 0;
  uint8_t bytes[kBitPageBytes] = {};
};

struct BitMapFile {
  int channel = 0;        // the file's channel (it keeps the name); 0 until the first page is written
  uint32_t highest = 0;   // highest number set so far
  uint32_t pages = 0;     // pages in the file
  BitPageCache cache[kBitCachePages];
  uint8_t next_out = 0;   // the cache entry to give up next when all are in use
};

void tempfile_init(BitMapFile* set);
// Each returns the old bit (non-zero when the number was in the set).
int bitmap_set(BitMapFile* set, uint32_t n);
int bitmap_clear(BitMapFile* set, uint32_t n);
int bitmap_test(BitMapFile* set, uint32_t n);
// op 1 set, 2 clear, 3 test; a null set gives 0.
int bitmap_op(BitMapFile* set, uint32_t n, int op);
// The smallest number above n in the set; 0 when there is none (the search
// ends at the highest number set).
uint32_t bitmap_next(BitMapFile* set, uint32_t n);
// Closes and deletes the file and clears the record.
void tempfile_free(BitMapFile* set);

}  // namespace zq
