// QUOTA's snapshot history: the snapshots of the .QUA file offered, a new
// one taken, one shown as it was, two compared, or one compared with now.
#include "comms/quota/quota_module.h"
#include "runtime/files/paths.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/msg_fill.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kMsgHeading = 2799, kMsgGained = 2798, kMsgJoin = 2436, kMsgSnapshot = 6703, kMsgTake = 6704;
// Any other answer to the question about a chosen snapshot shows nothing and leads back to the
// list.
constexpr int kAskShow = -1, kAskCompare = 1, kAskWithNow = 2;

// Swaps the two eight-character parts of the time text, which are parted by one character.
std::string when(uint32_t t) {
  std::string text = time_text(t);
  return text.substr(9, 8) + " " + text.substr(0, 8);
}

std::vector<std::string> snapshot_lines(const std::vector<QuotaSnapshot>& all) {
  std::vector<std::string> lines;
  for (const QuotaSnapshot& s : all) {
    std::string text = time_text(s.time);
    lines.push_back(msg_fill(kMsgSnapshot, {text.substr(9, 8), text.substr(0, 8)}));
  }
  return lines;
}

// The snapshot chosen from the list (with the line that takes a new one
// when offered): its index, all.size() for a new one, -1 for none.
int choose(const std::vector<QuotaSnapshot>& all, const PanelCall& heading, bool offer_new) {
  // Lines keep the order of the snapshots, so a picked line's index is the snapshot's; the added
  // line then falls at all.size().
  std::vector<std::string> lines = snapshot_lines(all);
  if (offer_new) lines.push_back(msg_fill(kMsgTake, {}));
  if (lines.empty()) return -1;
  int selected = 0;
  form(heading);
  if (form_pick(lines, &selected, 0) != 13) return -1;
  return selected;
}

// One round: false when the user leaves.
bool round(QuotaModuleState& s, QuaFile& f) {
  // Loaded anew each round, because showing or comparing overwrites the entries in memory, and a
  // snapshot taken next would store those values instead of the job's.
  quota_load(s);
  uint32_t bad = 0;
  std::vector<QuotaSnapshot> all = qua_snapshots(f, bad);
  // The snapshots read before the bad one are still offered after the notice.
  if (bad) {
    StrVar file(vec_copy(f.path));
    int32_t record = static_cast<int32_t>(bad);
    form_window(kPanelQuotaSnapshotBad, {file, record});
  }
  int chosen = choose(all, kPanelQuotaSnapshots, true);
  if (chosen < 0) return false;
  if (static_cast<size_t>(chosen) == all.size()) {
    if (form_window(kPanelQuotaSnapshotSave) != kPanelCancelled) qua_append(f, s.entries, time_now());
    return true;
  }
  const QuotaSnapshot& first = all[static_cast<size_t>(chosen)];
  StrVar shown(vec_copy(when(first.time)));
  int answer = form_window(kPanelQuotaSnapshotAsk, {shown});
  if (answer == kAskShow) {
    quota_take_snapshot(s.entries, first);
    quota_listing_shown(s.entries, msg_fill(kMsgHeading, {when(first.time)}));
  } else if (answer == kAskCompare) {
    int second = choose(all, kPanelQuotaSnapshotSecond, false);
    if (second < 0) return true;
    const QuotaSnapshot* earlier = &first;
    const QuotaSnapshot* later = &all[static_cast<size_t>(second)];
    // The two may be picked in either order, so the pointers are put in order of time; within the
    // same second the higher head record is the later one, as snapshots are only appended.
    if (later->time < earlier->time || (later->time == earlier->time && later->head < earlier->head))
      std::swap(earlier, later);
    // The later counts must be in place before the earlier ones are taken off: 40 complete then
    // and 25 before lists as 15. The other way round, the later image would overwrite the
    // difference.
    quota_take_snapshot(s.entries, *later);
    quota_subtract(s.entries, *earlier);
    std::string span = msg_fill(kMsgJoin, {when(earlier->time), when(later->time)});
    quota_listing_shown(s.entries, msg_fill(kMsgGained, {span}));
  } else if (answer == kAskWithNow) {
    // The entries still hold the counts loaded at the start of this round, so they serve as the
    // later side.
    quota_subtract(s.entries, first);
    std::string span = msg_fill(kMsgJoin, {when(first.time), when(time_now())});
    quota_listing_shown(s.entries, msg_fill(kMsgGained, {span}));
  }
  return true;
}

}  // namespace

int quota_history(QuotaModuleState& s) {
  QuaFile f;
  std::string reason;
  std::string path = full_path_text(job_state().data_path[kPathSystem] + s.job + ".QUA");
  if (!qua_open(f, path, reason)) {
    StrVar file(vec_copy(path + ": " + reason));
    // Record 1 is the header, the part that qua_open reads or creates.
    int32_t record = 1;
    form_window(kPanelQuotaSnapshotBad, {file, record});
    return 0;
  }
  // All the work is in the condition; the file stays open from round to round.
  while (round(s, f)) {
  }
  return 0;
}

}  // namespace zq
