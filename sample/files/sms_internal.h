// What the files of the record layer share among themselves; code outside
// sample/files uses smsfile.h only.
#pragma once

#include <cstdint>
#include <string>

#include "sample/files/smsfile.h"

namespace zq {

// A lock the station still held when the file was closed (the first one
// sounds the alarm).
void sms_left_lock_notice(SMSDesc& d, uint32_t record, bool first);
// The first ten entries of the lock table, one line each.
std::string sms_lock_table_text();
// Asks the person at the station whether a file of another version may be
// taken as ours; keeps a copy of it beside it first (false when either
// fails or is refused).
bool sms_convert_confirmed(SMSDesc& d);
bool sms_backup_copy(SMSDesc& d);

}  // namespace zq
