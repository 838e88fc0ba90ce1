// Opening and closing files of the record layer, their header record, raw
// physical records and the layer's transactions.
#include "sample/files/smsfile.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/files/channels.h"
#include "runtime/net/semaphores.h"
#include "runtime/strings/vstore.h"
#include "sample/files/sms_internal.h"
#include "sample/files/smsjournal.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"

namespace zq {

namespace {

SampleState g_sample;

constexpr int kDataPathJobs = 4;       // the jobs' data path: sample files
constexpr int kDataPathSystem = 3;     // the system directory: the request-queue file

bool has_directory(std::string_view name) { return name.find_first_of("/\\:") != std::string_view::npos; }

}  // namespace

// A file on the server is made transactional first, so that the channel's
// writes are journalled.
void sms_channel_open(SMSDesc& d, const std::string& path, int length) {
  uint16_t connection = 0;
  std::string full = channel_file_path(path, connection);
  if (connection) tts_mark_file(full, d.kind == kSmsSample ? kDataPathJobs : kDataPathSystem);
  d.channel = OPEN(vec_copy(full), 'R', length);
  d.record_length = length;
  d.path = full;
  d.name = full;
}

namespace {

void channel_close(SMSDesc& d) {
  if (d.channel) CLOSE(d.channel);
  d.channel = 0;
}

// A new header: version, length, next new record 2, lowest version and the
// flag bits of the settings, everything else zero.
void header_init(SMSDesc& d) {
  unsigned char* b = d.buffer();
  std::memset(b, 0, static_cast<size_t>(d.record_length));
  le_put_u16(b, kHdrVersion, kSmsVersion);
  le_put_u16(b, kHdrLength, static_cast<uint16_t>(d.record_length));
  le_put_u32(b, kHdrNextNew, 2);
  le_put_u32(b, kHdrFreeHead, 0);
  le_put_u16(b, kHdrLowest, kSmsVersion);
  uint16_t flags = 0;
  if (setting_flag(kSettingSampleHeaderBit0)) flags |= 0x0001;
  if (setting_flag(kSettingSampleHeaderBit1)) flags |= 0x0002;
  if (setting_flag(kSettingSampleHeaderBit3)) flags |= 0x0008;
  if (setting_flag(kSettingSampleHeaderBit4)) flags |= 0x0010;
  le_put_u16(b, kHdrFlags, flags);
  sms_raw_write(d, 1);
}

bool length_valid(int kind, uint32_t length) {
  if (length % 2 != 0 || length > kSmsMaxRecord) return false;
  return length >= static_cast<uint32_t>(kind == kSmsSample ? kSmsMinRecord : kCommsFixed + kSmsHead);
}

// The header's allocation fields must lie inside the file: a damaged header
// is reported and the file is not used, so nothing is written through it.
bool header_sane(SMSDesc& d, const std::vector<unsigned char>& h) {
  uint32_t records = sms_file_records(d);
  uint32_t next = le_u32(h.data(), kHdrNextNew), head = le_u32(h.data(), kHdrFreeHead);
  if (next < 2 || next > records + 1) {
    SMSLogError(d, kFaultHeader, {kHdrNextNew, static_cast<int32_t>(next), static_cast<int32_t>(records + 1)});
    return false;
  }
  if (head != 0 && (head < 2 || head >= next)) {
    SMSLogError(d, kFaultHeader, {kHdrFreeHead, static_cast<int32_t>(head), static_cast<int32_t>(next)});
    return false;
  }
  return true;
}

// A file of another version is not used: with a person at the station who
// says so, a copy is kept beside it and its version word is set to ours.
bool version_accepted(SMSDesc& d, std::vector<unsigned char>& h) {
  uint16_t version = le_u16(h.data(), kHdrVersion);
  if (version == kSmsVersion) return true;
  SMSLogError(d, kFaultVersion, {version, le_u16(h.data(), kHdrLowest)});
  if (!sms_person_present() || !sms_convert_confirmed(d)) return false;
  if (!sms_backup_copy(d)) return false;
  SmsTransaction t(d);
  SMSLockExcl(d, 1);
  sms_raw_read(d, 1);
  le_put_u16(d.buffer(), kHdrVersion, kSmsVersion);
  sms_raw_write(d, 1);
  SMSUnlock(d, 1);
  le_put_u16(h.data(), kHdrVersion, kSmsVersion);
  return true;
}

// Reads the header; false for a file too short to hold one.
bool header_get(SMSDesc& d, std::vector<unsigned char>& h, bool& empty) {
  empty = sms_file_records(d) == 0 && GetFCB(d.channel).stream->size() == 0;
  if (empty) return true;
  if (!sms_header_read(d, h)) {
    SMSLogError(d, kFaultHeader, {kHdrLength, 0, d.record_length});
    return false;
  }
  return true;
}

// An empty file gets its header (and what the creator adds) under the
// exclusive lock of record 1, so that two stations never both create it.
int create_file(SMSDesc& d, void (*on_create)(SMSDesc&)) {
  SmsTransaction t(d);
  lock_level_inc();
  SMSLockExcl(d, 1);
  bool made = GetFCB(d.channel).stream->size() == 0;
  if (made) {
    header_init(d);
    if (on_create) on_create(d);
  }
  SMSUnlock(d, 1);
  lock_level_dec();
  return made ? 0 : 1;
}

}  // namespace

SampleState& sample_state() { return g_sample; }
void sample_state_reset() { g_sample = SampleState{}; }

bool sms_person_present() { return ui_screen() && !g_sample.unattended; }

const char* sms_section_name(int n) {
  static const char* const kNames[] = {"Zero", "CATI_", "QUOTA_", "APPT_", "ATTR_", "COMM_", "TIME_", "PARM_", "", ""};
  return n >= 0 && n <= kSmsSections ? kNames[n] : "";
}

unsigned char* SMSDesc::buffer() const { return reinterpret_cast<unsigned char*>(GetFCB(channel).buffer); }

const SubsampleEntry* SMSDesc::current_entry() const {
  return current >= 0 && current < static_cast<int>(dir.size()) ? &dir[static_cast<size_t>(current)] : nullptr;
}

uint32_t sms_file_records(const SMSDesc& d) {
  if (!d.channel || d.record_length <= 0) return 0;
  return static_cast<uint32_t>(GetFCB(d.channel).stream->size() / static_cast<uint64_t>(d.record_length));
}

bool sms_raw_read(SMSDesc& d, uint32_t record) {
  // A link of a damaged record may name any number: one beyond what a file
  // can hold reads as nothing.
  uint64_t end = static_cast<uint64_t>(record) * static_cast<uint64_t>(d.record_length);
  if (record == 0 || end > UINT32_MAX) {
    std::memset(d.buffer(), 0, static_cast<size_t>(d.record_length));
    return false;
  }
  if (rec_access_long(kGet, d.channel, static_cast<int32_t>(record))) return true;
  std::memset(d.buffer(), 0, static_cast<size_t>(d.record_length));
  return false;
}

void sms_raw_write(SMSDesc& d, uint32_t record) { rec_access_long(kPut, d.channel, static_cast<int32_t>(record)); }

// The header is only read here: its shareable lock goes at once, even
// inside a transaction (where a release would wait for the transaction's
// end). Kept, it would stand in the way of every station that takes a list
// key or allocates a record (record 1, exclusively) while it holds another
// record, and a reader going on to wait for that record closes a circle.
bool sms_header_read(SMSDesc& d, std::vector<unsigned char>& header) {
  bool ok = SMSPeek(d, 1);
  header.assign(d.buffer(), d.buffer() + d.record_length);
  return ok;
}

int SMSFileOpen(SMSDesc& d, int kind, std::string_view name, int record_length, void (*on_create)(SMSDesc&)) {
  bool check = kind >= 0;
  d = SMSDesc{};
  d.kind = std::abs(kind);
  d.fixed = d.kind == kSmsSample ? kSmsFixed : kCommsFixed;
  std::string path(name);
  if (!has_directory(path)) path = job_state().data_path[kDataPathJobs] + path;
  sms_channel_open(d, path, record_length);
  std::vector<unsigned char> h;
  bool empty = false;
  if (!header_get(d, h, empty)) return SMSFileClose(d), -1;
  if (empty && create_file(d, on_create) == 0) return SMSBlankRec(d), 0;
  if (empty && !header_get(d, h, empty)) return SMSFileClose(d), -1;
  uint16_t stored = le_u16(h.data(), kHdrLength);
  if (stored != d.record_length) {
    if (!length_valid(d.kind, stored)) {
      SMSLogError(d, kFaultHeader, {kHdrLength, stored, d.record_length});
      return SMSFileClose(d), -1;
    }
    channel_close(d);
    sms_channel_open(d, path, stored);
    if (!header_get(d, h, empty) || empty) return SMSFileClose(d), -1;
  }
  if (check && le_u16(h.data(), kHdrLowest) > kSmsVersion) fatal_error(kErrSampleNewer, d.name);
  if (check && !version_accepted(d, h)) return SMSFileClose(d), -1;
  if (!header_sane(d, h)) return SMSFileClose(d), -1;
  SMSBlankRec(d);
  return 1;
}

void SMSFileClose(SMSDesc& d) {
  channel_close(d);
  d.rec.clear();
  d.rec.shrink_to_fit();
}

uint16_t rec_u16(const SMSDesc& d, int at) { return le_u16(d.rec.data(), static_cast<size_t>(at)); }
uint32_t rec_u32(const SMSDesc& d, int at) { return le_u32(d.rec.data(), static_cast<size_t>(at)); }
void rec_put_u16(SMSDesc& d, int at, uint16_t v) { le_put_u16(d.rec.data(), static_cast<size_t>(at), v); }
void rec_put_u32(SMSDesc& d, int at, uint32_t v) { le_put_u32(d.rec.data(), static_cast<size_t>(at), v); }

}  // namespace zq
