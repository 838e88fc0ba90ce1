// The readable form of the compiled sample specification.
#include <map>
#include <sstream>

#include "comms/schedule/vsm.h"
#include "sample/zones/zones.h"

namespace zq {

namespace {

// The "name value" pairs of a line after its word.
using Pairs = std::map<std::string, std::string>;

// Splits the rest of a line into pairs and returns false for a name with no value after it. A name
// given twice keeps its last value. "action" swallows the remainder of the line, so it has to be
// the last field: "outcome 24 action call back later" gives one pair and the text "call back
// later".
bool read_pairs(std::istringstream& in, Pairs& out, std::string& rest_of_action) {
  std::string name, value;
  while (in >> name) {
    if (name == "action") {
      std::getline(in >> std::ws, rest_of_action);
      return true;
    }
    if (!(in >> value)) return false;
    out[name] = value;
  }
  return true;
}

// Reads the fields of one line. Each getter erases the pair it has read, so whatever finish()
// still finds is a field this kind of line does not have. A getter returns a value even when it is
// bad; the caller must return finish() to report it.
struct Reader {
  Pairs pairs;
  std::string bad;

  // The absent value is returned as it is and not held against low and high.
  long number(const char* name, long low, long high, long absent = 0) {
    auto it = pairs.find(name);
    if (it == pairs.end()) return absent;
    char* end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 10);
    // The first test catches text without digits, the second anything left after the number, such
    // as "12x".
    if (end == it->second.c_str() || *end || v < low || v > high) fail(name);
    pairs.erase(it);
    return v;
  }
  // A time of h:mm or a signed one; "0" is 0.
  int32_t seconds(const char* name, bool may_be_negative = false) {
    auto it = pairs.find(name);
    if (it == pairs.end()) return 0;
    std::string t = it->second;
    int sign = 1;
    // The sign comes off before parsing because a negative result of parse_hhmm means failure
    // here. "-0:30" is parsed as "0:30" and then negated.
    if (may_be_negative && !t.empty() && t[0] == '-') sign = -1, t.erase(0, 1);
    int32_t s = parse_hhmm(t);
    if (s < 0) fail(name);
    pairs.erase(it);
    return sign * s;
  }
  uint8_t days(const char* name) {
    auto it = pairs.find(name);
    // A slot without weekdays is open on all seven: 127 is bits 0 to 6.
    if (it == pairs.end()) return 127;
    uint8_t mask = weekdays(it->second);
    if (!mask) fail(name);
    pairs.erase(it);
    return mask;
  }
  void fail(const std::string& name) {
    // Only the first fault of a line is kept, so later checks can't hide the one that caused them.
    if (bad.empty()) bad = "the value of " + name;
  }
  std::string finish() {
    if (bad.empty() && !pairs.empty()) bad = "no field " + pairs.begin()->first + " here";
    return bad;
  }

  static int weekday(const std::string& s) {
    static const char* const kDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    std::string low;
    for (char c : s) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int d = 0; d < 7; ++d)
      if (low == kDays[d]) return d;
    return -1;
  }
  // Turns the list into a mask with bit 0 for Sunday, or 0 when some part is not a weekday.
  // "Mon-Fri" sets bits 1 to 5 and gives 62.
  static uint8_t weekdays(const std::string& text) {
    if (text == "all" || text == "All" || text == "ALL") return 127;
    uint8_t mask = 0;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
      size_t dash = part.find('-');
      int a = weekday(part.substr(0, dash)), b = dash == std::string::npos ? a : weekday(part.substr(dash + 1));
      // Ranges do not wrap past Saturday: "Fri-Mon" is 5 to 1 and refused, and has to be written
      // "Fri-Sat,Sun-Mon". An unknown second day is -1 and caught by the same comparison.
      if (a < 0 || b < a) return 0;
      for (int d = a; d <= b; ++d) mask = static_cast<uint8_t>(mask | (1u << d));
    }
    return mask;
  }
};

std::string group_line(Reader& r, uint16_t number, VsmSpec& spec) {
  VsmGroup g;
  g.number = number;
  g.tries_limit = static_cast<uint16_t>(r.number("tries", 0, 65535));
  g.calls_limit = static_cast<uint16_t>(r.number("calls", 0, 65535));
  g.next_after_tries = static_cast<uint16_t>(r.number("nexttries", 0, 65535));
  g.next_after_calls = static_cast<uint16_t>(r.number("nextcalls", 0, 65535));
  g.next_group = static_cast<uint16_t>(r.number("next", 0, 255));
  g.out_of_slot_delay = r.seconds("outofslot");
  g.busy_delay = r.seconds("busy");
  g.noanswer_delay = r.seconds("noanswer");
  g.after_tries_delay = r.seconds("aftertries");
  // The group is added even when a field is bad, so that the lines after it find their group and
  // are checked for their own faults.
  spec.groups.push_back(g);
  return r.finish();
}

