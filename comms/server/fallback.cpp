// When no list has a record due: a fresh record (list 0), or a number made
// by a number generator of list 1.
//
// A generator is a sample record of list 1 whose CATI_ section holds, after
// a 16-bit length, its data (offsets from the data's start):
//   2  1  flags: 0x04 chain mode
//   6  2  capacity        8  2  used       10 4  0
//   14 2  weight (0: not drawn)
//   16 4  chain mode: the first of a chain of prepared sample records
//         (linked through their long at 130, the origin)
//   block mode: after the first field separator from byte 21 on, 10-byte
//   block entries:  2 4 the bank record, 6 2 a copy of the bank's flags (low
//   byte 0x01 or 0x02: not used), 8 2 the entry's use count
// A bank is a sample record (in no list) whose CATI_ section holds, after
// its 16-bit length:
//   0  1  kind: 0 random suffixes, 1 prepared suffixes
//   2  2  flags: 0x02 exhausted
//   7  1  the suffixes drawn so far
//   kind 0: 8 1 an excluded suffix (100 none), 10 2 the seed; the number's
//           stem from 13
//   kind 1: the 100 prepared suffixes from 8 (one byte each); the stem from
//           115
// The stem runs to the field separator, optionally followed by '|' and the
// number of empty fields the new record's CATI_ section gets after it.
// Draws of a kind-0 bank are replayed with a pinned generator seeded with
// the bank's seed, so that the same bank gives the same suffixes on every
// machine; a bank with no suffix left is marked exhausted.
#include <algorithm>

#include "comms/server/queues.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/trace.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "sample/lists/skiplist.h"

