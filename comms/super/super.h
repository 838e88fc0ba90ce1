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
#include <functional>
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
// The lines of the station list in a mode, its live statistics shifted by
// `shift` values of 8 characters.
std::vector<std::string> super_station_lines(int mode, int shift);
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
// The lines of the alert lists: the sub-samples short of fresh numbers
// (the job at column 2, the sub-sample at 12, the count at 32) and the
// full quota cells (the job, then from column 12 the cell's description).
std::vector<std::string> super_fresh_lines();
std::vector<std::string> super_quota_alert_lines();
void super_show_fresh();
void super_show_quota();

// ---- Record operations ----
// A time the supervisor typed: a date (dd/mm/yy; "/" the default's day;
// empty none) and a time (hours, or hours:minutes; empty none). With a
// date, its midnight (or the default) plus the addend, then the time's
// seconds less the addend; a time alone is today's. 0 when both are
// empty; -1 when either does not read.
int64_t super_parse_when(const std::string& date, const std::string& time, uint32_t fallback, uint32_t addend);

// The filters of the record operations. A record passes when its sub-sample
// is in the set (empty: every one), its result code (byte 107) equals the
// result (-1: any), its operator (word 134) is one of the numbers of the
// operators text (empty: any) and its time key lies in [from, to] (a bound
// of 0 left out).
struct SuperFilter {
  std::vector<uint16_t> subsamples;
  int result = -1;
  std::string operators;
  uint32_t from = 0, to = 0;
};
// The sub-samples of a text of numbers separated by commas: false when a
// piece is not a number of 0 to 65535.
bool super_subsample_set(const std::string& text, std::vector<uint16_t>& out);
bool super_subsample_in(const SuperFilter& f, uint16_t id);
bool super_record_passes(const SuperFilter& f, int result, uint16_t op, uint32_t time);
// The filter read from the typed texts (sub-samples, result, operators and
// the range's four texts): false, with the text that does not read in
// wrong, when one does not.
bool super_filter_read(SuperFilter& f, const std::string& subs, const std::string& result, const std::string& ops,
                       const std::array<std::string, 4>& range, std::string& wrong);
// The sub-samples of the open job a record operation walks, in the order
// of its directory.
std::vector<uint16_t> super_walked_subsamples(SMSDesc& d, const SuperFilter& f, bool below256);

// The choices offered for the record dialogs' fields, as entries of a
// label, ";" and the code the field takes: the status lists a supervisor
// works on (named, not hidden by a name beginning with "[", and none of
// the lists the server and the interview keep to themselves); nobody (a
// record without an operator), then every user of the register; the
// sub-samples of the open job.
std::vector<std::string> super_list_choices();
std::vector<std::string> super_operator_choices();
std::vector<std::string> super_subsample_choices(SMSDesc& d);

// The listing of a list (key P): the lines, and before which of them the
// screen pauses.
struct SuperListing {
  std::vector<std::string> lines;
  std::vector<size_t> pauses;
};
SuperListing super_listing(SMSDesc& d, const std::string& job, int list, const SuperFilter& f);
void super_list_records();

// Changing the records of a list (key C): set each time to a date (and a
// time, or each its own time of day), shift it, or set word 134. The
// records are collected first, then each moved in one transaction of its
// own, so that a console killed midway leaves every record on a list and
// every list in order.
constexpr int kChangeSetTime = 1, kChangeShiftTime = 2, kChangeSetWord = 3;
struct SuperChange {
  int action = 0;
  uint32_t when = 0;     // action 1: the new date's midnight, or its time
  bool keep_clock = false;  // action 1: each record keeps its time of day
  int32_t shift = 0;     // action 2: seconds
  uint16_t word = 0;     // action 3
};
struct SuperChanged {
  int walked = 0, changed = 0;
};
SuperChanged super_change_list(SMSDesc& d, int list, const SuperFilter& f, const SuperChange& c);
void super_change_records();

// Finding records to view and change (key M).
constexpr int kFindByNumber = 2, kFindByIndex = 3, kFindDue = 4, kFindAppointments = 5, kFindByList = -1;
constexpr size_t kViewMostFound = 498;
struct SuperFind {
  int way = kFindByList;
  int list = 0;
  SuperFilter filter;
  int index = 0;
  std::string key;
  uint32_t record = 0;
  SuperSchedule schedule;
};
struct SuperFound {
  std::vector<uint32_t> records;
  std::vector<std::string> lines;  // one a record; a last one when more follow
  bool more = false;
  int walked = 0;
};
// The records found from the skip'th passing one on (at most `most`);
// progress, when given, is told the count of the records found after
// every kViewFoundStep of them.
constexpr size_t kViewFoundStep = 25;
SuperFound super_find(SMSDesc& d, const SuperFind& f, size_t skip, size_t most = kViewMostFound,
                      const std::function<void(size_t found)>& progress = {});
void super_view_record();

// The day profile (key D): five rows of quarter-hour counts (lists 17, 16,
// 22, 23 and 21) of the current sub-sample's day from start.
constexpr int kDayQuarters = 96;
constexpr int kDayLists[5] = {17, 16, 22, 23, 21};
using DayProfile = std::array<std::array<int, kDayQuarters>, 5>;
void day_profile_count(SMSDesc& d, int list, uint32_t start, std::array<int, kDayQuarters>& counts);
// The lines of a profile, from the first quarter hour with a count to the
// last; none when every count is 0.
std::vector<std::string> day_profile_lines(const DayProfile& p);
void super_day_profile();

// The appointments of a day (key A): lists 21 to 23 of every sub-sample,
// in time order, as lines of time, list, record and owner.
std::vector<std::string> super_appointment_lines(SMSDesc& d, uint32_t start);
void super_appointments();

}  // namespace zq
