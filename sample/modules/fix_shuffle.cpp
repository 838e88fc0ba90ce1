// FIX's shuffle of list 0 (operation 6): the fresh records of each chosen
// sub-sample are put back into list 0 one by one in random order, each at
// the head, so that the server hands them out in that order.
#include <ctime>

#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/modules/fix.h"
#include "sample/modules/fix_messages.h"
#include "sample/zones/zones.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Puts the members of list 0 back in random order for the sub-samples typed in a window. The
// numbers gathered here go to shuffle_one, which notes the members in a set, empties the list head
// and then draws and links one record at a time. A cancelled window yields no numbers, so nothing
// is touched.
std::vector<uint16_t> ids_chosen(FixRun& f) {
  StrVar typed(vec_copy(""));
  std::vector<uint16_t> out;
  if (form_window(kPanelFixShuffleAsk, {typed}) != kPanelAccepted) return out;
  std::string text(typed.view());
  // Any run of digits is a number and everything else separates: "3-5" means 3 and 5, not a range.
  for (size_t at = 0; (at = text.find_first_of("0123456789", at)) != std::string::npos;) {
    unsigned long id = std::strtoul(text.c_str() + at, nullptr, 10);
    if (id < kFirstMadeSubsample) out.push_back(static_cast<uint16_t>(id));
    at = text.find_first_not_of("0123456789", at);
  }
  // Only blank input selects all sub-samples below the limit; text without digits selects none.
  if (text.find_first_not_of(' ') == std::string::npos)
    for (const SubsampleEntry& e : f.d.dir)
      if (e.id < kFirstMadeSubsample) out.push_back(e.id);
  return out;
}

void shuffle_one(FixRun& f, uint16_t id) {
  if (!SMSSubsample(f.d, id, kSubMayBeMissing)) return;
  uint32_t head = subsample_head(f.d, 0);
  FixRaw h;
  if (head == 0 || !fix_read(f, head, h) || h.type() != kTypeListHead) return;
  // The members, marked in a set by record number.
  std::vector<bool> set(f.next_new + 1, false);
  uint32_t count = 0;
  SkipWalker w;
  for (uint32_t r = SkipWalkFirst(f.d, 0, w); r != 0 && w.steps <= f.next_new; r = SkipWalkNext(f.d, w)) {
    if (r < set.size() && !set[r]) {
      set[r] = true;
      ++count;
    }
  }
  SkipWalkEnd(f.d, w);
  // Must come before the head is emptied, so that a list too short to shuffle stays as it is.
  if (count < 2) return;
  for (int k = 0; k < 10; ++k) h.set_link(k, 0);
  fix_write(f, head, h);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  skip_srand(static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec));
  uint32_t moved = 0;
  for (uint32_t left = count; left > 0; --left) {
    uint32_t high = static_cast<uint32_t>(skip_rand()), low = static_cast<uint32_t>(skip_rand());
    uint32_t pick = ((high << 16) | low) % left;
    uint32_t r = 0;
    // Finds the member at position pick among those left. With 4, 9 and 12 in the set and pick 1,
    // record 4 is passed and 9 is taken. Since pick is below left, the number still in the set, a
    // member is found.
    for (uint32_t k = 0; k < set.size(); ++k) {
      if (!set[k]) continue;
      if (pick-- == 0) {
        r = k;
        break;
      }
    }
    set[r] = false;
    SMSLockExcl(f.d, r);
    if (SMSGetRec(f.d, r)) {
      SMSSubsample(f.d, id, kSubMustExist);
      SkipMoveLink(f.d, r, 0);
      ++moved;
    }
    SMSUnlock(f.d, r);
  }
  fix_say(f, kMsgFixShuffled, {num(id), num(moved)});
}

}  // namespace

void fix_shuffle_ids(FixRun& f, const std::vector<uint16_t>& ids) {
  for (uint16_t id : ids) shuffle_one(f, id);
}

void fix_shuffle(FixRun& f) { fix_shuffle_ids(f, ids_chosen(f)); }

}  // namespace zq
