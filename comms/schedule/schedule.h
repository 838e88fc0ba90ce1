// A job's schedule as the server answers from it: its groups with their
// time slots, the queue timing of the appointment lists, the class rules,
// list changes and code remappings, and the outcome rules (vsm.h has the
// file they come from).
//
// Times are a record's local times (the server's clock plus the zone's
// offset). A slot is open from its start to its end inclusive on the
// weekdays of its mask. Slot 0 is the default slot of every group: open all
// week, with the busy and no-answer delays of settings 184 and 185.
#pragma once

#include <cstdint>
#include <string>

#include "comms/schedule/vsm.h"

namespace zq {

struct JobSchedule {
  VsmSpec spec;
  bool loaded = false;
};

// Loads <directory><job>.VSM (groups only, for a job that is not served):
// empty when it is one, else what is wrong.
std::string schedule_load(JobSchedule& s, const std::string& path, bool groups_only);

// The group of a number (0 stands for 1); null when the job has none.
const VsmGroup* schedule_group(const JobSchedule& s, int group);
// The default slot 0.
VsmSlot default_slot();
// The index (1-based) of the group's slot open at the local time; 0 none.
int TimeSlotAt(const JobSchedule& s, int group, uint32_t time);
// The slot of an index (0 the default slot).
VsmSlot schedule_slot(const JobSchedule& s, int group, int index);
// The class of the group's slot open at the time, 0 when none is.
int TimeSlotValue(const JobSchedule& s, int group, uint32_t time);
// The next opening within a week of a slot of the group whose class is
// slot_class, or the time itself when there is none.
uint32_t TimeSlotNext(const JobSchedule& s, int group, uint32_t time, int slot_class);
// The queue timing: the first group's that has one, else all zero.
VsmTiming schedule_timing(const JobSchedule& s);
// The end of the slot open now for the group, as a local time of today
// (the slot's end second); 0 when none is open.
uint32_t slot_end_today(const JobSchedule& s, int group, uint32_t local);

}  // namespace zq
