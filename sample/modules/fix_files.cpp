// FIX's work on other files: every sample record of one sample file
// copied into another (operation 13), and an old-format sample file (.NBR
// or .NOS) converted into the job's empty sample file (operation 19).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "sample/dialog/record_dialog.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/modules/fix.h"
#include "sample/modules/fix_messages.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// A record written into its list of its sub-sample (made when missing).
uint32_t add_listed(SMSDesc& d, std::string text) {
  d.rec = std::move(text);
  // Links are record numbers of the file the text came from and mean nothing in this one.
  for (int k = 0; k < 10; ++k) rec_put_u32(d, kRecLinks + 4 * k, 0);
  // The record is on disk before it is in a list, so it is first written with the out-of-list
  // flag.
  rec_put_u16(d, kRecFlags, static_cast<uint16_t>(rec_u16(d, kRecFlags) | kFlagOutOfList));
  uint16_t id = rec_u16(d, kRecSubsample);
  // Read as unsigned, so a byte of 200 stays 200 and fails the range test at the link, where list
  // 0 takes its place, instead of passing as a negative number.
  int list = static_cast<unsigned char>(d.rec[kRecList]);
  uint32_t r = put_dat(d, SMSAllocRec(d));
  if (r == 0) return 0;
  SMSLockExcl(d, r);
  // The record may name a sub-sample this file does not have yet; it has to exist before the
  // record can be linked into one of its lists.
  SMSSubsample(d, id, kSubCreate);
  SkipMoveLink(d, r, list < kLists ? list : 0);
  SMSUnlock(d, r);
  return r;
}

}  // namespace

// Copies by logical text, not by physical record, so the two files may differ in record length.
// The source is only read, and only the target's job is claimed. Records are added to what the
// target holds with no search for equal ones, so a second run adds them again.
void fix_copy_files(const std::string& job) {
  StrVar source(vec_copy(job)), target(vec_copy(""));
  if (form_window(kPanelFixCopyAsk, {source, target}) != kPanelAccepted) return;
  std::string from(source.view()), to(target.view());
  while (!from.empty() && from.back() == ' ') from.pop_back();
  while (!to.empty() && to.back() == ' ') to.pop_back();
  if (!job_name_valid(from) || !job_name_valid(to) || from == to) {
    // Shows the name at fault: the source when it is not valid, otherwise the target, which also
    // covers two equal names.
    StrVar shown(vec_copy(job_name_valid(from) ? to : from));
    form_window(kPanelFixCopyBadName, {shown});
    return;
  }
  // The file written is claimed for its job: nobody may serve or change it.
  uint32_t access = 0;
  if (job_access_if(to, kAccessFixing, &access, &kPanelFixRefused) != 0) return;
  SMSDesc s, t;
  if (SMSOpen(s, from, true) == 1 && SMSOpen(t, to, true) == 1) {
    StrVar a(vec_copy(from)), b(vec_copy(to));
    int32_t la = s.record_length, lb = t.record_length;
    if (form_window(kPanelFixCopyConfirm, {a, la, b, lb}) == kPanelAccepted) {
      FixRun f(s);
      fix_header(f);
      int copied = 0;
      for (uint32_t r = kFixFirstRecord; r < f.next_new; ++r) {
        FixRaw raw;
        std::string text;
        // Continuation records are passed over here because fix_reads_whole gathers them from the
        // first record. A record whose chain breaks off is left out and the copy goes on.
        if (!fix_read(f, r, raw) || raw.type() != kTypeFirst || !fix_reads_whole(s, r, text)) continue;
        uint32_t made = add_listed(t, text);
        if (made == 0) continue;
        fix_say(f, kMsgFixCopied, {num(r), num(made)});
        ++copied;
      }
      fix_say(f, kMsgFixCopyDone, {num(copied)});
    }
  }
  // Reached also when an open failed, so each file is closed only if it has a channel. The claim
  // is given back last, after the target is closed.
  if (t.channel) SMSClose(t);
  if (s.channel) SMSClose(s);
  job_release(access);
}

// ---- Old sample files ----

