/*
 * Builds a list line from columns of fixed width, so that records stand under the heading made for
 * record 0. The record itself must already be in the descriptor; the number passed in is only
 * printed.
 */
#include "sample/files/recordview.h"

#include <cstdio>

#include "runtime/platform/dates.h"
#include "shell/core/forms.h"

namespace zq {

namespace {

// Cuts as well as pads, so a long number or list name cannot push the next column along.
std::string fit(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

std::string day_and_time(uint32_t time) {
  if (time == 0) return {};
  CalendarRec r;
  minutes_to_date(time_to_minutes(time), &r);
  char text[16];
  // The remainders keep each part to two digits.
  std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", r.day % 100, r.month % 100, r.hour % 100, r.minute % 100);
  return text;
}

}  // namespace

std::string sms_list_name(int list) {
  // Numbers outside 0 to 33 never reach the message.
  std::string name = list >= 0 && list < 34 ? msg_line(kMsgListNames, list) : std::string();
  return name.empty() ? "List " + std::to_string(list) : name;
}

std::string RecordViewRender(SMSDesc& d, uint32_t record, int width) {
  std::string line;
  if (record == 0) {
    line = fit("Record", 7) + fit("Telephone", 17) + fit("List", 15) + "Due";
  } else {
    std::string cati;
    SMSFileRec(d, kSecCati, cati);
    char number[16];
    std::snprintf(number, sizeof number, "%6lu ", static_cast<unsigned long>(record));
    std::string phone = cati.substr(0, cati.find(';'));
    line = number + fit(phone, 16) + " " + fit(sms_list_name(static_cast<unsigned char>(d.rec[kRecList])), 14) + " " +
           day_and_time(rec_u32(d, kRecTimeKey));
  }
  return fit(line, static_cast<size_t>(width));
}

}  // namespace zq
