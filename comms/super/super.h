// SUPER, the supervisor's console: it watches a chosen set of the active
// jobs, scans them one after another for what needs a supervisor (full
// quota cells, sub-samples short of fresh numbers, due calls, records in
// list 7), keeps what it finds in an alert table, shows the counts on its
// status line and the quota cells of one job (the display job), and waits
// a refresh interval or a key. Its keys start the supervisor's operations:
// the job choice, the station list (watching a station, releasing one),
// spreading due calls, quota operations and the lists of alerts.
//
// While the console runs, its station's entry in the station table
// (record 2 of ZQ$COMMS.SYS) shows occupant 0xFFFF, and every watched job
// holds a "Changing: " claim, so that nothing repairs a job a supervisor
// watches (FIX asks for "Fixing: ", which any other claim refuses).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "sample/files/smsfile.h"
#include "shell/core/modules.h"

namespace zq {

constexpr int kSuperSlots = 80;          // slots 1 to 79 of the active-job table
constexpr size_t kSuperMostAlerts = 500;
constexpr int kSuperFastest = 100, kSuperSlowest = 6000, kSuperIntervalStep = 100;  // hundredths

// Alert categories.
constexpr int kAlertFullCell = 1, kAlertFewFresh = 2, kAlertDue = 3, kAlertOther = 4, kAlertList7 = 5;

// One alert (10 bytes in the table the console keeps): the job slot, the
// category, the item (a quota cell's record, a sample record or a
// sub-sample id) and a value.
struct SuperAlert {
  uint16_t slot = 0, category = 0;
  uint32_t item = 0;
  int16_t value = 0;
};

struct SuperSlot {
  std::string name, path;  // the job's name and stored directory (empty: free)
  bool watched = false;
  uint32_t claim = 0;      // the held "Changing: " claim, 0 none
};

// A watched job's first schedule entry (from its .VSM file): the two times
// of its first interview period.
struct SuperSchedule {
  uint32_t time1 = 0, time2 = 0;
  uint16_t slot = 0, word = 0;
};

struct SuperState {
  std::array<SuperSlot, kSuperSlots> slots{};
  int display = 0;   // the display job's slot, 0 none
  int scan = 0;      // the slot scanned last
  int category = 0;  // the category being scanned
  std::vector<SuperAlert> alerts;
  int counts[6] = {};
  bool overflow = false;
  bool scans[6] = {};  // categories switched on
  int interval = 1000;
  size_t cell_limit = 0;  // the most quota cells read of a job (as QUOTA: setting 283 less one)
  int first_line = 1, page = 20, lines = 0;
  std::vector<SuperSchedule> schedule;
  // The open job (super_select_job) and the request-queue file.
  int open_slot = 0;
  SMSDesc sample;
  QdtHandle data;
  bool sample_open = false, data_open = false;
  SMSDesc comms;
  bool comms_open = false;
  bool own_register = false, own_zones = false;
  // The display of the display job's cells as last made: its rows.
  std::vector<std::string> shown;
  std::string status;
};
SuperState& super_state();
// Everything closed and forgotten.
void super_reset();

int SUPER(ModuleCall& call);

// ---- The alert table ----
// An entry for the scan slot and the current category: false (and the
// overflow flag set) when the table is full.
bool alert_add(uint32_t item, int16_t value);
// Every entry of the scan slot removed, the others kept in their order.
void alert_drop_job();

// ---- Keys ----
// The interval after "+" (faster) or "-" (slower).
int super_interval_after(int interval, int key);
// The first shown line after PgDn (true) or PgUp (false).
int super_page_after(int first, int page, int lines, bool down);

// ---- Jobs ----
// Makes a slot the open job (its sample file and case data file); -1
// closes only. False when its files cannot be opened.
bool super_select_job(int slot);
// The watched flag of a slot set or cleared, taking or letting go of its
// claim: false when the claim is refused (the slot is then not watched).
bool super_watch(int slot, bool watched);
// One of the watched jobs: 0 none watched (message 2616), the one watched,
// or the one chosen; 0 cancelled.
int super_pick_job();
// The job choice (key J).
void super_choose_jobs();
// The job's first schedule entry, or zeros.
SuperSchedule super_schedule_of(int slot);

// ---- Scans ----
// The scans of the scan slot's job, its alerts added; for the display job
// also its page of quota cells (SuperState::shown).
void super_scan_job();

// ---- Stations ----
// Whether a station of the table is listed in a mode (1 to 5): its
// occupant, job slot, status word, and the ranges of setting 38.
bool super_station_listed(int mode, uint16_t occupant, uint16_t slot, uint16_t status, int station,
                          const std::string& ranges);
// The station list in a mode, with watching and releasing.
void super_stations(int mode);
// Releases a station that has gone (its presence lock free) and journals
// it: false when it is still running.
bool super_release_station(int station);
// Claims the watching of a station for this console: 1 claimed (handle
// set), 0 another supervisor watches it.
int super_watch_claim(int station, uint32_t& handle);
void super_watch_release(uint32_t& handle);

// ---- Operations ----
// Spreads the due calls of lists 16 and 17 of the display job over a span
// of seconds: the number of records moved.
int super_spread_span(uint32_t span);
void super_spread();
void super_quota();
void super_show_fresh();
void super_show_quota();

}  // namespace zq
