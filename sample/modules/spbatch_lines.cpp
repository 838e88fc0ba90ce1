// SPBATCH's command files read into statements, and the tests, edits and
// report lines of one record.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/bytes.h"
#include "runtime/platform/dates.h"
#include "sample/dialog/record_dialog.h"
#include "sample/files/catifields.h"
#include "sample/modules/spbatch.h"
#include "shell/core/forms.h"

namespace zq {

namespace {

constexpr int kFieldParm = 15;

// Field: offset and width in the fixed part (0: a section or none).
struct FieldPlace {
  // Width 0 says the value is not in the fixed part; the section is then set for fields that are a
  // whole section of the record.
  int at, width, section;
};
// Indexed by field number, so the order must match the lines of message 2754. Field 2, for
// example, is the two bytes at 138. Field 15 has no place here because its items are handled one
// by one.
constexpr FieldPlace kPlaces[19] = {
    {106, 1, 0}, {107, 1, 0}, {138, 2, 0}, {108, 1, 0}, {109, 1, 0}, {134, 2, 0}, {0, 0, 0},
    {0, 0, kSecComm}, {0, 0, kSecAttr}, {0, 0, kSecAppt}, {0, 0, kSecQuota}, {142, 4, 0}, {146, 4, 0},
    {140, 2, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {168, 2, 0}, {0, 0, 0}};

bool is_time_field(int f) { return f == 11 || f == 12; }
// Any number up to 5 qualifies, negative ones included, so callers check for a field below 0
// first.
bool is_number_field(int f) { return f <= 5 || f == 13 || f == 17; }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool starts_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && lower(std::string(s.substr(0, prefix.size()))) == lower(std::string(prefix));
}

// The lines of the text, joined where a line ends in '\' or '~'.
std::vector<std::pair<int, std::string>> joined_lines(std::string_view text) {
  // Each entry pairs the joined text with the number of its first physical line, which is the
  // number the fault messages give. A '\' joins the next line as it stands; a '~' also drops that
  // line's leading blanks.
  std::vector<std::pair<int, std::string>> out;
  std::string now;
  int first = 0, n = 0;
  bool going_on = false;
  size_t at = 0;
  // The limit is inclusive, so the text after the last newline counts as a line, even when it is
  // empty.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    at = end + 1;
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!going_on) {
      now.clear();
      first = n;
    }
    // The byte 1 at the end of the text so far records that the join was made by '~'. For "ab~"
    // followed by "  cd" the text is "ab" plus the mark, then the mark and the two blanks go and
    // "abcd" results.
    bool tilde = going_on && !now.empty() && now.back() == '\x01';
    if (tilde) {
      now.pop_back();
      line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
    }
    now += line;
    going_on = !now.empty() && (now.back() == '\\' || now.back() == '~');
    if (going_on) {
      char c = now.back();
      now.pop_back();
      if (c == '~') now += '\x01';
      // When the last line asks for a continuation there is nothing to join, so it falls through
      // and is stored as it is, with a left-over mark removed.
      if (at <= text.size()) continue;
    }
    if (!now.empty() && now.back() == '\x01') now.pop_back();
    out.emplace_back(first, now);
    going_on = false;
  }
  return out;
}

std::vector<std::string> parm_names() {
  std::vector<std::string> out;
  // The position plus one is the item number that parse_line stores.
  for (int k = 0; k < 21; ++k) out.push_back(msg_line(kMsgParmLabels, k));
  return out;
}

