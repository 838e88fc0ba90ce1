// The inverted response file: its header, its slots and its chains.
#include "casedata/inv/invfile.h"

#include <algorithm>
#include <cstring>

#include "casedata/answers/codechars.h"
#include "runtime/core/bytes.h"
#include "runtime/files/channels.h"

namespace zq {

namespace {

// Byte offsets in the header record. At four bytes a slot, a 256-byte slot record holds 64 slots.
constexpr int kAtCases = 0, kAtQuestions = 4, kAtRecords = 248, kAtMark = 252;
constexpr int kSlotsPerRecord = kInvRecord / 4;

using Block = std::vector<unsigned char>;

// Record 0 marks the end of a chain and is refused. After a failure out is still a full record of
// zeros, so a caller that goes on, as set_first_block does, has a whole record to work on.
bool get(InvFile& f, uint32_t r, Block& out) {
  out.assign(kInvRecord, 0);
  if (r == 0 || r > static_cast<uint32_t>(INT32_MAX)) return false;
  if (rec_access_long(kGet, f.handle->channel, static_cast<int32_t>(r)) != 1) return false;
  // Copied out because get and put share the channel's one buffer.
  std::memcpy(out.data(), GetFCB(f.handle->channel).buffer, kInvRecord);
  return true;
}

void put(InvFile& f, uint32_t r, const Block& b) {
  std::memcpy(GetFCB(f.handle->channel).buffer, b.data(), kInvRecord);
  rec_access_long(kPut, f.handle->channel, static_cast<int32_t>(r));
}

// Slots are shifted by one: question 62 gives 63, the last slot of record 2 (byte 252), and
// question 63 gives 64, the first slot of record 3 (byte 0).
uint32_t slot_record(int q) { return 2 + static_cast<uint32_t>(q + 1) / kSlotsPerRecord; }
size_t slot_at(int q) { return 4 * static_cast<size_t>((q + 1) % kSlotsPerRecord); }

uint32_t first_block(InvFile& f, int q) {
  Block b;
  if (q < 0 || q > f.questions || !get(f, slot_record(q), b)) return 0;
  return le_u32(b.data(), slot_at(q));
}

// The record is read first because it also holds other questions' slots, which must be kept.
void set_first_block(InvFile& f, int q, uint32_t block) {
  Block b;
  get(f, slot_record(q), b);
  le_put_u32(b.data(), slot_at(q), block);
  put(f, slot_record(q), b);
}

void write_header(InvFile& f) {
  Block b(kInvRecord, 0);
  le_put_u32(b.data(), kAtCases, static_cast<uint32_t>(f.cases));
  le_put_u32(b.data(), kAtQuestions, static_cast<uint32_t>(f.questions));
  le_put_u32(b.data(), kAtRecords, f.records);
  b[kAtMark] = 'L';
  b[kAtMark + 1] = 'N';
  put(f, 1, b);
}

// ---- Reading ----

// n bytes of a chain from its cursor (the blocks followed); false when the
// chain ends first.
bool chain_bytes(InvFile& f, InvCursor& c, size_t n, std::string* out) {
  while (n > 0) {
    if (c.block == 0) return false;
    if (c.offset >= kInvBlockData) {
      uint32_t next = le_u32(c.bytes.data(), kInvBlockData);
      // The link is taken before get, which clears c.bytes. It is followed once more bytes are
      // wanted, so an answer that ends at the last data byte of the last block still reads whole.
      c.block = next;
      c.offset = 0;
      if (next == 0 || !get(f, next, c.bytes)) {
        c.block = 0;
        return false;
      }
      continue;
    }
    size_t take = std::min(n, static_cast<size_t>(kInvBlockData - c.offset));
    if (out) out->append(reinterpret_cast<const char*>(c.bytes.data()) + c.offset, take);
    c.offset += static_cast<int>(take);
    n -= take;
  }
  return true;
}

std::string next_answer(InvFile& f, InvCursor& c) {
  std::string len;
  if (!chain_bytes(f, c, 4, &len)) return {};
  uint32_t n = le_u32(len.data(), 0);
  std::string a;
  // An oversized length or a cut-off answer ends the chain: the cursor is no longer at the start
  // of an answer, and later lengths would come from the wrong bytes.
  if (n > 16u * 1024 * 1024 || !chain_bytes(f, c, n, &a)) {
    c.block = 0;
    return {};
  }
  return a;
}

// ---- Writing ----

uint32_t new_block(InvFile& f) {
  uint32_t r = ++f.records;
  // Written as zeros at once, so that its next link reads 0. The raised record count reaches the
  // file with write_header.
  put(f, r, Block(kInvRecord, 0));
  return r;
}

// Appends bytes to a chain being written: a full block is written and the
// chain goes on in its next block (the chain's old next block when it had
// one, else a new one).
void chain_append(InvFile& f, InvCursor& c, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    // An answer of 300 bytes takes 304 with its length: from the start of a block, 252 go there
    // and 52 into the next. A block that is just full stays in memory until more bytes come or
    // inv_chains_flush writes it.
    if (c.offset >= kInvBlockData) {
      uint32_t next = le_u32(c.bytes.data(), kInvBlockData);
      if (next == 0) {
        next = new_block(f);
        le_put_u32(c.bytes.data(), kInvBlockData, next);
      }
      put(f, c.block, c.bytes);
      c.block = next;
      c.offset = 0;
      uint32_t after = 0;
      Block old;
      if (get(f, next, old)) after = le_u32(old.data(), kInvBlockData);
      c.bytes.assign(kInvRecord, 0);
      le_put_u32(c.bytes.data(), kInvBlockData, after);
    }
    size_t take = std::min(bytes.size() - i, static_cast<size_t>(kInvBlockData - c.offset));
    std::memcpy(c.bytes.data() + c.offset, bytes.data() + i, take);
    c.offset += static_cast<int>(take);
    i += take;
  }
}

// A chain written afresh: its first block (the old one when it had one).
InvCursor& chain_begin(InvFile& f, int q) {
  InvCursor c;
  c.block = first_block(f, q);
  if (c.block == 0) {
    c.block = new_block(f);
    set_first_block(f, q, c.block);
  }
  Block old;
  uint32_t after = get(f, c.block, old) ? le_u32(old.data(), kInvBlockData) : 0;
  c.bytes.assign(kInvRecord, 0);
  le_put_u32(c.bytes.data(), kInvBlockData, after);
  // The reference stays valid while other questions are added, since a std::map does not move its
  // elements.
  return f.writing[q] = std::move(c);
}

}  // namespace

