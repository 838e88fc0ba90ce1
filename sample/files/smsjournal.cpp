/*
 * Ties a descriptor to the journal of its job and passes events on to it, dropping each one while
 * the journal's channel is 0.
 */
#include "sample/files/smsjournal.h"

namespace zq {

void sms_journal_attach(SMSDesc& d, std::string_view job) {
  d.job = std::string(job);
  tra_attach(d.journal, job);
}

void sms_journal_close(SMSDesc& d) { tra_close(d.journal); }

void sms_event(SMSDesc& d, int event_class, int subtype, std::initializer_list<int32_t> values) {
  if (d.journal.channel == 0) return;
  int32_t v[6] = {};
  int k = 0;
  // Values past the sixth are dropped.
  for (int32_t x : values)
    if (k < 6) v[k++] = x;
  tra_write(d.journal, event_class, subtype, v);
}

void sms_text_event(SMSDesc& d, std::string_view text, int32_t value) {
  if (d.journal.channel != 0) tra_text(d.journal, text, value);
}

}  // namespace zq