// One "#" line parsed; false with why when it names nothing it may.
bool parse_line(const std::string& text, const std::vector<std::string>& names, BatchLine& out, std::string& why) {
  out.name.clear();
  if (starts_nocase(text, "#refnum=")) {
    // The line number is left at 0 in every result here, and spbatch_read fills it in afterwards.
    out = BatchLine{kBatchRefnum, 0, "#refnum", text.substr(8), 0};
    return true;
  }
  if (starts_nocase(text, "#index=")) {
    std::string rest = text.substr(7);
    size_t eq = rest.find('=');
    char* end = nullptr;
    long n = std::strtol(rest.c_str(), &end, 10);
    // The number must run right up to the second '=': "#index=3=SMITH" gives index 3 and the value
    // "SMITH", while "#index=3x=SMITH" is refused.
    if (eq == std::string::npos || end != rest.c_str() + eq || n < 0 || n > 99) return why = "#index=<index>=<values>", false;
    out = BatchLine{kBatchIndex, static_cast<int>(n), "#index", rest.substr(eq + 1), 0};
    return true;
  }
  if (starts_nocase(text, "#data(")) {
    size_t close = text.find(")=");
    char* end = nullptr;
    long n = std::strtol(text.c_str() + 6, &end, 10);
    // The same check against the closing bracket: in "#data(12)=yes" the number ends at position
    // 8, where ")=" begins, giving field 12 and the value "yes".
    if (close == std::string::npos || end != text.c_str() + close || n < 1 || n > 999)
      return why = "#data(<field 1 to 999>)=<value>", false;
    out = BatchLine{kBatchData, static_cast<int>(n), "#data(" + std::to_string(n) + ")", text.substr(close + 2), 0};
    return true;
  }
  int best = -1;
  // The longest name that fits wins, so a name that is the beginning of another does not catch the
  // longer one's lines. The names must carry the '#' themselves, since the text compared starts
  // with it.
  for (size_t k = 0; k < names.size(); ++k)
    if (!names[k].empty() && starts_nocase(text, names[k]) && (best < 0 || names[k].size() > names[static_cast<size_t>(best)].size()))
      best = static_cast<int>(k);
  // At least one character has to follow the name; the checks on text[name.size()] below depend on
  // it.
  if (best < 0 || text.size() <= names[static_cast<size_t>(best)].size()) return why = "no field " + text.substr(0, 30), false;
  const std::string& name = names[static_cast<size_t>(best)];
  // Skips the character after the name, which must prove to be '(' for field 15 and '=' for the
  // others.
  std::string value = text.substr(name.size() + 1);
  out = BatchLine{best, 0, name, value, 0};
  if (best == kFieldParm) {
    size_t close = value.find(")=");
    if (text[name.size()] != '(' || close == std::string::npos) return why = name + "(<item>)=<value>", false;
    std::string item = value.substr(0, close);
    std::vector<std::string> items = parm_names();
    int n = 0;
    // Labels are compared without regard to case, and an empty label is never matched.
    for (size_t k = 0; k < items.size(); ++k)
      if (!items[k].empty() && lower(items[k]) == lower(item)) n = static_cast<int>(k) + 1;
    // Only these items have an agreed form of value; the rest are refused here, so the later code
    // does not meet them.
    if (n != 1 && n != 3 && n != 11 && n != 14 && n != 17) return why = "no item " + item + " to work on", false;
    out.item = n;
    out.name = name + "(" + item + ")";
    out.value = value.substr(close + 2);
  } else if (text[name.size()] != '=') {
    return why = name + "=<value>", false;
  }
  return true;
}

// A time value as the statement takes it: ranges for a Select, a time
// (after "D" or "I" a date) for an Edit.
bool time_value_valid(const std::string& word, const std::string& value, std::string& why) {
  // The time 0 is only a probe. The result may be false because 0 lies in no range, so an empty
  // reason is what shows that the ranges are well formed.
  if (lower(word) == "select") return spbatch_time_in(value, 0, &why) || why.empty();
  std::string t = value;
  t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
  // The rule letter is removed before the check, because only the date behind it can be parsed.
  if (!t.empty() && (std::toupper(static_cast<unsigned char>(t[0])) == 'D' || std::toupper(static_cast<unsigned char>(t[0])) == 'I'))
    t.erase(0, 1);
  // A blank value is valid: an Edit clears the time with it.
  if (t.find_first_not_of(' ') == std::string::npos || dialog_time_value(t) != 0) return true;
  why = "no date and time: " + value;
  return false;
}

}  // namespace

