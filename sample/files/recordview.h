// The record-view line: one sample record as one line of a list (the
// server's waiting list and search answers, the supervisor's listings),
// and its heading. The line holds the record number, the telephone number
// (the first field of CATI_), the name of the record's status list and its
// time key as day, month, hours and minutes:
//
//   "    42 01632 960042    No answer      15/07 14:30"
//   "Record Telephone        List           Due"
//
// cut or padded to the width asked for (the server's lists take 50). The
// list names are the lines of message 5801, list 0 first.
#pragma once

#include <cstdint>
#include <string>

#include "sample/files/smsfile.h"

namespace zq {

constexpr int kViewWidth = 50;
constexpr int kMsgListNames = 5801;

// The name of a status list (0 to 33), "List n" when the message has none.
std::string sms_list_name(int list);
// The descriptor's current record (number record) as its line; with record
// 0, the heading.
std::string RecordViewRender(SMSDesc& d, uint32_t record, int width = kViewWidth);

}  // namespace zq
