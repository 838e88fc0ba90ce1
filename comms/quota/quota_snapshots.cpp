// The .QUA file of count snapshots: its header, reading the snapshots,
// appending one, and applying one to the loaded cells.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "comms/quota/quota_module.h"
#include "runtime/core/bytes.h"
#include "runtime/files/install_open.h"

namespace zq {

namespace {

using Rec = std::vector<unsigned char>;

// Offsets inside a snapshot's head record. They overlap the header's offsets on the next line
// because the two sets belong to different kinds of record.
constexpr int kAtCount = 0, kAtTime = 2;
constexpr int kAtLength = 2, kAtFirstFree = 4, kAtOne = 12;

// Record numbers count from 1, so record 1 starts at byte 0 of the file. Record 0 is refused
// before the read, and a short read, as at the end of the file, counts as failure.
bool get(QuaFile& f, uint32_t r, Rec& rec) {
  rec.assign(kQuaRecord, 0);
  off_t at = static_cast<off_t>(r - 1) * kQuaRecord;
  return r > 0 && pread(f.fd.get(), rec.data(), kQuaRecord, at) == kQuaRecord;
}

bool put(QuaFile& f, uint32_t r, const Rec& rec) {
  off_t at = static_cast<off_t>(r - 1) * kQuaRecord;
  return pwrite(f.fd.get(), rec.data(), kQuaRecord, at) == kQuaRecord;
}

// Builds record 1 whole, so an update replaces the header with a single write. qua_open tests the
// leading 1 and the record length before it believes first_free.
Rec header(uint32_t first_free) {
  Rec rec(kQuaRecord, 0);
  le_put_u16(rec.data(), 0, 1);
  le_put_u16(rec.data(), kAtLength, kQuaRecord);
  le_put_u32(rec.data(), kAtFirstFree, first_free);
  le_put_u16(rec.data(), kAtOne, 1);
  return rec;
}

// The offsets here and in image_of must stay the same. Bytes that no field covers, such as 5 to 7,
// stay zero from the fill. The signed counts go out as their 32-bit patterns, and image_of casts
// them back.
Rec image_record(const QuotaCell& c) {
  Rec rec(kQuaRecord, 0);
  le_put_u16(rec.data(), 0, c.number);
  le_put_u16(rec.data(), 2, c.table);
  rec[4] = c.flags;
  le_put_u32(rec.data(), 8, c.description);
  le_put_u32(rec.data(), 12, static_cast<uint32_t>(c.target));
  le_put_u32(rec.data(), 16, static_cast<uint32_t>(c.pending));
  le_put_u32(rec.data(), 20, static_cast<uint32_t>(c.complete));
  return rec;
}

QuotaImage image_of(const Rec& rec) {
  QuotaImage i;
  i.number = le_u16(rec.data(), 0);
  i.table = le_u16(rec.data(), 2);
  i.flags = rec[4];
  i.description = le_u32(rec.data(), 8);
  i.target = static_cast<int32_t>(le_u32(rec.data(), 12));
  i.pending = static_cast<int32_t>(le_u32(rec.data(), 16));
  i.complete = static_cast<int32_t>(le_u32(rec.data(), 20));
  return i;
}

// When a snapshot holds a number twice, the first image wins.
const QuotaImage* image_for(const QuotaSnapshot& s, uint16_t number) {
  for (const QuotaImage& i : s.images)
    if (i.number == number) return &i;
  return nullptr;
}

}  // namespace

bool qua_open(QuaFile& f, const std::string& path, std::string& reason) {
  f.path = path;
  f.fd = install_open(path, O_RDWR | O_CREAT, 0660);
  if (!f.fd) {
    reason = install_open_reason(errno);
    return false;
  }
  off_t size = lseek(f.fd.get(), 0, SEEK_END);
  Rec rec;
  if (size == 0) {
    // Record 1 is the header, so the first snapshot of a new file goes to record 2.
    f.first_free = 2;
    if (!put(f, 1, header(2))) {
      reason = std::strerror(errno);
      return false;
    }
    return true;
  }
  if (!get(f, 1, rec) || le_u16(rec.data(), 0) != 1 || le_u16(rec.data(), kAtLength) != kQuaRecord ||
      le_u32(rec.data(), kAtFirstFree) < 2) {
    reason = "not a snapshot file";
    return false;
  }
  f.first_free = le_u32(rec.data(), kAtFirstFree);
  return true;
}

// Walks from head to head. A head's count includes the head itself: with first_free 9, a head at 2
// with count 4 owns images 3 to 5, the next head is 6, and its count of 3 ends the walk at 9.
std::vector<QuotaSnapshot> qua_snapshots(QuaFile& f, uint32_t& bad) {
  std::vector<QuotaSnapshot> out;
  bad = 0;
  Rec rec;
  for (uint32_t h = 2; h < f.first_free;) {
    QuotaSnapshot s;
    s.head = h;
    uint16_t count = get(f, h, rec) ? le_u16(rec.data(), kAtCount) : 0;
    // A head that can't be read counts as zero. Zero has to stop the walk, since h would never
    // move on. The snapshots before the bad head are still returned, and bad names that head; it
    // is 0 when the walk ends well.
    if (count == 0 || h + count > f.first_free) {
      bad = h;
      return out;
    }
    s.time = le_u32(rec.data(), kAtTime);
    for (uint32_t r = h + 1; r < h + count; ++r) {
      if (!get(f, r, rec)) {
        bad = h;
        return out;
      }
      s.images.push_back(image_of(rec));
    }
    out.push_back(std::move(s));
    h += count;
  }
  return out;
}

bool qua_append(QuaFile& f, const std::vector<QuotaEntry>& entries, uint32_t time) {
  // The count with its head must fit 16 bits, so a snapshot holds at most 65534 entries.
  if (entries.size() + 1 > 0xffff) return false;
  uint32_t h = f.first_free;
  Rec head(kQuaRecord, 0);
  le_put_u16(head.data(), kAtCount, static_cast<uint16_t>(entries.size() + 1));
  le_put_u32(head.data(), kAtTime, time);
  // The images first and the head after them, then the header: a station
  // that stops half way leaves the header pointing where it did.
  for (size_t i = 0; i < entries.size(); ++i)
    if (!put(f, h + 1 + static_cast<uint32_t>(i), image_record(entries[i].cell))) return false;
  if (!put(f, h, head)) return false;
  // The snapshot is flushed to disk before the header is moved, so that the header doesn't come to
  // point past records that were never stored.
  if (fsync(f.fd.get()) != 0) return false;
  uint32_t next = h + static_cast<uint32_t>(entries.size()) + 1;
  if (!put(f, 1, header(next))) return false;
  // Moves only after the header is written. After an earlier failure the next append starts again
  // at the same h and overwrites the partial records. With first_free 6 and three entries, the
  // head is 6, the images 7 to 9 and next is 10.
  f.first_free = next;
  return true;
}

// Cells without an image keep their values. The description of a matching cell is left alone too,
// though the image carries one.
void quota_take_snapshot(std::vector<QuotaEntry>& entries, const QuotaSnapshot& s) {
  for (QuotaEntry& e : entries)
    if (const QuotaImage* i = image_for(s, e.cell.number)) {
      e.cell.table = i->table;
      e.cell.flags = i->flags;
      e.cell.target = i->target;
      e.cell.pending = i->pending;
      e.cell.complete = i->complete;
    }
}

void quota_subtract(std::vector<QuotaEntry>& entries, const QuotaSnapshot& s) {
  // Subtracts as unsigned because signed overflow is undefined in C++; the result wraps instead.
  auto minus = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  };
  for (QuotaEntry& e : entries)
    if (const QuotaImage* i = image_for(s, e.cell.number)) {
      e.cell.pending = minus(e.cell.pending, i->pending);
      e.cell.complete = minus(e.cell.complete, i->complete);
    }
}

}  // namespace zq
