// Job activity semaphores and server presence: work on one job that must
// not overlap is kept apart by semaphores named after the job (or a file),
// each claim being one open of its semaphore, which the other stations
// count. The names are the activity word followed by the upper-cased path
// of the job or file as stations exchange it (relative to the installation
// root), so that every station forms the same name:
//
//   kind 0 "Fixing: "    repairs and exclusive use; granted when no other
//                        station holds any of the three
//   kind 1 "Changing: "  work on a job's sample or settings; granted when
//                        no other station is fixing
//   kind 2 "Serving: "   a sample server serving the job; granted when no
//                        other station is fixing
//   kind 3 "Serving: "   the served test: granted (held by nobody) when no
//                        other station serves the job
//
// Every test and take happens under the lock ",CHECK" of the file server,
// so that no two stations test and take at once. SERVER.UP, named after the
// system directory, is held by a running sample server.
//
// With the network off every test grants at once and holds nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "shell/panels/panel.h"

namespace zq {

enum JobAccessKind : int { kAccessFixing = 0, kAccessChanging = 1, kAccessServing = 2, kAccessServed = 3 };

// Data-path indexes of the names: the jobs', the case data file's, the
// system directory's; -1 the name alone.
constexpr int kPathJobs = 4, kPathCaseData = 2, kPathSystem = 3, kPathAsGiven = -1;

struct JobSemState {
  // The diary's default open and its release, filled by sample management;
  // without them the diary is taken as opened.
  int (*diary_open)() = nullptr;
  void (*diary_close)() = nullptr;
};
JobSemState& jobsem_state();
void jobsem_reset();

// 0 granted (or not on a network drive), 1 refused. With out, the granted
// semaphore stays open in it (0 when nothing is held); without, the call
// only tests. A refusal shows the message (when given) with the name.
int job_semaphore(std::string_view name, int kind, uint32_t* out, const PanelCall* message, int index);
int job_access(std::string_view job, int kind, uint32_t* out, const PanelCall* message);
// The diary's use first; when it cannot be had the result is 0 and no claim
// is taken (out is left as it was).
int job_access_if(std::string_view job, int kind, uint32_t* out, const PanelCall* message);
// Closes a held claim (the handle becomes 0) and drops the diary's use.
void job_release(uint32_t& handle);
// Closes a held claim; 0.
int sem_close_if(uint32_t& handle);
// 1 when another station serves the current job.
int job_served();
// hold false: 1 when a server runs at another station (the one this
// process holds is not counted). hold true: the station's own SERVER.UP
// handle, kept open while it serves (0 with the network off), given up with
// server_up_release.
uint32_t server_up(bool hold);
void server_up_release(uint32_t& handle);

}  // namespace zq
