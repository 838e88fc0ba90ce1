// What the end of an interview counts: the quota cells its answers qualify
// for (the quota layer, sample/quota) and the journal's case events.
#pragma once

#include <cstdint>
#include <string>

namespace zq {

// Subtypes of the journal's case events.
constexpr int kCaseEventRead = 1;
constexpr int kCaseEventWritten = 2;

// After a case is written (flag 0) or read back (flag 1): in an ordinary
// interview (mode 0, no replay check) a written case counts in every
// interview cell its answers qualify for: complete for the result -1,
// pending for the end code 1, nothing for 2 or an interview still going on.
// A case read back gives back, when it is written again, what it counted
// when it was read, so that no case ever counts twice and the counters
// always equal a recount of the stored cases. The qualified cells are kept
// as the case's list (",7,3,", the quota layer's one form); every count
// change is the quota layer's read-modify-write under the cell's lock,
// inside the caller's transaction.
void quota_after_interview(int flag);
// The qualified cells of the case last counted (",7,3," newest first).
const std::string& quota_case_list();
void quota_counting_reset();

// The journal event of a case read back or written: the interview kind,
// the result (a negative result as 0 when written, as 3 when read), the
// case number and the sample record (0 outside telephone interviewing).
// Nothing with the setting that turns the case events off.
void case_journal_event(int32_t case_number, int result, int subtype);

// The call record of telephone interviewing (class 131, subtype 1), written
// once a call, at its end: at 16 the sample record (32 bits), at 20 the
// case interviewed (32 bits, 0 none), at 24 the outcome reported and at 26
// the call's seconds (16 bits each), at 28 the entry kind and at 29 1 when
// the case was interviewed (a byte each).
struct CallRecord {
  uint32_t record = 0;
  int32_t case_number = 0;
  uint16_t outcome = 0, seconds = 0;
  uint8_t kind = 0, interviewed = 0;
};
constexpr int kCallEventEnd = 1;
void call_journal_event(const CallRecord& call);

}  // namespace zq