namespace zq {

namespace {

constexpr uint16_t kTraceFresh = 1007, kTraceGenerate = 1050;
constexpr int kGenFlags = 2, kGenCapacity = 6, kGenUsed = 8, kGenWeight = 14, kGenChain = 16, kGenEntries = 21;
constexpr uint8_t kGenChainMode = 0x04;
constexpr int kBankKind = 0, kBankFlags = 2, kBankDrawn = 7, kBankExcluded = 8, kBankSeed = 10, kBankStem0 = 13,
              kBankPrepared = 8, kBankStem1 = 115;
constexpr uint16_t kBankExhausted = 0x02;
constexpr int kEntrySize = 10;

// The data of a generator or bank record (its CATI_ after the length).
struct Data {
  std::string bytes;
  bool fits(size_t at, size_t n) const { return at + n <= bytes.size(); }
  uint8_t u8(size_t at) const { return fits(at, 1) ? static_cast<uint8_t>(bytes[at]) : 0; }
  uint16_t u16(size_t at) const { return fits(at, 2) ? le_u16(bytes.data(), at) : 0; }
  uint32_t u32(size_t at) const { return fits(at, 4) ? le_u32(bytes.data(), at) : 0; }
  void put8(size_t at, uint8_t v) { if (fits(at, 1)) bytes[at] = static_cast<char>(v); }
  void put16(size_t at, uint16_t v) { if (fits(at, 2)) le_put_u16(bytes.data(), at, v); }
  void put32(size_t at, uint32_t v) { if (fits(at, 4)) le_put_u32(bytes.data(), at, v); }
};

bool data_read(SMSDesc& d, uint32_t r, Data& out) {
  std::string cati;
  if (!SMSGetRec(d, r) || !SMSFileRec(d, kSecCati, cati) || cati.size() < 2) return false;
  size_t n = le_u16(cati.data(), 0);
  if (n + 2 > cati.size()) return false;  // a length past its end: not one
  out.bytes = cati.substr(2, n);
  return true;
}

void data_write(SMSDesc& d, uint32_t r, const Data& data) {
  std::string cati(2, '\0');
  le_put_u16(cati.data(), 0, static_cast<uint16_t>(data.bytes.size()));
  sms_section_put(d, kSecCati, cati + data.bytes);
  put_dat(d, r);
}

// The number may be called now: its prefix, group 1's slots, its mask.
bool callable_now(ServerContext& c, const std::string& number, const std::string& mask) {
  const TimeZone* zone = nullptr;
  const PrefixEntry* prefix = nullptr;
  PhonePrefixZone(number, job_flags(c), &zone, &prefix);
  if (prefix && !prefix->callable) return false;
  uint32_t local = static_cast<uint32_t>(static_cast<int64_t>(c.now) + SubsampleTimeOffset(zone));
  return TimeSlotAt(current_job(c).schedule, 1, local) != 0 && hour_mask_allows(mask, local);
}

// A kind-0 bank's next suffix: the draws made so far replayed, each drawing
// 0 to 99 until one not used; -1 when none is left.
int bank_random_suffix(Data& bank) {
  uint16_t seed = bank.u16(kBankSeed);
  if (seed == 0) {
    seed = static_cast<uint16_t>(time_hundredths() + time_now());
    if (seed == 0) seed = 1;
    bank.put16(kBankSeed, seed);
  }
  bool used[100] = {};
  int excluded = bank.u8(kBankExcluded);
  int left = 100;
  if (excluded < 100) used[excluded] = true, --left;
  PinnedRandom g(seed);
  int drawn = bank.u8(kBankDrawn);
  for (int k = 0; k <= drawn; ++k) {
    if (left == 0) return -1;
    int v;
    do v = g.next() % 100;
    while (used[v]);
    used[v] = true;
    --left;
    if (k == drawn) {
      bank.put8(kBankDrawn, static_cast<uint8_t>(drawn + 1));
      if (left == 0) bank.put16(kBankFlags, static_cast<uint16_t>(bank.u16(kBankFlags) | kBankExhausted));
      return v;
    }
  }
  return -1;
}

int bank_prepared_suffix(Data& bank) {
  int drawn = bank.u8(kBankDrawn);
  if (drawn >= 100 || !bank.fits(kBankPrepared + drawn, 1)) return -1;
  int v = bank.u8(kBankPrepared + static_cast<size_t>(drawn)) % 100;
  bank.put8(kBankDrawn, static_cast<uint8_t>(drawn + 1));
  if (drawn + 1 >= 100) bank.put16(kBankFlags, static_cast<uint16_t>(bank.u16(kBankFlags) | kBankExhausted));
  return v;
}

// The stem and the count of empty fields after it.
bool bank_stem(const Data& bank, char separator, std::string& stem, int& empty_fields) {
  size_t from = bank.u8(kBankKind) == 0 ? kBankStem0 : kBankStem1;
  if (from >= bank.bytes.size()) return false;
  std::string text = bank.bytes.substr(from);
  text = text.substr(0, text.find(separator));
  size_t bar = text.find('|');
  empty_fields = bar == std::string::npos ? 0 : std::max(0, std::atoi(text.c_str() + bar + 1));
  stem = text.substr(0, bar);
  return !stem.empty();
}

// A new sample record of the number, in the current sub-sample.
uint32_t make_record(ServerContext& c, const std::string& number, int empty_fields, uint32_t bank, char separator) {
  SMSDesc& d = *c.sample;
  d.rec.assign(static_cast<size_t>(d.fixed), '\0');
  SMSBlankRec(d);
  uint16_t id = d.current_entry() ? d.current_entry()->id : 0;
  rec_put_u16(d, kRecSubsample, id);
  rec_put_u16(d, kRecFlags, static_cast<uint16_t>(kRecHandedOut | kRecGenerated));
  rec_put_u32(d, kRecOrigin, bank);
  rec_put_u32(d, kRecTimeKey, c.now);
  sms_section_put(d, kSecCati, number + std::string(static_cast<size_t>(empty_fields + 1), separator));
  uint32_t r = put_dat(d, SMSAllocRec(d));
  if (r) index_add(d, 0, number, r);
  return r;
}

// Block mode: the entries of the lowest use count first, one drawn at random.
uint32_t from_blocks(ServerContext& c, uint32_t gen_record, Data& gen, char separator) {
  SMSDesc& d = *c.sample;
  size_t start = gen.bytes.find(separator, kGenEntries);
  if (start == std::string::npos) return 0;
  ++start;
  std::vector<size_t> entries;
  for (size_t at = start; at + kEntrySize <= gen.bytes.size(); at += kEntrySize)
    if (!(gen.u16(at + 6) & 0x03)) entries.push_back(at);
  for (int count = 0; count < 100 && !entries.empty(); ++count) {
    std::vector<size_t> lowest;
    for (size_t at : entries)
      if (gen.u16(at + 8) == count) lowest.push_back(at);
    while (!lowest.empty()) {
      size_t pick = static_cast<size_t>(skip_rand_below(static_cast<uint32_t>(lowest.size())));
      size_t at = lowest[pick];
      lowest.erase(lowest.begin() + static_cast<long>(pick));
      uint32_t bank_record = gen.u32(at + 2);
      Data bank;
      std::string stem;
      int empty_fields = 0;
      if (!SMSLockExcl(d, bank_record)) continue;
      if (!data_read(d, bank_record, bank) || (bank.u16(kBankFlags) & kBankExhausted) ||
          !bank_stem(bank, separator, stem, empty_fields) || !callable_now(c, stem, {})) {
        SMSUnlock(d, bank_record);
        entries.erase(std::find(entries.begin(), entries.end(), at));
        continue;
      }
      int suffix = bank.u8(kBankKind) == 0 ? bank_random_suffix(bank) : bank_prepared_suffix(bank);
      data_write(d, bank_record, bank);
      SMSUnlock(d, bank_record);
      gen.put16(at + 6, bank.u16(kBankFlags));
      if (suffix < 0) {
        entries.erase(std::find(entries.begin(), entries.end(), at));
        continue;
      }
      gen.put16(at + 8, static_cast<uint16_t>(gen.u16(at + 8) + 1));
      gen.put16(kGenUsed, static_cast<uint16_t>(gen.u16(kGenUsed) + 1));
      if (stem.size() > 2) {
        stem[stem.size() - 2] = static_cast<char>('0' + suffix / 10);
        stem[stem.size() - 1] = static_cast<char>('0' + suffix % 10);
      }
      SMSGetRec(d, gen_record);
      data_write(d, gen_record, gen);
      return make_record(c, stem, empty_fields, bank_record, separator);
    }
  }
  return 0;
}

// Chain mode: the first prepared record that may be called now.
uint32_t from_chain(ServerContext& c, uint32_t gen_record, Data& gen) {
  SMSDesc& d = *c.sample;
  uint32_t prev = 0;
  for (uint32_t r = gen.u32(kGenChain), steps = 0; r >= 10 && steps < sms_file_records(d); ++steps) {
    if (!SMSGetRec(d, r)) break;
    uint32_t next = rec_u32(d, kRecOrigin);
    if (callable_now(c, sample_section(c, kSecCati), parm_item(sample_section(c, kSecParm), 7))) {
      if (prev) {
        SMSLockExcl(d, prev);
        SMSGetRec(d, prev);
        rec_put_u32(d, kRecOrigin, next);
        put_dat(d, prev);
        SMSUnlock(d, prev);
      } else {
        gen.put32(kGenChain, next);
      }
      gen.put16(kGenUsed, static_cast<uint16_t>(gen.u16(kGenUsed) + 1));
      SMSGetRec(d, gen_record);
      data_write(d, gen_record, gen);
      SMSGetRec(d, r);
      rec_put_u32(d, kRecOrigin, 0);
      rec_put_u16(d, kRecFlags, static_cast<uint16_t>(rec_u16(d, kRecFlags) | kRecHandedOut | kRecGenerated));
      put_dat(d, r);
      return r;
    }
    prev = r;
    r = next;
  }
  return 0;
}

}  // namespace

uint32_t ServerGenerateNumber(ServerContext& c) {
  TraceScope trace(kTraceGenerate);
  SMSDesc& d = *c.sample;
  char separator = static_cast<char>(current_job(c).schedule.spec.separator);
  std::vector<std::pair<uint32_t, int32_t>> candidates;
  SkipWalker w;
  for (uint32_t r = SkipWalkFirst(d, 1, w); r; r = SkipWalkNext(d, w)) {
    Data gen;
    if (!data_read(d, r, gen)) continue;
    if (gen.u16(kGenUsed) < gen.u16(kGenCapacity) && gen.u16(kGenWeight) != 0)
      candidates.emplace_back(r, gen.u16(kGenWeight));
  }
  SkipWalkClose(d, w);
  effects_begin(c);
  while (!candidates.empty()) {
    uint32_t total = 0;
    for (auto& [r, weight] : candidates) total += static_cast<uint32_t>(weight);
    uint32_t draw = skip_rand_below(total), sum = 0;
    size_t chosen = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
      sum += static_cast<uint32_t>(candidates[i].second);
      if (sum > draw) {
        chosen = i;
        break;
      }
    }
    uint32_t gen_record = candidates[chosen].first;
    candidates.erase(candidates.begin() + static_cast<long>(chosen));
    if (!SMSLockExcl(d, gen_record)) continue;
    Data gen;
    uint32_t made = 0;
    if (data_read(d, gen_record, gen))
      made = (gen.u8(kGenFlags) & kGenChainMode) ? from_chain(c, gen_record, gen) : from_blocks(c, gen_record, gen, separator);
    SMSUnlock(d, gen_record);
    if (made) return made;
  }
  effects_end(c);
  return 0;
}

