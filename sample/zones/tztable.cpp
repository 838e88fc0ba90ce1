// The time-zone table: its file, its text source and the prefix search.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "sample/files/smsfile.h"
#include "sample/zones/zones.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Converts a TimeZoneTable between three forms: the file's bytes, the text source and the
// structure in memory. tz_from_text builds the table line by line, tz_bytes writes it out, and
// tz_parse reads it back with a check on each field that later lookups rely on. Both readers fill
// a local table and move it to the caller's when the whole input is good. Zone and default indexes
// are 1-based throughout, with 0 for none, and prefixes stand in rising text order because
// PhonePrefixZone searches them by halves.
constexpr char kTzMagic[4] = {'Z', 'Q', 'T', 'Z'};
constexpr int kTzVersion = 1;

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Entries are counted from 0 in the loops and from 1 in the messages.
std::string entry_field(const char* what, size_t n) { return std::string(what) + " of entry " + std::to_string(n + 1); }

// Prefixes of digits in rising order; the default entry alone may have none.
std::string parse_prefixes(std::string_view b, size_t count, TimeZoneTable& t) {
  for (size_t i = 0; i < count; ++i) {
    // No bounds test is made here: tz_parse has already compared the file's length with its
    // counts.
    const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + kTzHeader + i * kTzPrefixSize;
    PrefixEntry e;
    size_t len = 0;
    while (len < kTzPrefixDigits && p[len]) ++len;
    // A prefix of the full 16 digits has no zero after it, so the length comes from the bounded
    // scan.
    e.digits.assign(reinterpret_cast<const char*>(p), len);
    bool the_default = static_cast<int>(i) + 1 == t.default_prefix && e.digits.empty();
    if (!the_default && !all_digits(e.digits)) return entry_field("the prefix", i);
    // Equal prefixes fail as well as falling ones, so repeats are caught here. Text order puts
    // "49" before "491" and "491" before "5". An empty default can pass only as the first entry,
    // since nothing sorts below it.
    if (i > 0 && e.digits <= t.prefixes.back().digits) return entry_field("the order of the prefix", i);
    // Stored unchecked for now: the zones are not read yet, and tz_parse tests the index once they
    // are.
    e.zone = p[16];
    e.callable = p[17] != 0;
    t.prefixes.push_back(e);
  }
  return {};
}

}  // namespace

std::string tz_parse(std::string_view b, TimeZoneTable& out) {
  out = TimeZoneTable{};
  const auto* u = reinterpret_cast<const unsigned char*>(b.data());
  // The size test must come first, as the compare and the header reads below need those bytes to
  // exist.
  if (b.size() < kTzHeader || std::memcmp(b.data(), kTzMagic, 4) != 0) return "its first bytes (not a time-zone table)";
  if (le_u16(u, 4) != kTzVersion) return "its version";
  size_t prefixes = le_u16(u, 6), zones = le_u16(u, 8);
  if (prefixes > kTzMaxPrefixes) return "the number of prefixes";
  if (zones > kTzMaxZones) return "the number of zones";
  // An exact match, so that extra bytes are refused like missing ones: 2 prefixes and 1 zone need
  // 16 + 40 + 28 = 84 bytes. The entry loops depend on it.
  if (b.size() != kTzHeader + prefixes * kTzPrefixSize + zones * kTzZoneSize) return "its length";
  TimeZoneTable t;
  t.default_prefix = le_u16(u, 10);
  // PhonePrefixZone uses this as an index without testing it again.
  if (t.default_prefix > static_cast<int>(prefixes)) return "the default prefix";
  if (std::string bad = parse_prefixes(b, prefixes, t); !bad.empty()) return bad;
  const unsigned char* z = u + kTzHeader + prefixes * kTzPrefixSize;
  for (size_t i = 0; i < zones; ++i, z += kTzZoneSize) {
    TimeZone zone{le_u16(z, 0), le_u16(z, 2), static_cast<int32_t>(le_u32(z, 4)), {}};
    size_t len = 0;
    while (len < kTzNameLength && z[8 + len]) ++len;
    zone.name.assign(reinterpret_cast<const char*>(z + 8), len);
    // An offset must be less than a whole day either way; 86400 itself is refused.
    if (zone.offset <= -kSecondsDay || zone.offset >= kSecondsDay) return entry_field("the offset of zone", i);
    t.zones.push_back(zone);
  }
  // Zero is refused too, because the lookup subtracts 1 from the index.
  for (size_t i = 0; i < t.prefixes.size(); ++i)
    if (t.prefixes[i].zone < 1 || t.prefixes[i].zone > t.zones.size()) return entry_field("the zone of the prefix", i);
  out = std::move(t);
  return {};
}