namespace {

// The whole old file in memory, with records numbered from 1. at() needs a number that has()
// accepts: with length 80, record 3 is bytes 160 to 239 and exists only if the file has at least
// 240 bytes.
struct OldFile {
  std::string bytes;
  size_t length = 80;
  bool has(uint32_t r) const { return r >= 1 && static_cast<size_t>(r) * length <= bytes.size(); }
  const unsigned char* at(uint32_t r) const {
    return reinterpret_cast<const unsigned char*>(bytes.data()) + (r - 1) * length;
  }
};

// The old record's text: its chain's data, each record's from byte 3.
bool old_text(const OldFile& f, uint32_t first, std::string& out) {
  std::set<uint32_t> met;
  out.clear();
  for (uint32_t r = first; r != 0;) {
    // A chain that leaves the file or returns to a record already met ends here, and the text
    // gathered so far is kept; it fails only when there is none.
    if (!f.has(r) || !met.insert(r).second) return !out.empty();
    const unsigned char* p = f.at(r);
    // Byte 0 must be 1 in the first record and 3 in those after it. A wrong first record fails,
    // while a wrong later one just ends the text.
    if (p[0] != (r == first ? 1 : 3)) return r != first;
    out.append(reinterpret_cast<const char*>(p) + 3, f.length - 3);
    r = le_u16(p, 1);
  }
  return true;
}

// A field past the end reads as 0, as does dword, so a short text converts as if those fields were
// empty.
uint16_t word(const std::string& s, size_t at) {
  return at + 2 <= s.size() ? le_u16(reinterpret_cast<const unsigned char*>(s.data()), at) : 0;
}
uint32_t dword(const std::string& s, size_t at) {
  return at + 4 <= s.size() ? le_u32(reinterpret_cast<const unsigned char*>(s.data()), at) : 0;
}

// A .NBR text in .NOS layout: 24 bytes more ahead, bytes 46 and 47 gone.
std::string nbr_to_nos(std::string t) {
  // Word 0 is the text's length; cutting to it drops the padding of the last record. The minimum
  // of 48 below keeps both substr calls within the text.
  t.resize(std::min<size_t>(t.size(), word(t, 0)));
  if (t.size() < 48) t.resize(48, '\0');
  for (int n = 1; n <= 9; ++n) {
    uint16_t start = word(t, static_cast<size_t>(2 * n));
    // A section start moves by the 26 bytes put ahead less the 2 taken out: 60 becomes 84. A start
    // of 0 marks a missing section and has to stay 0.
    if (start) le_put_u16(reinterpret_cast<unsigned char*>(t.data()), static_cast<size_t>(2 * n), static_cast<uint16_t>(start + 24));
  }
  std::string out(26, '\0');
  out += t.substr(0, 46);
  out += t.substr(48);
  // The old length word and section table now begin at byte 26, where nos_to_record looks for
  // them; the length is set to the new size.
  le_put_u16(reinterpret_cast<unsigned char*>(out.data()), 26, static_cast<uint16_t>(out.size()));
  return out;
}

// A .NOS text as a sample record of this file.
std::string nos_to_record(std::string t) {
  t.resize(std::min<size_t>(t.size(), word(t, 26)));
  if (t.size() < 86) t.resize(86, '\0');
  std::string r(kSmsFixed, '\0');
  auto* b = reinterpret_cast<unsigned char*>(r.data());
  const auto* o = reinterpret_cast<const unsigned char*>(t.data());
  le_put_u32(b, kRecKey, dword(t, 0));
  b[106] = o[46];
  b[107] = o[47];
  b[108] = o[48];
  b[109] = o[49];
  std::copy(o + 50, o + 68, b + 110);
  le_put_u16(b, 128, word(t, 68));
  le_put_u16(b, 130, word(t, 70));
  le_put_u16(b, 134, word(t, 72));
  // Single bytes in the old layout become words here, with a high byte of 0.
  le_put_u16(b, 136, o[74]);
  le_put_u16(b, 138, o[75]);
  le_put_u16(b, 140, o[76]);
  le_put_u32(b, 142, dword(t, 78));
  le_put_u32(b, 146, dword(t, 82));
  // The sections after the fixed part; the string's storage moves as it
  // grows, so the table is written through it afresh.
  r += t.substr(86);
  b = reinterpret_cast<unsigned char*>(r.data());
  for (int n = 1; n <= 9; ++n) {
    uint16_t start = word(t, static_cast<size_t>(26 + 2 * n));
    // The data that began at byte 86 now follows the larger fixed part, so each start moves by
    // 100: 86 becomes 186. A missing section stays 0.
    le_put_u16(b, static_cast<size_t>(kRecSectionTable + 2 * n), start ? static_cast<uint16_t>(start + 100) : 0);
  }
  le_put_u16(reinterpret_cast<unsigned char*>(r.data()), kRecSectionTable, static_cast<uint16_t>(r.size()));
  return r;
}

// An old unique serial in the first entry of PARM_ item 3: the item keeps
// the entries after it. 0 when there is none.
uint32_t old_serial(SMSDesc& d) {
  std::string parm;
  SMSFileRec(d, kSecParm, parm);
  std::string events = parm_get(parm, 3);
  // The entry is 8 bytes: a word of -128, then the serial at byte 2. The size test makes substr(8)
  // valid; an item of 20 bytes keeps 12, and one of exactly 8 is left empty.
  if (events.size() <= 7 || static_cast<int16_t>(word(events, 0)) != -128) return 0;
  uint32_t serial = dword(events, 2);
  sms_section_put(d, kSecParm, parm_set(parm, 3, events.substr(8)));
  return serial;
}

}  // namespace