std::string slot_line(Reader& r, VsmGroup& g) {
  VsmSlot s;
  s.days = r.days("days");
  s.slot_class = static_cast<uint16_t>(r.number("class", 1, kSlotClasses - 1, 1));
  s.class_next = static_cast<uint16_t>(r.number("next", 0, kSlotClasses - 1));
  s.start = r.seconds("from");
  // seconds() gives 0 for a missing field, which would end the slot at midnight before it began.
  // Hence the test for presence and the day's end as default.
  s.end = r.pairs.count("to") ? r.seconds("to") : kSecondsDay;
  s.noanswer_delay = r.seconds("noanswer");
  s.busy_delay = r.seconds("busy");
  s.tries = static_cast<uint16_t>(r.number("tries", 0, 255));
  s.recall_delay = r.seconds("recall");
  s.retime_step = static_cast<uint32_t>(r.seconds("retime"));
  s.day_noanswers = static_cast<uint16_t>(r.number("daynoanswers", 0, 255));
  s.day_busies = static_cast<uint16_t>(r.number("daybusies", 0, 255));
  // Compared only when every field was readable, since a value that failed says nothing about the
  // order of the two times.
  if (r.bad.empty() && (s.start > s.end || s.end > kSecondsDay)) r.fail("from and to");
  g.slots.push_back(s);
  return r.finish();
}

// Takes the lines that belong to a group and puts them into the last one read. Any word one_line
// does not know ends up here too and is refused.
std::string group_entry(const std::string& word, Reader& r, VsmSpec& spec) {
  if (spec.groups.empty()) return "a " + word + " line before any group";
  VsmGroup& g = spec.groups.back();
  if (word == "slot") return slot_line(r, g);
  if (word == "timing") {
    // A braced list is evaluated from left to right in the order of the members. A second timing
    // line replaces the first as a whole.
    g.timing = VsmTiming{true, static_cast<uint8_t>(r.number("only", 0, 1)), r.seconds("early"),
                         r.seconds("reserve", true), r.seconds("late"), r.seconds("look"), r.seconds("early23")};
  } else if (word == "classrule") {
    g.class_rules.push_back({static_cast<uint16_t>(r.number("class", 0, kSlotClasses - 1)),
                             static_cast<uint16_t>(r.number("next", 0, kSlotClasses - 1)),
                             static_cast<uint16_t>(r.number("inclass", 0, 65535)),
                             static_cast<uint16_t>(r.number("total", 0, 65535))});
  } else if (word == "listchange") {
    // Without a group field the change applies to the group the line stands under.
    g.list_changes.push_back({static_cast<uint16_t>(r.number("group", 0, 255, g.number)),
                              static_cast<uint16_t>(r.number("task", 1, 32)), static_cast<uint16_t>(r.number("list", 0, 33)),
                              static_cast<uint16_t>(r.number("newgroup", 0, 255))});
  } else if (word == "remap") {
    g.remaps.push_back({static_cast<uint16_t>(r.number("task", 1, 32)), static_cast<uint16_t>(r.number("value", 0, 255))});
  } else {
    return "no line of this kind: " + word;
  }
  return r.finish();
}

std::string subsample_line(Reader& r, std::istringstream& in, VsmSpec& spec) {
  VsmSubsample s;
  long id = -1;
  // The id has no name before it, so it must leave the stream before read_pairs starts pairing
  // words.
  if (!(in >> id) || id < 0 || id > 255) return "subsample <id 0 to 255> ...";
  s.id = static_cast<uint16_t>(id);
  std::string rest;
  if (!read_pairs(in, r.pairs, rest)) return "a field without its value";
  s.offset = r.seconds("offset", true);
  s.group = static_cast<uint16_t>(r.number("group", 0, 255));
  s.fixed_weight = static_cast<uint16_t>(r.number("weight", 0, 32767));
  if (auto it = r.pairs.find("weights"); it != r.pairs.end()) {
    std::istringstream w(it->second);
    std::string one;
    // The position in the list is the slot class, from 0 to 17. A shorter list leaves the
    // remaining classes at 0: "1,1" sets classes 0 and 1 only.
    for (size_t k = 0; std::getline(w, one, ','); ++k) {
      if (k >= kSlotClasses) return "more than 18 weights";
      s.weights[k] = static_cast<uint16_t>(std::strtol(one.c_str(), nullptr, 10));
    }
    r.pairs.erase(it);
  }
  spec.subsamples.push_back(s);
  return r.finish();
}