// Entries go out in the order the table holds them, and tz_parse accepts only rising prefixes, so
// the table must be sorted beforehand, as tz_from_text leaves it.
std::string tz_bytes(TimeZoneTable t) {
  // Starting from zeros supplies the padding of short prefixes and names and the reserved fields,
  // which are not written below.
  std::string out(kTzHeader + t.prefixes.size() * kTzPrefixSize + t.zones.size() * kTzZoneSize, '\0');
  auto* u = reinterpret_cast<unsigned char*>(out.data());
  std::memcpy(u, kTzMagic, 4);
  le_put_u16(u, 4, kTzVersion);
  le_put_u16(u, 6, static_cast<uint16_t>(t.prefixes.size()));
  le_put_u16(u, 8, static_cast<uint16_t>(t.zones.size()));
  le_put_u16(u, 10, static_cast<uint16_t>(t.default_prefix));
  for (size_t i = 0; i < t.prefixes.size(); ++i) {
    unsigned char* p = u + kTzHeader + i * kTzPrefixSize;
    std::memcpy(p, t.prefixes[i].digits.data(), std::min<size_t>(kTzPrefixDigits, t.prefixes[i].digits.size()));
    p[16] = t.prefixes[i].zone;
    p[17] = t.prefixes[i].callable ? 1 : 0;
  }
  unsigned char* z = u + kTzHeader + t.prefixes.size() * kTzPrefixSize;
  for (const TimeZone& zone : t.zones) {
    le_put_u16(z, 0, zone.id);
    le_put_u16(z, 2, zone.code);
    // A negative offset is stored as its two's complement bits, which tz_parse casts back to a
    // signed value.
    le_put_u32(z, 4, static_cast<uint32_t>(zone.offset));
    std::memcpy(z + 8, zone.name.data(), std::min<size_t>(kTzNameLength, zone.name.size()));
    z += kTzZoneSize;
  }
  return out;
}

namespace {

// "+h:mm", "-h:mm" or "h" as seconds; false when it is none.
bool signed_hhmm(std::string word, int32_t& out) {
  int sign = 1;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    sign = word[0] == '-' ? -1 : 1;
    word.erase(0, 1);
  }
  // The sign is taken off first because parse_hhmm accepts digits only; "-3:30" becomes -12600. A
  // lone sign leaves an empty word, which it refuses with -1.
  int32_t s = parse_hhmm(word);
  if (s < 0 || s >= kSecondsDay) return false;
  out = sign * s;
  return true;
}

// The result is a position counted from 1, the form PrefixEntry::zone holds, not the zone's id.
int zone_index(const TimeZoneTable& t, long id) {
  for (size_t i = 0; i < t.zones.size(); ++i)
    if (t.zones[i].id == id) return static_cast<int>(i) + 1;
  return 0;
}

// One line of the source: empty, or what is wrong with it.
std::string text_line(const std::string& line, TimeZoneTable& t, std::vector<std::string>& pending_default) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "zone") {
    // When a read fails, the fields after it keep their starting values. A short line is thus
    // refused by code still being -1 or by the empty offset.
    long id = -1, code = -1;
    std::string offset, name;
    in >> id >> code >> offset >> std::ws;
    // Takes the rest of the line, so a name may contain spaces; tz_bytes cuts it to 20 bytes.
    std::getline(in, name);
    TimeZone z{static_cast<uint16_t>(id), static_cast<uint16_t>(code), 0, name};
    if (id < 0 || id > 65535 || code < 0 || code > 65535 || !signed_hhmm(offset, z.offset))
      return "zone <id> <code> <+hh:mm> <name>";
    if (zone_index(t, id)) return "zone " + std::to_string(id) + " is there already";
    // The limit of 255 also lets each zone's index fit the uint8_t in PrefixEntry.
    if (t.zones.size() >= kTzMaxZones) return "too many zones";
    t.zones.push_back(z);
    return {};
  }
  if (word == "prefix" || word == "default") {
    std::string digits, flag;
    long id = -1;
    if (word == "prefix") in >> digits;
    in >> id >> flag;
    // The id is turned into an index at once, so the zone line must stand above the lines that use
    // it.
    int zone = zone_index(t, id);
    if (word == "prefix" && (!all_digits(digits) || digits.size() > kTzPrefixDigits)) return "a prefix is 1 to 16 digits";
    if (!zone) return "no zone " + std::to_string(id) + " (a zone line comes first)";
    if (!flag.empty() && flag != "nocall") return "only \"nocall\" may follow the zone";
    if (word == "default") {
      if (!pending_default.empty()) return "a second default";
      // Holds the zone index and the flag as text until all prefixes are sorted; being non-empty
      // also marks that a default was given.
      pending_default = {std::to_string(zone), flag};
      return {};
    }
    for (const PrefixEntry& e : t.prefixes)
      if (e.digits == digits) return "the prefix " + digits + " is there already";
    if (t.prefixes.size() >= kTzMaxPrefixes) return "too many prefixes";
    t.prefixes.push_back(PrefixEntry{digits, static_cast<uint8_t>(zone), flag.empty()});
    return {};
  }
  return "no line of this kind: " + word;
}

}  // namespace

std::string tz_from_text(std::string_view text, TimeZoneTable& out) {
  TimeZoneTable t;
  std::vector<std::string> pending_default;
  std::istringstream in{std::string(text)};
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // Accepts source files with CR LF line ends, where getline leaves the CR on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.rfind("##", 0) == 0) continue;
    if (std::string bad = text_line(line, t, pending_default); !bad.empty())
      return "line " + std::to_string(n) + ": " + bad;
  }
  // The source may list prefixes in any order; this gives the rising order that tz_parse demands.
  std::sort(t.prefixes.begin(), t.prefixes.end(),
            [](const PrefixEntry& a, const PrefixEntry& b) { return a.digits < b.digits; });
  // Done after the sort, so that the default is surely entry 1 and no later move can make
  // default_prefix point elsewhere.
  if (!pending_default.empty()) {
    // The default entry is a prefix of no digits' own: kept as an entry
    // that no number matches by its text (an empty prefix sorts first).
    t.prefixes.insert(t.prefixes.begin(), PrefixEntry{"", static_cast<uint8_t>(std::stoi(pending_default[0])),
                                                      pending_default[1].empty()});
    t.default_prefix = 1;
  }
  // Reached only when every line was good; after an error the caller's table is as it was, whereas
  // tz_parse empties it.
  out = std::move(t);
  return {};
}

}  // namespace zq