// A line starting with '#' belongs to the latest statement, one starting with '*' is a comment,
// and any other line that is not blank opens a new statement with its whole trimmed text as the
// word.
std::vector<BatchStatement> spbatch_read(std::string_view text, const std::vector<std::string>& names,
                                         std::vector<std::string>& faults) {
  std::vector<BatchStatement> out;
  for (auto& [n, line] : joined_lines(text)) {
    std::string t = line;
    t.erase(0, std::min(t.size(), t.find_first_not_of(" \t")));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    if (t.empty() || t[0] == '*') continue;
    if (t[0] != '#') {
      out.push_back(BatchStatement{t, n, {}});
      continue;
    }
    BatchLine l;
    std::string why;
    if (out.empty()) {
      faults.push_back("line " + std::to_string(n) + ": a field line before any statement");
      continue;
    }
    if (!parse_line(t, names, l, why)) {
      faults.push_back("line " + std::to_string(n) + ": " + why);
      continue;
    }
    // Set only now, because parse_line replaces the whole BatchLine.
    l.line = n;
    // The check is made here and not in parse_line because it depends on the word of the statement
    // the line belongs to.
    if (l.field >= 0 && is_time_field(l.field) && !time_value_valid(out.back().word, l.value, why)) {
      faults.push_back("line " + std::to_string(n) + ": " + why);
      continue;
    }
    auto& lines = out.back().lines;
    if (l.field == kBatchData && std::count_if(lines.begin(), lines.end(), [](const BatchLine& x) { return x.field == kBatchData; }) >= kBatchDataLimit) {
      faults.push_back("line " + std::to_string(n) + ": more than 50 #data lines in one statement");
      continue;
    }
    lines.push_back(l);
  }
  return out;
}

// ---- Values ----

bool spbatch_number_in(std::string_view list, uint32_t value) {
  size_t at = 0;
  while ((at = list.find_first_of("0123456789", at)) != std::string_view::npos) {
    // Adding digits stops once the value reaches the 32-bit maximum, which keeps the 64-bit sum
    // from overflowing; the digits left are skipped as part of the same number.
    uint64_t a = 0, b = 0;
    while (at < list.size() && std::isdigit(static_cast<unsigned char>(list[at])) && a < 0xFFFFFFFFull) a = a * 10 + static_cast<uint64_t>(list[at++] - '0');
    while (at < list.size() && std::isdigit(static_cast<unsigned char>(list[at]))) ++at;
    b = a;
    // The '/' makes a range only with a digit right behind it. In "5/8,12" the value 7 lies within
    // 5 to 8 and passes, and 12 stands for itself. A range such as "8/5" matches nothing.
    if (at + 1 < list.size() && list[at] == '/' && std::isdigit(static_cast<unsigned char>(list[at + 1]))) {
      ++at;
      b = 0;
      while (at < list.size() && std::isdigit(static_cast<unsigned char>(list[at])) && b < 0xFFFFFFFFull) b = b * 10 + static_cast<uint64_t>(list[at++] - '0');
      while (at < list.size() && std::isdigit(static_cast<unsigned char>(list[at]))) ++at;
    }
    if (value >= a && value <= b) return true;
  }
  return false;
}

