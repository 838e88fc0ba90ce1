/*
 * Keeps work on one job apart between stations by counting how many opens each named semaphore
 * has. The job calls all end in job_semaphore, which opens the three activity semaphores, judges
 * the counts and keeps at most one handle. server_up does the same count on a single semaphore for
 * the sample server. Counting and closing happen under one lock, and a kept handle stays counted
 * until it is released.
 */
#include "shell/core/jobsem.h"

#include <string>

#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "runtime/net/semaphores.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"

namespace zq {

namespace {

JobSemState g_jobsem;

// The order matches access kinds 0 to 2, so a kind also serves as index here and in the handle and
// count arrays.
constexpr const char* kWords[3] = {"Fixing: ", "Changing: ", "Serving: "};
constexpr int kFixing = 0, kChanging = 1, kServing = 2;
constexpr const char* kCheckLock = ",CHECK";
constexpr const char* kServerUp = "SERVER.UP";

// The name stations agree on for a full path.
std::string exchanged(const std::string& full) { return upper_name(installation_relative(full)); }

// Takes the counts without this call's own opens: {0, 2, 1} grants changing but refuses fixing and
// served.
bool granted(int kind, const int others[3]) {
  switch (kind) {
    case kAccessFixing: return others[kFixing] == 0 && others[kChanging] == 0 && others[kServing] == 0;
    case kAccessChanging:
    case kAccessServing: return others[kFixing] == 0;
    case kAccessServed: return others[kServing] == 0;
    default: return false;
  }
}

int kept_of(int kind) { return kind == kAccessServed ? kServing : kind; }

void refused_notice(const PanelCall* message, std::string_view name) {
  if (!message) return;
  StrVar shown(vec_copy(name));
  form_window(*message, {shown});
}

}  // namespace

JobSemState& jobsem_state() { return g_jobsem; }
void jobsem_reset() { g_jobsem = JobSemState{}; }

int job_semaphore(std::string_view name, int kind, uint32_t* out, const PanelCall* message, int index) {
  // Cleared before the early returns, so a caller never releases a stale handle.
  if (out) *out = 0;
  if (!rt_config().network) return 0;
  std::string base = index < 0 ? std::string(name) : job_state().data_path[index] + std::string(name);
  int connection = 0;
  std::string full = full_path_text(base, &connection);
  if (connection == 0) return 0;
  std::string shared = exchanged(full);
  lock_name_at(full, kCheckLock);
  uint32_t handle[3];
  int others[3];
  for (int i = 0; i < 3; ++i) {
    handle[i] = open_semaphore(std::string(kWords[i]) + shared, index);
    // The open just made is in the count, so 1 is taken off: a count of 1 means nobody else.
    others[i] = open_count(handle[i], index) - 1;
  }
  bool ok = granted(kind, others);
  // A refused claim or a mere test keeps nothing; a handle left open would count against other
  // stations.
  int keep = ok && out ? kept_of(kind) : -1;
  for (int i = 0; i < 3; ++i)
    if (i != keep) close_semaphore(handle[i], index);
  if (keep >= 0) *out = handle[keep];
  unlock_name_at(full, kCheckLock);
  // Shown only after the unlock, so a waiting panel does not hold up other stations.
  if (!ok) refused_notice(message, name);
  return ok ? 0 : 1;
}

int job_access(std::string_view job, int kind, uint32_t* out, const PanelCall* message) {
  return job_semaphore(job, kind, out, message, kPathJobs);
}

int job_access_if(std::string_view job, int kind, uint32_t* out, const PanelCall* message) {
  if (g_jobsem.diary_open && !g_jobsem.diary_open()) return 0;
  return job_access(job, kind, out, message);
}

void job_release(uint32_t& handle) {
  sem_close_if(handle);
  if (g_jobsem.diary_close) g_jobsem.diary_close();
}

int sem_close_if(uint32_t& handle) {
  // Closes with the index job_access opens with.
  if (rt_config().network && handle) close_semaphore(handle, kPathJobs);
  handle = 0;
  return 0;
}

int job_served() {
  if (!rt_config().network) return 0;
  return job_access(job_state().job_name, kAccessServed, nullptr, nullptr);
}

namespace {
// The SERVER.UP handles this process holds: each is one more open of the
// semaphore that is not another station's.
int g_server_up_held = 0;
}  // namespace

uint32_t server_up(bool hold) {
  if (!rt_config().network) return 0;
  std::string dir = rt_config().config_dir.empty() ? std::string(".") : rt_config().config_dir;
  std::string full = full_path_text(dir);
  std::string name = exchanged(full);
  if (!name.empty() && name.back() != '/') name += '/';
  name += kServerUp;
  lock_name_at(full, kCheckLock);
  uint32_t h = open_semaphore(name, kPathSystem);
  uint32_t result = h;
  if (!hold) {
    // The probe counts as one open: with one handle held here the count is 2, and only 3 or more
    // shows another station.
    result = open_count(h, kPathSystem) >= 2 + g_server_up_held ? 1 : 0;
    close_semaphore(h, kPathSystem);
  }
  if (hold && h) ++g_server_up_held;
  unlock_name_at(full, kCheckLock);
  return result;
}

void server_up_release(uint32_t& handle) {
  if (!handle) return;
  close_semaphore(handle, kPathSystem);
  handle = 0;
  if (g_server_up_held > 0) --g_server_up_held;
}

}  // namespace zq
