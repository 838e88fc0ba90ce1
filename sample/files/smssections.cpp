// The text sections of the logical record being worked on.
#include <algorithm>

#include "runtime/core/errors.h"
#include "sample/files/smsfile.h"
#include "sample/files/smsjournal.h"

namespace zq {

namespace {

// One word for the total length and one for each section.
constexpr size_t kTableBytes = 2 * (kSmsSections + 1);

int table_of(const SMSDesc& d) { return d.kind == kSmsSample ? kRecSectionTable : 0; }

uint16_t start_of(const SMSDesc& d, int n) { return rec_u16(d, table_of(d) + 2 * n); }
void set_start(SMSDesc& d, int n, uint16_t v) { rec_put_u16(d, table_of(d) + 2 * n, v); }

// Where section n ends: the nearest start of another section at or behind
// its own that lies inside the string, else the end of the string.
size_t end_of(const SMSDesc& d, int n, size_t start) {
  size_t end = d.rec.size();
  for (int m = 1; m <= kSmsSections; ++m) {
    size_t s = start_of(d, m);
    // Sections may lie in any order. With starts 100 and 130 in 150 bytes, the first ends at 130
    // and the second at 150; a section sharing its start with another is empty.
    if (m != n && s >= start && s < end) end = s;
  }
  return end;
}

bool kind_known(SMSDesc& d) {
  if (d.kind == kSmsPlain || d.kind == kSmsSample) return true;
  SMSLogError(d, kFaultKind, {d.kind});
  return false;
}

bool number_valid(SMSDesc& d, int n) {
  if (n >= 1 && n <= kSmsSections) return true;
  sms_event(d, kTraSampleError, 4, {n});
  SMSLogError(d, kFaultSectionNumber, {n});
  return false;
}

}  // namespace

void SMSBlankRec(SMSDesc& d) {
  // Only added bytes are zeroed; what the fixed part already holds stays, apart from the table.
  d.rec.resize(static_cast<size_t>(d.fixed), '\0');
  int table = table_of(d);
  rec_put_u16(d, table, static_cast<uint16_t>(d.fixed));
  for (int n = 1; n <= kSmsSections; ++n) set_start(d, n, 0);
}

// Gives 1 with an empty out for an absent section; 0 means an unusable kind, record or number.
int SMSFileRec(SMSDesc& d, int n, std::string& out) {
  out.clear();
  if (!kind_known(d)) return 0;
  size_t table = static_cast<size_t>(table_of(d));
  if (d.rec.size() < table + kTableBytes) {
    sms_event(d, kTraSampleError, 3, {n});
    SMSLogError(d, kFaultShortRecord, {n, static_cast<int32_t>(d.rec.size())});
    return 0;
  }
  if (!number_valid(d, n)) return 0;
  size_t start = start_of(d, n);
  trace_printf(1, "%wSMSFileRec(%d, %s)", d.channel, sms_section_name(n));
  if (start == 0 || start >= d.rec.size()) return 1;
  size_t end = end_of(d, n, start);
  if (end > start) out = d.rec.substr(start, end - start);
  return 1;
}

// Removes the old text of section n and starts it anew at the end, so its text must be appended
// next.
int SMSSetPtr(SMSDesc& d, int n) {
  if (!kind_known(d) || !number_valid(d, n)) return 0;
  if (d.rec.empty()) SMSBlankRec(d);
  if (d.rec.size() < static_cast<size_t>(d.fixed)) d.rec.resize(static_cast<size_t>(d.fixed), '\0');
  size_t start = start_of(d, n);
  if (start != 0 && start >= static_cast<size_t>(d.fixed) && start < d.rec.size()) {
    size_t cut = end_of(d, n, start) - start;
    d.rec.erase(start, cut);
    // With starts 100 and 130 in 150 bytes, resetting the first cuts 30, moves the second to 100
    // and puts the first at 120.
    for (int m = 1; m <= kSmsSections; ++m)
      if (start_of(d, m) > start) set_start(d, m, static_cast<uint16_t>(start_of(d, m) - cut));
  }
  // Empty sections at the end are cleared, or the text appended next would belong to them too.
  for (int m = 1; m <= kSmsSections; ++m)
    if (start_of(d, m) >= d.rec.size()) set_start(d, m, 0);
  set_start(d, n, static_cast<uint16_t>(d.rec.size()));
  return 1;
}

// Extends the section at the end of the string, the one SMSSetPtr set last.
void SMSAppendText(SMSDesc& d, std::string_view text) { d.rec.append(text); }

int sms_section_put(SMSDesc& d, int n, std::string_view text) {
  if (!SMSSetPtr(d, n)) return 0;
  SMSAppendText(d, text);
  return 1;
}

}  // namespace zq
