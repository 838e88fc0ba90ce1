// The sample record's facts for the filter language.
#include "sample/files/smsfacts.h"

namespace zq {

namespace {

int32_t fixed_word(const void* record, int qn) {
  const SMSDesc& d = *static_cast<const SMSDesc*>(record);
  // The field readers make no bounds check, so a record shorter than its fixed part reads as 0.
  if (d.rec.size() < static_cast<size_t>(d.fixed)) return 0;
  return qn == 0 ? static_cast<unsigned char>(d.rec[kRecList]) : rec_u16(d, kRecSubsample);
}

void log_error(const void* record, int code, int qn) {
  // Casting const away is valid because sms_record_facts takes the descriptor as non-const.
  SMSDesc& d = *const_cast<SMSDesc*>(static_cast<const SMSDesc*>(record));
  SMSLogError(d, code, {qn});
}

}  // namespace

SmsRecordFacts sms_record_facts(SMSDesc& d) {
  // The time key is copied here, whereas fixed_word reads d.rec at each call; after another record
  // is loaded, the facts must be built again.
  uint32_t stamp = d.rec.size() >= static_cast<size_t>(d.fixed) ? rec_u32(d, kRecTimeKey) : 0;
  return SmsRecordFacts{.record = &d, .fixed_word = fixed_word, .stamp = stamp, .log_error = log_error};
}

}  // namespace zq