int fix_convert(FixRun& f, int kind, const std::string& old_path) {
  OldFile old;
  std::ifstream in(old_path, std::ios::binary);
  if (!in) return -1;
  old.bytes.assign(std::istreambuf_iterator<char>(in), {});
  if (old.bytes.size() < 80) return -1;
  size_t length = le_u16(reinterpret_cast<const unsigned char*>(old.bytes.data()), 2);
  // A length outside 8 to 32768 is not taken from the header, and the 80 set in OldFile stands.
  if (length >= 8 && length <= 32768) old.length = length;
  const unsigned char* h = old.at(1);
  uint32_t old_next = le_u32(h, 4);
  {
    // The header is changed in a transaction of its own, closed before the first record is added.
    // Record 1 is read under the lock first, so that the fields not set here keep their values.
    SmsTransaction t(f.d);
    SMSLockExcl(f.d, 1);
    sms_raw_read(f.d, 1);
    unsigned char* b = f.d.buffer();
    le_put_u16(b, kHdrFlags, le_u16(h, 10));
    le_put_u16(b, kHdrPercent, le_u16(h, 12));
    le_put_u32(b, kHdrValue, le_u32(h, 14));
    le_put_u16(b, kHdrExpiryField, le_u16(h, 18));
    le_put_u16(b, kHdrExpiryDays, le_u16(h, 20));
    le_put_u16(b, kHdrExpiryFilter, le_u16(h, 22));
    sms_raw_write(f.d, 1);
    SMSUnlock(f.d, 1);
  }
  std::unordered_map<uint64_t, uint32_t> ids;
  int converted = 0;
  for (uint32_t r = kFixFirstRecord; r < old_next && old.has(r); ++r) {
    std::string text;
    if (old.at(r)[0] != 1 || !old_text(old, r, text)) continue;
    std::string record = nos_to_record(kind == 1 ? nbr_to_nos(text) : text);
    // old_serial works on the current record and may shorten its PARM_ section, which is why
    // add_listed is later given f.d.rec and not this text.
    f.d.rec = record;
    uint32_t serial = old_serial(f.d);
    if (serial) {
      rec_put_u32(f.d, kRecReference, serial);
      rec_put_u16(f.d, kRecStampWord, 0xFFFF);
      rec_put_u32(f.d, kRecStampSerial, serial);
      // Entered so that no new id given later in this run equals it. The values are record numbers
      // of the old file; only the keys matter here.
      ids[fix_unique_id(0xFFFF, serial)] = r;
    } else {
      fix_new_unique_id(f.d, ids, r);
    }
    uint32_t made = add_listed(f.d, f.d.rec);
    if (made == 0) continue;
    fix_say(f, kMsgFixConverted, {num(r), old_path, num(made)});
    ++converted;
  }
  fix_say(f, kMsgFixConvertDone, {num(converted)});
  return converted;
}

void fix_convert_job(const std::string& job) {
  int32_t kind = 1;
  if (form_window(kPanelFixConvertAsk, {kind}) != kPanelAccepted || (kind != 1 && kind != 2)) return;
  // The job's sample file is written: nobody may serve or change it.
  uint32_t access = 0;
  if (job_access_if(job, kAccessFixing, &access, &kPanelFixRefused) != 0) return;
  SMSDesc d;
  if (SMSOpen(d, job, true) == 1) {
    FixRun f(d);
    fix_header(f);
    std::string path = job_host_path(job_state().data_path[4], job + (kind == 1 ? ".NBR" : ".NOS"));
    StrVar shown(vec_copy(path));
    // The file counts as empty while its next-new number is below 12: at 11 the conversion runs,
    // at 12 it is refused before the old file is opened.
    if (f.next_new >= 12) form_window(kPanelFixConvertNotEmpty, {shown});
    else if (fix_convert(f, kind, path) < 0) form_window(kPanelFixConvertMissing, {shown});
    SMSClose(d);
  }
  job_release(access);
}

}  // namespace zq
