/*
 * Moves the active-job table between its records and an array indexed by slot number, and converts
 * job directories between their stored form and host paths. Loading checks each slot's name,
 * status and directory, and turns a slot that fails into a free entry. Saving rebuilds the records
 * from the array alone, so whatever loading dropped is blanked in the file. A caller that loads,
 * edits and saves must therefore keep the inactive jobs when loading, or they are lost. Searches
 * by name or by count use the array only, where status 0 means free.
 */
#include "sample/comms/activejobs.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/files/paths.h"
#include "runtime/strings/nocase.h"
#include "sample/comms/commsfile.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kSlotsPerRecord = kCommsRecord / kJobSlotBytes;

std::string field(const unsigned char* b, int at, int length) {
  std::string s(reinterpret_cast<const char*>(b + at), static_cast<size_t>(length));
  // A field of blanks only becomes an empty string.
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

void put_field(unsigned char* b, int at, int length, std::string_view text) {
  // Blanks go in first, so a short text is padded; a text longer than the field is cut to its
  // length.
  std::memset(b + at, ' ', static_cast<size_t>(length));
  std::memcpy(b + at, text.data(), std::min<size_t>(text.size(), static_cast<size_t>(length)));
}

// A slot as it is stored; a free or unusable one is free.
ActiveJob slot_read(const unsigned char* b, bool keep_inactive) {
  ActiveJob j;
  j.name = field(b, kSlotName, kSlotNameLength);
  j.path = field(b, kSlotPath, kSlotPathLength);
  j.status = b[kSlotStatus];
  std::string host;
  // The path is converted only to learn whether it is acceptable; the host directory itself is
  // dropped.
  bool usable = job_name_valid(j.name) && active_job_path_host(j.path, host) &&
                (j.status == kJobInactive || (j.status >= 'A' && j.status <= 'Z'));
  if (!usable || (j.status == kJobInactive && !keep_inactive)) return ActiveJob{};
  return j;
}

std::string root() { return installation_root(); }

}  // namespace

// Slot 17 gives 16 + 16 / 16, record 17, at offset 0; slot 79 gives record 20 at offset 128 * 14 =
// 1792.
uint32_t active_job_record(int slot) { return kCommsJobTable + static_cast<uint32_t>((slot - 1) / kSlotsPerRecord); }
size_t active_job_offset(int slot) { return static_cast<size_t>(kJobSlotBytes * ((slot - 1) % kSlotsPerRecord)); }

int ActiveJobLoad(SMSDesc& comms, ActiveJobTable& table, bool keep_inactive) {
  ActiveJobFree(table);
  // One look covers all the reads, so a save by another station cannot fall between two records.
  CommsLook look(comms);
  for (uint32_t r = kCommsJobTable; r <= kCommsJobTableEnd; ++r) {
    sms_raw_read(comms, r);
    for (int k = 0; k < kSlotsPerRecord; ++k) {
      int slot = static_cast<int>(r - kCommsJobTable) * kSlotsPerRecord + k + 1;
      // Five records of 16 hold 80 places, but the array ends at index 79, so the last place is
      // passed over.
      if (slot <= kActiveJobs) table[static_cast<size_t>(slot)] = slot_read(comms.buffer() + kJobSlotBytes * k, keep_inactive);
    }
  }
  return kActiveJobs + 1;
}

