// CAPIGET: for every job of the active-job table, what changed since its
// last collection, written as three files for the field transfer on the
// other side (transfer.h): the journal records since the last collection
// (.TRX), the sample records they touched (.SMX, a sample-style file with
// the job's fixed part) and the cases interviewed on them (a text case
// file, .SEQ, of every question; case lines "+" the number "," its status).
//
// Files are named from the target directory, the job's name padded with
// "#" to at least 5 characters (never cut), the collection number in at
// least 3 digits (never wrapped) and the extension. A collection file is
// never written over: when one of the names stands already the job is not
// collected, and said.
//
// The transfer marker file (<job>.CPG in the job's data directory): one
// 32-byte record a collection (little-endian):
//   0  u16  the collection's number (its record number)
//   2  u32  its time, seconds since 1970-01-01 (local time)
//   6  u32  the first journal record collected
//   10 u32  the journal's next record at the collection: the next
//           collection begins there
//   14      zero
// Its record is appended only after the three files are written and on
// the disk. A job whose compiled questionnaire cannot be used is not
// collected and gets no marker record, so its next collection takes the
// journal records this one left.
//
// Journal records by class: status classes 1, 2 (subtypes 0 to 3), 7, 8,
// 11-17, 19-22, 24, 25, 28, 29, 33 and the hand-over bring their sample
// record (value 1) and, all but class 1 and class 2 subtypes 0 and 3,
// that record's case (its case number at byte 150); the journal record is
// copied with value 1 become that case number (0 when the sample record
// cannot be read). Classes 31, 32 and 129 are copied as they are; the rest
// are not copied. A record among the last 64 of the range that a station
// has taken the number of but not written yet is waited for (two seconds at
// most); an older gap is passed over.
#pragma once

#include <string>
#include <vector>

namespace zq {

struct ModuleCall;

struct CollectedJob {
  std::string job;
  int number = 0;       // the collection's number (0: not collected)
  long journal = 0, samples = 0, cases = 0;
  uint32_t first = 0, next = 0;  // the journal records collected: first .. next - 1
  std::vector<std::string> files;  // the three files written
};

// The collection of every active job into the target directory (a host
// path; empty: the current job's data directory): false (said) when the
// target cannot be used or no job is active.
bool capiget_run(const std::string& target, std::vector<CollectedJob>& out);

// The collection files' name of a job and collection, without extension.
std::string capiget_base_name(const std::string& job, int number);

int CAPIGET(ModuleCall& call);

}  // namespace zq
