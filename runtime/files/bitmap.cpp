#include "runtime/files/bitmap.h"

#include <cstring>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/files/channels.h"
#include "runtime/files/tempname.h"

namespace zq {

namespace {

void create_file(BitMapFile* set) {
  std::string dir = temp_name_state().directory;
  set->channel = temp_open_text(dir.empty() ? "BM" : dir + "BM", ".BIT", 'R', kBitPageBytes);
}

// Page p is record p + 1; the record buffer carries it.
void write_bytes(BitMapFile* set, uint32_t page, const uint8_t* bytes) {
  std::memcpy(GetFCB(set->channel).buffer, bytes, kBitPageBytes);
  rec_access_long(kPut, set->channel, static_cast<int32_t>(page + 1));
}

void read_bytes(BitMapFile* set, uint32_t page, uint8_t* bytes) {
  FCB& e = GetFCB(set->channel);
  if (rec_access_long(kGet, set->channel, static_cast<int32_t>(page + 1))) std::memcpy(bytes, e.buffer, kBitPageBytes);
  else std::memset(bytes, 0, kBitPageBytes);
}

void write_back(BitMapFile* set, BitPageCache* e) {
  if (set->channel == 0) create_file(set);
  static const uint8_t zeros[kBitPageBytes] = {};
  for (; set->pages < e->page; ++set->pages) write_bytes(set, set->pages, zeros);
  write_bytes(set, e->page, e->bytes);
  if (set->pages <= e->page) set->pages = e->page + 1;
  e->flags &= static_cast<uint16_t>(~kBitPageChanged);
}

BitPageCache* page_entry(BitMapFile* set, uint32_t page) {
  BitPageCache* free_entry = nullptr;
  for (BitPageCache& e : set->cache) {
    if ((e.flags & kBitPageInUse) && e.page == page) return &e;
    if (!(e.flags & kBitPageInUse) && !free_entry) free_entry = &e;
  }
  BitPageCache* e = free_entry;
  if (!e) {
    e = &set->cache[set->next_out];
    set->next_out = static_cast<uint8_t>((set->next_out + 1) % kBitCachePages);
    if (e->flags & kBitPageChanged) write_back(set, e);
  }
  e->flags = kBitPageInUse;
  e->page = page;
  if (page < set->pages) {
    if (set->channel == 0) fatal_error(kErrBitSetNotOpen, page);
    read_bytes(set, page, e->bytes);
  } else {
    std::memset(e->bytes, 0, kBitPageBytes);
  }
  return e;
}

bool cached(const BitMapFile* set, uint32_t page) {
  for (const BitPageCache& e : set->cache)
    if ((e.flags & kBitPageInUse) && e.page == page) return true;
  return false;
}

}  // namespace

void tempfile_init(BitMapFile* set) { *set = BitMapFile{}; }

int bitmap_op(BitMapFile* set, uint32_t n, int op) {
  if (!set) return 0;
  BitPageCache* e = page_entry(set, n / kBitPageNumbers);
  uint8_t& byte = e->bytes[(n / 8) % kBitPageBytes];
  uint8_t mask = static_cast<uint8_t>(1u << (n % 8));
  int old = (byte & mask) != 0;
  if (op == 1 && !old) {
    byte |= mask;
    e->flags |= kBitPageChanged;
    if (n > set->highest) set->highest = n;
  } else if (op == 2 && old) {
    byte &= static_cast<uint8_t>(~mask);
    e->flags |= kBitPageChanged;
  }
  return old;
}

int bitmap_set(BitMapFile* set, uint32_t n) { return bitmap_op(set, n, 1); }
int bitmap_clear(BitMapFile* set, uint32_t n) { return bitmap_op(set, n, 2); }
int bitmap_test(BitMapFile* set, uint32_t n) { return bitmap_op(set, n, 3); }

uint32_t bitmap_next(BitMapFile* set, uint32_t n) {
  if (!set || n >= set->highest) return 0;
  for (uint64_t m = uint64_t{n} + 1; m <= set->highest;) {
    uint32_t page = static_cast<uint32_t>(m / kBitPageNumbers);
    uint64_t page_end = (uint64_t{page} + 1) * kBitPageNumbers;  // first number of the next page
    if (page >= set->pages && !cached(set, page)) {
      m = page_end;  // never written: all zeros
      continue;
    }
    const BitPageCache* e = page_entry(set, page);
    for (; m < page_end && m <= set->highest; ++m)
      if (e->bytes[(m / 8) % kBitPageBytes] & (1u << (m % 8))) return static_cast<uint32_t>(m);
  }
  return 0;
}

void tempfile_free(BitMapFile* set) {
  temp_close(set->channel);
  *set = BitMapFile{};
}

}  // namespace zq
