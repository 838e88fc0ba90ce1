// The replay of stored cases (ENTRY REPLAY): the case loop's part. The
// replay takes the stored cases after the start case number (setting 119)
// up to the last of the case range and of the data file, only the listed
// ones when a list of case numbers was given; of those, the finished cases
// (complete, or ended with end code 1 or 2) that meet the replay filter.
// Each is locked, read, walked again (interview/engine/replay_walk.h) and
// written back; a case whose replay fails is kept as it was stored. A case
// that cannot be read, or that another station holds, is said and passed
// over; listed numbers that are no stored case are said at the end, and so
// are the run's counts.
#pragma once

#include <cstdint>
#include <vector>

namespace zq {

struct ReplayRun {
  int64_t next = 0;  // the next case number to look at (0: not started; past the last: done)
  int replayed = 0, written = 0, kept = 0, passed_over = 0;
  std::vector<int32_t> not_stored;  // listed numbers that are no stored case
};
ReplayRun& replay_run();
void replay_run_reset();

// True when the replay filter is empty or holds for the engine's answers.
bool replay_filter();
// The next case the replay takes, locked and read into the engine's
// answers (a re-run's next number, neither locked nor read): its number,
// -1 when none is left.
int32_t replay_next_case();
// The loop over the replay's cases, in place of the interviews.
void replay_loop();

// The statistics switch of the next case: set in telephone interviewing,
// else by the Statistics setting (120); never while stored cases are
// replayed.
void statistics_switch_take();
// The end of a case: with the statistics switch set, the station's replay
// file (its question log) is closed and opened again for the next case, so
// that a log taken away meanwhile starts afresh; a log that is not open is
// said as a trace line.
void replay_file_cycle();

}  // namespace zq
