// SPFIND's searches, for the module and its tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sample/comms/holds.h"
#include "sample/files/smsfile.h"

namespace zq {

constexpr int kSearchIndex = 1, kSearchPhone = 2, kSearchReference = 3, kSearchNumber = 4;
constexpr size_t kSearchLimit = 999;

// A typed key without its trailing blanks, and without every blank, '(',
// ')' and '-'.
std::string spfind_key(std::string_view typed);
// The descriptor's current record matches the key of search 2 (its
// telephone number holds the key, ignoring case) or 3 (its reference).
bool spfind_matches(SMSDesc& d, int kind, const std::string& key);
// Search 2 or 3 over every sub-sample and list: at most 999 records (999
// found: the search stopped there). progress, when given, hears the
// number of records looked at every 100.
std::vector<uint32_t> spfind_scan(SMSDesc& d, int kind, const std::string& key, void (*progress)(uint32_t seen) = nullptr);
// Search 1: the records of index n for the key, in the index's order (at
// most 999); the key and the index's keys are compared normalised (as
// spfind_key makes them), so a number is found however its blanks and
// brackets stand.
std::vector<uint32_t> spfind_index(SMSDesc& d, int index, const std::string& key);
// Search 4: the first sample record from record from on (from 10), 0 at
// the end of the file.
uint32_t spfind_from(SMSDesc& d, uint32_t from);
// Opens one record in the dialog: for a change (out of its list meanwhile)
// when change is allowed and the record can be taken out, else for
// viewing. The change mask. With holds, the record is named in this
// station's holds while it is out of its list.
uint32_t SpfindOpenRecord(SMSDesc& d, uint32_t record, bool change, HoldFile* holds = nullptr);
// The same for a caller that has the job's case data file open (data; null:
// the current job's is opened) and its own ZQ$COMMS.SYS (comms; null: no
// hold is kept) with the job's active-job slot: the change mask, or
// kRecordNotTaken when the record could not be taken off its list (it was
// only shown).
constexpr uint32_t kRecordNotTaken = 0xFFFFFFFFu;
struct QdtHandle;
uint32_t SampleRecordEdit(SMSDesc& d, QdtHandle* data, uint32_t record, bool change, SMSDesc* comms, int slot);

}  // namespace zq
