// What the end of an interview counts: the quota cells its answers qualify
// for (the quota layer, sample/quota) and the journal's case events.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

// Subtypes of the journal's case events.
constexpr int kCaseEventRead = 1;
constexpr int kCaseEventWritten = 2;

// After a case is written (flag 0) or read back (flag 1): in an ordinary
// interview (mode 0, no replay check) a written case counts in every
// interview cell its answers qualify for: complete for the result -1,
// pending for the end code 1, nothing for 2 or an interview still going on.
// A case read back gives back, when it is written again, what it counted
// when it was read; a case counted again (written twice, or counted at
// its call's end after its write) gives back what it counted last; so
// that no case ever counts twice and the counters always equal a recount
// of the stored cases. The qualified cells are kept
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

// The call record of telephone interviewing (class 131, subtype 0),
// written once a call, at its end, when the timing setting is 4, in the journal's layout that the call
// records' listing reads: at 16 the first 8 digits of the record's
// telephone number, one a 4-bit group, the first in the top group (32
// bits); at 20 the call's seconds (32 bits); at 24 the entry chosen from
// the call screen's results and at 26 the interviewer the station joined
// with, the signed-on user's register number (16 bits each); at 28 the outcome reported (a status list number) and at
// 29 the call's second code, the value byte of the report (a byte each).
struct CallRecord {
  uint32_t digits = 0, seconds = 0;
  uint16_t entry = 0, user = 0;
  uint8_t outcome = 0, code = 0;
};
constexpr int kCallEventEnd = 0;
// The first 8 digits of a telephone number as the call record holds them
// (characters other than digits skipped, missing digits 0).
uint32_t call_digits(std::string_view number);
void call_journal_event(const CallRecord& call);

}  // namespace zq
