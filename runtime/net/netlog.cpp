// The redo log's format: a header naming the connection and the epoch, then
// one record per commit, each written whole with one write and checked by
// its checksum. The log is laid out in advance and used again from its start
// after each checkpoint (a new epoch), so records of an old epoch may follow
// the current ones: they end the log.
//
// Header (kLogHead bytes at 0, little-endian):
//   +0  u32 magic "ZQRL"     +4  u32 version       +8  u32 connection
//   +12 u32 header length    +16 u64 epoch         +24 u64 bytes laid out
//   +32 u64 checksum of bytes 0..31
// Commit (from kLogHead on, one after another):
//   +0  u32 magic "ZQCM"     +4  u32 length T of the whole record
//   +8  u64 epoch            +16 u64 sequence number (all stations' commits
//                                    are numbered from one counter)
//   +24 u16 files F          +26 u16 reserved      +28 u32 writes W
//   +32 F times: u64 device, u64 inode, u16 name length n, n bytes of name
//       (relative to the installation root)
//   then W times: u16 file, u16 reserved, u32 length d, u64 offset, d bytes
//   +T-8 u64 checksum of bytes 0..T-9
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/net/netshell_internal.h"

namespace zq {

namespace {
constexpr size_t kCommitHead = 32;
constexpr size_t kCommitMin = kCommitHead + 8;
constexpr size_t kFileEntry = 18;   // without the name
constexpr size_t kWriteEntry = 16;  // without the bytes
constexpr size_t kNameMax = 4096;

uint64_t rotl(uint64_t v, int k) { return (v << k) | (v >> (64 - k)); }

// A 64-bit checksum, eight bytes at a time.
uint64_t log_sum(std::string_view b) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ b.size();
  size_t i = 0;
  for (; i + 8 <= b.size(); i += 8) h = rotl(h ^ (le_u64(b.data(), i) * 0xff51afd7ed558ccdull), 31) * 0xc4ceb9fe1a85ec53ull;
  uint64_t tail = 0;
  for (size_t k = b.size(); k-- > i;) tail = tail << 8 | static_cast<unsigned char>(b[k]);
  h ^= tail * 0x9E3779B97F4A7C15ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

bool all_zero(std::string_view b) {
  for (char c : b)
    if (c) return false;
  return true;
}

// A record of the epoch at `at` whose length fits: its length, else 0.
uint32_t record_length(std::string_view img, size_t at, uint64_t epoch) {
  if (at + kCommitMin > img.size()) return 0;
  if (le_u32(img.data(), at) != kCommitMagic || le_u64(img.data(), at + 8) != epoch) return 0;
  uint32_t t = le_u32(img.data(), at + 4);
  return t >= kCommitMin && t <= img.size() - at ? t : 0;
}

bool sum_holds(std::string_view rec) { return log_sum(rec.substr(0, rec.size() - 8)) == le_u64(rec.data(), rec.size() - 8); }

// The parts of a record whose checksum holds; false when they do not fit.
bool read_commit(std::string_view rec, LogCommit& c) {
  c.seq = le_u64(rec.data(), 16);
  size_t files = le_u16(rec.data(), 24), writes = le_u32(rec.data(), 28);
  size_t end = rec.size() - 8, p = kCommitHead;
  for (size_t f = 0; f < files; ++f) {
    if (end - p < kFileEntry) return false;
    LogFile file{le_u64(rec.data(), p), le_u64(rec.data(), p + 8), {}};
    size_t n = le_u16(rec.data(), p + 16);
    p += kFileEntry;
    if (n == 0 || n > kNameMax || end - p < n) return false;
    file.name.assign(rec.data() + p, n);
    p += n;
    c.files.push_back(std::move(file));
  }
  for (size_t w = 0; w < writes; ++w) {
    if (end - p < kWriteEntry) return false;
    LogWrite write{le_u16(rec.data(), p), le_u64(rec.data(), p + 8), {}};
    size_t d = le_u32(rec.data(), p + 4);
    p += kWriteEntry;
    if (write.file >= files || end - p < d || write.offset > (1ull << 62)) return false;
    write.bytes = rec.substr(p, d);
    p += d;
    c.writes.push_back(write);
  }
  return p == end;
}

LogImage damaged(std::string why) {
  LogImage img;
  img.damaged = true;
  img.why = std::move(why);
  return img;
}
}  // namespace

std::string net_log_header(int connection, uint64_t epoch, uint64_t size) {
  std::string h(kLogHead, '\0');
  le_put_u32(h.data(), 0, kLogMagic);
  le_put_u32(h.data(), 4, kLogVersion);
  le_put_u32(h.data(), 8, static_cast<uint32_t>(connection));
  le_put_u32(h.data(), 12, static_cast<uint32_t>(kLogHead));
  le_put_u64(h.data(), 16, epoch);
  le_put_u64(h.data(), 24, size);
  le_put_u64(h.data(), 32, log_sum(std::string_view(h).substr(0, 32)));
  return h;
}

std::string net_log_commit(uint64_t epoch, const LogCommit& c) {
  std::string r(kCommitHead, '\0');
  le_put_u32(r.data(), 0, kCommitMagic);
  le_put_u64(r.data(), 8, epoch);
  le_put_u64(r.data(), 16, c.seq);
  le_put_u16(r.data(), 24, static_cast<uint16_t>(c.files.size()));
  le_put_u32(r.data(), 28, static_cast<uint32_t>(c.writes.size()));
  for (const LogFile& f : c.files) {
    size_t at = r.size();
    r.resize(at + kFileEntry);
    le_put_u64(r.data(), at, f.dev);
    le_put_u64(r.data(), at + 8, f.ino);
    le_put_u16(r.data(), at + 16, static_cast<uint16_t>(f.name.size()));
    r += f.name;
  }
  for (const LogWrite& w : c.writes) {
    size_t at = r.size();
    r.resize(at + kWriteEntry);
    le_put_u16(r.data(), at, w.file);
    le_put_u32(r.data(), at + 4, static_cast<uint32_t>(w.bytes.size()));
    le_put_u64(r.data(), at + 8, w.offset);
    r.append(w.bytes.data(), w.bytes.size());
  }
  r.resize(r.size() + 8);
  le_put_u32(r.data(), 4, static_cast<uint32_t>(r.size()));
  le_put_u64(r.data(), r.size() - 8, log_sum(std::string_view(r).substr(0, r.size() - 8)));
  return r;
}

LogImage net_log_parse(std::string_view img, int connection) {
  if (img.size() < kLogHead || all_zero(img.substr(0, kLogHead))) {
    if (all_zero(img.substr(0, std::min<size_t>(img.size(), kLogHead)))) {
      LogImage empty;
      empty.empty = true;
      return empty;
    }
    return damaged("it is cut short before the end of its header");
  }
  if (le_u32(img.data(), 0) != kLogMagic) return damaged("it is not a redo log");
  if (log_sum(img.substr(0, 32)) != le_u64(img.data(), 32)) return damaged("its header fails its checksum");
  if (le_u32(img.data(), 4) != kLogVersion) return damaged("it is of an unknown version");
  if (le_u32(img.data(), 8) != static_cast<uint32_t>(connection))
    return damaged("it is the log of connection " + std::to_string(le_u32(img.data(), 8)));
  LogImage out;
  out.epoch = le_u64(img.data(), 16);
  size_t pos = kLogHead;
  for (uint64_t last = 0;;) {
    uint32_t t = record_length(img, pos, out.epoch);
    if (t == 0) break;  // the end: zeros, an older epoch, or a record cut short
    std::string_view rec = img.substr(pos, t);
    if (!sum_holds(rec)) {
      // A torn record ends the log; one that fails between whole records is damage.
      uint32_t next = record_length(img, pos + t, out.epoch);
      if (next && sum_holds(img.substr(pos + t, next)) && le_u64(img.data(), pos + t + 16) > last)
        return damaged("a commit in the middle of it fails its checksum");
      break;
    }
    LogCommit c;
    c.connection = connection;
    if (!read_commit(rec, c)) return damaged("a commit's parts do not fit in it");
    if (c.seq <= last) break;  // left from an earlier use of the same epoch's space
    last = c.seq;
    out.commits.push_back(std::move(c));
    pos += t;
  }
  out.end = pos;
  return out;
}

}  // namespace zq
