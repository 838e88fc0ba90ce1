// Timed codes: key codes of the telephone station (an outcome, a state)
// whose occurrences and time the station counts, shown as a report.
//
// Definitions, DEFAULT.ISS in the installation directory, one a line
// (blank lines and lines beginning with '*' skipped, at most 40 read):
//   Label = item, item, ... | flags
// An item is a key number 1 to 63, optionally "/code"; a '-' before it
// counts down. After the '|': '@' and two definition numbers (this one's
// time and count are the first's less the second's), 'S' left out of
// reports, '%' the base of percentages (the last one counts), '$' and a
// report kind letter, 'D' and the number of decimals of a count. A '"'
// before the '=' starts a shorter label.
//
// Counts, ZQ$STATS.SYS in the case data directory: records of 320 bytes,
// record station + 2 the station's own, written by that station only:
//   40 entries of 8 bytes at 8i: u32 total time in seconds, u32 count;
//   entry 0's time is the time stamp at which counting started.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kTimedCodes = 40;
// The keys the telephone station counts at the end of each call: 2 the
// call (its time from the record coming onto the call screen to the
// outcome's report, the interview included), 3 its outcome (the code: the
// outcome's number, 19 a complete interview).
constexpr int kTimedKeyCall = 2, kTimedKeyOutcome = 3;
constexpr int kTimedRecord = 320;

// An item word: the key number in bits 8 to 13, the code in bits 0 to 7.
constexpr uint16_t kTimedAnyCode = 0x4000;   // any code matches
constexpr uint16_t kTimedCountDown = 0x8000; // the item counts down

constexpr uint8_t kTimedDerived = 0x01;  // '@'
constexpr uint8_t kTimedHidden = 0x02;   // 'S'
constexpr uint8_t kTimedBase = 0x80;     // '%'

enum TimedKind : int { kTimedTotal = 4, kTimedTimeShare = 8, kTimedCount = 16, kTimedCountShare = 32, kTimedMean = 64 };

struct TimedCodeDef {
  std::string label;
  std::vector<uint16_t> items;
  uint8_t flags = 0;
  int kind = kTimedTotal;
  int decimals = 0;
  int from = 0, less = 0;  // the two definitions of '@'
};

struct TimedEntry {
  uint32_t time = 0, count = 0;
};

struct TimedCodesState {
  std::vector<TimedCodeDef> defs;  // definition d at d - 1 (d from 1)
  int skipped = 0;                 // lines that were no definition
  int channel = 0;                 // ZQ$STATS.SYS
  bool loaded = false;
};

TimedCodesState& timed_codes_state();
void timed_codes_reset();

// One definition line; false when the line is none (no '=' or no '|').
bool timed_code_parse(std::string_view line, TimedCodeDef& out);
// The definitions of a file's lines (at most 40).
void timed_codes_take(const std::vector<std::string>& lines);

// Reads DEFAULT.ISS and clears the station's counts; false when the counts
// file cannot be used (the definitions are kept, nothing is counted).
bool timed_codes_load();
void timed_codes_free();
// For a supervisor watching the stations: the definitions read and the
// counts file opened, no station's counts cleared; false when the counts
// file cannot be used.
bool timed_codes_watch();
// A station's shown rows appended to a line, 8 characters each: form 2
// their values, form 3 their headings (the labels' first 7 characters).
// The number of rows shown.
int timed_codes_row_texts(int station, std::string& destination, int form);
void timed_code_count(int key, int code, int32_t delta);
// The station's entries; false when they cannot be read.
bool timed_entries_read(int station, std::vector<TimedEntry>& out);
// Entry 0's time becomes the time since counting started and the derived
// definitions are computed; the base definition's number (0 entry 0).
int timed_codes_finish(std::vector<TimedEntry>& entries);
// The report lines of a station's counts, one a definition not left out:
// form 1 label and value, 2 the values, 3 the values in 7 characters.
int timed_codes_report(int station, std::vector<std::string>& lines, int form);
// The report of entries already read (finished).
std::vector<std::string> timed_report_lines(const std::vector<TimedEntry>& entries, int base, int form);

std::string time_text(int64_t seconds, int width);
std::string number_text(double value, int width, int decimals);

}  // namespace zq