void inv_create(InvFile& f, QdtHandle& h, int questions) {
  f = InvFile{};
  f.handle = &h;
  f.questions = questions;
  // For 100 questions the slots end in record 2 + 101 / 64 = 3, so the first block made is record
  // 4.
  f.records = slot_record(questions);
  for (uint32_t r = 2; r <= f.records; ++r) put(f, r, Block(kInvRecord, 0));
  write_header(f);
}

int qdt_refresh_header(InvFile& f, QdtHandle& h) {
  f.handle = &h;
  // Chains still being written are dropped, so inv_chains_flush has to come before this call.
  f.writing.clear();
  Block b;
  if (!get(f, 1, b) || b[kAtMark] != 'L' || b[kAtMark + 1] != 'N') return -1;
  f.cases = static_cast<int32_t>(le_u32(b.data(), kAtCases));
  f.questions = static_cast<int32_t>(le_u32(b.data(), kAtQuestions));
  f.records = le_u32(b.data(), kAtRecords);
  if (f.cases < 0 || f.questions < 0 || f.records < slot_record(f.questions)) return -1;
  return f.cases > 0 ? 0 : 1;
}

void inv_list(InvFile& f, const std::vector<int>& questions) {
  f.listed = questions;
  // Each entry has its own cursor, so a question listed twice gives the same answers to both. One
  // without a chain keeps block 0 and reads as empty.
  f.reading.assign(questions.size(), InvCursor{});
  for (size_t k = 0; k < questions.size(); ++k) {
    InvCursor& c = f.reading[k];
    c.block = first_block(f, questions[k]);
    if (c.block && !get(f, c.block, c.bytes)) c.block = 0;
  }
  f.current = 0;
}

bool inv_case_next(InvFile& f, int count, std::vector<std::string>& answers) {
  if (f.current < 0 || f.current >= f.cases) {
    // The position stays at -1, and further calls return false, until inv_list sets it to 0.
    f.current = -1;
    return false;
  }
  ++f.current;
  const char end = static_cast<char>(code_chars().end);
  answers.assign(static_cast<size_t>(count) + 1, std::string(1, end));
  answers[0] = std::to_string(f.current) + end;
  for (size_t k = 0; k < f.listed.size(); ++k) {
    int q = f.listed[k];
    std::string a = next_answer(f, f.reading[k]);
    ++f.reading[k].answers;
    if (q >= 1 && q <= count) answers[static_cast<size_t>(q)] = a + end;
  }
  return true;
}

bool InvertAddAnswer(InvFile& f, int q, std::string_view answer) {
  if (q < 0 || q > f.questions) return false;
  auto it = f.writing.find(q);
  InvCursor& c = it == f.writing.end() ? chain_begin(f, q) : it->second;
  // End marks are cut off before storing; inv_case_next adds one back.
  const char end = static_cast<char>(code_chars().end);
  while (!answer.empty() && answer.back() == end) answer.remove_suffix(1);
  std::string bytes;
  le_append_u32(bytes, static_cast<uint32_t>(answer.size()));
  bytes += answer;
  chain_append(f, c, bytes);
  ++c.answers;
  return true;
}

void inv_chains_pad(InvFile& f, int32_t n) {
  std::string empty;
  le_append_u32(empty, 0);
  for (auto& [q, c] : f.writing)
    for (int32_t k = 0; k < n; ++k) {
      chain_append(f, c, empty);
      ++c.answers;
    }
}

void inv_chains_flush(InvFile& f) {
  for (auto& [q, c] : f.writing) {
    // The chain ends here: blocks an older, longer chain had behind it are
    // no longer part of it.
    le_put_u32(c.bytes.data(), kInvBlockData, 0);
    // The chain's last block has been in memory until now. The cursor is kept, so more answers may
    // follow before another flush.
    put(f, c.block, c.bytes);
    // The count does not fall: a file of 10 cases whose new chain holds 7 answers keeps 10, and
    // cases 8 to 10 read as empty.
    f.cases = std::max(f.cases, c.answers);
  }
  write_header(f);
}

}  // namespace zq
