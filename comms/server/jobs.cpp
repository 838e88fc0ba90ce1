// The server's jobs: opened from the active-job table with their schedules
// and filters, a small cache of jobs whose files are open at once, the job
// made current for each request, and their closing.
#include <sys/resource.h>

#include <dirent.h>

#include <cstring>

#include "comms/server/server.h"
#include "comms/server/server_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/clock.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsjournal.h"
#include "sample/comms/holds.h"
#include "sample/files/subsample.h"
#include "runtime/strings/nocase.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr const char* kDefaultFilters = "DEFAULT.FNS";
constexpr int kMaxCacheFiles = 200, kFilesPerJob = 3;

// The files this process has open now.
int open_files() {
  int n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++n;
    closedir(dir);
    n -= 3;  // ".", ".." and the directory's own
  }
  return n < 0 ? 0 : n;
}

// The directory of a slot's job files: its own, or the jobs' data path.
std::string job_directory(const ActiveJob& j) {
  std::string host;
  if (!j.path.empty() && active_job_path_host(j.path, host)) return host;
  return {};
}

// Which slots to serve: the station's own job serving itself; otherwise by
// setting 186 (0 all, a letter those of that status; anything else asks,
// and without a person at the server, or when reloading, serves all).
bool slot_served(const ServerContext& c, const ActiveJob& j, int slot) {
  if (j.name.empty()) return false;
  if (c.local_mode != 0) return equal_nocase(j.name, job_state().data_name.empty() ? job_state().job_name
                                                                                 : job_state().data_name) &&
                                  (c.local_mode != 1 || slot == 1);
  int which = setting_number(kSettingServedJobs);
  if (which >= 'A' && which <= 'Z') return j.status == which || j.status == 'A';
  return true;
}

void notice_faults(ServerContext& c, const std::vector<FilterFault>& faults) {
  for (const FilterFault& f : faults) ServerNotice(c, f.message, f.text);
}

// Writes the "L" records' settings into their sub-sample records.
void subsample_settings(SMSDesc& d, const VsmSpec& spec) {
  for (const VsmSubsample& s : spec.subsamples) {
    uint32_t r = SMSSubsample(d, s.id, kSubCreate);
    if (!r || !sms_raw_read(d, r)) continue;
    unsigned char* b = d.buffer();
    le_put_u32(b, kSubValue, static_cast<uint32_t>(s.offset));
    le_put_u16(b, kSubWord148, s.group);
    le_put_u16(b, kSubWord150, s.fixed_weight);
    for (int k = 0; k < kSlotClasses; ++k) le_put_u16(b, kSubValues + 2 * k, s.weights[static_cast<size_t>(k)]);
    SmsTransaction t(d);
    sms_raw_write(d, r);
  }
  SMSReadSubsamples(d, false);
}

// One slot's files read: its schedule, its filters, its sample's header
// word and sub-samples. False when its .VSM cannot be used.
bool job_load(ServerContext& c, int slot, const ActiveJob& a) {
  ServedJob& j = c.jobs[static_cast<size_t>(slot)];
  PathBlock at = path_push(j.directory);
  // In test mode the schedule is the real job's.
  std::string vsm_job = c.local_mode == 1 && job_state().test_mode ? job_state().job_name : a.name;
  std::string vsm = job_state().kind_dir[kKindVSM] + vsm_job + ".VSM";
  std::string bad = schedule_load(j.schedule, vsm, !j.served);
  bool ok = bad.empty();
  if (!ok) {
    ServerNotice(c, kPanelServerVsmBad.msg, vsm + ": " + bad);
  } else {
    ServerNotice(c, j.served ? kPanelServerJobServed.msg : kPanelServerJobNotServed.msg, a.name);
    std::vector<FilterFault> faults;
    j.filters = ServerFilterLoad(job_state().kind_dir[kKindVSM] + a.name + ".FNS", faults);
    ServerFilterCheck(j.filters, faults);
    notice_faults(c, faults);
    SMSDesc d;
    if (SMSOpen(d, a.name, false) == 1) {
      if (j.served) subsample_settings(d, j.schedule.spec);
      j.header14 = d.header_flags;
      j.choice_text = server_choice_text(d);
      if (j.served) sms_event(d, kTraJoin, 0, {c.station});
      SMSClose(d);
    }
  }
  path_pop(at);
  return ok;
}

// The "Serving: " claim of a job (a station serving itself: "Changing: ").
bool job_claim(ServerContext& c, int slot, const ActiveJob& a) {
  ServedJob& j = c.jobs[static_cast<size_t>(slot)];
  PathBlock at = path_push(j.directory);
  int kind = c.local_mode ? kAccessChanging : kAccessServing;
  bool refused = job_access(a.name, kind, &j.claim, nullptr) != 0;
  path_pop(at);
  if (refused) ServerNotice(c, kPanelServerJobClaimed.msg, a.name);
  return !refused;
}