namespace {

uint32_t fresh_record(ServerContext& c, int& reason, bool& reached_slots) {
  TraceScope trace(kTraceFresh);
  SMSDesc& d = *c.sample;
  const JobSchedule& s = current_job(c).schedule;
  SkipWalker w;
  c.search.walking = &w;
  uint32_t found = 0;
  for (uint32_t r = SkipWalkFirst(d, 0, w); r && !found; r = SkipWalkNext(d, w)) {
    if (!SMSGetRec(d, r)) continue;
    RecordZone z = record_zone(c);
    if (z.prefix && !z.prefix->callable) {
      reason = 10;
      continue;
    }
    if (!ServerSkillMatch(c)) {
      reason = 9;
      continue;
    }
    reached_slots = true;
    int group = rec_byte(d, kRecGroup) ? rec_byte(d, kRecGroup) : 1;
    if (!TimeSlotAt(s, group, z.local)) {
      reason = 13;
      continue;
    }
    if (!hour_mask_allows(parm_item(sample_section(c, kSecParm), 7), z.local)) {
      reason = 12;
      continue;
    }
    if (!ServerTakeFromList(c, r)) {
      reason = 11;
      continue;
    }
    found = r;
    break;  // no step further while the record's transaction holds its list
  }
  SkipWalkClose(d, w);
  c.search.walking = nullptr;
  if (found) SMSGetRec(d, found);
  return found;
}

}  // namespace

uint32_t ServerFallback(ServerContext& c, int& reason) {
  SMSDesc& d = *c.sample;
  reason = 0;
  uint16_t id = d.current_entry() ? d.current_entry()->id : 0;
  if (subsample_full(c, id)) {
    reason = 8;
    return 0;
  }
  std::vector<unsigned char> header;
  sms_header_read(d, header);
  int percent = header.size() > kHdrPercent + 1 ? le_u16(header.data(), kHdrPercent) : 0;
  bool generator_first = percent > 0 && c.second_random.next() % 100 < percent;
  bool reached_slots = false;
  uint32_t found = 0;
  for (int k = 0; k < 2 && !found; ++k) {
    if ((k == 0) == generator_first) found = ServerGenerateNumber(c);
    else found = fresh_record(c, reason, reached_slots);
  }
  if (found) {
    reason = 0;
    SMSGetRec(d, found);
  } else if (reason == 0 && reached_slots) {
    reason = 4;
  }
  return found;
}

}  // namespace zq
