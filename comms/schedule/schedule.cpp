/*
 * Loads a job's schedule and answers which slot is open, which opens next and when one ends.
 * schedule_load fills the JobSchedule and the other functions only read it. The slot questions
 * find their group through schedule_group; TimeSlotAt gives a 1-based index, which schedule_slot
 * turns into the slot itself.
 */
#include "comms/schedule/schedule.h"

#include <fstream>
#include <iterator>

#include "sample/zones/zones.h"
#include "shell/core/settings.h"

namespace zq {

std::string schedule_load(JobSchedule& s, const std::string& path, bool groups_only) {
  s = JobSchedule{};
  std::ifstream in(path, std::ios::binary);
  if (!in) return "the file is missing";
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::string bad = vsm_parse(bytes, s.spec, groups_only);
  // The spec is cleared first and then filled in place by vsm_parse, so loaded is what tells a
  // good load from a failed one.
  s.loaded = bad.empty();
  return bad;
}

const VsmGroup* schedule_group(const JobSchedule& s, int group) {
  if (group == 0) group = 1;
  for (const VsmGroup& g : s.spec.groups)
    if (g.number == group) return &g;
  return nullptr;
}

VsmSlot default_slot() {
  VsmSlot d;
  // 127 sets the bits of all seven weekdays.
  d.days = 127;
  d.slot_class = 0;
  d.start = 0;
  d.end = kSecondsDay;
  d.busy_delay = setting_number(kSettingBusyDelay) * 60;
  d.noanswer_delay = setting_number(kSettingNoAnswerDelay) * 60;
  return d;
}

namespace {
bool slot_open(const VsmSlot& t, uint32_t time) {
  int32_t of_day = static_cast<int32_t>(time % kSecondsDay);
  return ((t.days >> week_day(time)) & 1) && t.start <= of_day && of_day <= t.end;
}
}  // namespace

int TimeSlotAt(const JobSchedule& s, int group, uint32_t time) {
  const VsmGroup* g = schedule_group(s, group);
  if (!g) return 0;
  // Where slots overlap, the first in the group's order wins.
  for (size_t i = 0; i < g->slots.size(); ++i)
    if (slot_open(g->slots[i], time)) return static_cast<int>(i) + 1;
  return 0;
}

VsmSlot schedule_slot(const JobSchedule& s, int group, int index) {
  const VsmGroup* g = schedule_group(s, group);
  // An index outside the group's slots, or an unknown group, gets the default slot too.
  if (!g || index < 1 || static_cast<size_t>(index) > g->slots.size()) return default_slot();
  return g->slots[static_cast<size_t>(index - 1)];
}

// 0 may also be the class of an open slot; TimeSlotAt tells the two cases apart.
int TimeSlotValue(const JobSchedule& s, int group, uint32_t time) {
  int at = TimeSlotAt(s, group, time);
  return at ? schedule_slot(s, group, at).slot_class : 0;
}

uint32_t TimeSlotNext(const JobSchedule& s, int group, uint32_t time, int slot_class) {
  const VsmGroup* g = schedule_group(s, group);
  if (!g) return time;
  int32_t week = WeekSeconds(time);
  int64_t best = -1;
  for (const VsmSlot& t : g->slots) {
    if (t.slot_class != slot_class) continue;
    for (int d = 0; d < 7; ++d) {
      if (!((t.days >> d) & 1)) continue;
      int64_t opening = static_cast<int64_t>(d) * kSecondsDay + t.start - week;
      // An opening already past this week counts for next week. With days of 86400 seconds and
      // 200000 seconds into the week, a start of 32400 on day 2 is 5200 away, on day 1 523600. An
      // opening at this very second gives 0.
      if (opening < 0) opening += kSecondsWeek;
      if (best < 0 || opening < best) best = opening;
    }
  }
  return best < 0 ? time : time + static_cast<uint32_t>(best);
}

VsmTiming schedule_timing(const JobSchedule& s) {
  for (const VsmGroup& g : s.spec.groups)
    if (g.timing.present) return g.timing;
  return VsmTiming{};
}

uint32_t slot_end_today(const JobSchedule& s, int group, uint32_t local) {
  int at = TimeSlotAt(s, group, local);
  if (!at) return 0;
  // Goes back to midnight and adds the end: local 986400 is 36000 into its day, so an end of 61200
  // gives 1011600.
  return local - local % kSecondsDay + static_cast<uint32_t>(schedule_slot(s, group, at).end);
}

}  // namespace zq
