/*
 * Keeps a list of keys and record numbers for each search index, read, changed in memory and
 * written back whole. The path runs from a descriptor in record 5 to the entry record it names,
 * which entries_read and entries_write turn into a vector and back. index_add and index_remove do
 * this in a transaction under an exclusive lock, while searches hold a shared lock just for the
 * read and then work on their own copy. The descriptor's buffer and the record type in
 * sample_state() are shared, so values are copied out early and the type is put back after use.
 */
#include "sample/index/textindex.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/bytes.h"

namespace zq {

namespace {

constexpr int kDescBytes = 32;
constexpr int kDescFlags = 0, kDescField = 2, kDescEntries = 4, kDescName = 8;

size_t desc_at(int n) { return static_cast<size_t>(kSmsHead + kDescBytes * n); }

// Record 5 read under its lock (the level raised so that a caller that
// holds it only counts).
void descriptors_lock(SMSDesc& d, bool exclusive) {
  lock_level_inc();
  SMSLock(d, kIndexRecord, exclusive ? 0 : 1);
  // Read after the lock is granted, so that the buffer holds the descriptors as they stand until
  // the unlock.
  sms_raw_read(d, kIndexRecord);
}

void descriptors_unlock(SMSDesc& d) {
  SMSUnlock(d, kIndexRecord);
  lock_level_dec();
}

IndexDesc desc_of(const unsigned char* b, int n) {
  IndexDesc out;
  size_t at = desc_at(n);
  // The in-use bit stays inside the file: a stored 0x8003 comes out as 3, and SMSIndexDescPut sets
  // the bit again.
  out.flags = static_cast<uint16_t>(le_u16(b, at + kDescFlags) & ~kIndexInUse);
  out.field = le_u16(b, at + kDescField);
  out.entries = le_u32(b, at + kDescEntries);
  const char* name = reinterpret_cast<const char*>(b + at + kDescName);
  // A name of the full 20 bytes has no zero byte after it, hence the bounded length.
  out.name.assign(name, strnlen(name, kIndexNameMax));
  return out;
}

// The index's entries as (key, record) pairs, read with the index's type.
struct Entry {
  std::string key;
  uint32_t record;
};

std::vector<Entry> entries_read(SMSDesc& d, uint32_t record) {
  std::vector<Entry> out;
  std::string text;
  uint16_t saved = sample_state().record_type;
  sample_state().record_type = kTypeIndexPrimary;
  int ok = SMSReadRec(d, record, text, false);
  sample_state().record_type = saved;
  if (!ok) return out;
  // The first four bytes give the text's length, themselves included. One entry with key "555"
  // takes bytes 4 to 11 (the key, a zero byte, the record number), so the length is 12. A key must
  // not contain a zero byte, as the first one ends it.
  uint32_t length = text.size() >= 4 ? le_u32(text.data(), 0) : 0;
  for (size_t at = 4; at < length && at < text.size();) {
    size_t zero = text.find('\0', at);
    if (zero == std::string::npos || zero + 5 > text.size()) break;
    out.push_back({text.substr(at, zero - at), le_u32(text.data(), zero + 1)});
    at = zero + 5;
  }
  return out;
}

uint32_t entries_write(SMSDesc& d, uint32_t record, const std::vector<Entry>& entries) {
  // An index without keys is still written as four bytes holding the length 4, because writing an
  // empty text is how index_replace frees a record.
  std::string text(4, '\0');
  for (const Entry& e : entries) {
    text += e.key;
    text += '\0';
    le_append_u32(text, e.record);
  }
  le_put_u32(text.data(), 0, static_cast<uint32_t>(text.size()));
  uint16_t saved = sample_state().record_type;
  sample_state().record_type = kTypeIndexPrimary;
  uint32_t written = SMSWrite(d, record, text);
  sample_state().record_type = saved;
  return written;
}

uint32_t entry_record(SMSDesc& d, int n) {
  IndexDesc desc;
  return SMSIndexDescGet(d, n, desc) ? desc.entries : 0;
}

}  // namespace

int SMSIndexCount(const SMSDesc& d) { return (d.record_length - kSmsHead) / kDescBytes; }

int SMSIndexDescGet(SMSDesc& d, int n, IndexDesc& out) {
  if (n < 0 || n >= SMSIndexCount(d)) return 0;
  descriptors_lock(d, false);
  const unsigned char* b = d.buffer();
  bool used = (le_u16(b, desc_at(n) + kDescFlags) & kIndexInUse) != 0;
  if (used) out = desc_of(b, n);
  descriptors_unlock(d);
  return used ? 1 : 0;
}

int SMSIndexDescPut(SMSDesc& d, int n, const IndexDesc& desc) {
  if (n < 0 || n >= SMSIndexCount(d)) return 0;
  SmsTransaction t(d);
  descriptors_lock(d, true);
  unsigned char* b = d.buffer();
  // Record 5 is all zero in a new file, so the first descriptor written also gives the record its
  // type.
  le_put_u16(b, 0, kTypeIndexPrimary);
  size_t at = desc_at(n);
  // Clearing first leaves no tail of a longer old name; a new name is cut at 20 bytes.
  std::memset(b + at, 0, kDescBytes);
  le_put_u16(b, at + kDescFlags, static_cast<uint16_t>(desc.flags | kIndexInUse));
  le_put_u16(b, at + kDescField, desc.field);
  le_put_u32(b, at + kDescEntries, desc.entries);
  std::memcpy(b + at + kDescName, desc.name.data(), std::min<size_t>(desc.name.size(), kIndexNameMax));
  sms_raw_write(d, kIndexRecord);
  descriptors_unlock(d);
  return 1;
}

uint32_t index_create(SMSDesc& d, int n) {
  SmsTransaction t(d);
  descriptors_lock(d, true);
  IndexDesc desc;
  bool used = (le_u16(d.buffer(), desc_at(n) + kDescFlags) & kIndexInUse) != 0;
  if (used) desc = desc_of(d.buffer(), n);
  // Looked at again under the exclusive lock: if another station has made the entry record
  // meanwhile, its number is returned and no second one is made.
  if (used && desc.entries == 0) {
    desc.entries = entries_write(d, 0, {});
    SMSIndexDescPut(d, n, desc);
  }
  descriptors_unlock(d);
  return used ? desc.entries : 0;
}

int index_add(SMSDesc& d, int n, std::string_view key, uint32_t record) {
  uint32_t at = entry_record(d, n);
  if (at == 0) at = index_create(d, n);
  if (at == 0) return 0;
  SmsTransaction t(d);
  lock_level_inc();
  SMSLockExcl(d, at);
  std::vector<Entry> entries = entries_read(d, at);
  int result = 1;
  bool there = false;
  // With "555" leading to 12, adding 12 again gives 1 and writes nothing, and adding 14 gives 0.
  // The loop goes through all entries, since index_replace accepts a key with several records.
  for (const Entry& e : entries) {
    if (e.key != key) continue;
    there = true;
    if (e.record != record) result = 0;
  }
  if (!there) {
    entries.push_back({std::string(key), record});
    if (!entries_write(d, at, entries)) result = 0;
  }
  SMSUnlock(d, at);
  lock_level_dec();
  return result;
}

void index_remove(SMSDesc& d, int n, std::string_view key, uint32_t record) {
  uint32_t at = entry_record(d, n);
  if (at == 0) return;
  SmsTransaction t(d);
  lock_level_inc();
  SMSLockExcl(d, at);
  std::vector<Entry> entries = entries_read(d, at), kept;
  for (const Entry& e : entries)
    if (e.key != key || e.record != record) kept.push_back(e);
  // Nothing is written when no pair matched. Removing the last key keeps the entry record, so the
  // descriptor stays valid.
  if (kept.size() != entries.size()) entries_write(d, at, kept);
  SMSUnlock(d, at);
  lock_level_dec();
}

uint32_t index_lookup(SMSDesc& d, int n, std::string_view key, uint32_t previous) {
  uint32_t at = entry_record(d, n);
  if (at == 0) return 0;
  lock_level_inc();
  SMSLockShared(d, at);
  std::vector<Entry> entries = entries_read(d, at);
  SMSUnlock(d, at);
  lock_level_dec();
  // If "555" leads to 12 and then 14, previous 0 gives 12, 12 gives 14 and 14 gives 0. A previous
  // record that no longer has the key also gives 0.
  bool past = previous == 0;
  for (const Entry& e : entries) {
    if (e.key != key) continue;
    if (past) return e.record;
    past = e.record == previous;
  }
  return 0;
}

std::vector<uint32_t> index_matching(SMSDesc& d, int n, const std::function<bool(std::string_view key)>& accepts,
                                     size_t most) {
  std::vector<uint32_t> out;
  uint32_t at = entry_record(d, n);
  if (at == 0) return out;
  lock_level_inc();
  SMSLockShared(d, at);
  std::vector<Entry> entries = entries_read(d, at);
  SMSUnlock(d, at);
  lock_level_dec();
  // The test runs on the copy after the unlock, so a slow one keeps no station waiting.
  for (const Entry& e : entries) {
    if (out.size() >= most) break;
    if (accepts(e.key)) out.push_back(e.record);
  }
  return out;
}

int index_replace(SMSDesc& d, int n, const std::vector<std::pair<std::string, uint32_t>>& entries) {
  IndexDesc desc;
  if (!SMSIndexDescGet(d, n, desc)) return 0;
  std::vector<Entry> now;
  for (const auto& [key, record] : entries) now.push_back({key, record});
  SmsTransaction t(d);
  uint32_t made = entries_write(d, 0, now);
  if (made == 0) return 0;
  uint32_t old = desc.entries;
  desc.entries = made;
  SMSIndexDescPut(d, n, desc);
  if (old != 0) {
    uint16_t saved = sample_state().record_type;
    sample_state().record_type = kTypeIndexPrimary;
    SMSWrite(d, old, std::string_view());
    sample_state().record_type = saved;
  }
  return 1;
}

std::vector<uint32_t> index_records(SMSDesc& d, int n) {
  std::vector<uint32_t> out;
  for (uint32_t r = entry_record(d, n); r != 0 && out.size() <= sms_file_records(d);) {
    // A record met before or one that cannot be read ends the walk, so a chain that loops back
    // cannot run forever.
    if (std::find(out.begin(), out.end(), r) != out.end() || !sms_raw_read(d, r)) break;
    out.push_back(r);
    r = le_u32(d.buffer(), 2);
  }
  return out;
}

}  // namespace zq
