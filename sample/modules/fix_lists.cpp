// FIX's full check of every list (operation 10): the free list first, then
// each list of each sub-sample walked at level 0 with the expected next
// record and the predecessor of every level, each member checked and the
// list cut at the first one that cannot stand; the records the cuts leave
// in no list are put back afterwards as orphans.
#include <array>
#include <set>

#include "casedata/qdt/qdt.h"
#include "sample/files/subsample.h"
#include "sample/modules/fix.h"
#include "sample/modules/fix_messages.h"

namespace zq {

namespace {

void free_list_mark(FixRun& f) {
  uint32_t prev = 0;
  for (uint32_t r = f.free_head; r != 0;) {
    FixRaw raw;
    if (f.was_seen(r) || !f.in_range(r) || !fix_read(f, r, raw)) {
      // The free list ends at its last good record.
      if (prev == 0) break;
      FixRaw p;
      fix_read(f, prev, p);
      p.set_chain(0);
      fix_write(f, prev, p);
      ++f.findings;
      break;
    }
    f.mark(r);
    prev = r;
    r = raw.chain();
  }
}

// The PARM_ section cut before its first entry that is no entry: true when
// the section changed.
bool parm_repair(std::string& parm) {
  size_t at = 0;
  while (at + 4 <= parm.size()) {
    size_t length = le_u16(reinterpret_cast<const unsigned char*>(parm.data()), at);
    if (length < 4 || length > parm.size() - at) break;
    at += length;
  }
  if (at == parm.size()) return false;
  parm.resize(at);
  return true;
}

struct ListWalk {
  FixRun& f;
  uint16_t id;
  int list;
  uint32_t head;
  std::array<uint32_t, 10> next{}, pred{};
  std::unordered_map<uint64_t, uint32_t>& ids;

