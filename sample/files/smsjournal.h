// The job's journal (.TRA) as the sample layer writes to it: the events of
// its faults, of new files and, when switched on, of records allocated and
// freed. Events are written only while the descriptor's journal is open.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "sample/files/smsfile.h"
#include "shell/journal/journal.h"

namespace zq {

void sms_journal_attach(SMSDesc& d, std::string_view job);
void sms_journal_close(SMSDesc& d);
// One event with up to six values (the rest 0).
void sms_event(SMSDesc& d, int event_class, int subtype, std::initializer_list<int32_t> values);
// A text event (class 39) of up to 8 characters and a value.
void sms_text_event(SMSDesc& d, std::string_view text, int32_t value);

}  // namespace zq
