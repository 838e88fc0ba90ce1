// Time zones and their helpers: the time-zone table TIMEZONE.TBL (which
// zone a telephone number calls into, and whether it may be called), the
// week and day arithmetic of the schedules, the hour-of-week masks of
// sample records, and the station's random sources.
//
// TIMEZONE.TBL, in the installation directory, little-endian (made by
// tools/zqtz from its text source):
//   0   4  "ZQTZ"
//   4   2  version, 1
//   6   2  number of prefix entries P (0 to 4096)
//   8   2  number of zone records Z (0 to 255)
//   10  2  the default prefix entry (1 to P, 0 none): taken when no prefix
//          of the table begins the number
//   12  4  0
//   16     P prefix entries of 20 bytes, sorted by their prefix text:
//            0 16  prefix digits, zero-padded (1 to 16 digits)
//           16  1  zone index, 1 to Z
//           17  1  callable flag: 0 numbers with this prefix may not be called
//           18  2  0
//   16+20P Z zone records of 28 bytes:
//            0  2  zone id
//            2  2  zone code (0 none)
//            4  4  offset in seconds from the servers' own zone (signed)
//            8 20  name, zero-padded
// The file is the whole of it: a file of another length, a prefix that is
// not digits, out of order or repeated, or a zone index out of range is a
// damaged table, said with the file's name and the field, and not used.
//
// Times: a time value is the local date and time counted in seconds since
// 1970-01-01 00:00 (a Thursday). A record's local time is the server's now
// plus its zone's offset; its time key in the sorted lists is that local
// time less the offset again (the server's clock).
//
// Random sources: skip_rand is the station's one source of 15-bit draws
// (list levels, tie-breaks, random keys, the server's weighted choices),
// seeded from the clock and the process at first use or by skip_srand
// (tests, repeatable runs). A PinnedRandom is a generator of its own whose
// draws depend only on its seed, on every machine and library: a number
// bank replays its draws with one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr const char* kTimeZoneFile = "TIMEZONE.TBL";
constexpr int kTzHeader = 16, kTzPrefixSize = 20, kTzZoneSize = 28;
constexpr int kTzPrefixDigits = 16, kTzNameLength = 20;
constexpr int kTzMaxPrefixes = 4096, kTzMaxZones = 255;
constexpr int kSecondsDay = 86400, kSecondsWeek = 7 * kSecondsDay;

struct TimeZone {
  uint16_t id = 0, code = 0;
  int32_t offset = 0;  // seconds
  std::string name;
};
struct PrefixEntry {
  std::string digits;
  uint8_t zone = 0;      // 1-based index into the zones
  bool callable = true;
};
struct TimeZoneTable {
  std::vector<PrefixEntry> prefixes;  // sorted by digits
  std::vector<TimeZone> zones;
  int default_prefix = 0;             // 1-based, 0 none
};

struct ZonesState {
  uint32_t seed = 0;
  bool seeded = false;
  TimeZoneTable table;
  bool loaded = false;
};
ZonesState& zones_state();
void zones_reset();

// ---- The time-zone table ----
// The table from the file's bytes: empty when they make one, else the
// field that is wrong (with its entry number), and the table left empty.
std::string tz_parse(std::string_view bytes, TimeZoneTable& out);
// The file's bytes of a table (sorted by prefix on the way).
std::string tz_bytes(TimeZoneTable table);
// The table from its text source: "zone <id> <code> <+hh:mm> <name>",
// "prefix <digits> <zone id> [nocall]", "default <zone id> [nocall]",
// comments "##". Empty when it makes one, else "line n: what".
std::string tz_from_text(std::string_view text, TimeZoneTable& out);
// Loads TIMEZONE.TBL from the installation directory: true with a table
// (an empty one when there is no file); a damaged file is said, naming the
// file and the field, and gives the empty table (false).
bool tz_load();
void tz_free();
// The station runs in the system's own zone when TZ is not set: there is
// nothing to check.
void tz_env_check();

// The zone of a telephone number: the digits up to its first ';' (other
// characters dropped), the longest prefix of the table that begins them,
// else the default entry. 1 with both found; 0 (both null) when the job's
// flags do not ask for zones (bit 0x0001), the table is empty, or nothing
// matches.
constexpr uint16_t kJobFlagZones = 0x0001;
int PhonePrefixZone(std::string_view number, uint16_t job_flags, const TimeZone** zone,
                    const PrefixEntry** prefix);

// ---- Times ----
// The offset of the zone, or with none the current sub-sample's offset.
int32_t SubsampleTimeOffset(const TimeZone* zone);
// Now (the station's clock) plus that offset.
uint32_t SubsampleNow(const TimeZone* zone);
// Seconds since the start of the week (Sunday 00:00) of a time, 0 = now.
int32_t WeekSeconds(uint32_t time);
// Weekday of a time, 0 = Sunday.
int week_day(uint32_t time);
// The day number of a date: days from year 0 of the proleptic Gregorian
// calendar; of a time value, its date's.
int32_t DayNumber(int year, int month, int day);
int32_t day_number_of(uint32_t time);
// "h" or "h:mm" as seconds, -1 when it is not one.
int32_t parse_hhmm(std::string_view text);
// The hour-of-week mask of a record (24 bytes, byte h has bit d for hour h
// of weekday d): true when it allows the time. Empty or all zero allows all.
bool hour_mask_allows(std::string_view mask, uint32_t time);

// ---- Random sources ----
void skip_srand(uint32_t seed);
// 0 to 32767.
int skip_rand();
// A draw from 0 to n - 1 over the whole range (n up to 2^30), from two
// 15-bit draws when one is not enough.
uint32_t skip_rand_below(uint32_t n);

class PinnedRandom {
 public:
  explicit PinnedRandom(uint32_t seed) : state_(seed) {}
  // 0 to 32767.
  int next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_;
};

}  // namespace zq
