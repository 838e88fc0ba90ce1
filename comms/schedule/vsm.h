// The compiled sample specification of a job (<job>.VSM in data path 1):
// the schedule of its calls, which the servers and the supervisors read. A
// file of 80-byte records, little-endian, made by tools/comms/zqvsm from a
// readable text (below). Record 1 is the header, record 2 the first group,
// and the records from 2 on are read up to an "E" record or the end:
//
// Header (record 1):
//   0  1  'H'
//   1  8  the job name, blank-padded
//   10 2  version, 1
//   12 2  the number of records, this one included
//   14 2  the sample separator character (the CATI_ field separator)
//
// "S" a schedule group; the records after it, up to the next "S", are its:
//   2  2  group number (what a record's byte 108 names; 0 stands for 1)
//   4  2  tries limit: the try counters of the slot classes 1 to 17 adding up
//         to it retire the record (sub-status 1); 0 none
//   6  2  calls limit: the record's calls (word 140) reaching it retire the
//         record after a call without contact (value 4); 0 none
//   8  2  tries before the next group: the try counters adding up to it move
//         the record to the next group, its counters cleared; 0 never
//   10 2  calls before the next group, likewise by the calls; 0 never
//   12 2  the next group
//   14 4  the delay after a try out of its slot, from the hand-out (seconds)
//   18 4  the group's delay after a busy line, for slots without their own
//   22 4  the group's delay after no answer, likewise
//   28 4  the delay after a slot's last try
// "T" a time slot of the group:
//   1  1  weekdays: bit d for weekday d, 0 = Sunday
//   2  2  slot class (1 to 17): what the slot's kind word means to a caller
//   4  2  the class wanted after a call in this slot (0 any)
//   6  4  retime step of lists 16 and 17 at the slot's start (0 none)
//   10 4  start, seconds after midnight
//   14 4  end, seconds after midnight, inclusive (86,400 the day's end)
//   18 4  delay after no answer (0: the group's)
//   22 4  delay after a busy line (0: the group's)
//   26 2  tries in the slot before the delay after its last try
//   28 4  recall delay: how long after a call in this slot the record rests
//   40 2  calls after no answer the slot takes in a day (0 no limit): the
//         last one moves the record's next call to the slot's end
//   42 2  the same for busy lines
//   (The slot's "own busy and no-answer delays" that one reading places at
//   32 and 36 are these at 22 and 18; the words at 40 and 42, which one
//   reading calls the lists after the call, are these day limits: the
//   record goes to list 16 or 17.)
// "I" the queue timing of the appointment lists (the job's first counts):
//   1  1  1: search the lists in the current sub-sample only
//   2  4  early: how early an appointment may be handed out; also the
//         tolerance under which a new appointment is marked close (seconds)
//   6  4  reserve: how long after its time an appointment stays its
//         owner's (-60: always)
//   10 4  late: how late an appointment may still be called (0 no limit)
//   14 4  look: how far ahead the waiting list looks
//   18 4  early of list 23 (0: as early)
// "J" a class rule of the group:
//   2  2  slot class; 4 2 class wanted next; 6 2 calls in the class (0 none);
//   8  2  calls in all (0 none)
// "G" a list change of the group:
//   2  2  the group a record must have (its byte 108); 4 2 the task
//   (outcome) reported; 6 2 the list it came from (0 any); 8 2 its new group
// "P" an outcome rule of the job:
//   2  2  outcome code; 4 2 new list; 6 2 new sub-status; 8 2 occurrence
//   count (0 always); 10 1 'A': counted only consecutively; 11 69 the
//   action text, zero-padded
// "=" a code remapping of the group: 3 2 the outcome task, 5 2 the value
//   byte it is given (the report then goes to the filters)
// "L" a sub-sample's settings, written into its sub-sample record (made when
//   missing) when a server opens the job:
//   2  4  time offset (seconds); 6 2 sub-sample id; 8 2 schedule group;
//   10 2  fixed weight; 12 36 the weights by slot class 0 to 17
// "E" the end.
//
// Text form (the job's sample specification, which VALSMS checks, and
// zqvsm's source): "##" and "*" comments; the first line "VSM <job>";
// then lines of a word and "name value" pairs, times as h:mm:
//   separator ;
//   group 1 tries 12 calls 20 nexttries 0 nextcalls 0 next 0 outofslot 2:00
//         busy 0:10 noanswer 1:00 aftertries 4:00
//   slot days Mon-Fri class 1 next 2 from 9:00 to 17:30 noanswer 0 busy 0
//        tries 3 recall 0:30 retime 0 daynoanswers 0 daybusies 0
//   timing early 0:15 reserve 0:30 late 2:00 look 1:00 early23 0 only 0
//   classrule class 1 next 2 inclass 3 total 0
//   listchange group 1 task 16 list 0 newgroup 2
//   rule outcome 24 list 24 status 1 count 0 consecutive 0 action <text>
//   remap task 21 value 15
//   subsample 1 offset 0:00 group 1 weight 1 weights 1,1,...
// Weekdays: Sun Mon Tue Wed Thu Fri Sat, ranges with '-', lists with ',',
// "all". Every group gets an "E" after the last line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kVsmRecord = 80;
constexpr int kVsmVersion = 1;
constexpr int kVsmActionLength = 69;
constexpr int kSlotClasses = 18;

