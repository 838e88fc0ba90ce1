// The field transfer's sample records and journal records: merged into
// the job's sample file and appended to its journal.
#include <cstring>
#include <fstream>
#include <map>

#include "export/transfer/transfer_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/files/paths.h"
#include "sample/files/catifields.h"
#include "sample/files/smsfile.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "sample/lists/skiplist.h"
#include "shell/core/jobs.h"
#include "shell/journal/journal.h"
#include "shell/panels/panel_calls.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

constexpr int kListFresh = 21, kListAgain = 22, kListAgainAll = 23;

// A sample record's identity: the system number and serial it was given.
uint64_t identity(const SMSDesc& d) {
  return static_cast<uint64_t>(rec_u16(d, kRecStampWord)) << 32 | rec_u32(d, kRecStampSerial);
}

// The records of a sample file that begin a sample record, by identity.
std::map<uint64_t, uint32_t> records_by_identity(SMSDesc& d) {
  std::map<uint64_t, uint32_t> out;
  uint32_t last = sms_file_records(d);
  for (uint32_t r = 2; r <= last; ++r) {
    if (!sms_raw_read(d, r) || le_u16(d.buffer(), 0) != kTypeFirst) continue;
    if (SMSReadRec(d, r, d.rec, true) != 1 || d.rec.size() < static_cast<size_t>(kSmsFixed)) continue;
    if (rec_u32(d, kRecStampSerial) != 0) out.emplace(identity(d), r);
  }
  return out;
}

// The record as it goes into the job's sample: out of every list, the
// links of the file it came from gone, its marks cleared, a fresh record
// waiting to be called again.
void prepared(SMSDesc& d, const std::string& text) {
  d.rec = text;
  for (int k = 0; k < kSkipLevels; ++k) rec_put_u32(d, kRecLinks + 4 * k, 0);
  uint16_t flags = rec_u16(d, kRecFlags);
  int list = static_cast<unsigned char>(d.rec[kRecList]);
  if (list == kListFresh) d.rec[kRecList] = static_cast<char>((flags & kFlagAllOperators) ? kListAgainAll : kListAgain);
  if (static_cast<unsigned char>(d.rec[kRecList]) >= kLists) d.rec[kRecList] = 0;
  rec_put_u16(d, kRecFlags, static_cast<uint16_t>((flags & ~kFlagDiaryPassed) | kFlagOutOfList));
}

// Writes the record at r (0: a new one) and links it into its list of its
// sub-sample: its record number, 0 when it could not be.
uint32_t put_listed(SMSDesc& d, uint32_t r, const std::string& text) {
  prepared(d, text);
  uint16_t id = rec_u16(d, kRecSubsample);
  int list = static_cast<unsigned char>(d.rec[kRecList]);
  std::string rec = d.rec;
  r = put_dat(d, r ? r : SMSAllocRec(d));
  if (r == 0) return 0;
  SMSLockExcl(d, r);
  SMSSubsample(d, id, kSubCreate);
  d.rec = rec;
  SkipMoveLink(d, r, list);
  SMSUnlock(d, r);
  return r;
}

// The keys the record in d.rec has in the sample's indexes, by index.
std::vector<std::pair<int, std::string>> index_keys(SMSDesc& d) {
  std::vector<std::pair<int, std::string>> out;
  std::string cati;
  if (SMSFileRec(d, kSecCati, cati) != 1) return out;
  for (int n = 0; n < SMSIndexCount(d); ++n) {
    IndexDesc desc;
    if (SMSIndexDescGet(d, n, desc) != 1) continue;
    std::string key = cati_field(cati, desc.field);
    if (!key.empty()) out.push_back({n, key});
  }
  return out;
}

// Takes a record of the job out of its list: false when it is not there
// to take (another station holds it out, or its list does not hold it).
bool taken_out(SMSDesc& d, uint32_t r) {
  SkipPreds preds;
  if (!SkipLockLocate(d, r, preds)) return false;
  return SkipUnlink(d, r, preds) == 1;
}

