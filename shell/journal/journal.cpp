#include "shell/journal/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/net/locks.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/trace.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"

namespace zq {

namespace {

JournalState g_journal;

constexpr uint16_t kTraceAppend = 1001;
constexpr uint32_t kFirstEvent = 2;

// Offsets of an event record.
constexpr int kAtClass = 0, kAtSubtype = 1, kAtTime = 2, kAtStation = 6, kAtClient = 8;
constexpr int kAtService = 10, kAtModule = 12, kAtValues = 16;
// Offsets of the header.
constexpr int kAtNext = 4;

void write_header(unsigned char* b, uint32_t next) {
  std::memset(b, 0, kTraRecordLength);
  le_put_u16(b, 0, 1);
  le_put_u16(b, 2, kTraRecordLength);
  le_put_u32(b, kAtNext, next);
  le_put_u16(b, 12, 1);
}

// Class, subtype, time and station of an event; the client word is the
// caller's.
void stamp(unsigned char* e, int event_class, int subtype, uint16_t client) {
  e[kAtClass] = static_cast<unsigned char>(event_class);
  e[kAtSubtype] = static_cast<unsigned char>(subtype);
  le_put_u32(e, kAtTime, time_now());
  le_put_u16(e, kAtStation, static_cast<uint16_t>(rt_config().station));
  le_put_u16(e, kAtClient, client);
}

uint16_t service_seconds(uint32_t event_time) {
  if (g_journal.service_start == 0) return 0;
  return static_cast<uint16_t>((event_time & 0xFFFF) - (g_journal.service_start & 0xFFFF));
}

// The journal's next record number, taken under the header's lock, which
// the caller holds until the record itself is written: a reader that takes
// the same lock to learn where the journal ends (tra_next_record) then
// finds every record before it written, unless its writer died on the way.
uint32_t take_numbers(TraFile& f, uint32_t count) {
  lock_record(f.channel, 1, nullptr);
  uint32_t n = kFirstEvent;
  if (rec_access_long(kGet, f.channel, 1)) n = std::max(le_u32(f.buffer, kAtNext), kFirstEvent);
  write_header(f.buffer, n + count);
  rec_access_long(kPut, f.channel, 1);
  return n;
}

}  // namespace

JournalState& journal_state() { return g_journal; }
void journal_reset() { g_journal = JournalState{}; }

void tra_attach(TraFile& f, std::string_view name) {
  tra_close(f);
  std::string path = job_state().data_path[kTraDataPath] + std::string(name) + ".TRA";
  // A journal on the server is transactional: an event written inside a
  // transaction lands with the changes it reports, or not at all, so that
  // a station killed before its commit leaves no event of what never
  // happened (a hand-out the sample file does not show).
  tts_mark_file(path, -1);
  f.channel = OPEN(vec_copy(path), 'R', kTraRecordLength);
  f.buffer = reinterpret_cast<unsigned char*>(GetFCB(f.channel).buffer);
  // A new (or empty) journal gets its header under the lock, so that two
  // stations making it at once cannot hand out the same numbers.
  if (!rec_access_long(kGet, f.channel, 1)) {
    lock_record(f.channel, 1, nullptr);
    if (!rec_access_long(kGet, f.channel, 1)) {
      write_header(f.buffer, kFirstEvent);
      rec_access_long(kPut, f.channel, 1);
    }
    unlock_record(f.channel, 1, nullptr);
  }
  std::memset(f.buffer, 0, kTraRecordLength);
}

void tra_close(TraFile& f) {
  if (f.channel) CLOSE(f.channel);
  f.channel = 0;
  f.buffer = nullptr;
}

namespace {
// Appends a whole event record.
void append(TraFile& f, const unsigned char* e) {
  push_trace(kTraceAppend);
  // A journal record says what this station did: nothing it read from a
  // commit whose log is not yet on the disk goes into it before that is.
  net_settle();
  uint32_t n = take_numbers(f, 1);
  std::memcpy(f.buffer, e, kTraRecordLength);
  rec_access_long(kPut, f.channel, static_cast<int32_t>(n));
  unlock_record(f.channel, 1, nullptr);
  std::memset(f.buffer, 0, kTraRecordLength);
  pop_trace();
}
}  // namespace

void tra_put(TraFile& f, const unsigned char event[kTraRecordLength]) {
  if (!f.channel) return;
  HeldEvent h{&f, {}};
  std::memcpy(h.bytes.data(), event, kTraRecordLength);
  le_put_u16(h.bytes.data(), kAtService, service_seconds(le_u32(event, kAtTime)));
  le_put_u16(h.bytes.data(), kAtModule, static_cast<uint16_t>(dispatcher_state().current_module));
  if (g_journal.holding) return g_journal.held.push_back(h);
  append(f, h.bytes.data());
}

void tra_append_records(TraFile& f, std::string_view records) {
  size_t count = records.size() / kTraRecordLength;
  if (!f.channel || count == 0) return;
  // The numbers of the whole run are taken at once, so that the records
  // stand one after the other as they stood in the journal they came from.
  net_settle();
  uint32_t n = take_numbers(f, static_cast<uint32_t>(count));
  for (size_t k = 0; k < count; ++k) {
    std::memcpy(f.buffer, records.data() + k * kTraRecordLength, kTraRecordLength);
    rec_access_long(kPut, f.channel, static_cast<int32_t>(n + k));
  }
  unlock_record(f.channel, 1, nullptr);
  std::memset(f.buffer, 0, kTraRecordLength);
}

void journal_hold_begin() { g_journal.holding = true; }

void journal_hold_end() {
  g_journal.holding = false;
  std::vector<HeldEvent> held;
  held.swap(g_journal.held);
  for (HeldEvent& h : held)
    if (h.file->channel) append(*h.file, h.bytes.data());
}

void tra_write(TraFile& f, int event_class, int subtype, const int32_t values[6]) {
  unsigned char e[kTraRecordLength] = {};
  stamp(e, event_class, subtype, g_journal.client);
  for (int i = 0; i < 6; ++i) le_put_u32(e, kAtValues + 4 * i, static_cast<uint32_t>(values[i]));
  tra_put(f, e);
}

void tra_text(TraFile& f, std::string_view text, int32_t value) {
  if (text.empty()) return;
  unsigned char e[kTraRecordLength] = {};
  stamp(e, kTraText, 0, g_journal.client);
  le_put_u32(e, kAtValues, static_cast<uint32_t>(value));
  std::memcpy(e + 20, text.data(), std::min<size_t>(text.size(), 8));
  tra_put(f, e);
}

void tra_mark(TraFile& f, int event_class, int subtype) {
  if (!f.channel) return;
  unsigned char e[kTraRecordLength];
  std::memcpy(e, f.buffer, kTraRecordLength);
  stamp(e, event_class, subtype, g_journal.user_record);
  tra_put(f, e);
}

void tra_outcome(TraFile& f, int event_class, const TraOutcome& o) {
  unsigned char e[kTraRecordLength] = {};
  stamp(e, event_class, o.subcode, g_journal.client);
  le_put_u32(e, 16, o.record);
  le_put_u16(e, 24, o.calls);
  le_put_u16(e, 26, o.interviewer);
  le_put_u16(e, 28, o.time_number);
  le_put_u16(e, 30, o.subsample);
  tra_put(f, e);
  bool named = (event_class >= kTraStatusFirst && event_class <= kTraStatusLast) ||
               event_class == kTraExhausted || event_class == kTraHandOver;
  if (named) tra_text(f, o.name, static_cast<int32_t>(o.record));
}

void tra_job_event(int event_class, int subtype, const int32_t values[6]) {
  const JobState& j = job_state();
  const std::string& name = j.data_name.empty() ? j.job_name : j.data_name;
  if (name.empty()) return;
  TraFile f;
  tra_attach(f, name);
  for (int i = 0; i < 6; ++i) le_put_u32(f.buffer, kAtValues + 4 * i, static_cast<uint32_t>(values[i]));
  tra_mark(f, event_class, subtype);
  tra_close(f);
}

void journal_register() { neighbours().journal = {.module_journal = tra_job_event}; }

uint32_t tra_next_record(TraFile& f) {
  if (!f.channel) return 0;
  // Under the lock its writers hold from taking a number to writing the
  // record: every record before the number read here is on the file.
  lock_record(f.channel, 1, nullptr);
  uint32_t n = rec_access_long(kGet, f.channel, 1) ? le_u32(f.buffer, kAtNext) : 0;
  unlock_record(f.channel, 1, nullptr);
  std::memset(f.buffer, 0, kTraRecordLength);
  return n;
}

namespace {

// The event of a record's bytes: false for a record never written.
bool decode(TraEvent& ev) {
  const unsigned char* b = ev.bytes;
  if (b[kAtClass] == 0) return false;
  ev.event_class = b[kAtClass];
  ev.subtype = b[kAtSubtype];
  ev.time = le_u32(b, kAtTime);
  ev.station = le_u16(b, kAtStation);
  ev.client = le_u16(b, kAtClient);
  ev.service = le_u16(b, kAtService);
  ev.module = le_u16(b, kAtModule);
  for (int i = 0; i < 6; ++i) ev.value[i] = static_cast<int32_t>(le_u32(b, kAtValues + 4 * i));
  return true;
}

constexpr uint32_t kBlockRecords = 4096;

}  // namespace

bool tra_read(TraFile& f, uint32_t n, TraEvent& ev) {
  ev = TraEvent{};
  if (!f.channel || n < kFirstEvent || n > INT32_MAX) return false;
  bool got = rec_access_long(kGet, f.channel, static_cast<int32_t>(n)) == 1;
  std::memcpy(ev.bytes, f.buffer, kTraRecordLength);
  std::memset(f.buffer, 0, kTraRecordLength);
  return got && decode(ev);
}

TraBlocks::~TraBlocks() {
  if (fd >= 0) ::close(fd);
}

bool tra_blocks_open(TraBlocks& b, std::string_view name) {
  if (b.fd >= 0) ::close(b.fd);
  b.first = b.count = 0;
  std::string path = job_state().data_path[kTraDataPath] + std::string(name) + ".TRA";
  b.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return b.fd >= 0;
}

bool tra_blocks_read(TraBlocks& b, uint32_t n, TraEvent& ev) {
  // A walk reads every event through here: the fields are cleared only
  // when no event is read, since decode sets every one of a read event.
  if (b.fd < 0 || n < kFirstEvent || n > INT32_MAX) return ev = TraEvent{}, false;
  if (n < b.first || n >= b.first + b.count) {
    b.bytes.resize(static_cast<size_t>(kBlockRecords) * kTraRecordLength);
    ssize_t got = ::pread(b.fd, b.bytes.data(), b.bytes.size(), static_cast<off_t>(n - 1) * kTraRecordLength);
    b.first = n;
    b.count = got > 0 ? static_cast<uint32_t>(got / kTraRecordLength) : 0;
    if (b.count == 0) return ev = TraEvent{}, false;
  }
  std::memcpy(ev.bytes, b.bytes.data() + static_cast<size_t>(n - b.first) * kTraRecordLength, kTraRecordLength);
  if (decode(ev)) return true;
  TraEvent blank;  // a record never written: its bytes, no fields
  std::memcpy(blank.bytes, ev.bytes, kTraRecordLength);
  ev = blank;
  return false;
}

}  // namespace zq