  void link_of(uint32_t r, int k, uint32_t to) {
    FixRaw raw;
    fix_read(f, r, raw);
    raw.set_link(k, to);
    fix_write(f, r, raw);
  }
  // Every level ends at its predecessor: what follows is in no list.
  void cut() {
    for (int k = 0; k < 10; ++k) link_of(pred[static_cast<size_t>(k)], k, 0);
    ++f.findings;
  }
  bool member(uint32_t r, uint32_t& previous_key, bool& first);
};

bool ListWalk::member(uint32_t r, uint32_t& previous_key, bool& first) {
  FixRaw raw;
  if (!fix_read(f, r, raw)) return false;
  int32_t rec = static_cast<int32_t>(r);
  if (raw.n16(kRecSubsample) != id && raw.type() == kTypeFirst) {
    raw.put_n16(kRecSubsample, id);
    fix_write(f, r, raw);
    fix_event(f, 1, {rec, id, list});
    ++f.findings;
  }
  int depth = raw.depth();
  for (int k = 0; k < 10; ++k) {
    bool here = next[static_cast<size_t>(k)] == r;
    if (k < depth && !here) {
      fix_say(f, kMsgFixMissingLevel, {num(r), num(k)});
      fix_event(f, 20, {rec, id, list, static_cast<int32_t>(pred[static_cast<size_t>(k)]), k});
      return false;
    }
    if (k >= depth && here) {
      fix_say(f, kMsgFixExtraLevel, {num(r), num(k)});
      fix_event(f, 23, {rec, id, list, static_cast<int32_t>(pred[static_cast<size_t>(k)]), k});
      return false;
    }
  }
  uint32_t key = raw.n32(kRecKey);
  if (!first && key < previous_key) {
    fix_event(f, 21, {rec, id, list, static_cast<int32_t>(key)});
    fix_say(f, kMsgFixFallingKey, {num(r), fix_list_name(list)});
    return false;
  }
  if (raw.list() != list && raw.type() == kTypeFirst) {
    // Not this list's: unlinked here, and put back into its own list with
    // the orphans of this run unless a later walk meets it in a list.
    fix_event(f, 19, {rec, id, list, raw.list()});
    fix_say(f, kMsgFixWrongList, {num(r), fix_list_name(raw.list()), fix_list_name(list)});
    for (int k = 0; k < depth; ++k) {
      link_of(pred[static_cast<size_t>(k)], k, raw.link(k));
      next[static_cast<size_t>(k)] = raw.link(k);
    }
    ++f.findings;
    return true;
  }
  std::string text;
  if (raw.type() != kTypeFirst || !fix_reads_whole(f.d, r, text, &raw)) {
    fix_event(f, 18, {rec, id, list, raw.type()});
    fix_say(f, kMsgFixNotRecord, {num(r), fix_list_name(list)});
    return false;
  }
  if (f.was_seen(r)) {
    fix_event(f, 12, {rec, id, list});
    fix_say(f, kMsgFixTwice, {num(r), fix_list_name(list)});
    return false;
  }
  f.d.rec.swap(text);
  std::string parm;
  SMSFileRec(f.d, kSecParm, parm);
  bool write = false;
  if (parm_repair(parm)) {
    sms_section_put(f.d, kSecParm, parm);
    fix_event(f, 26, {rec, id, list});
    fix_say(f, kMsgFixParm, {num(r)});
    write = true;
    ++f.findings;
  }
  uint64_t uid = fix_unique_id(rec_u16(f.d, kRecStampWord), rec_u32(f.d, kRecStampSerial));
  auto known = ids.find(uid);
  if (rec_u32(f.d, kRecStampSerial) == 0 || (known != ids.end() && known->second != r)) {
    fix_event(f, 25, {rec, id, list});
    fix_say(f, kMsgFixUniqueId, {num(r)});
    fix_new_unique_id(f.d, ids, r);
    write = true;
    ++f.findings;
  } else {
    ids[uid] = r;
  }
  if (write) put_dat(f.d, r);
  f.mark(r);
  for (int k = 0; k < depth; ++k) {
    pred[static_cast<size_t>(k)] = r;
    next[static_cast<size_t>(k)] = raw.link(k);
  }
  previous_key = key;
  first = false;
  return true;
}

void list_walk(FixRun& f, uint16_t id, int list, uint32_t head, std::unordered_map<uint64_t, uint32_t>& ids) {
  FixRaw h;
  if (!f.in_range(head) || !fix_read(f, head, h) || h.type() != kTypeListHead) return;
  ListWalk w{f, id, list, head, {}, {}, ids};
  for (int k = 0; k < 10; ++k) {
    w.next[static_cast<size_t>(k)] = h.link(k);
    w.pred[static_cast<size_t>(k)] = head;
  }
  fix_status(f, kMsgFixList, {num(id), fix_list_name(list)});
  uint32_t previous_key = 0;
  bool first = true;
  while (uint32_t r = w.next[0]) {
    if (!f.in_range(r) || r == head || !w.member(r, previous_key, first)) {
      w.cut();
      return;
    }
  }
  for (int k = 1; k < 10; ++k) {
    if (w.next[static_cast<size_t>(k)] == 0) continue;
    fix_say(f, kMsgFixDangling, {num(w.pred[static_cast<size_t>(k)]), num(k)});
    fix_event(f, 24, {static_cast<int32_t>(w.pred[static_cast<size_t>(k)]), id, list, k});
    w.link_of(w.pred[static_cast<size_t>(k)], k, 0);
    ++f.findings;
  }
}

}  // namespace

void fix_lists(FixRun& f) {
  fix_header(f);
  f.clear_seen();
  free_list_mark(f);
  f.ids.clear();
  f.ids.reserve(f.next_new);
  for (uint32_t s : fix_subsamples(f)) {
    FixRaw sub;
    fix_read(f, s, sub);
    for (int list = 0; list < kLists; ++list)
      if (uint32_t head = sub.head(list)) list_walk(f, sub.subsample_id(), list, head, f.ids);
  }
  QdtHandle qdt;
  bool opened = fix_data_open(f, qdt);
  f.qdt = opened ? &qdt : nullptr;
  int orphans = fix_orphans_reinsert(f, true);
  f.qdt = nullptr;
  if (opened) qdt_close(qdt);
  if (f.findings || orphans) fix_say(f, kMsgFixListsDone, {num(f.findings), num(orphans)});
}

}  // namespace zq
