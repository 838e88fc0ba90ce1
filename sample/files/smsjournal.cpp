// The journal calls of the sample layer. No journal can be attached yet, so
// the descriptor's handle stays 0 and every event is skipped; the callers
// already say what each event carries.
#include "sample/files/smsjournal.h"

namespace zq {

void sms_journal_attach(SMSDesc& d, std::string_view job) {
  d.job = std::string(job);
  d.journal = 0;
}

void sms_journal_close(SMSDesc& d) { d.journal = 0; }

void sms_event(SMSDesc& d, int event_class, int subtype, std::initializer_list<int32_t> values) {
  if (d.journal == 0) return;
  (void)event_class;
  (void)subtype;
  (void)values;
}

void sms_text_event(SMSDesc& d, std::string_view text, int32_t value) {
  if (d.journal == 0) return;
  (void)text;
  (void)value;
}

}  // namespace zq