// The record length a sample-style file's header gives; 0 when it is none.
int record_length_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  unsigned char h[4] = {};
  if (!f.read(reinterpret_cast<char*>(h), sizeof h)) return 0;
  int length = le_u16(h, kHdrLength);
  return length >= kSmsMinRecord && length <= kSmsMaxRecord && length % 2 == 0 ? length : 0;
}

}  // namespace

void transfer_samples(TransferRun& t) {
  SMSDesc in;
  int length = record_length_of(t.file);
  int opened = length ? SMSFileOpen(in, kSmsSample, t.file, length) : -1;
  if (opened != 1) {
    if (opened == 0) SMSFileClose(in);
    tab_say(kPanelTransferSampleUnreadable, {transfer_file_name(t.file)});
    t.whole = false;
    return;
  }
  SMSDesc d;
  if (SMSOpen(d, job_state().job_name, false) != 1) {
    SMSFileClose(in);
    tab_say(kPanelTransferSampleUnreadable, {job_state().job_name + ".SMS"});
    t.whole = false;
    return;
  }
  std::map<uint64_t, uint32_t> known = records_by_identity(d);
  uint32_t last = sms_file_records(in);
  for (uint32_t r = 2; r <= last; ++r) {
    if (!sms_raw_read(in, r) || le_u16(in.buffer(), 0) != kTypeFirst) continue;
    std::string text;
    if (SMSReadRec(in, r, text, true) != 1 || text.size() < static_cast<size_t>(kSmsFixed)) {
      t.whole = false;
      continue;
    }
    in.rec = text;
    // The record as long as its section table says, without the padding
    // of its last physical record.
    size_t total = rec_u16(in, kRecSectionTable);
    if (total >= static_cast<size_t>(kSmsFixed) && total < text.size()) text.resize(total);
    auto it = known.find(identity(in));
    uint32_t at = 0;
    std::vector<std::pair<int, std::string>> old_keys;
    if (it != known.end()) {
      if (SMSGetRec(d, it->second) == 1) old_keys = index_keys(d);
      if (!taken_out(d, it->second)) {
        t.whole = false;
        continue;
      }
      at = it->second;
    }
    uint32_t written = put_listed(d, at, text);
    if (written == 0) {
      t.whole = false;
      continue;
    }
    // Its keys in the job's indexes: the old ones out, its own in.
    for (const auto& [n, key] : old_keys) index_remove(d, n, key, written);
    d.rec = text;
    for (const auto& [n, key] : index_keys(d)) index_add(d, n, key, written);
    if (!at && rec_u32(in, kRecStampSerial) != 0) known.emplace(identity(in), written);
    tab_progress(kPanelTransferSample, {static_cast<long>(written)});
    ++t.r.samples;
  }
  SMSClose(d);
  SMSFileClose(in);
}

void transfer_journal(TransferRun& t) {
  std::string bytes;
  if (!read_whole_file(t.file, bytes) || bytes.size() < static_cast<size_t>(kTraRecordLength) ||
      bytes.size() % kTraRecordLength || le_u16(reinterpret_cast<const unsigned char*>(bytes.data()), 2) != kTraRecordLength) {
    tab_say(kPanelTransferJournalUnreadable, {transfer_file_name(t.file)});
    t.whole = false;
    return;
  }
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t records = bytes.size() / kTraRecordLength;
  size_t next = le_u32(b, 4);
  if (next >= 2 && next - 1 < records) records = next - 1;
  std::string kept;
  static const unsigned char zero[kTraRecordLength] = {};
  for (size_t r = 2; r <= records; ++r) {
    const unsigned char* e = b + (r - 1) * kTraRecordLength;
    if (std::memcmp(e, zero, kTraRecordLength) == 0) continue;  // a record never written
    kept.append(reinterpret_cast<const char*>(e), kTraRecordLength);
  }
  TraFile job;
  tra_attach(job, job_state().job_name);
  tra_append_records(job, kept);
  tra_close(job);
  t.r.journal += static_cast<long>(kept.size() / kTraRecordLength);
}

}  // namespace zq
