// The compiled sample specification's records: writing and reading them.
#include "comms/schedule/vsm.h"

#include <cstring>

#include "runtime/core/bytes.h"
#include "sample/zones/zones.h"

namespace zq {

namespace {

using Rec = std::array<unsigned char, kVsmRecord>;

// Value-initialisation zeroes all 80 bytes, so a gap in a layout or a field the caller leaves
// unset goes into the file as 0 and not as stray memory.
Rec blank(char letter) {
  Rec r{};
  r[0] = static_cast<unsigned char>(letter);
  return r;
}

void put16(Rec& r, int at, uint16_t v) { le_put_u16(r.data(), static_cast<size_t>(at), v); }
// Signed values travel through their unsigned form and get32 turns them back bit for bit, so a
// reserve of -60 survives the trip.
void put32(Rec& r, int at, int32_t v) { le_put_u32(r.data(), static_cast<size_t>(at), static_cast<uint32_t>(v)); }
uint16_t get16(const unsigned char* r, int at) { return le_u16(r, static_cast<size_t>(at)); }
int32_t get32(const unsigned char* r, int at) { return static_cast<int32_t>(le_u32(r, static_cast<size_t>(at))); }

void append(std::string& out, const Rec& r) { out.append(reinterpret_cast<const char*>(r.data()), r.size()); }

// Mirrors read_group offset by offset: a field moved here must be moved there too. Bytes 26 and 27
// are left at zero, since the last delay starts at 28.
Rec group_record(const VsmGroup& g) {
  Rec r = blank('S');
  put16(r, 2, g.number);
  put16(r, 4, g.tries_limit);
  put16(r, 6, g.calls_limit);
  put16(r, 8, g.next_after_tries);
  put16(r, 10, g.next_after_calls);
  put16(r, 12, g.next_group);
  put32(r, 14, g.out_of_slot_delay);
  put32(r, 18, g.busy_delay);
  put32(r, 22, g.noanswer_delay);
  put32(r, 28, g.after_tries_delay);
  return r;
}

Rec slot_record(const VsmSlot& s) {
  Rec r = blank('T');
  r[1] = s.days;
  put16(r, 2, s.slot_class);
  put16(r, 4, s.class_next);
  put32(r, 6, static_cast<int32_t>(s.retime_step));
  put32(r, 10, s.start);
  put32(r, 14, s.end);
  put32(r, 18, s.noanswer_delay);
  put32(r, 22, s.busy_delay);
  put16(r, 26, s.tries);
  put32(r, 28, s.recall_delay);
  put16(r, 40, s.day_noanswers);
  put16(r, 42, s.day_busies);
  return r;
}

Rec timing_record(const VsmTiming& t) {
  Rec r = blank('I');
  r[1] = t.subsample_only;
  put32(r, 2, t.early);
  put32(r, 6, t.reserve);
  put32(r, 10, t.late);
  put32(r, 14, t.look);
  put32(r, 18, t.early23);
  return r;
}

// Serves the records that are a letter and four words at 2, 4, 6 and 8. Byte 1 stays zero.
Rec four_words(char letter, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  Rec r = blank(letter);
  put16(r, 2, a);
  put16(r, 4, b);
  put16(r, 6, c);
  put16(r, 8, d);
  return r;
}

Rec rule_record(const VsmRule& p) {
  Rec r = four_words('P', p.outcome, p.list, p.sub_status, p.count);
  r[10] = p.consecutive ? 'A' : ' ';
  // The action starts at byte 11 and 11 + 69 is exactly 80, so the bound keeps the copy inside the
  // record. A text of the full 69 characters has no zero after it, which is why take() measures it
  // with strnlen.
  std::memcpy(r.data() + 11, p.action.data(), std::min<size_t>(p.action.size(), kVsmActionLength));
  return r;
}

Rec subsample_record(const VsmSubsample& s) {
  Rec r = blank('L');
  put32(r, 2, s.offset);
  put16(r, 6, s.id);
  put16(r, 8, s.group);
  put16(r, 10, s.fixed_weight);
  for (int k = 0; k < kSlotClasses; ++k) put16(r, 12 + 2 * k, s.weights[static_cast<size_t>(k)]);
  return r;
}

}  // namespace

// The body is built first because the header holds the record count. Each group is followed at
// once by its own records: they carry no group number, and take() gives them to the last "S"
// record it read.
std::string vsm_bytes(const VsmSpec& spec) {
  std::string body;
  for (const VsmGroup& g : spec.groups) {
    append(body, group_record(g));
    for (const VsmSlot& s : g.slots) append(body, slot_record(s));
    if (g.timing.present) append(body, timing_record(g.timing));
    for (const VsmClassRule& c : g.class_rules) append(body, four_words('J', c.slot_class, c.class_next, c.in_class, c.total));
    for (const VsmListChange& c : g.list_changes) append(body, four_words('G', c.group, c.task, c.list, c.new_group));
    for (const VsmRemap& m : g.remaps) {
      Rec r = blank('=');
      // These words lie at the odd offsets 3 and 5, so four_words can't build this record.
      le_put_u16(r.data(), 3, m.task);
      le_put_u16(r.data(), 5, m.value);
      append(body, r);
    }
  }
  for (const VsmRule& p : spec.rules) append(body, rule_record(p));
  for (const VsmSubsample& s : spec.subsamples) append(body, subsample_record(s));
  append(body, blank('E'));
  Rec h = blank('H');
  // Blanks first, then the name over them: "AB" is stored with six blanks behind it, which
  // vsm_parse strips again. A longer name is cut at 8 characters.
  std::memset(h.data() + 1, ' ', 8);
  std::memcpy(h.data() + 1, spec.job.data(), std::min<size_t>(spec.job.size(), 8));
  put16(h, 10, kVsmVersion);
  // The 1 added is the header itself: a group with one slot and the "E" record make 3 body records
  // and a count of 4. vsm_parse goes by the file's length and does not read this word.
  put16(h, 12, static_cast<uint16_t>(body.size() / kVsmRecord + 1));
  put16(h, 14, spec.separator);
  std::string out;
  append(out, h);
  return out + body;
}

namespace {

std::string where(size_t record, const std::string& what) { return "record " + std::to_string(record) + ": " + what; }

VsmSlot read_slot(const unsigned char* r) {
  VsmSlot s;
  s.days = r[1];
  s.slot_class = get16(r, 2);
  s.class_next = get16(r, 4);
  s.retime_step = static_cast<uint32_t>(get32(r, 6));
  s.start = get32(r, 10);
  s.end = get32(r, 14);
  s.noanswer_delay = get32(r, 18);
  s.busy_delay = get32(r, 22);
  s.tries = get16(r, 26);
  s.recall_delay = get32(r, 28);
  s.day_noanswers = get16(r, 40);
  s.day_busies = get16(r, 42);
  return s;
}

VsmGroup read_group(const unsigned char* r) {
  VsmGroup g;
  g.number = get16(r, 2);
  g.tries_limit = get16(r, 4);
  g.calls_limit = get16(r, 6);
  g.next_after_tries = get16(r, 8);
  g.next_after_calls = get16(r, 10);
  g.next_group = get16(r, 12);
  g.out_of_slot_delay = get32(r, 14);
  g.busy_delay = get32(r, 18);
  g.noanswer_delay = get32(r, 22);
  g.after_tries_delay = get32(r, 28);
  return g;
}

// A field outside its range: the record and the field named.
std::string check_slot(const VsmSlot& s, size_t n) {
  // Bits 0 to 6 are the weekdays. An empty mask would make a slot that is open on no day, and a
  // value above 127 has a bit that is no weekday.
  if (s.days == 0 || s.days > 127) return where(n, "the weekdays of the time slot");
  if (s.slot_class < 1 || s.slot_class >= kSlotClasses) return where(n, "the slot class (1 to 17)");
  if (s.class_next >= kSlotClasses) return where(n, "the class wanted next");
  // A slot may start and end at the same second, because the end is inclusive. A negative end
  // needs no test of its own: it would lie before a start that is at least 0.
  if (s.start < 0 || s.end > kSecondsDay || s.start > s.end) return where(n, "the start and end of the time slot");
    return {};
}

// The records of a group, a rule or a sub-sample, by letter.
std::string take(const unsigned char* r, size_t n, VsmSpec& spec, bool groups_only) {
  // Takes one record between the header and the end. An empty result means it was stored or passed
  // over; anything else stops vsm_parse with that text.
  char letter = static_cast<char>(r[0]);
  if (letter == 'S') {
    spec.groups.push_back(read_group(r));
    return {};
  }
  if (letter == 'L') {
    // The values follow the struct's member order, not the file's, so the offset from byte 2 comes
    // fourth.
    VsmSubsample s{get16(r, 6), get16(r, 8), get16(r, 10), get32(r, 2), {}};
    for (int k = 0; k < kSlotClasses; ++k) s.weights[static_cast<size_t>(k)] = get16(r, 12 + 2 * k);
    // Both bounds are excluded: 86,399 seconds either way is accepted, a whole day is not.
    if (s.offset <= -kSecondsDay || s.offset >= kSecondsDay) return where(n, "the sub-sample's time offset");
    spec.subsamples.push_back(s);
    return {};
  }
  // Every other letter is passed over unread in this mode, so a bad slot or an unknown letter is
  // not reported then.
  if (groups_only) return {};
  if (letter == 'P') {
    const char* text = reinterpret_cast<const char*>(r + 11);
    VsmRule p{get16(r, 2), get16(r, 4), get16(r, 6), get16(r, 8), r[10] == 'A', std::string(text, strnlen(text, kVsmActionLength))};
    if (p.list > 33) return where(n, "the list of the outcome rule (0 to 33)");
    spec.rules.push_back(p);
    return {};
  }
  // Rules belong to the job and are dealt with above. What follows belongs to a group, and back()
  // on an empty vector would be undefined.
  if (spec.groups.empty()) return where(n, std::string("a \"") + letter + "\" record before any group");
  VsmGroup& g = spec.groups.back();
  switch (letter) {
    case 'T': {
      VsmSlot s = read_slot(r);
      if (std::string bad = check_slot(s, n); !bad.empty()) return bad;
      g.slots.push_back(s);
      return {};
    }
    case 'I':
      // A second "I" record of the same group replaces the first. The leading true sets present,
      // without which vsm_bytes would not write the timing.
      g.timing = VsmTiming{true, r[1], get32(r, 2), get32(r, 6), get32(r, 10), get32(r, 14), get32(r, 18)};
      return {};
    case 'J': g.class_rules.push_back({get16(r, 2), get16(r, 4), get16(r, 6), get16(r, 8)}); return {};
    case 'G': g.list_changes.push_back({get16(r, 2), get16(r, 4), get16(r, 6), get16(r, 8)}); return {};
    case '=': g.remaps.push_back({le_u16(r, 3), le_u16(r, 5)}); return {};
    default: return where(n, std::string("no record of the letter \"") + letter + "\"");
  }
}

}  // namespace

// The result is built in a local and moved out at the very end, so after a fault the caller holds
// an empty specification, never half of one.
std::string vsm_parse(std::string_view bytes, VsmSpec& out, bool groups_only) {
  out = VsmSpec{};
  // Two records, 160 bytes, are the least the checks of the header and the first group below may
  // touch.
  if (bytes.size() < 2 * kVsmRecord || bytes.size() % kVsmRecord != 0) return "its length (not whole records)";
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (b[0] != 'H' || get16(b, 10) != kVsmVersion) return where(1, "the header (its letter or version)");
  if (b[kVsmRecord] != 'S') return where(2, "the first group (record 2 must be an \"S\" record)");
  VsmSpec spec;
  spec.job.assign(reinterpret_cast<const char*>(b + 1), 8);
  while (!spec.job.empty() && spec.job.back() == ' ') spec.job.pop_back();
  spec.separator = get16(b, 14);
  size_t records = bytes.size() / kVsmRecord;
  bool ended = false;
  // n counts from 1 as the messages do, so record 2 starts at byte 80. Records after the "E" are
  // not looked at.
  for (size_t n = 2; n <= records && !ended; ++n) {
    const unsigned char* r = b + (n - 1) * kVsmRecord;
    if (r[0] == 'E') ended = true;
    else if (std::string bad = take(r, n, spec, groups_only); !bad.empty()) return bad;
  }
  // A file cut off at a record boundary passes the length test; the missing "E" is what gives it
  // away.
  if (!ended) return where(records, "the end (no \"E\" record)");
  out = std::move(spec);
  return {};
}

}  // namespace zq