struct VsmSlot {
  uint8_t days = 0;
  uint16_t slot_class = 0, class_next = 0;
  uint32_t retime_step = 0;
  int32_t start = 0, end = 0;
  int32_t noanswer_delay = 0, busy_delay = 0;
  uint16_t tries = 0;
  int32_t recall_delay = 0;
  uint16_t day_noanswers = 0, day_busies = 0;
};
struct VsmTiming {
  bool present = false;
  uint8_t subsample_only = 0;
  int32_t early = 0, reserve = 0, late = 0, look = 0, early23 = 0;
};
struct VsmClassRule {
  uint16_t slot_class = 0, class_next = 0, in_class = 0, total = 0;
};
struct VsmListChange {
  uint16_t group = 0, task = 0, list = 0, new_group = 0;
};
struct VsmRemap {
  uint16_t task = 0, value = 0;
};
struct VsmGroup {
  uint16_t number = 0;
  uint16_t tries_limit = 0, calls_limit = 0, next_after_tries = 0, next_after_calls = 0, next_group = 0;
  int32_t out_of_slot_delay = 0, busy_delay = 0, noanswer_delay = 0, after_tries_delay = 0;
  std::vector<VsmSlot> slots;
  std::vector<VsmClassRule> class_rules;
  std::vector<VsmListChange> list_changes;
  std::vector<VsmRemap> remaps;
  VsmTiming timing;
};
struct VsmRule {
  uint16_t outcome = 0, list = 0, sub_status = 0, count = 0;
  bool consecutive = false;
  std::string action;
};
struct VsmSubsample {
  uint16_t id = 0, group = 0, fixed_weight = 0;
  int32_t offset = 0;
  std::array<uint16_t, kSlotClasses> weights{};
};
// A job's whole specification.
struct VsmSpec {
  std::string job;
  uint16_t separator = ';';
  std::vector<VsmGroup> groups;
  std::vector<VsmRule> rules;
  std::vector<VsmSubsample> subsamples;
};

// The file's bytes of a specification.
std::string vsm_bytes(const VsmSpec& spec);
// The specification from the file's bytes: empty when they make one, else
// what is wrong ("record n: ..."). Only "E", "L" and "S" records are taken
// when groups_only (a job that is not served).
std::string vsm_parse(std::string_view bytes, VsmSpec& out, bool groups_only = false);
// The text form read a line at a time: the tool reads it from a file, the
// checker from the edit buffer of the job's sample specification. job,
// when set, is the job the "VSM" line must name.
struct VsmTextReader {
  std::string job;
  VsmSpec spec;
  bool first = true;
};
// Blank lines, "##" comments and the editor's "*" comment lines.
bool vsm_text_comment(std::string_view line);
// One line taken into the specification: empty, or what is wrong with it.
// The words and field names may be in any case.
std::string vsm_text_line(VsmTextReader& r, std::string_view line);
// After the last line: empty when the specification is whole, else what
// it lacks.
std::string vsm_text_end(const VsmTextReader& r);
// The specification from its text form: empty, or every fault, one
// "line n: what" a line.
std::string vsm_from_text(std::string_view text, VsmSpec& out);

}  // namespace zq
