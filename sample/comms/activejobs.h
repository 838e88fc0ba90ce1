// The active-job table: the jobs the sample server may serve, up to 79,
// each with a name, a directory and a status letter. It lies in records 16
// to 20 of ZQ$COMMS.SYS; slot n (1 to 79) is in record 16 + (n - 1) / 16 at
// byte 128 * ((n - 1) % 16), and stays there: a station that joined job n
// is served from slot n for as long as the job is in it. This is the one
// place that reads and writes the slots (the server's join and its jobs,
// FIX and JOBACT all go through it).
//
// Slot (128 bytes, blank-padded):
//   0    1  status: 'A' to 'Z' active, a blank inactive
//   1    8  job name, upper case
//   9  119  the job's directory relative to the installation root, '\'
//           between its parts and at its end; blank: the jobs' data path
// A slot whose name is blank is free. A directory that is absolute or climbs
// out of the installation is not followed: such a slot is taken as free.
// Every save increments the word at 18 of record 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "sample/files/smsfile.h"

namespace zq {

constexpr int kActiveJobs = 79;
constexpr int kJobSlotBytes = 128;
constexpr int kSlotStatus = 0, kSlotName = 1, kSlotNameLength = 8, kSlotPath = 9,
              kSlotPathLength = kJobSlotBytes - kSlotPath;
constexpr uint16_t kJobInactive = ' ';

struct ActiveJob {
  std::string name;      // upper case, trailing blanks cut
  std::string path;      // as stored, trailing blanks cut
  uint16_t status = 0;   // 0 free, a blank inactive, 'A' to 'Z' active
};
// Slots 0 to 79; slot 0 is never used.
using ActiveJobTable = std::array<ActiveJob, kActiveJobs + 1>;

uint32_t active_job_record(int slot);
size_t active_job_offset(int slot);

// Reads the table (under the shared lock of record 0). An inactive job has
// an empty name and status 0, so that it can be neither joined nor served,
// unless keep_inactive (JOBACT, which shows and activates them). 80.
int ActiveJobLoad(SMSDesc& comms, ActiveJobTable& table, bool keep_inactive = false);
// Writes every slot in place (blank for a free one) under the exclusive lock
// of record 0, in one transaction, and counts the save in record 1.
void ActiveJobSave(SMSDesc& comms, const ActiveJobTable& table);
void ActiveJobFree(ActiveJobTable& table);
// The slot of the (n + 1)-th job with a status, or 80.
int ActiveJobNth(int n, const ActiveJobTable& table);
// 1 when a station 1 to 511 has joined the job of the slot; each is shown.
int ActiveJobInUse(SMSDesc& comms, int slot);
// The slot of a job by name (ignoring case), 0 when the table has none.
int active_job_find(const ActiveJobTable& table, std::string_view name);

// The stored form of a directory given by the user (a full path made from
// it, relative to the installation root, '\' at its end); empty for an
// empty one, and false when it lies outside the installation.
bool active_job_path_store(std::string_view given, std::string& stored);
// The host directory of a stored path (ending in '/'): empty for the jobs'
// data path, false when it is not confined under the installation root.
bool active_job_path_host(std::string_view stored, std::string& host);

}  // namespace zq
