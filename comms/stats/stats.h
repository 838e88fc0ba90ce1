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
#include <map>
#include <initializer_list>
#include <string>
#include <vector>

#include "sample/zones/zones.h"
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
  std::string definition;     // the report's definition file (.RPM, .RPT or .RPC)
  std::string calls_size;     // operators: the call counts of the call-count table (empty or 0: none)
  bool subtype_table = false; // operators: the table of classes and subtypes
  bool list_calls = true;     // call records: the listing of the calls
  std::string fixed_file;     // selection -5: the file of the fixed lines (empty: the screen)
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

// Module times: a row of the definition (row 0 the idle time), the
// modules it selects (ENTRY's interview modes 0 to 5 as 100 to 105); the
// block of a user (by register number + 1; 1 the totals): the start time
// of the module running, and each row's seconds and count.
constexpr int kRpmModes = 100;
struct RpmRow {
  std::string label;
  std::vector<bool> selects = std::vector<bool>(kRpmModes + 6, false);
};
struct RpmBlock {
  uint32_t start = 0;
  std::vector<int64_t> seconds;
  std::vector<uint32_t> counts;
};

// Operator statistics: an item of a row (a class, any subtype or one,
// added or taken off), a row of the definition, and an operator's block
// (per row a time in seconds and a count; row 0 the time since the
// operator last joined, row 1 the time on the job and the events).
struct RptItem {
  int cls = 0, subtype = 0;
  bool any = true, minus = false;
};
constexpr int kRptMostRows = 99;
struct RptRow {
  std::string label, name, expression;
  std::vector<RptItem> items;
  char format = 'T';       // T, H, C, t, c or M
  int decimals = -1;       // the digits after a decimal point (-1: none)
  bool suppressed = false, is_expression = false;
};
struct RptBlock {
  std::vector<int64_t> times, counts;
};
// Report flags, from settings 190 and 191 and the definition's keywords.
constexpr int kRptNoDefinitions = 0x01, kRptSkipIdle = 0x02, kRptTotalsOnly = 0x04, kRptNoClassTotals = 0x08,
              kRptRowLines = 0x10, kRptAverages = 0x20, kRptCsv = 0x49, kRptAppend = 0x80, kRptNoScreenCopy = 0x100;
struct RptState {
  std::vector<RptRow> rows;             // row 0 the time since joining, then the definition's rows
  std::vector<std::string> titles;
  std::map<int, double> parameters;     // nE: the numbers typed for the parameter lines
  std::vector<std::pair<int, std::string>> parameter_prompts;
  int flags = 0;
  int base = 1, sort = 0;               // the base row of percentages; the sort row (0 none)
  bool descending = false;
  std::map<int, RptBlock> operators;    // by operator number
  std::vector<std::string> problems;    // what the definition could not use, said before the report
};
// The name lines of classes and subtypes (the interview window settings'
// lines of classes): class, subtype (-1 any), text.
struct StatsClassName {
  int cls = 0, subtype = -1;
  std::string text;
};

struct StatsState {
  StatsChoices choices;
  int kind = 1;                    // 1 listing, 2 module times, 3 operators, 4 call records
  uint32_t from = 0, to = 0;       // the range's bounds (to: the last second in it)
  StatsFilter users, lists, subsamples, modules;
  uint32_t counts[kStatsClasses] = {};
  long listed = 0;                 // the lines of events printed
  std::vector<RpmRow> rpm_rows;
  std::map<int, RpmBlock> rpm_users;
  bool stopped = false;            // a key ended the walk
  RptState rpt;
  std::vector<StatsClassName> class_names;
  int calls_size = 0;                             // the call-count table's call counts
  std::vector<std::vector<uint32_t>> calls_table; // [call count][class]
  std::vector<uint32_t> subtype_counts;           // class * 256 + subtype, when asked
  TimeZoneTable zones;                            // call records: the zones of numbers
  long fixed_lines = 0;                           // fixed lines written (selection -5)
};
StatsState& stats_state();
void stats_reset();