std::string rule_line(Reader& r, const std::string& action, VsmSpec& spec) {
  VsmRule p{static_cast<uint16_t>(r.number("outcome", 0, 255)), static_cast<uint16_t>(r.number("list", 0, 33)),
            static_cast<uint16_t>(r.number("status", 0, 255)), static_cast<uint16_t>(r.number("count", 0, 255)),
            r.number("consecutive", 0, 1) == 1, action};
  // Refused here because the record has room for 69 characters and rule_record would cut the rest
  // without a word.
  if (action.size() > kVsmActionLength) return "an action of more than 69 characters";
  spec.rules.push_back(p);
  return r.finish();
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A line's words and field names in lower case (the editor types the
// first letter of a line in capitals), the action text and the values as
// they are.
std::string words_lowered(const std::string& line) {
  // Rebuilds the line with single blanks, using name to tell whether the next word is a field name
  // or a value. "Slot Days Mon-Fri" becomes "slot days Mon-Fri".
  std::istringstream in(line);
  std::string out, word;
  bool name = true;
  for (int k = 0; in >> word; ++k) {
    // The first word, then names and values in turn; a subsample's id
    // stands before its pairs.
    if (k == 0) {
      word = lower(word);
      out = word;
      name = word != "group" && word != "subsample";
      continue;
    }
    out += ' ';
    if (!name) {
      out += word;
      name = true;
      continue;
    }
    word = lower(word);
    out += word;
    name = false;
    if (word == "action") {
      std::string rest;
      // The remainder is taken unsplit, so the capitals and inner blanks of the action text
      // survive.
      std::getline(in, rest);
      return out + rest;
    }
  }
  return out;
}

std::string one_line(const std::string& text, VsmSpec& spec) {
  std::string line = words_lowered(text);
  std::istringstream in(line);
  std::string word;
  in >> word;
  Reader r;
  // These two lines are handled before read_pairs because what follows their word is not a name
  // with a value.
  if (word == "separator") {
    std::string c;
    in >> c;
    if (c.size() != 1) return "separator <one character>";
    spec.separator = static_cast<unsigned char>(c[0]);
    return {};
  }
  if (word == "subsample") return subsample_line(r, in, spec);
  long group = 0;
  // The number is read only for a group line. For other words the condition stops at its first
  // half and the stream still stands before the pairs.
  if (word == "group" && (!(in >> group) || group < 1 || group > 255)) return "group <number 1 to 255> ...";
  std::string action;
  if (!read_pairs(in, r.pairs, action)) return "a field without its value";
  if (word == "group") return group_line(r, static_cast<uint16_t>(group), spec);
  if (word == "rule") return rule_line(r, action, spec);
  return group_entry(word, r, spec);
}

std::string head_line(const std::string& line, VsmTextReader& r) {
  std::istringstream head(line);
  std::string word, job, more;
  head >> word >> job;
  // The last test succeeds when a third word can be read, so extra text after the job name is a
  // fault.
  if (lower(word) != "vsm" || job.empty() || job.size() > 8 || (head >> more)) return "VSM <job> first";
  r.spec.job = job;
  // The name is kept as typed but compared without regard to case. With no job set in the reader,
  // any name will do.
  if (!r.job.empty() && lower(job) != lower(r.job)) return "the specification is of job " + job + ", not " + r.job;
  return {};
}

}  // namespace

bool vsm_text_comment(std::string_view line) {
  size_t at = line.find_first_not_of(' ');
  return at == std::string_view::npos || line.substr(at).starts_with("##") || line[at] == '*';
}

std::string vsm_text_line(VsmTextReader& r, std::string_view text) {
  std::string line(text);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (vsm_text_comment(line)) return {};
  // The flag is cleared even if the heading is bad. The fault is then reported once, and the
  // following lines are checked as ordinary lines and not as further headings.
  if (r.first) {
    r.first = false;
    return head_line(line, r);
  }
  return one_line(line, r.spec);
}

std::string vsm_text_end(const VsmTextReader& r) {
  // Still set only when no line but comments and blanks was read.
  if (r.first) return "empty";
  if (r.spec.groups.empty()) return "no group";
  return {};
}

// Goes on after a faulty line to collect all the faults, then asks vsm_text_end only if there were
// none. Unlike vsm_parse, it leaves out untouched on failure.
std::string vsm_from_text(std::string_view text, VsmSpec& out) {
  VsmTextReader r;
  std::istringstream in{std::string(text)};
  std::string line, faults;
  // n counts blank and comment lines as well, so the number matches the line in the file.
  for (int n = 1; std::getline(in, line); ++n) {
    std::string bad = vsm_text_line(r, line);
    if (!bad.empty()) faults += (faults.empty() ? "" : "\n") + ("line " + std::to_string(n) + ": " + bad);
  }
  if (!faults.empty()) return faults;
  if (std::string bad = vsm_text_end(r); !bad.empty()) return bad;
  out = std::move(r.spec);
  return {};
}

}  // namespace zq
