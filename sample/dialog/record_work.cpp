// The sample-record dialog's working copy: loaded from the record, and
// compared with it, logged and written back at a save.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/core/bytes.h"
#include "runtime/files/install_open.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/taglist.h"
#include "sample/dialog/record_dialog.h"
#include "sample/files/subsample.h"
#include "sample/quota/quota.h"
#include "sample/zones/zones.h"
#include "shell/core/forms.h"

namespace zq {

namespace {

// The numeric call fields: offset and width in the fixed part, and bit.
struct CallField {
  int at, width, bit;
};
// The order is that of RecordWork::fields, and index 0 is the one save_calls limits to 33. The
// bits must agree with the kChange constants, as they also choose the label.
constexpr CallField kFields[kCallFields] = {{106, 1, 0}, {107, 1, 1}, {108, 1, 2}, {109, 1, 3},
                                            {134, 2, 6}, {136, 2, 7}, {138, 2, 8}, {140, 2, 9}};

// Reads at fixed offsets without a length check; record_work_load has refused a record shorter
// than kSmsFixed.
int32_t field_value(const std::string& rec, const CallField& f) {
  const auto* p = reinterpret_cast<const unsigned char*>(rec.data());
  return f.width == 1 ? p[f.at] : le_u16(p, static_cast<size_t>(f.at));
}

std::string label(int bit) { return msg_line(kMsgChangeLabels, bit); }

std::string left(std::string s, size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}
std::string right(const std::string& s, size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// What a save writes about each change.
struct ChangeLog {
  Fd log;
  bool texts = false;
  std::string text;
  uint32_t mask = 0;

  // Does nothing without a log file. A write that fails is ignored, so the log cannot stop a save.
  void line(const std::string& l) {
    if (!log) return;
    std::string out = l + "\n";
    [[maybe_unused]] ssize_t n = ::write(log.get(), out.data(), out.size());
  }
  void change(int bit, const std::string& name, const std::string& old_value, const std::string& new_value,
              bool logged = true) {
    if (logged) line(left(name, 12) + old_value + " -> " + new_value);
    if (texts) text += right(name, 20) + ": " + old_value + " -> " + new_value + "|";
    mask |= 1u << bit;
  }
};

// Unlike the number list's split, a delimiter at the end gives one more, empty field: "a;b;" gives
// three.
std::vector<std::string> split_fields(const std::string& text, char delimiter) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(delimiter, at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Compares with w.stored and writes into d.rec, so the old values stay at hand.
void save_calls(SMSDesc& d, RecordWork& w, ChangeLog& log) {
  for (int i = 0; i < kCallFields; ++i) {
    const CallField& f = kFields[i];
    int32_t old = field_value(w.stored, f), now = w.fields[static_cast<size_t>(i)];
    int32_t limit = f.width == 1 ? 255 : 65535;
    if (now < 0 || now > limit || (i == 0 && now > 33)) now = old;  // a value the field cannot hold
    if (now == old) continue;
    log.change(f.bit, label(f.bit), std::to_string(old), std::to_string(now));
    if (f.width == 1) d.rec[static_cast<size_t>(f.at)] = static_cast<char>(now);
    else rec_put_u16(d, f.at, static_cast<uint16_t>(now));
  }
}

// The text is in local time when an offset is given, and the record holds the time without it.
// With offset 3600 a stored 100000 is shown as 103600, and the 3600 is taken off again here.
void save_time(SMSDesc& d, int at, int bit, const std::string& text, int32_t offset, ChangeLog& log) {
  uint32_t old = rec_u32(d, at), now = dialog_time_value(text);
  // 0 means no time and must not be shifted, or an emptied field would become a real time.
  if (now != 0) now = static_cast<uint32_t>(static_cast<int64_t>(now) - offset);
  int64_t diff = static_cast<int64_t>(now) - static_cast<int64_t>(old);
  // The panel's text has no seconds, so a time nobody touched can read back a little different. A
  // difference of up to 60 therefore counts as no change and the stored value stays.
  if (diff >= -60 && diff <= 60) return;
  std::string o = dialog_time_text(old ? static_cast<uint32_t>(old + offset) : 0);
  std::string n = dialog_time_text(now ? static_cast<uint32_t>(now + offset) : 0);
  log.change(bit, label(bit), o, n);
  rec_put_u32(d, at, now);
}

void save_counters(SMSDesc& d, RecordWork& w, ChangeLog& log) {
  for (int i = 0; i < kCounterBytes; ++i) {
    int old = static_cast<unsigned char>(w.stored[static_cast<size_t>(kRecCounters + i)]);
    int now = w.counters[static_cast<size_t>(i)];
    // A value that does not fit a byte is passed over and the stored counter stays.
    if (now < 0 || now > 255 || now == old) continue;
    log.line(left("FAIL" + std::to_string(i), 12) + std::to_string(old) + " -> " + std::to_string(now));
    // All counters share one bit. Their lines go to the log file only, not to the change texts.
    log.mask |= kChangeCounters;
    d.rec[static_cast<size_t>(kRecCounters + i)] = static_cast<char>(now);
  }
}

// The section text a save keeps: the edited one when it may stand.
std::string section_saved(int n, RecordWork& w, const std::string& old, ChangeLog& log) {
  const std::string& now = w.sections[static_cast<size_t>(n)];
  if (now == old) return old;
  // Sections outside this table keep their old text whatever the working copy holds, except PARM_,
  // which is taken over without a bit in the mask.
  static constexpr struct { int section, bit; } kEdited[] = {
      {kSecQuota, 16}, {kSecAppt, 17}, {kSecAttr, 14}, {kSecComm, 18}, {kSecCati, 15}};
  int bit = -1;
  for (const auto& e : kEdited)
    if (e.section == n) bit = e.bit;
  if (bit < 0) return n == kSecParm ? now : old;  // the parameter editor's items
  // An attribute text that is not empty must end in '|'. Otherwise the edit is dropped and the
  // working copy is set back to the old text.
  if (n == kSecAttr && !now.empty() && now.back() != '|') {
    w.sections[static_cast<size_t>(n)] = old;
    return old;
  }
  if (n == kSecComm && log.texts) {
    log.line(left(label(bit), 12) + old + " -> " + now);
    // The change text only tells that this section changed; the old and new wording go to the log
    // file.
    log.text += right(label(bit), 20) + ":  -> |";
    log.mask |= 1u << bit;
  } else if (n == kSecCati && log.texts) {
    // With change texts on, each differing field gets its own entry: "111;222;" to "111;333;"
    // gives "(2): 222 -> 333".
    std::vector<std::string> a = split_fields(old, ';'), b = split_fields(now, ';');
    for (size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
      std::string o = k < a.size() ? a[k] : "", v = k < b.size() ? b[k] : "";
      if (o != v) log.change(bit, label(bit), "(" + std::to_string(k + 1) + "): " + o, v);
    }
    // Set here as well, because the loop finds nothing when only a last ';' was added: a missing
    // field counts as empty.
    log.mask |= 1u << bit;
  } else {
    log.change(bit, label(bit), old, now);
  }
  return now;
}

void save_reference(SMSDesc& d, const RecordWork& w) {
  // Must be read before long 150 is written. Where the job keeps references in long 130, a 0 in
  // long 150 has to stay, as record_work_load takes it as the sign to read long 130.
  bool keep150 = rec_u32(d, kRecReference) == 0 && (w.job_flags & kJobFlagReference130);
  rec_put_u32(d, kRecReference2, static_cast<uint32_t>(w.reference));
  if (!keep150) rec_put_u32(d, kRecReference, static_cast<uint32_t>(w.reference));
}

std::string today_line(uint32_t now, uint32_t record) {
  std::string t = time_text(now);
  return format_date("FL", nullptr) + " " + t.substr(0, 8) + " " + std::to_string(record);
}

}  // namespace

std::string dialog_time_text(uint32_t time) {
  if (time == 0) return {};
  std::string t = time_text(time);  // "hh:mm:ss dd/mm/yy "
  if (t.size() < 9) return t;
  // Takes out the seconds: "14:30:05 15/07/24" becomes "14:30 15/07/24".
  t.erase(5, 3);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

uint32_t dialog_time_value(const std::string& text) {
  if (text.find_first_not_of(' ') == std::string::npos) return 0;
  // A year of two digits is one of the installation's century (the text
  // reader's own base is 1900).
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // Where the century is 2000, a date ending in "/24" is read as "/2024"; a longer year is left as
  // it is.
  size_t slash = t.rfind('/');
  if (slash != std::string::npos && t.size() - slash - 1 <= 2 && t.size() > slash + 1 &&
      t.find_first_not_of("0123456789", slash + 1) == std::string::npos)
    t = t.substr(0, slash + 1) + std::to_string(installation_century() + std::stoi(t.substr(slash + 1)));
  return parse_time_text(t);
}

std::string parm_get(const std::string& parm, uint16_t item) { return vec_take(taglist_get(item, vec_copy(parm))); }

std::string parm_set(const std::string& parm, uint16_t item, const std::string& data) {
  return vec_take(taglist_put(vec_copy(parm), taglist_item(item, vec_copy(data))));
}

bool record_work_load(SMSDesc& d, uint32_t record, RecordWork& w) {
  if (!SMSGetRec(d, record) || d.rec.size() < static_cast<size_t>(kSmsFixed)) return false;
  w = RecordWork{};
  w.record = record;
  w.stored = d.rec;
  w.job_flags = d.header_flags;
  for (int n = 1; n <= kSmsSections; ++n) SMSFileRec(d, n, w.sections[static_cast<size_t>(n)]);
  for (int i = 0; i < kCallFields; ++i) w.fields[static_cast<size_t>(i)] = field_value(w.stored, kFields[i]);
  for (int i = 0; i < kCounterBytes; ++i)
    w.counters[static_cast<size_t>(i)] = static_cast<unsigned char>(w.stored[static_cast<size_t>(kRecCounters + i)]);
  const std::string& cati = w.sections[kSecCati];
  // Without a ';' the find gives npos and the whole section is the number.
  w.phone = cati.substr(0, cati.find(';'));
  const TimeZone* zone = nullptr;
  const PrefixEntry* prefix = nullptr;
  PhonePrefixZone(w.phone, d.header_flags, &zone, &prefix);
  if (zone) w.zone = zone->name;
  // Kept for the save, which must take off the same offset that was added for the panel, even if
  // the number has been edited since.
  w.zone_offset = SubsampleTimeOffset(zone);
  uint32_t key = rec_u32(d, kRecTimeKey);
  w.time_key = dialog_time_text(key ? static_cast<uint32_t>(key + w.zone_offset) : 0);
  w.time2 = dialog_time_text(rec_u32(d, kRecTime2));
  uint32_t ref = rec_u32(d, kRecReference);
  if (ref == 0 && (d.header_flags & kJobFlagReference130)) ref = rec_u32(d, kRecReference2);
  w.reference = static_cast<int32_t>(ref);
  SMSBlankRec(d);
  return true;
}

// Changes the fixed part first, then puts the sections back, recounts the quota, adds the change
// history to PARM_, updates the indexes and writes the record last. The reference and the PARM_
// items set no bit, so a change to these alone is written but returns 0.
uint32_t record_work_save(SMSDesc& d, RecordWork& w, const RecordSaveContext& c) {
  // The record and the indexes of its numbers change together.
  SmsTransaction together(d);
  ChangeLog log;
  log.texts = c.change_texts;
  if (!c.log_path.empty()) {
    log.log = install_open(c.log_path, O_WRONLY | O_CREAT | O_APPEND, 0664);
    log.line("");
    log.line(today_line(c.now, w.record));
  }
  // Starts from the record as read, whatever the descriptor holds by now.
  d.rec = w.stored;
  // Taken before save_calls can change it; the recount needs both the old and the new list.
  int old_list = static_cast<unsigned char>(d.rec[kRecList]);
  save_calls(d, w, log);
  save_time(d, kRecTimeKey, 11, w.time_key, w.zone_offset, log);
  save_time(d, kRecTime2, 12, w.time2, 0, log);
  save_counters(d, w, log);
  std::array<std::string, 10> old{};
  // The old sections must be read before the record is blanked; they are what the edited ones are
  // compared with.
  for (int n = 1; n <= kSmsSections; ++n) SMSFileRec(d, n, old[static_cast<size_t>(n)]);
  SMSBlankRec(d);
  for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 1})
    sms_section_put(d, n, section_saved(n, w, old[static_cast<size_t>(n)], log));
  save_reference(d, w);
  int new_list = static_cast<unsigned char>(d.rec[kRecList]);
  if (c.qdt) QuotaRecount(d, *c.qdt, old_list, new_list, w.record);
  std::string parm;
  SMSFileRec(d, kSecParm, parm);
  std::string was = parm;
  // The history comes after the sections, because their comparison fills the text and the mask.
  if (!log.text.empty()) {
    std::string t = time_text(c.now);
    parm = parm_set(parm, kParmChangeTexts, parm_get(parm, kParmChangeTexts) + t + c.user_name + "|" + log.text + "|");
  }
  if (log.mask) {
    // One entry of 16 bytes is added behind the earlier ones: the mask at 0, the time at 4, the
    // user's number in 16 bits at 8, the rest zero.
    unsigned char entry[16] = {};
    le_put_u32(entry, 0, log.mask);
    le_put_u32(entry, 4, c.now);
    le_put_u16(entry, 8, static_cast<uint16_t>(c.user));
    parm = parm_set(parm, kParmChanges,
                    parm_get(parm, kParmChanges) + std::string(reinterpret_cast<const char*>(entry), sizeof entry));
  }
  if (parm != was) sms_section_put(d, kSecParm, parm);
  std::string cati;
  SMSFileRec(d, kSecCati, cati);
  // The record is set aside during the index calls, which get the same descriptor, so that put_dat
  // writes this text whatever they leave in d.rec.
  std::string record = d.rec;
  record_numbers_index(d, w.record, old[kSecCati], cati);
  d.rec.swap(record);
  put_dat(d, w.record);
  return log.mask;
}

std::vector<std::string> change_labels(uint32_t mask) {
  std::vector<std::string> out;
  for (int bit = 0; bit < 32; ++bit)
    if (mask & (1u << bit)) out.push_back(label(bit));
  return out;
}

}  // namespace zq
