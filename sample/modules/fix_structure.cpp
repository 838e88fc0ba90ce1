// FIX's checks of the sub-sample chain (operation 3) and of every level of
// every list with the continuation chains of its members (operation 4).
#include <set>

#include "sample/files/subsample.h"
#include "sample/modules/fix.h"
#include "sample/modules/fix_messages.h"

namespace zq {

namespace {

bool subsample_good(FixRun& f, uint32_t r, const FixRaw& raw) {
  return r == kFirstSubsampleRecord || (f.in_range(r) && raw.type() == kTypeSubsample);
}

// A sub-sample record's list heads: each 0 or a list head in range.
void heads_check(FixRun& f, uint32_t r, FixRaw& sub) {
  for (int list = 0; list < kLists; ++list) {
    uint32_t head = sub.head(list);
    if (head == 0) continue;
    FixRaw h;
    if (f.in_range(head) && fix_read(f, head, h) && h.type() == kTypeListHead) continue;
    sub.set_head(list, 0);
    fix_write(f, r, sub);
    fix_event(f, 22, {static_cast<int32_t>(r), sub.subsample_id(), list, static_cast<int32_t>(head)});
    fix_say(f, kMsgFixBadHead, {num(sub.subsample_id()), fix_list_name(list), num(head)});
    ++f.findings;
  }
}

// Cuts the chain behind its last good record.
void chain_cut(FixRun& f, uint32_t last, FixRaw& raw) {
  if (last == 0) return;
  fix_event(f, 9, {static_cast<int32_t>(last), static_cast<int32_t>(raw.chain())});
  fix_say(f, kMsgFixChainCut, {num(last), num(raw.chain())});
  raw.set_chain(0);
  fix_write(f, last, raw);
  ++f.findings;
}

}  // namespace

void fix_chain(FixRun& f) {
  fix_header(f);
  std::set<uint32_t> chain;
  uint32_t last = 0;
  FixRaw last_raw;
  bool repeated = false;
  for (uint32_t r = kFirstSubsampleRecord; r != 0;) {
    FixRaw raw;
    bool read = fix_read(f, r, raw);
    if (chain.count(r)) {
      repeated = true;
      fix_event(f, 8, {static_cast<int32_t>(last), static_cast<int32_t>(r)});
      chain_cut(f, last, last_raw);
      break;
    }
    if (!read || !subsample_good(f, r, raw)) {
      // A damaged sub-sample record is set aside; a record of another kind
      // that a bad link reached belongs to something else and is kept.
      if (read && r != kFirstSubsampleRecord && (raw.type() & kTypeSubsample) && !(raw.type() & kTypeSetAside)) {
        raw.set_type(static_cast<uint16_t>(raw.type() | kTypeSetAside));
        fix_write(f, r, raw);
      }
      chain_cut(f, last, last_raw);
      break;
    }
    chain.insert(r);
    fix_status(f, kMsgFixSubsample, {num(raw.subsample_id()), num(r)});
    heads_check(f, r, raw);
    last = r;
    last_raw = raw;
    r = raw.chain();
  }
  // Sub-sample records that no chain reaches are appended to it.
  int appended = 0;
  for (uint32_t r = kFixFirstRecord; r <= f.next_new && last != 0; ++r) {
    FixRaw raw;
    if (chain.count(r) || !fix_read(f, r, raw) || !subsample_good(f, r, raw)) continue;
    raw.set_chain(0);
    heads_check(f, r, raw);
    fix_write(f, r, raw);
    last_raw.set_chain(r);
    fix_write(f, last, last_raw);
    fix_event(f, 10, {static_cast<int32_t>(r)});
    chain.insert(r);
    last = r;
    last_raw = raw;
    ++appended;
    ++f.findings;
  }
  if (appended) fix_say(f, kMsgFixAppended, {num(appended)});
  if (repeated) fix_say(f, kMsgFixRepeated, {});
  SMSReadSubsamples(f.d, false);
}

namespace {

// A member's continuation chain: every record in range, met once and a
// continuation; the chain is cut before the first that is not.
void continuation_check(FixRun& f, int list, uint32_t member, const FixRaw& first) {
  uint32_t last = member;
  FixRaw last_raw = first;
  for (uint32_t c = first.chain(); c != 0;) {
    FixRaw raw;
    bool good = f.in_range(c) && !f.was_seen(c) && fix_read(f, c, raw) && raw.type() == (kTypeFirst | kTypeContinued);
    if (!good) {
      fix_event(f, 13, {list, static_cast<int32_t>(member), static_cast<int32_t>(c), first.n16(kRecSubsample)});
      fix_say(f, kMsgFixContinuation, {num(member), num(c)});
      last_raw.set_chain(0);
      fix_write(f, last, last_raw);
      ++f.findings;
      return;
    }
    f.mark(c);
    last = c;
    last_raw = raw;
    c = raw.chain();
  }
}

void level_walk(FixRun& f, uint16_t id, int list, uint32_t head, int k) {
  f.clear_seen();
  uint16_t expected = kTypeListHead;
  for (uint32_t r = head; r != 0;) {
    FixRaw raw;
    if (!f.in_range(r) || !fix_read(f, r, raw) || raw.type() != expected) return;
    f.mark(r);
    if (r == head) fix_status(f, kMsgFixLevel, {num(id), fix_list_name(list), num(k)});
    else if (k == 0) continuation_check(f, list, r, raw);
    expected = kTypeFirst;
    uint32_t next = raw.link(k);
    if (next != 0 && (f.was_seen(next) || next == r)) {
      // A link back to a record of this level: the level ends here.
      fix_event(f, 17, {static_cast<int32_t>(r), k, static_cast<int32_t>(next)});
      raw.set_link(k, 0);
      fix_write(f, r, raw);
      ++f.findings;
      return;
    }
    r = next;
  }
}

}  // namespace

void fix_levels(FixRun& f) {
  fix_header(f);
  for (uint32_t s : fix_subsamples(f)) {
    FixRaw sub;
    fix_read(f, s, sub);
    for (int list = 0; list < kLists; ++list) {
      uint32_t head = sub.head(list);
      if (head == 0) continue;
      for (int k = 0; k < 10; ++k) level_walk(f, sub.subsample_id(), list, head, k);
    }
  }
}

}  // namespace zq