void ActiveJobSave(SMSDesc& comms, const ActiveJobTable& table) {
  SMSRawLock(comms, 0);
  {
    // The inner block ends the transaction before the lock is released.
    SmsTransaction t(comms);
    for (uint32_t r = kCommsJobTable; r <= kCommsJobTableEnd; ++r) {
      unsigned char* b = comms.buffer();
      // Free slots are skipped below, so this fill is what clears a removed job, and it also
      // blanks the unused 80th place.
      std::memset(b, ' ', kCommsRecord);
      for (int k = 0; k < kSlotsPerRecord; ++k) {
        int slot = static_cast<int>(r - kCommsJobTable) * kSlotsPerRecord + k + 1;
        if (slot > kActiveJobs) break;
        const ActiveJob& j = table[static_cast<size_t>(slot)];
        if (j.status == 0) continue;
        unsigned char* s = b + kJobSlotBytes * k;
        s[kSlotStatus] = static_cast<unsigned char>(j.status);
        put_field(s, kSlotName, kSlotNameLength, j.name);
        put_field(s, kSlotPath, kSlotPathLength, j.path);
      }
      sms_raw_write(comms, r);
    }
    sms_raw_read(comms, 1);
    // The count is 16 bits and goes from 65535 back to 0, so a reader can test it for a change but
    // not for greater or less.
    le_put_u16(comms.buffer(), kCommsHdrJobSaves, static_cast<uint16_t>(le_u16(comms.buffer(), kCommsHdrJobSaves) + 1));
    sms_raw_write(comms, 1);
  }
  SMSRawUnlock(comms, 0);
}

void ActiveJobFree(ActiveJobTable& table) { table.fill(ActiveJob{}); }

int ActiveJobNth(int n, const ActiveJobTable& table) {
  for (int slot = 0; slot <= kActiveJobs; ++slot)
    if (table[static_cast<size_t>(slot)].status != 0 && n-- == 0) return slot;
  return kActiveJobs + 1;
}

int ActiveJobInUse(SMSDesc& comms, int slot) {
  std::vector<int16_t> joined;
  {
    CommsLook look(comms);
    sms_raw_read(comms, kCommsStationTable);
    for (int client = 1; client < kCommsStations; ++client)
      if (le_u16(comms.buffer(), static_cast<size_t>(4 * client + 2)) == slot) joined.push_back(static_cast<int16_t>(client));
  }
  // The windows are shown after the look has ended, so the shared lock is not held while they are
  // on screen.
  for (int16_t client : joined) form_window(kPanelJobJoined, {client});
  return joined.empty() ? 0 : 1;
}

int active_job_find(const ActiveJobTable& table, std::string_view name) {
  for (int slot = 1; slot <= kActiveJobs; ++slot)
    if (table[static_cast<size_t>(slot)].status != 0 && equal_nocase(table[static_cast<size_t>(slot)].name, name)) return slot;
  return 0;
}

bool active_job_path_store(std::string_view given, std::string& stored) {
  stored.clear();
  size_t end = given.find_last_not_of(' ');
  // A blank directory is stored as empty, which differs from the installation root itself, stored
  // as a single '\'.
  if (end == std::string_view::npos) return true;
  std::string full = full_path_text(given.substr(0, end + 1));
  std::string base = root();
  if (!path_is_within(full, base)) return false;
  std::string rel = full.size() > base.size() ? full.substr(base.size()) : std::string();
  // What follows the root, for example jobs/a, is stored as jobs\a\.
  std::replace(rel.begin(), rel.end(), '/', '\\');
  while (!rel.empty() && rel.back() == '\\') rel.pop_back();
  stored = rel + "\\";
  // A result too long for the slot also gives false, with stored already filled, so the caller
  // must go by the return value.
  return stored.size() <= static_cast<size_t>(kSlotPathLength);
}

bool active_job_path_host(std::string_view stored, std::string& host) {
  host.clear();
  if (stored.empty()) return true;
  // Refuses a colon and a leading separator, except the lone '\' that stands for the root.
  if (stored.find(':') != std::string_view::npos || stored[0] == '/' || (stored[0] == '\\' && stored.size() > 1))
    return false;
  std::string rel(stored);
  std::replace(rel.begin(), rel.end(), '\\', '/');
  for (size_t at = 0; at < rel.size();) {
    size_t slash = rel.find('/', at);
    if (slash == std::string::npos) slash = rel.size();
    // Whole parts are compared, so a\..\b is refused while a..b is an ordinary name.
    if (rel.compare(at, slash - at, "..") == 0) return false;
    at = slash + 1;
  }
  while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
  host = root() + rel;
  if (host.back() != '/') host += '/';
  return true;
}

}  // namespace zq