namespace {

std::string trimmed(std::string_view s) {
  std::string t(s);
  t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// A time of a range's side: 0 for an empty side; false when it is none.
bool side_time(const std::string& text, bool end_of_day, uint32_t& out) {
  out = 0;
  if (text.empty()) return true;
  // The parser's 0 stands for text that is no time, so it can't be passed on as a value.
  out = dialog_time_value(text);
  if (out == 0) return false;
  // An end given as a date without a clock time is moved on by 86399 seconds, one less than a day,
  // so that the whole day counts.
  if (end_of_day && text.find(':') == std::string::npos) out += 86399;
  return true;
}

}  // namespace

bool spbatch_time_in(std::string_view ranges, uint32_t time, std::string* why) {
  if (why) why->clear();
  // A match does not end the loop: later ranges are still parsed, so a bad one is reported
  // whatever the time is.
  bool in = false;
  size_t at = 0;
  while (at <= ranges.size()) {
    size_t comma = ranges.find(',', at);
    if (comma == std::string_view::npos) comma = ranges.size();
    std::string item = trimmed(ranges.substr(at, comma - at));
    at = comma + 1;
    // Empty items are passed over, so an empty list matches no time and gives no reason either.
    if (item.empty()) continue;
    size_t dash = item.find('-');
    // Without a dash the same text serves as both ends, and a date alone therefore covers its day
    // from the start to the last second.
    std::string from = trimmed(item.substr(0, dash)), to = dash == std::string::npos ? from : trimmed(item.substr(dash + 1));
    uint32_t a = 0, b = 0;
    if (!side_time(from, false, a) || !side_time(to, true, b)) {
      if (why) *why = "no date and time: " + item;
      return false;
    }
    // An empty end leaves the range open upwards. An empty start is already 0, so "-" alone takes
    // in every time.
    if (b == 0) b = 0xFFFFFFFFu;
    if (b < a) {
      if (why) *why = "a range that ends before it begins: " + item;
      return false;
    }
    in = in || (time >= a && time <= b);
  }
  return in;
}

namespace {

// Only for fields that have a width in kPlaces; callers check that, since a width of 0 would be
// read as four bytes.
uint32_t fixed_value(SMSDesc& d, int field) {
  const FieldPlace& p = kPlaces[field];
  if (p.width == 1) return static_cast<unsigned char>(d.rec[static_cast<size_t>(p.at)]);
  if (p.width == 2) return rec_u16(d, p.at);
  return rec_u32(d, p.at);
}

std::string section(SMSDesc& d, int n) {
  std::string s;
  SMSFileRec(d, n, s);
  return s;
}

std::vector<std::string> tokens(const std::string& s, const char* separators) {
  std::vector<std::string> out;
  size_t at = 0;
  // Runs of separators count as one, so no token is ever empty.
  while ((at = s.find_first_not_of(separators, at)) != std::string::npos) {
    size_t end = s.find_first_of(separators, at);
    out.push_back(s.substr(at, end == std::string::npos ? end : end - at));
    at = end;
  }
  return out;
}

// Item 3: "t[/c][(min[/max])]" entries separated by ','.
bool events_pass(const std::string& events, const std::string& value) {
  for (const std::string& e : tokens(value, ",")) {
    long t = std::strtol(e.c_str(), nullptr, 10), c = -1, lo = -1, hi = -1;
    size_t slash = e.find('/'), paren = e.find('(');
    // A slash before the bracket gives the second number; one inside belongs to the count.
    // "5/2(1/3)" asks for one to three entries with first byte 5 and second byte 2, "5(1/3)" for
    // the same count with any second byte.
    if (slash != std::string::npos && (paren == std::string::npos || slash < paren)) c = std::strtol(e.c_str() + slash + 1, nullptr, 10);
    if (paren != std::string::npos) {
      lo = std::strtol(e.c_str() + paren + 1, nullptr, 10);
      size_t s2 = e.find('/', paren);
      // A single number in the brackets is both least and most, so "5(2)" means exactly two.
      hi = s2 == std::string::npos ? lo : std::strtol(e.c_str() + s2 + 1, nullptr, 10);
    }
    long count = 0;
    // Entries are eight bytes long and an incomplete one at the end is not counted.
    for (size_t at = 0; at + 8 <= events.size(); at += 8)
      if (static_cast<unsigned char>(events[at]) == t && (c < 0 || static_cast<unsigned char>(events[at + 1]) == c)) ++count;
    // Without a count one entry is enough. With "(0)" the test passes only when there is none. One
    // passing alternative decides the whole line.
    if (lo < 0 ? count > 0 : count >= lo && count <= hi) return true;
  }
  return false;
}

// Item 11: pairs "k=v": key k has value v, or v is 0 and k is absent.
bool pairs_pass(const std::string& pairs, const std::string& value) {
  for (const std::string& p : tokens(value, " ,")) {
    size_t eq = p.find('=');
    if (eq == std::string::npos) continue;
    long k = std::strtol(p.c_str(), nullptr, 10), v = std::strtol(p.c_str() + eq + 1, nullptr, 10);
    bool found = false;
    for (size_t at = 0; at + 2 <= pairs.size(); at += 2) {
      if (static_cast<unsigned char>(pairs[at]) != k) continue;
      found = true;
      if (static_cast<unsigned char>(pairs[at + 1]) == v) return true;
    }
    // An absent key counts as 0, so "7=0" passes both for a stored 0 and for no key 7 at all.
    if (!found && v == 0) return true;
  }
  return false;
}

bool line_passes(SMSDesc& d, const BatchLine& l) {
  // The whole field must be equal, blanks and case included.
  if (l.field == kBatchData) return cati_field(section(d, kSecCati), l.item) == l.value;
  if (l.field < 0 || l.field > 18) return true;
  if (is_number_field(l.field)) return spbatch_number_in(l.value, fixed_value(d, l.field));
  if (is_time_field(l.field)) return spbatch_time_in(l.value, fixed_value(d, l.field));
  if (l.field == 8) {
    // The stored attributes may be separated by ',' or '|', the wanted ones by ','. One in common
    // is enough.
    std::vector<std::string> have = tokens(section(d, kSecAttr), ",|");
    for (const std::string& a : tokens(l.value, ","))
      if (std::find(have.begin(), have.end(), a) != have.end()) return true;
    return false;
  }
  if (l.field == kFieldParm) {
    std::string parm = section(d, kSecParm), item = parm_get(parm, static_cast<uint16_t>(l.item));
    switch (l.item) {
      // Item 1 is compared with the reference in the record's fixed part, not with the item read
      // from the section.
      case 1: return spbatch_number_in(l.value, rec_u32(d, kRecReference));
      case 3: return events_pass(item, l.value);
      case 11: return pairs_pass(item, l.value);
      default: {
        std::vector<std::string> values = tokens(l.value, ",");
        // The item must equal one of the values exactly. An empty item never passes, because
        // tokens yields no empty value.
        return std::find(values.begin(), values.end(), item) != values.end();
      }
    }
  }
  return true;  // no test for the field
}

}  // namespace

bool spbatch_passes(SMSDesc& d, const std::vector<BatchLine>& tests) {
  // All lines must pass, so an empty list passes every record. Lines for #refnum and #index are
  // left out because select has already used them to find the record.
  for (const BatchLine& l : tests)
    if (l.field != kBatchRefnum && l.field != kBatchIndex && !line_passes(d, l)) return false;
  return true;
}

// ---- Edits ----

namespace {

uint32_t time_of_day(uint32_t t) { return t % 86400; }

// The time rule: "D" the date from the text, the old time of day; "I" the
// date from the text, the second time stamp's time of day; else the text.
bool edited_time(SMSDesc& d, const std::string& value, uint32_t old, uint32_t& out) {
  std::string text = trimmed(value);
  // An empty value clears the time and is a success, unlike text that can't be parsed.
  if (text.empty()) return out = 0, true;
  char rule = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (rule == 'D' || rule == 'I') {
    uint32_t day = dialog_time_value(trimmed(text.substr(1)));
    if (day == 0) return false;
    uint32_t keep = rule == 'D' ? time_of_day(old) : time_of_day(rec_u32(d, 146));
    // Takes the day's start and adds the time kept. With an old time of 200000, whose time of day
    // is 27200, and a date parsed as 867600, the result is 867600 - 3600 + 27200 = 891200.
    out = day - time_of_day(day) + keep;
    return true;
  }
  out = dialog_time_value(text);
  return out != 0;
}

// The value is cut to the field's width without a check, so the caller has to test the range
// first.
void set_fixed(SMSDesc& d, int field, uint32_t v) {
  const FieldPlace& p = kPlaces[field];
  if (p.width == 1) d.rec[static_cast<size_t>(p.at)] = static_cast<char>(v);
  else if (p.width == 2) rec_put_u16(d, p.at, static_cast<uint16_t>(v));
  else rec_put_u32(d, p.at, v);
}

std::string events_edit(std::string events, const std::string& value, std::string& fault) {
  // "n" then letters C, I or T each followed by a number.
  const char* p = value.c_str();
  char* end = nullptr;
  long n = std::strtol(p, &end, 10);
  // Entries are numbered from 1 and must already exist: with 24 bytes of events 1 to 3 are
  // accepted. Numbers under 1 are refused before the multiplication.
  if (end == p || n < 1 || static_cast<size_t>(n) * 8 > events.size()) {
    fault = "no event entry " + std::to_string(n);
    return events;
  }
  // Points into the function's own copy of the events, whose length does not change below. For
  // "2C7I300" it stands at byte 8, byte 1 of the entry becomes 7 and bytes 6 and 7 hold 300.
  auto* e = reinterpret_cast<unsigned char*>(events.data() + (n - 1) * 8);
  for (p = end; *p;) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
    long v = std::strtol(p, &end, 10);
    // A letter with no number behind it ends the reading, and the changes made up to there are
    // kept.
    if (end == p) break;
    p = end;
    if (letter == 'T') e[0] = static_cast<unsigned char>(v);
    else if (letter == 'C') e[1] = static_cast<unsigned char>(v);
    else if (letter == 'I') le_put_u16(e, 6, static_cast<uint16_t>(v));
  }
  return events;
}

std::string pairs_edit(std::string pairs, const std::string& value) {
  for (const std::string& p : tokens(value, " ,")) {
    size_t eq = p.find('=');
    if (eq == std::string::npos) continue;
    long k = std::strtol(p.c_str(), nullptr, 10), v = std::strtol(p.c_str() + eq + 1, nullptr, 10);
    bool set = false;
    for (size_t at = 0; at + 2 <= pairs.size(); at += 2)
      if (static_cast<unsigned char>(pairs[at]) == k) {
        pairs[at + 1] = static_cast<char>(v);
        set = true;
      }
    // A new key is added only with a value other than 0, since an absent key already means 0 to
    // the tests. A key that exists keeps its place and is set to 0.
    if (!set && v != 0) pairs += std::string{static_cast<char>(k), static_cast<char>(v)};
  }
  return pairs;
}

}  // namespace

