// FIX's rebuild of the search indexes and the unique record ids
// (operation 12): the keys of every member of every list but list 1 are
// gathered, each index gets its new entries before its old ones are freed,
// and index records no index holds go back to the free list.
#include <set>

#include "sample/files/catifields.h"
#include "sample/files/smsjournal.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "sample/lists/skiplist.h"
#include "sample/modules/fix.h"
#include "sample/modules/fix_messages.h"

namespace zq {

namespace {

// Gathers the keys of the listed sample records in memory, one sorted map for each index, and
// gives a new unique id to a record whose own is missing or taken. No index is touched until all
// lists have been walked; then each is replaced in one call from its map. The records the indexes
// now hold are collected after that, and a scan of the file frees the other index records, so the
// scan has to come last.
struct Rebuilt {
  int index;
  IndexDesc desc;
  std::map<std::string, uint32_t> keys;
};

void member_keys(FixRun& f, uint32_t r, std::vector<Rebuilt>& indexes, std::unordered_map<uint64_t, uint32_t>& ids, int& given) {
  if (!SMSGetRec(f.d, r)) return;
  std::string cati;
  SMSFileRec(f.d, kSecCati, cati);
  for (Rebuilt& x : indexes) {
    std::string key = cati_field(cati, x.desc.field);
    if (key.empty()) continue;
    // The first record met with a key keeps it: if records 20 and 31 share one, the index points
    // to 20 and 31 is only logged.
    if (!x.keys.emplace(key, r).second && x.keys[key] != r)
      sms_event(f.d, kTraSampleError, 40, {static_cast<int32_t>(r), x.index});
  }
  uint64_t uid = fix_unique_id(rec_u16(f.d, kRecStampWord), rec_u32(f.d, kRecStampSerial));
  auto known = ids.find(uid);
  // An id already noted for this same record is no clash, so a record met twice keeps its id.
  // Serial 0 counts as no id.
  if (rec_u32(f.d, kRecStampSerial) != 0 && (known == ids.end() || known->second == r)) {
    ids[uid] = r;
    return;
  }
  SMSLockExcl(f.d, r);
  // Read again under the lock, so that the record written back is not the copy taken before it.
  SMSGetRec(f.d, r);
  fix_new_unique_id(f.d, ids, r);
  put_dat(f.d, r);
  SMSUnlock(f.d, r);
  ++given;
}

}  // namespace

void fix_indexes(FixRun& f) {
  std::vector<Rebuilt> indexes;
  for (int n = 0; n < SMSIndexCount(f.d); ++n) {
    IndexDesc x;
    // Index 0 is taken even without flags or a name; all need a field to draw keys from.
    if (SMSIndexDescGet(f.d, n, x) && (n == 0 || x.flags || !x.name.empty()) && x.field > 0)
      indexes.push_back({n, x, {}});
  }
  std::unordered_map<uint64_t, uint32_t> ids;
  int given = 0;
  for (size_t s = 0; s < f.d.dir.size(); ++s) {
    for (int list = 0; list < kLists; ++list) {
      if (list == 1) continue;
      f.d.current = static_cast<int>(s);
      std::vector<uint32_t> members;
      SkipWalker w;
      // The step limit ends a walk through a list that loops, so next_new has to be set before
      // this runs. Members are collected first, because member_keys reads and writes records
      // through the same descriptor.
      for (uint32_t r = SkipWalkFirst(f.d, list, w); r != 0 && w.steps <= f.next_new; r = SkipWalkNext(f.d, w))
        members.push_back(r);
      SkipWalkEnd(f.d, w);
      if (!members.empty()) fix_status(f, kMsgFixIndexList, {num(f.d.dir[s].id), fix_list_name(list)});
      for (uint32_t r : members) member_keys(f, r, indexes, ids, given);
    }
  }
  int keys = 0;
  std::set<uint32_t> kept;
  for (Rebuilt& x : indexes) {
    std::vector<std::pair<std::string, uint32_t>> entries(x.keys.begin(), x.keys.end());
    keys += static_cast<int>(entries.size());
    index_replace(f.d, x.index, entries);
  }
  for (int n = 0; n < SMSIndexCount(f.d); ++n)
    for (uint32_t r : index_records(f.d, n)) kept.insert(r);
  // Index records that no index holds any longer.
  fix_header(f);
  int freed = 0;
  uint16_t saved = sample_state().record_type;
  for (uint32_t r = kFixFirstRecord; r < f.next_new; ++r) {
    FixRaw raw;
    if (kept.count(r) || !fix_read(f, r, raw)) continue;
    uint16_t t = raw.type();
    if (!(t & (kTypeIndexPrimary | kTypeIndexSecondary)) || (t & kTypeContinued) || !(t & kTypeFirst)) continue;
    // SMSWrite takes the type from this shared state, so it is set for each record and the saved
    // value put back after the scan.
    sample_state().record_type = static_cast<uint16_t>(t & ~kTypeFirst);
    if (SMSWrite(f.d, r, std::string_view()) != 0) ++freed;
  }
  sample_state().record_type = saved;
  if (freed) fix_say(f, kMsgFixIndexFreed, {num(freed)});
  fix_say(f, kMsgFixIndexDone, {num(keys), num(given)});
}

}  // namespace zq
