// The sample records a station holds out of their lists while a tool works
// on them (the sample-record dialog, a batch update, a repair that moves
// records), kept in ZQ$COMMS.SYS so that a station killed meanwhile leaves
// them findable: a record in no list is never met by a walk, so the
// station's entry, not the record, is what is found.
//
//   record 9   entry n (long at 4n): the first record of station n's hold
//              list, 0 when it holds none
//   record 10  entry n: word 0 the active-job slot of the sample file the
//              held records are in
//   record 11  not written: its lock is held while a list is recovered
//   hold list  records of the request-queue file chained like a logical
//              record (the first of type 1, the others 3, the link at +2):
//              from byte 6, the held record numbers, 4 bytes each (0: a
//              place freed), in the order they were taken
//
// A record goes into the list before it leaves its list, and out of it
// once it is back; every server and tool that opens the job's sample file
// puts back the records of stations whose presence lock is free.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "sample/files/smsfile.h"

namespace zq {

constexpr uint32_t kCommsHoldHeads = 9, kCommsHoldSlots = 10;
// Record 11 is never written: its lock is held while a list is recovered.
constexpr uint32_t kCommsHoldRecovery = 11;

struct HeldRecords {
  SMSDesc* comms = nullptr;        // ZQ$COMMS.SYS, open at this station
  int station = 0, slot = 0;
  std::vector<uint32_t> pieces;    // the hold list's records
  std::vector<uint32_t> records;   // what each place holds
  std::vector<size_t> left;        // the places a run before left unsettled
};

// Starts this station's hold list for the job of the active-job slot;
// false (nothing will be kept) without a station number, a slot or the
// file, or while this station's list names records of another job. A list
// left by an earlier run of this station is put back first by the caller
// (held_recover); what that left unsettled stays in the list this run goes
// on with.
bool held_begin(HeldRecords& h, SMSDesc& comms, int slot);
// The record goes into the list (before it leaves its own), and out of it
// (once it is back, or when it could not be taken).
void held_add(HeldRecords& h, uint32_t record);
void held_drop(HeldRecords& h, uint32_t record);
// Every record is back: the list freed and the entry cleared; while it
// still names one that a run before left unsettled, only this run's places
// are cleared.
void held_end(HeldRecords& h);

// The records that stations gone (their presence lock free; the calling
// station's own entry too, left by an earlier run) left out of their lists
// in the job of slot: each given to put_back, which says whether it is
// settled; a record not settled stays in its list, to be given again by a
// later recovery. A list left with none is freed and its entry cleared;
// the stations are released (comms_release_station). The number of
// records given.
int held_recover(SMSDesc& comms, int slot, const std::function<bool(uint32_t)>& put_back);

// This station's ZQ$COMMS.SYS for the holds on a job's records: opened
// (on a network only) with the job's active-job slot looked up; false
// when no hold can be kept (no network, no file, a job not in the table).
struct HoldFile {
  SMSDesc comms;
  int slot = 0;
};
bool hold_file_open(HoldFile& f, std::string_view job);
void hold_file_close(HoldFile& f);

// held_recover for a job's open sample file: each record still out of
// every list is put back into the list it names unless a station that is
// there has it (handed out to it, or its report on it not yet answered);
// one that such a station may have been handed again after its report was
// answered is left in the hold list for a later look. The number put back.
int held_recover_sample(SMSDesc& sample, HoldFile& f);
// The same with ZQ$COMMS.SYS open already (a server's) and the job's slot.
int held_recover_sample(SMSDesc& sample, SMSDesc& comms, int slot);

}  // namespace zq