std::vector<std::string> spbatch_edit(SMSDesc& d, const std::vector<BatchLine>& edits, std::vector<std::string>& faults) {
  std::vector<std::string> log;
  std::array<std::string, 10> sections{};
  // All sections are copied out first. The lines change the copies, so several lines for one
  // section build on each other, while the fixed fields are changed in the record at once.
  for (int n = 1; n <= kSmsSections; ++n) sections[static_cast<size_t>(n)] = section(d, n);
  auto changed = [&](const BatchLine& l, const std::string& old, const std::string& now) {
    // A line that leaves the value as it was is not logged.
    if (old != now) log.push_back(l.name + ": " + old + " -> " + now);
  };
  for (const BatchLine& l : edits) {
    std::string fault;
    if (l.field == kBatchData) {
      std::vector<std::string> f;
      std::string cati = sections[kSecCati];
      size_t at = 0;
      // Splits the data at each ';', keeping empty fields so that positions stay right. Setting
      // field 5 in "a;;c;" gives the pieces a, empty, c, and after growing to five the text
      // "a;;c;;x" for the value x.
      while (at <= cati.size()) {
        size_t end = cati.find(';', at);
        if (end == std::string::npos) end = cati.size();
        f.push_back(cati.substr(at, end - at));
        at = end + 1;
      }
      // A closing ';' ends the last field and does not begin another, so the empty piece it
      // produced is removed.
      if (!cati.empty() && cati.back() == ';') f.pop_back();
      if (f.size() < static_cast<size_t>(l.item)) f.resize(static_cast<size_t>(l.item));
      std::string old = f[static_cast<size_t>(l.item - 1)];
      f[static_cast<size_t>(l.item - 1)] = l.value;
      std::string now;
      for (size_t k = 0; k < f.size(); ++k) now += (k ? ";" : "") + f[k];
      sections[kSecCati] = now;
      changed(l, old, l.value);
    } else if (l.field >= 0 && l.field <= 18 && (is_number_field(l.field) && l.field != 17)) {
      char* end = nullptr;
      unsigned long v = std::strtoul(l.value.c_str(), &end, 10);
      uint32_t limit = kPlaces[l.field].width == 1 ? 255u : 65535u;
      // The limit follows the field's width, and field 0, the list number, goes no higher than 33.
      // A value out of range is a fault and the field stays as it was.
      if (end == l.value.c_str() || v > limit || (l.field == 0 && v > 33)) fault = l.name + ": " + l.value + " does not fit";
      else {
        // Logged before the store, because the old value is read from the record itself.
        changed(l, std::to_string(fixed_value(d, l.field)), std::to_string(v));
        set_fixed(d, l.field, static_cast<uint32_t>(v));
      }
    } else if (l.field >= 0 && l.field <= 18 && is_time_field(l.field)) {
      uint32_t old = fixed_value(d, l.field), now = 0;
      if (!edited_time(d, l.value, old, now)) fault = l.name + ": no date and time " + l.value;
      else {
        changed(l, time_text(old), time_text(now));
        set_fixed(d, l.field, now);
      }
    } else if (l.field >= 7 && l.field <= 10) {
      int n = kPlaces[l.field].section;
      changed(l, sections[static_cast<size_t>(n)], l.value);
      // The text replaces the whole section; nothing of the old one is merged in.
      sections[static_cast<size_t>(n)] = l.value;
    } else if (l.field == kFieldParm) {
      std::string& parm = sections[kSecParm];
      std::string item = parm_get(parm, static_cast<uint16_t>(l.item)), now = item;
      if (l.item == 1) {
        unsigned long v = std::strtoul(l.value.c_str(), nullptr, 10);
        changed(l, std::to_string(rec_u32(d, kRecReference)), std::to_string(v));
        rec_put_u32(d, kRecReference, static_cast<uint32_t>(v));
        // The reference lives in the fixed part, so the section's copy needs no change and the
        // steps for the other items are skipped.
        continue;
      }
      if (l.item == 3) now = events_edit(item, l.value, fault);
      else if (l.item == 11) now = pairs_edit(item, l.value);
      else now = l.value;
      // Items 3 and 11 hold binary bytes, so the log only says that the item changed. With a fault
      // the item is not stored.
      if (fault.empty() && now != item) {
        log.push_back(l.name + " changed");
        parm = parm_set(parm, static_cast<uint16_t>(l.item), now);
      }
    }
    if (!fault.empty()) faults.push_back("line " + std::to_string(l.line) + ": " + fault);
  }
  // The record gets its sections back from the copies, the unchanged ones too, with section 1 put
  // last. Writing it to the file is left to the caller.
  SMSBlankRec(d);
  for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 1}) sms_section_put(d, n, sections[static_cast<size_t>(n)]);
  return log;
}

