// The records of a work file: the header, reading and writing a line's
// continuation chain, allocating records and batch mode.
#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <vector>

#include "runtime/core/bytes.h"
#include "runtime/files/channels.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edmessages.h"

namespace zq {

namespace {

constexpr char kSignature[] = "\xFFZQC";
// The longest chain a line may have: the longest string the store holds.
constexpr int kMaxChain = 64995 / kLineTextBytes + 1;

EditBuffer& cur() { return *edbuf_current(); }

// The length of a record's text: up to its last byte that is not zero. The
// text ends with the record, on a word boundary of the copy, so the zero
// bytes after a line are passed over a word at a time.
size_t text_length(const char* rec) {
  static_assert(std::endian::native == std::endian::little);
  size_t end = kRecordSize;
  // Two words a step, then one, then the bytes before them.
  for (; end >= kLineText + 16; end -= 16) {
    uint64_t low, high;
    std::memcpy(&low, rec + end - 16, 8);
    std::memcpy(&high, rec + end - 8, 8);
    if (high != 0) return end - kLineText - static_cast<size_t>(__builtin_clzll(high) / 8);
    if (low != 0) return end - 8 - kLineText - static_cast<size_t>(__builtin_clzll(low) / 8);
  }
  for (uint64_t word = 0; end >= kLineText + sizeof word; end -= sizeof word) {
    std::memcpy(&word, rec + end - sizeof word, sizeof word);
    // The word's last byte that is not zero is its highest (little-endian).
    if (word != 0) return end - kLineText - static_cast<size_t>(__builtin_clzll(word) / 8);
  }
  while (end > kLineText && rec[end - 1] == 0) --end;
  return end - kLineText;
}

}  // namespace

EditFileHeader header_decode(const unsigned char* rec) {
  EditFileHeader h;
  h.file_type = rec[9];
  h.layout_level = rec[10];
  h.width_valid = rec[11];
  h.next_free = le_u32(rec, 12);
  h.first_line = le_u16(rec, 16);
  h.lines = le_u16(rec, 18);
  h.index_record = le_u16(rec, 20);
  h.width = le_u16(rec, 22);
  h.separator = le_u16(rec, 24);
  return h;
}

void header_encode(const EditFileHeader& h, unsigned char* rec) {
  std::memset(rec, 0, kRecordSize);
  std::memcpy(rec, kSignature, 4);   // signature
  le_put_u16(rec, 4, kRecordSize);   // record length
  rec[9] = h.file_type;              // file type
  rec[10] = h.layout_level;          // layout level
  rec[11] = h.width_valid;           // number width valid
  le_put_u32(rec, 12, h.next_free);  // next free record
  le_put_u16(rec, 16, h.first_line); // first line's record
  le_put_u16(rec, 18, h.lines);      // line count, the end line included
  le_put_u16(rec, 20, h.index_record);  // saved question index
  le_put_u16(rec, 22, h.width);      // number width
  le_put_u16(rec, 24, h.separator);  // separator character
}

namespace {

// The page cache keeps a file in pieces as large as the writes that made
// them, and a later small write into a piece that has already gone to the
// disk marks the whole piece for writing again, at a cost that grows with
// the piece: a record written into a 5.7 MB work file made by one write
// took 100 us or more once it had gone to the disk, against 15 to 40 us in
// a 64 KB file. Writes go out in pieces that end on these boundaries, so
// that a record's write costs the same in a large file as in a small one.
constexpr size_t kWritePiece = 64 * 1024;

// Records first .. first + count - 1 from the copy into the work file, the
// pieces from the last to the first: a run killed while the opening writes
// the whole file leaves it without its header, never taken for a work file
// with edits in it.
void write_out(EditBuffer& b, uint32_t first, uint32_t count) {
  if (!b.channel || count == 0) return;
  size_t from = static_cast<size_t>(first - 1) * kRecordSize;
  size_t end = from + static_cast<size_t>(count) * kRecordSize;
  while (end > from) {
    size_t at = std::max(from, (end - 1) / kWritePiece * kWritePiece);
    channel_write_at(b.channel, at, b.image.data() + at, end - at);
    end = at;
  }
  if (first == 1) b.disk_header.assign(b.image.data(), kRecordSize);
}

// The header's bytes that the work file must hold at once: all but its
// counters (the next free record, the line count), which a work file left
// behind has again from its length and its lines.
bool header_settled(const EditBuffer& b) {
  if (b.disk_header.size() != kRecordSize || b.image.size() < kRecordSize) return false;
  const char* now = b.image.data();
  const char* disk = b.disk_header.data();
  return std::memcmp(now, disk, 12) == 0 && std::memcmp(now + 16, disk + 16, 2) == 0 &&
         std::memcmp(now + 20, disk + 20, kRecordSize - 20) == 0;
}

// A record the copy now holds: written at once, or at the end of the scope.
// The header goes out only when more than its counters changed.
void written(EditBuffer& b, uint32_t r) {
  if (r == 1 && header_settled(b)) return;
  if (b.write_scopes > 0) b.pending.push_back(r);
  else write_out(b, r, 1);
}

}  // namespace

EditWrites::EditWrites(EditBuffer& b) : b_(b), unwinding_(std::uncaught_exceptions()) { ++b_.write_scopes; }

void edbuf_counters_from_lines(EditBuffer& b) {
  unsigned char rec[kRecordSize];
  edbuf_record_read(b, 1, rec);
  EditFileHeader h = header_decode(rec);
  uint32_t lines = 0, r = h.first_line;
  for (uint32_t steps = edbuf_record_count(b); r != 0 && steps > 0 && edbuf_record_read(b, r, rec); --steps) {
    ++lines;
    r = le_u16(rec, kLinkNext);
  }
  h.next_free = std::max<uint32_t>(h.next_free, edbuf_record_count(b) + 1);
  h.lines = static_cast<uint16_t>(lines);
  unsigned char out[kRecordSize];
  header_encode(h, out);
  std::memcpy(b.image.data(), out, kRecordSize);
}

EditWrites::~EditWrites() {
  if (--b_.write_scopes > 0) return;
  std::vector<uint32_t> records;
  records.swap(b_.pending);
  // A run that is ending on an error writes nothing more.
  if (std::uncaught_exceptions() > unwinding_) return;
  std::sort(records.begin(), records.end());
  records.erase(std::unique(records.begin(), records.end()), records.end());
  // Records side by side, or one apart, go out in one write: a record
  // between two written ones holds on the disk what the copy holds (every
  // change of a record is written), so writing it again changes nothing and
  // saves a call (a line replaced sets the links of its two neighbours, on
  // both sides of its old record).
  for (size_t k = 0; k < records.size();) {
    size_t e = k + 1;
    while (e < records.size() && records[e] <= records[e - 1] + 2) ++e;
    write_out(b_, records[k], records[e - 1] - records[k] + 1);
    k = e;
  }
}

uint32_t edbuf_record_count(const EditBuffer& b) { return static_cast<uint32_t>(b.image.size() / kRecordSize); }

// A buffer that is edited grows at its end: room for a quarter more, so
// that the first new record does not copy the whole copy.
size_t edbuf_room_for(size_t image_bytes) {
  size_t most = static_cast<size_t>(kMaxRecords + 1) * kRecordSize;
  return std::min(most, image_bytes + image_bytes / 4 + 64 * kRecordSize);
}

void edbuf_take_image(EditBuffer& b, std::string image, bool write) {
  b.image = std::move(image);
  b.image.resize(b.image.size() / kRecordSize * kRecordSize);
  if (!(b.flags & kBufReadOnly)) b.image.reserve(edbuf_room_for(b.image.size()));
  if (write) write_out(b, 1, edbuf_record_count(b));
}

bool edbuf_record_read(const EditBuffer& b, uint32_t r, unsigned char* out) {
  if (r == 0 || r > edbuf_record_count(b)) {
    std::memset(out, 0, kRecordSize);
    return false;
  }
  std::memcpy(out, b.image.data() + static_cast<size_t>(r - 1) * kRecordSize, kRecordSize);
  return true;
}

void edbuf_record_write(EditBuffer& b, uint32_t r, const unsigned char* in) {
  if (r == 0) return;
  size_t at = static_cast<size_t>(r - 1) * kRecordSize;
  if (b.image.size() < at + kRecordSize) b.image.resize(at + kRecordSize, '\0');
  std::memcpy(b.image.data() + at, in, kRecordSize);
  written(b, r);
}

bool edbuf_get(EditBuffer& b, uint32_t r) {
  b.rec_number = r;
  return edbuf_record_read(b, r, b.rec);
}

void edbuf_put(EditBuffer& b, uint32_t r) {
  edbuf_record_write(b, r, b.rec);
  b.rec_number = r;
}

EditFileHeader edbuf_header(EditBuffer& b) {
  unsigned char h[kRecordSize];
  edbuf_record_read(b, 1, h);
  return header_decode(h);
}

void edbuf_put_header(EditBuffer& b, const EditFileHeader& h) {
  unsigned char rec[kRecordSize];
  header_encode(h, rec);
  edbuf_record_write(b, 1, rec);
}

void edbuf_read_line(uint32_t record, int mode) {
  EditBuffer& b = cur();
  // A line of one record: its text up to its last byte that is not zero.
  if (edbuf_get(b, record) && (mode != 1 || le_u16(b.rec, kLinkCont) == 0)) {
    const char* rec = reinterpret_cast<const char*>(b.rec);
    b.text.assign(rec + kLineText, text_length(rec));
    return;
  }
  b.text.clear();
  uint32_t r = record;
  int n = 0;
  for (; r != 0 && n < kMaxChain; ++n) {
    edbuf_get(b, r);
    b.text.append(reinterpret_cast<const char*>(b.rec + kLineText), kLineTextBytes);
    if (mode != 1) break;
    r = le_u16(b.rec, kLinkCont);
  }
  size_t end = b.text.find_last_not_of('\0');
  b.text.resize(end == std::string::npos ? 0 : end + 1);
  // The record buffer holds the head record (it does already after one).
  if (n != 1 || b.rec_number != record) edbuf_get(b, record);
}

void edbuf_write_line(uint32_t record, int mode) {
  EditBuffer& b = cur();
  EditWrites together(b);
  std::string_view rest = b.text;
  uint32_t r = record;
  for (;;) {
    std::memset(b.rec + kLineText, 0, kLineTextBytes);
    size_t n = std::min<size_t>(rest.size(), kLineTextBytes);
    std::memcpy(b.rec + kLineText, rest.data(), n);
    rest.remove_prefix(n);
    if (mode != 1) break;
    le_put_u16(b.rec, kLinkCont, 0);
    if (rest.empty()) break;
    // Callers make sure beforehand that the records are there to be had.
    uint32_t next = edbuf_new_record(0);
    if (next == 0) break;
    le_put_u16(b.rec, kLinkCont, static_cast<uint16_t>(next));
    edbuf_put(b, r);
    std::memset(b.rec, 0, kRecordSize);
    r = next;
  }
  edbuf_put(b, r);
  edbuf_get(b, record);
}

std::string edbuf_line_text(const EditBuffer& b, uint32_t r) {
  std::string text;
  unsigned char rec[kRecordSize];
  for (int n = 0; r != 0 && n < kMaxChain && edbuf_record_read(b, r, rec); ++n) {
    text.append(reinterpret_cast<const char*>(rec + kLineText), kLineTextBytes);
    r = le_u16(rec, kLinkCont);
  }
  size_t end = text.find_last_not_of('\0');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

std::string_view edbuf_line_view(const EditBuffer& b, uint32_t r, std::string& scratch) {
  if (r == 0 || r > edbuf_record_count(b)) return {};
  const char* rec = b.image.data() + static_cast<size_t>(r - 1) * kRecordSize;
  if (le_u16(rec, kLinkCont) != 0) {
    scratch = edbuf_line_text(b, r);
    return scratch;
  }
  return std::string_view(rec + kLineText, text_length(rec));
}

std::vector<std::string> edbuf_lines(const EditBuffer& b) {
  std::vector<std::string> lines;
  edbuf_walk(b, [&](uint32_t r, bool end) {
    if (!end) lines.push_back(edbuf_line_text(b, r));
  });
  return lines;
}

LineViews edbuf_line_views(const EditBuffer& b) {
  LineViews v;
  unsigned char head[kRecordSize];
  edbuf_record_read(b, 1, head);
  v.lines.reserve(header_decode(head).lines);
  edbuf_walk(b, [&](uint32_t r, bool end) {
    if (!end) v.add_line(b, r);
  });
  return v;
}

void LineViews::add_line(const EditBuffer& b, uint32_t r) {
  // A line of one record is a view into the copy as it stands.
  if (r != 0 && r <= edbuf_record_count(b)) {
    const char* rec = b.image.data() + static_cast<size_t>(r - 1) * kRecordSize;
    if (le_u16(rec, kLinkCont) == 0) {
      lines.emplace_back(rec + kLineText, text_length(rec));
      return;
    }
  }
  std::string scratch;
  std::string_view line = edbuf_line_view(b, r, scratch);
  if (line.data() != scratch.data()) {
    lines.push_back(line);
    return;
  }
  kept.push_back(std::move(scratch));
  lines.push_back(kept.back());
}

uint32_t edbuf_new_record(int n) {
  EditBuffer& b = cur();
  uint32_t r;
  if (b.flags & kBufBatch) {
    if (b.batch_next > kMaxRecords) return 0;
    r = b.batch_next++;
    b.batch_lines += static_cast<uint32_t>(n);
  } else {
    EditFileHeader h = edbuf_header(b);
    if (h.next_free > kMaxRecords) return 0;
    r = h.next_free++;
    h.lines = static_cast<uint16_t>(h.lines + n);
    edbuf_put_header(b, h);
  }
  const unsigned char zero[kRecordSize] = {};
  edbuf_record_write(b, r, zero);
  return r;
}

void edbuf_cache_header(EditBuffer* b) {
  EditFileHeader h = edbuf_header(*b);
  b->batch_next = h.next_free;
  b->batch_lines = h.lines;
  b->flags |= kBufBatch;
}

void edbuf_flush_header(EditBuffer* b) {
  if (!(b->flags & kBufBatch)) return;
  b->flags &= static_cast<uint16_t>(~kBufBatch);
  EditFileHeader h = edbuf_header(*b);
  h.next_free = b->batch_next;
  h.lines = static_cast<uint16_t>(b->batch_lines);
  edbuf_put_header(*b, h);
}

}  // namespace zq