// The SERVER module's place among the servers: what servers gone left is
// cleared, SERVER.UP held, and this station shown as a server. A server
// killed and started again at once is never seen gone by the others: what
// its run before had in service is cleared here, to be served again.
void take_server_place(ServerContext& c) {
  server_clear_dead(c);
  comms_release_station(c.comms, c.station);
  c.server_up = server_up(true);
  SMSDesc& q = c.comms;
  SMSRawLock(q, 0);
  {
    SmsTransaction t(q);
    SMSLoadBlocks(q);
    size_t at = static_cast<size_t>(4 * c.station);
    le_put_u16(q.blocks[0].data(), at, kOccupantServer);
    le_put_u16(q.blocks[0].data(), at + 2, 0);
    le_put_u16(q.blocks[2].data(), at, 0);
    for (size_t k : {4u, 5u, 6u}) le_put_u32(q.blocks[k].data(), at, 0);
    SMSSaveBlocks(q);
  }
  SMSRawUnlock(q, 0);
}

void change_counter_read(ServerContext& c) {
  CommsLook look(c.comms);
  if (sms_raw_read(c.comms, 1)) c.table_changes = le_u16(c.comms.buffer(), kCommsHdrJobSaves);
}

}  // namespace

std::string server_choice_text(SMSDesc& d) {
  std::string text = msg_line(kPanelServerChoiceHeading.msg, 0);
  for (const SubsampleEntry& e : d.dir) {
    if (e.id == 0 || e.id >= kFirstMadeSubsample) continue;
    std::string name = e.name.empty() ? msg_line(kPanelServerUnnamedSubsample.msg, 0) + std::to_string(e.id) : e.name;
    text += ";" + name + "|R" + std::to_string(e.id);
  }
  return text;
}

uint32_t ServerOpenJobs(ServerContext& c, bool reload) {
  semaphores_state().initial_value = 1;
  if (!reload) {
    c.station = rt_config().station;
    if (!comms_open(c.comms, kCommsStations)) {
      semaphores_state().initial_value = 0;
      return 0;
    }
  }
  ActiveJobTable table;
  ActiveJobLoad(c.comms, table);
  change_counter_read(c);
  if (c.local_mode == 1) {
    // A station serving itself alone serves its own job, in slot 1.
    table = ActiveJobTable{};
    const JobState& js = job_state();
    table[1] = ActiveJob{js.data_name.empty() ? js.job_name : js.data_name, {}, 'A'};
  }
  int served = 0;
  for (int slot = 1; slot <= kActiveJobs; ++slot) {
    const ActiveJob& a = table[static_cast<size_t>(slot)];
    ServedJob& j = c.jobs[static_cast<size_t>(slot)];
    // A reload keeps the claims of the jobs that are still in their slots.
    uint32_t kept = reload && !a.name.empty() && j.name == a.name ? j.claim : 0;
    if (j.claim && !kept) job_release(j.claim);
    j = ServedJob{};
    if (a.name.empty()) continue;
    j.name = a.name;
    j.directory = job_directory(a);
    j.claim = kept;
    j.served = slot_served(c, a, slot) && (kept || job_claim(c, slot, a));
    if (!job_load(c, slot, a)) {
      if (j.claim) job_release(j.claim);
      j = ServedJob{};
      continue;
    }
    if (j.served) ++served;
  }
  if (c.local_mode == 0 && !reload) take_server_place(c);
  std::vector<FilterFault> faults;
  c.default_filters = ServerFilterLoad(rt_config().config_dir + kDefaultFilters, faults);
  ServerFilterCheck(c.default_filters, faults);
  notice_faults(c, faults);
  if (!reload) tz_load();
  int n = ServerCacheSize(served);
  c.cache.clear();
  c.cache.resize(static_cast<size_t>(n));
  c.current_slot = c.current_entry = -1;
  c.opened = true;
  semaphores_state().initial_value = 0;
  if (served == 0) ServerNotice(c, kPanelServerNoJobs.msg, "");
  else if (n == 0) ServerNotice(c, kPanelServerNoFiles.msg, job_state().data_path[4]);
  if (n == 0 || served == 0) return 0;
  return c.local_mode ? 1 : (c.server_up ? c.server_up : 1);
}