std::string spbatch_report(SMSDesc& d, uint32_t record, const std::vector<BatchLine>& fields) {
  // The line starts with the record number and then adds a name and value per field, such as "57=
  // #data(3)=yes".
  std::string out = std::to_string(record) + "=";
  for (const BatchLine& l : fields) {
    std::string v;
    if (l.field == kBatchData) v = cati_field(section(d, kSecCati), l.item);
    else if (l.field == kFieldParm) {
      std::string item = parm_get(section(d, kSecParm), static_cast<uint16_t>(l.item));
      if (l.item == 1) v = std::to_string(rec_u32(d, kRecReference));
      else if (l.item == 3) {
        for (size_t at = 0; at + 8 <= item.size(); at += 8) {
          const auto* e = reinterpret_cast<const unsigned char*>(item.data() + at);
          // An event entry is byte 0 after T, byte 1 after C, a four-byte time at 2 and a two-byte
          // number at 6 after I; commas separate the entries.
          v += (at ? "," : "") + dialog_time_text(le_u32(e, 2)) + "T" + std::to_string(e[0]) + "C" + std::to_string(e[1]) +
               "I" + std::to_string(le_u16(e, 6));
        }
      } else if (l.item == 11) {
        for (size_t at = 0; at + 2 <= item.size(); at += 2)
          v += (at ? " " : "") + std::to_string(static_cast<unsigned char>(item[at])) + "=" +
               std::to_string(static_cast<unsigned char>(item[at + 1]));
      } else {
        v = item;
      }
    } else if (l.field >= 7 && l.field <= 10) v = section(d, kPlaces[l.field].section);
    else if (l.field >= 0 && l.field <= 18 && is_time_field(l.field)) v = dialog_time_text(fixed_value(d, l.field));
    else if (l.field >= 0 && l.field <= 18 && kPlaces[l.field].width) v = std::to_string(fixed_value(d, l.field));
    else continue;
    // Fields that have no value to show are left by the continue above and do not appear, not even
    // by name.
    out += " " + l.name + "=" + v;
  }
  return out;
}

}  // namespace zq