// The test's hooks: the dialog's answers instead of a person; the break
// key's test (true stops the walk before the journal record given).
struct StatsHooks {
  bool (*dialog)(StatsChoices& choices) = nullptr;
  bool (*break_key)(uint32_t record) = nullptr;
  // The answer to a parameter line's prompt (false: none given).
  bool (*parameter)(const std::string& prompt, double& value) = nullptr;
  // The answer to a title's question (^!).
  std::string (*title_answer)(const std::string& prompt) = nullptr;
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
// The 16-bit item of an event at a byte offset; a text without its outer
// blanks.
uint16_t stats_word(const TraEvent& e, int offset);
std::string stats_trim(std::string s);
// The text at the column (from 1): the line padded to it, or, when the line
// already reaches it, a blank first.
void stats_at(std::string& line, int column, const std::string& text);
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

// ---- Module times ----
// Reads a definition file (lines "label=MODULE,MODULE,ENTRY:Mode", at most
// 99; a leading '%' is not part of the label) after row 0: false when it
// cannot be read.
bool rpm_load(const std::string& path);
// Accounts a module event (class 128) into its user's block.
void rpm_count(const TraEvent& e);
// The report: the heading with each row's label, then for the totals and
// each user with times their hours and counts.
void rpm_report(ReportOut& out);
// The module-time report over the open journal.
void stats_module_times(TraFile& journal, ReportOut& out);
// Hours with their hundredths ("1.25", "-0.50").
std::string stats_hours(int64_t seconds);

// ---- Operator statistics ----
// The name of an operator: "Total" (0), "Averages" (-1), a user's name, or
// "Operator n".
std::string operator_name(int n);
// Reads the definition (.RPT): rows, titles, flags and parameter lines;
// false when it cannot be read. What it cannot use (a name no row has, a
// row or title too many) goes to rpt.problems.
bool rpt_load(const std::string& path);
// A status event handed to the report (its user at offset 26 not 0).
void rpt_event(const TraEvent& e, int cls);
// The value of an expression for an operator's block: default the times
// (true) or the counts.
double rpt_eval(const std::string& expression, const RptBlock& block, bool times);
// The title's codes expanded (all but ^P, the page number).
std::string rpt_title(const std::string& line);
// The report: the definitions, the heading, the total, averages and
// operator lines.
void rpt_report(ReportOut& out);
// The class name lines of the job's interview window settings (or the
// installation's).
void stats_load_class_names();
// The name of an item: the first name line that matches, else the list's
// name (and the subtype in brackets).
std::string stats_item_name(int cls, int subtype, bool any);
// The call-count table and the class-and-subtype table, after the report.
void stats_count_tables(const TraEvent& e, int cls);
void stats_print_tables(ReportOut& out);
// The page heading of the reports: the titles, or the date, time and page.
std::vector<std::string> stats_page_heading(int page, int width);
// Lines with a heading at the top of every page: on the printer a full
// page gets a form feed, on the screen a full page waits for a key; in a
// file (or on a terminal without a screen) the heading comes once.
struct StatsPager {
  StatsPager(ReportOut& o, std::vector<std::string> (*h)(int page, int width)) : out(o), heading(h) {}
  ReportOut& out;
  std::vector<std::string> (*heading)(int page, int width);
  int page = 0;
  bool line(const std::string& text);
  // The next line starts a new page.
  void break_page();
};

// ---- Call records and fixed lines ----
// Reads the call-record definition (.RPC): its rows are read and kept
// aside; a time-zone table named in it is loaded. False when it cannot be
// read.
bool rpc_load(const std::string& path);
// The line of a call record (class 131), and the heading of its pages.
std::string rpc_line(const TraEvent& e);
std::vector<std::string> stats_call_heading(int page, int width);
// The fixed line of a status event for the sample record given (its
// telephone number the first item of its CATI_ section).
std::string event_fixed_line(const TraEvent& e, const std::string& telephone);
// The 8 telephone digits of a call record's value 1.
std::string stats_call_digits(uint32_t v);

int STATS(ModuleCall& call);

}  // namespace zq
