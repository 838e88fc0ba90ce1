// The status lists of a sample file: every sample record of a sub-sample
// stands in exactly one of 34 lists (0 to 33), each an on-disk skip list of
// up to 10 levels whose nodes are the sample records themselves. Lists 12,
// 16, 17 and 21 to 23 are kept in order of the records' time keys; the
// others take a new member at their head with a key counted down from the
// header, so that they stay in ascending order too.
//
// Node fields (the first physical record of a sample record, offsets of
// its fixed part): the key at 0, the depth (1 to 10) at 4, ten forward
// links at 6 (level 0 first; 0 ends a level, the links from the depth up
// are 0), the list number at 106, the flags at 136 (0x0001 while the
// record is out of every list), the time key at 142 and the tie-break of
// equal keys at 164. A list's head is a raw record of type 128 with key 0,
// depth 10 and ten links at the same offsets; the sub-sample record holds
// it (subsample.h).
//
// Every change of links is one transaction. Locks are taken in the order
// sub-sample record, head, then records in list order; record 1 (the list
// key counter and the allocation, kept to the end of the transaction) comes
// before any head or list record: a station that holds a list's lock never
// waits for record 1. Linking and
// locating lock exclusively, walkers and cursors share. The sub-sample
// record is read under a lock held only for the read, unless a head is
// made; walkers let go of what they read as they move on.
#pragma once

#include <array>
#include <cstdint>

#include "sample/files/smsfile.h"

namespace zq {

constexpr int kSkipLevels = 10;
constexpr uint16_t kFlagOutOfList = 0x0001;
constexpr uint16_t kFlagAllOperators = 0x0040;
constexpr uint16_t kFlagDiaryPassed = 0x0002;

using SkipPreds = std::array<uint32_t, kSkipLevels>;

// A level-0 walk: holds the current record's shared lock. key and tie are
// the current record's as the walk read it.
struct SkipWalker {
  uint32_t current = 0, next = 0;
  uint32_t steps = 0;
  uint32_t key = 0, tie = 0;
};

// A walk that keeps the predecessors of the current record at every level
// (locked), so that the current record can be unlinked on the way.
struct SkipCursor {
  SkipPreds path{};
  uint32_t current = 0, next = 0;
  uint16_t depth = 0;
  uint32_t steps = 0;
};

// True for the lists kept in order of the time key.
bool skip_sorted_list(int list);

// Links a record that is out of every list into list 0 to 33 of the
// current sub-sample (-1: list 0 at a random place at or above the key
// counter). The caller holds the record's lock.
void SkipMoveLink(SMSDesc& d, uint32_t record, int list);
void SkipInsert(SMSDesc& d, uint32_t record, int list);
void SkipSort(SMSDesc& d, uint32_t record, int list, uint32_t key);
// The head of a list of the current sub-sample, locked exclusively, or 0.
uint32_t SkipHead(SMSDesc& d, int list, uint32_t record, bool create);
int SkipRandomLevel();
uint32_t SkipNextKey(SMSDesc& d);
uint32_t minVal(uint32_t lowest);

// Gives the records of a sorted list of the current sub-sample whose time
// keys are at most now + span new keys spread evenly from now over the
// span, in their order (the list stays sorted): the number moved. The
// list's head is held meanwhile, and its records are taken in list order;
// the pass is one transaction, so that it lands whole or not at all
// (retime.cpp). progress, when given, hears each record and its new time.
int SMSListRetime(SMSDesc& d, int list, uint32_t span, void (*progress)(uint32_t record, uint32_t time) = nullptr);

// Finds a record in its list with its predecessors at every level, all
// locked, and the record locked exclusively: 1 found, 0 not (nothing held).
// SkipLockLocate also takes the record's "Remove" lock first, so that two
// stations never take one record out at once. A caller must look at the
// result: a record that was not found is not the caller's to unlink.
[[nodiscard]] int SkipLocate(SMSDesc& d, uint32_t record, SkipPreds& preds);
[[nodiscard]] int SkipLockLocate(SMSDesc& d, uint32_t record, SkipPreds& preds);
// SkipLockLocate for a record as a walk read it: 0 also when its key and
// tie-break are no longer those read (it was taken out and put back since).
[[nodiscard]] int SkipLockLocateAt(SMSDesc& d, uint32_t record, uint32_t key, uint32_t tie, SkipPreds& preds);
// Takes the record out of its list: 1 done; 0 when a predecessor does not
// point to it (journal 36/42, nothing changed: the record is still in its
// list and must not be linked again). SkipUnlink also releases the "Remove"
// lock, the predecessors and the record.
[[nodiscard]] int SkipUnlinkLocked(SMSDesc& d, uint32_t record, SkipPreds& preds);
[[nodiscard]] int SkipUnlink(SMSDesc& d, uint32_t record, SkipPreds& preds);
void SkipReleasePreds(SMSDesc& d, SkipPreds& preds);

// Tests: called by a walk that read the upper levels under shared locks
// with the record it stands on (the head, or a record of the list) at the
// moment it holds nothing, before it takes that record exclusively.
extern void (*skip_walk_test_hook)(uint32_t record);

// The level-0 walk: each returns the record now current (locked shared),
// 0 at the end.
uint32_t SkipWalkFirst(SMSDesc& d, int list, SkipWalker& w);
uint32_t SkipWalkNext(SMSDesc& d, SkipWalker& w);
void SkipWalkEnd(SMSDesc& d, SkipWalker& w);
int SkipWalkClose(SMSDesc& d, SkipWalker& w);

uint32_t SkipCursorFirst(SMSDesc& d, int list, SkipCursor& c);
uint32_t SkipCursorNext(SMSDesc& d, SkipCursor& c);
void SkipCursorEnd(SMSDesc& d, SkipCursor& c);
int SkipCursorClose(SMSDesc& d, SkipCursor& c);

}  // namespace zq
