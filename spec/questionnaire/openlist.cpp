// Reading the open code lists of the case data file.
#include "spec/questionnaire/openlist.h"

#include <unordered_set>

#include "casedata/qdt/qdt.h"
#include "runtime/core/bytes.h"
#include "runtime/files/channels.h"
#include "runtime/net/locks.h"

namespace zq {

namespace {

// Byte position of the link to the next record, behind the two-byte type word; list records and
// text records both have it there.
constexpr int kAtNext = 2;

// A record too short for the value gives 0, which the callers take as no list or the end of a
// chain.
uint32_t u32_at(const std::string& rec, int at) {
  return rec.size() >= static_cast<size_t>(at + 4) ? le_u32(rec.data(), static_cast<size_t>(at)) : 0;
}
uint16_t u16_at(const std::string& rec, int at) {
  return rec.size() >= static_cast<size_t>(at + 2) ? le_u16(rec.data(), static_cast<size_t>(at)) : 0;
}

bool open(const QdtHandle& h) { return h.channel > 0 && h.length > 20; }

}  // namespace

bool qdt_record_shared(QdtHandle& h, uint32_t record, std::string& out) {
  if (!open(h) || record == 0 || record > INT32_MAX) return false;
  // The lock lives until the function returns, so on a network it covers both the read and the
  // copy out of the channel's buffer.
  RecordLock lock;
  if (h.network) lock = RecordLock::shareable(h.channel, record);
  if (rec_access_long(kGet, h.channel, static_cast<int32_t>(record)) != 1) return false;
  out.assign(GetFCB(h.channel).buffer, static_cast<size_t>(h.length));
  return true;
}

uint32_t code_list_of(QdtHandle& h, int q) {
  if (!open(h) || q < 1) return 0;
  qdt_reread_header(h);
  uint32_t first = h.header.size() >= 32 ? le_u32(h.header.data(), kQdtAtCodeLists) : 0;
  if (first == 0) return 0;
  int slots = code_list_directory_slots(h.length);
  std::string rec;
  // The directory is an array spread over consecutive records. If a record held 20 slots, question
  // 45 would be slot 4 of the third record, first + 2.
  if (!qdt_record_shared(h, first + static_cast<uint32_t>((q - 1) / slots), rec)) return 0;
  if (u16_at(rec, 0) != kQdtCodeListDirectory) return 0;
  return u32_at(rec, kQdtCodeListSlots + 4 * ((q - 1) % slots));
}

// False means the file is not open or has no code list directory. A question without a readable
// list still gives true, with first and count both 0.
bool code_list_range(QdtHandle& h, int q, int& first, int& count) {
  first = count = 0;
  qdt_reread_header(h);
  if (!open(h) || h.header.size() < 32 || le_u32(h.header.data(), kQdtAtCodeLists) == 0) return false;
  uint32_t list = code_list_of(h, q);
  std::string rec;
  if (list == 0 || !qdt_record_shared(h, list, rec) || u16_at(rec, 0) != kQdtCodeList) return true;
  first = u16_at(rec, kCodeListFirst);
  count = u16_at(rec, kCodeListCount);
  return true;
}

std::string open_list_text(int question, int code) {
  QdtHandle& h = qdt_state().job_files[0];
  uint32_t r = code_list_of(h, question);
  std::string rec;
  if (r == 0 || !qdt_record_shared(h, r, rec) || u16_at(rec, 0) != kQdtCodeList) return {};
  int index = code - u16_at(rec, kCodeListFirst);
  if (index < 0) return {};
  // Along the list's chain to the record that holds the code's entry.
  int held = code_list_first_texts(h.length);
  int at = kCodeListTexts;
  // Holds each record visited, so a damaged chain that leads back to itself ends instead of
  // looping for ever. The text chain below shares it.
  std::unordered_set<uint32_t> seen{r};
  // The first record holds a different number of entries from the later ones. With 10 in the first
  // and 15 in each later one, index 25 becomes 15, then 0: the first entry of the third record.
  while (index >= held) {
    index -= held;
    uint32_t next = u32_at(rec, kAtNext);
    if (next == 0 || !seen.insert(next).second || !qdt_record_shared(h, next, rec) ||
        u16_at(rec, 0) != kQdtCodeListMore)
      return {};
    held = code_list_more_texts(h.length);
    at = kQdtCodeListSlots;
  }
  std::string text;
  // The first link is taken from the list record before rec is overwritten; later links come from
  // the text record just read. If a record cannot be read, the text gathered so far is returned.
  for (uint32_t t = u32_at(rec, at + 4 * index); t != 0 && seen.insert(t).second; t = u32_at(rec, kAtNext)) {
    if (!qdt_record_shared(h, t, rec)) break;
    size_t end = rec.find('\0', kCodeTextAt);
    text.append(rec, kCodeTextAt, end == std::string::npos ? std::string::npos : end - kCodeTextAt);
  }
  size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

}  // namespace zq