int ServerCacheSize(int jobs) {
  if (jobs <= 0) return 0;
  struct rlimit lim {};
  long room = kMaxCacheFiles;
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
    room = static_cast<long>(lim.rlim_cur) - open_files() - 16;  // kept for the program's own
  long files = std::min<long>({room, kMaxCacheFiles, kFilesPerJob * static_cast<long>(jobs) + kFilesPerJob});
  return files < 2 * kFilesPerJob ? 0 : static_cast<int>((files - kFilesPerJob) / kFilesPerJob);
}

namespace {

void entry_close(CacheEntry& e) {
  if (e.sample) SMSClose(*e.sample);
  if (e.qdt) qdt_close(*e.qdt);
  e = CacheEntry{};
}

bool entry_open(ServerContext& c, CacheEntry& e, int slot) {
  ServedJob& j = c.jobs[static_cast<size_t>(slot)];
  PathBlock at = path_push(j.directory);
  e.sample = std::make_unique<SMSDesc>();
  e.qdt = std::make_unique<QdtHandle>();
  bool ok = SMSOpen(*e.sample, j.name, true) == 1;
  if (ok && !qdt_open(*e.qdt, j.name)) e.qdt.reset();
  // Records a tool at a station that is gone held out of their lists.
  if (ok) held_recover_sample(*e.sample, c.comms, slot);
  path_pop(at);
  if (!ok) {
    entry_close(e);
    return false;
  }
  e.slot = slot;
  return true;
}

}  // namespace

bool ServerSelectJob(ServerContext& c, int slot) {
  if (slot == -1) {
    for (CacheEntry& e : c.cache) entry_close(e);
    c.current_slot = c.current_entry = -1;
    c.sample = nullptr;
    c.qdt = nullptr;
    return true;
  }
  if (slot < 1 || slot > kActiveJobs || c.cache.empty()) return false;
  uint32_t now = time_now();
  if (slot != c.current_slot) {
    int found = -1, free_entry = -1, oldest = 0;
    for (size_t i = 0; i < c.cache.size(); ++i) {
      if (c.cache[i].slot == slot) found = static_cast<int>(i);
      if (c.cache[i].slot == 0 && free_entry < 0) free_entry = static_cast<int>(i);
      if (c.cache[i].last_use < c.cache[static_cast<size_t>(oldest)].last_use) oldest = static_cast<int>(i);
    }
    if (found < 0) {
      found = free_entry >= 0 ? free_entry : oldest;
      entry_close(c.cache[static_cast<size_t>(found)]);
      if (!entry_open(c, c.cache[static_cast<size_t>(found)], slot)) return false;
    }
    c.current_slot = slot;
    c.current_entry = found;
  }
  CacheEntry& e = c.cache[static_cast<size_t>(c.current_entry)];
  e.last_use = now;
  c.sample = e.sample.get();
  c.qdt = e.qdt.get();
  sms_header_read(*c.sample, c.header);
  if (!c.header.empty()) c.sample->header_flags = le_u16(c.header.data(), kHdrFlags);
  SMSSubsample(*c.sample, 0, kSubMayBeMissing);
  return true;
}

ServedJob& current_job(ServerContext& c) {
  static ServedJob none;
  return c.current_slot >= 1 ? c.jobs[static_cast<size_t>(c.current_slot)] : none;
}

void ServerCloseJobs(ServerContext& c, bool reload) {
  if (!c.opened) return;
  for (int slot = 1; slot <= kActiveJobs; ++slot) {
    ServedJob& j = c.jobs[static_cast<size_t>(slot)];
    if (!j.served) continue;
    ServerNotice(c, kPanelServerJobClosed.msg, j.name);
    if (ServerSelectJob(c, slot)) sms_event(*c.sample, kTraLeave, 0, {c.station});
    if (!reload && j.claim) job_release(j.claim);
  }
  ServerSelectJob(c, -1);
  if (c.local_mode == 0 && c.comms.channel) {
    SMSDesc& q = c.comms;
    SMSRawLock(q, 0);
    {
      SmsTransaction t(q);
      SMSLoadBlocks(q);
      le_put_u32(q.blocks[0].data(), static_cast<size_t>(4 * c.station), 0);
      SMSSaveBlocks(q);
    }
    SMSRawUnlock(q, 0);
  }
  if (!reload) {
    server_up_release(c.server_up);
    comms_close(c.comms);
    c.opened = false;
  }
  c.default_filters.clear();
  if (!reload)
    for (ServedJob& j : c.jobs) j = ServedJob{};
}

int ServerCheckJobs(ServerContext& c) {
  uint16_t seen = c.table_changes;
  change_counter_read(c);
  if (c.table_changes == seen) return 0;
  ServerCloseJobs(c, true);
  ServerOpenJobs(c, true);
  return 1;
}

}  // namespace zq
