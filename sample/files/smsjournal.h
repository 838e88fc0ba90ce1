// The job's journal (.TRA) as the sample layer writes to it: the events of
// its faults, of new files and, when switched on, of records allocated and
// freed. The journal file itself belongs to the transaction journal layer;
// until that layer is part of the program no journal is attached and these
// write nothing (SMSDesc::journal stays 0).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "sample/files/smsfile.h"

namespace zq {

// Journal classes the layer writes.
constexpr int kTraRecord = 3;     // subtype 1 allocated, 0 freed
constexpr int kTraError = 36;     // subtype: the fault code
constexpr int kTraTrace = 37;     // 4 a new sample file
constexpr int kTraText = 39;

void sms_journal_attach(SMSDesc& d, std::string_view job);
void sms_journal_close(SMSDesc& d);
// One event with up to six values (the rest 0); nothing without a journal.
void sms_event(SMSDesc& d, int event_class, int subtype, std::initializer_list<int32_t> values);
// A text event (class 39) of up to 8 characters and a value.
void sms_text_event(SMSDesc& d, std::string_view text, int32_t value);

}  // namespace zq
