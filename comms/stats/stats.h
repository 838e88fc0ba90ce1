// STATS: the journal of the current job's sample file (shell/journal) read
// over a time range. The first word of the argument (message 126) chooses
// the report: 1 the event listing, 2 module times, 3 operator statistics,
// 4 call records. The event listing is built: the dialog's range, filters
// and record selection choose the events; each is printed as a line; the
// counts of the status classes end it.
//
// The walk reads every record of the journal from the first to the last:
// the stations' clocks differ and their events are numbered before they are
// written, so neither the start nor the end of the range is found by the
// events' time order. A to bound of 0 means no end.
//
// Classes as the journal writes them: the record change (74) stands where
// list 3 stood in the status classes, and the hand-over of a record (75)
// where list 33 stood; the request events are the classes 42 to 73.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "shell/journal/journal.h"

namespace zq {

struct ModuleCall;
class ReportOut;

constexpr int kStatsClasses = 35;  // a counter per class 0 to 34

// The dialog's answers, as typed.
struct StatsChoices {
  std::string from_date, from_time, to_date, to_time;
  std::string users, lists, subsamples, modules;
  std::string records;        // empty or 0: all; a number; numbers with ','; -1, -2, -3
  bool all_events = false;    // list the note and module events as well
  int channel = 2;            // 1 printer, 2 screen, 3 screen pausing at full pages, 4 a file
  std::string file;
};

// A filter: the numbers given (empty: every number passes).
struct StatsFilter {
  std::vector<bool> bits;
  bool set() const { return !bits.empty(); }
  bool pass(long n) const { return bits.empty() || (n >= 0 && n < static_cast<long>(bits.size()) && bits[static_cast<size_t>(n)]); }
};
// The numbers of a text of numbers separated by commas; false (with the
// filter empty) when a piece is not a number of 0 to 65535.
bool stats_filter_parse(const std::string& text, StatsFilter& out);

struct StatsState {
  StatsChoices choices;
  uint32_t from = 0, to = 0;       // the range's bounds (to: the last second in it)
  StatsFilter users, lists, subsamples, modules;
  uint32_t counts[kStatsClasses] = {};
  long listed = 0;                 // the lines of events printed
  bool stopped = false;            // a key ended the walk
};
StatsState& stats_state();
void stats_reset();

// The test's hooks: the dialog's answers instead of a person; the break
// key's test (true stops the walk before the journal record given).
struct StatsHooks {
  bool (*dialog)(StatsChoices& choices) = nullptr;
  bool (*break_key)(uint32_t record) = nullptr;
};
StatsHooks& stats_hooks();

// ---- The range ----
// A bound of a date text and a time text (now: the current time, for a
// time alone). The from bound: the date's midnight, plus the time's
// seconds; the to bound: the date's last second, or the date's midnight
// plus the time's seconds; a to date of "/" takes the from bound's date.
// No date and no time give 0 (no bound). False when a text does not parse.
bool stats_bound(const std::string& date, const std::string& time, bool to, uint32_t from, uint32_t now, uint32_t& out);

// ---- Lines ----
// The first line of a message with %1 .. %9 replaced by the values.
std::string stats_text(int msg, std::initializer_list<std::string> args);
// The class the listing takes an event as: the record change as list 3,
// the hand-over as list 33, the others as they are.
int stats_class(const TraEvent& e);
// The label of a status event (classes 1 to 33) or a request event (42 to
// 73), and whether the event is counted.
std::string stats_label(const TraEvent& e, bool* counted);
// The line of a status or request event.
std::string stats_event_line(const TraEvent& e);
// The lines of a note event (classes 34 to 40); none for the others.
std::vector<std::string> stats_note_lines(const TraEvent& e);
// The line of a module or case event (classes 128 to 130).
std::string stats_module_line(const TraEvent& e);
// Whether a note event names the sample record.
bool stats_event_refers(const TraEvent& e, uint32_t record);
// The totals' lines from the counts.
std::vector<std::string> stats_totals(const uint32_t counts[kStatsClasses]);

// ---- The walk ----
// Whether the dialog's record field is a selection: empty, 0, a record
// number, record numbers separated by commas, or -1, -2 or -3.
bool stats_records_valid(const std::string& text);
// The event listing over the open journal: the heading, the events and
// the totals, into the report.
void stats_listing(TraFile& journal, ReportOut& out);

int STATS(ModuleCall& call);

}  // namespace zq
