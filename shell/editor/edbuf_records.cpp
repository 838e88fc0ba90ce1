// The records of a work file: the header, reading and writing a line's
// continuation chain, allocating records and batch mode.
#include <algorithm>
#include <cstring>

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

bool edbuf_record_read(const EditBuffer& b, uint32_t r, unsigned char* out) {
  if (!rec_access_long(kGet, b.channel, static_cast<int32_t>(r))) {
    std::memset(out, 0, kRecordSize);
    return false;
  }
  std::memcpy(out, GetFCB(b.channel).buffer, kRecordSize);
  return true;
}

void edbuf_record_write(const EditBuffer& b, uint32_t r, const unsigned char* in) {
  std::memcpy(GetFCB(b.channel).buffer, in, kRecordSize);
  rec_access_long(kPut, b.channel, static_cast<int32_t>(r));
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
  b.text.clear();
  uint32_t r = record;
  for (int n = 0; r != 0 && n < kMaxChain; ++n) {
    edbuf_get(b, r);
    b.text.append(reinterpret_cast<const char*>(b.rec + kLineText), kLineTextBytes);
    if (mode != 1) break;
    r = le_u16(b.rec, kLinkCont);
  }
  size_t end = b.text.find_last_not_of('\0');
  b.text.resize(end == std::string::npos ? 0 : end + 1);
  edbuf_get(b, record);
}

void edbuf_write_line(uint32_t record, int mode) {
  EditBuffer& b = cur();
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
