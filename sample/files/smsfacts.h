// What a sample record gives the filter language (casedata/filter), so that
// the conditions of the server's filters and of the quota cells can read
// its fixed part and its time as well as the items of its CATI_ section:
//   question 0   the record's status list (byte 106)
//   question 21  its sub-sample id (word 138)
//   7 to 12      parts of its time key (long 142)
// A missing item and an unknown record value go to the layer's error log as
// sample errors 48 and 49 with the question number.
#pragma once

#include "casedata/filter/filter.h"
#include "sample/files/smsfile.h"

namespace zq {

constexpr int kSmsErrorMissingItem = 48;
constexpr int kSmsErrorUnknownValue = 49;

// The facts of the descriptor's current record; they point at the
// descriptor, which must outlive them.
SmsRecordFacts sms_record_facts(SMSDesc& d);

}  // namespace zq
