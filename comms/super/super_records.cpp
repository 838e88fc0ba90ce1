// SUPER's record operations apart from the screen: the filters, the typed
// times, the listing of a list, the change of a list's records, finding
// records to view, the day profile and the appointments of a day.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "comms/super/super.h"
#include "comms/super/super_internal.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "sample/files/recordview.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/modules/spfind.h"
#include "shell/core/forms.h"
#include "shell/users/bnd.h"

namespace zq {

namespace {

// Reads and changes sample records by walking skip lists one sub-sample at a time. Typed text
// first becomes a SuperFilter, and the listing, the change and the searches by list test each
// record against it. A caller picks a sub-sample with SMSSubsample and then walks, because a walk
// covers the current sub-sample alone. Visitors find their record in the shared buffer d.rec,
// which the next read overwrites. Changes are made only after the walks are over, one record at a
// time, each checked again under its own locks.
constexpr uint32_t kDay = 86400, kQuarter = 900;
constexpr int kAppointmentLists[] = {21, 22, 23};
constexpr int kMsgSubsampleHeading = 2608;
constexpr int kMsgNoOperator = 2735, kMsgUnnamedSubsample = 3123;
// Keeps these lists out of the choices only: the appointment lines still walk list 21.
constexpr int kListsNotOffered[] = {1, 2, 3, 10, 15, 21, 26, 27, 31, 32};

// A whole number of 0 to most, the whole text: false otherwise.
bool whole_number(const std::string& text, long most, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // An overflowing number comes back as the largest long and fails the upper bound. Text without
  // digits leaves end at its start, so it fails as well. out is written even when the result is
  // false.
  out = std::strtol(text.c_str(), &end, 10);
  return *end == 0 && out >= 0 && out <= most;
}

// Hours, or hours:minutes, in seconds; -1 when it is neither.
int64_t clock_seconds(const std::string& text) {
  // Without a colon, substr takes the whole text as hours. "7" gives 25200 and "7:30" gives 27000,
  // while "24:00", "7:" and ":30" give -1.
  size_t colon = text.find(':');
  long hours = 0, minutes = 0;
  if (!whole_number(text.substr(0, colon), 23, hours)) return -1;
  if (colon != std::string::npos && !whole_number(text.substr(colon + 1), 59, minutes)) return -1;
  return hours * 3600 + minutes * 60;
}

// Text of blanks alone becomes empty: the first erase takes it all, and npos + 1 is 0 in the
// second. Tabs stay.
std::string trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The section's text as one line.
std::string section_text(SMSDesc& d, int section) {
  std::string text;
  SMSFileRec(d, section, text);
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

// Each record of a list of the current sub-sample, under the walk's hold:
// visit returns false to end the walk.
template <typename Visit>
void walk_list(SMSDesc& d, int list, Visit visit) {
  SkipWalker w;
  // The walk is bounded by the number of records in the file, so links that form a circle cannot
  // keep it going for ever.
  uint32_t most = sms_file_records(d);
  for (uint32_t r = SkipWalkFirst(d, list, w); r != 0 && w.steps <= most; r = SkipWalkNext(d, w)) {
    // The record is read before visit is called, so visitors can use d.rec at once. A failed read
    // ends the walk too, and SkipWalkEnd still runs.
    if (!SMSGetRec(d, r) || !visit(r)) break;
  }
  SkipWalkEnd(d, w);
}

bool passes(SMSDesc& d, const SuperFilter& f) {
  // Judges the record now in d.rec. The cast keeps a sub-status above 127 from turning negative
  // and missing its filter value.
  return super_record_passes(f, static_cast<unsigned char>(d.rec[kRecSubStatus]), rec_u16(d, kRecOperator),
                             rec_u32(d, kRecTimeKey));
}

// A collected record: where the walk read it, so that it is moved only
// while it stands there still.
struct Collected {
  uint32_t record, key, tie;
  uint16_t subsample;
};

// Takes a record off its list and links it back with its new time, in one
// transaction: false when it is no longer where the walk read it.
bool move_one(SMSDesc& d, const Collected& c, int list, const SuperChange& change) {
  SmsTransaction tx(d);
  SkipPreds preds;
  // The collecting walks leave the last sub-sample current, so the record's own must be chosen
  // again before its place is looked up.
  if (!SMSSubsample(d, c.subsample, kSubMayBeMissing)) return false;
  // Record 1 before the list: the link back takes a new key from it, and a
  // server holds it (a key, a record made longer) before it takes a list's
  // head. Taken after the unlink, it would close a circle with that server.
  SMSLockExcl(d, 1);
  SMSUnlock(d, 1);  // kept by the transaction to its end
  if (!SkipLockLocateAt(d, c.record, c.key, c.tie, preds)) return false;
  if (!SkipUnlink(d, c.record, preds)) return false;
  SMSLockExcl(d, c.record);
  // Read afresh under the lock, since d.rec holds whatever record was read last.
  bool read = SMSGetRec(d, c.record);
  if (read) {
    uint32_t t = rec_u32(d, kRecTimeKey);
    if (change.action == kChangeShiftTime) t = static_cast<uint32_t>(static_cast<int64_t>(t) + change.shift);
    else t = change.keep_clock ? change.when + t % kDay : change.when;
    rec_put_u32(d, kRecTimeKey, t);
    put_dat(d, c.record);
  }
  // Runs even if the read failed, because the record is already off its list and would otherwise
  // stay on none. The result is then false, so it does not count as changed.
  SkipMoveLink(d, c.record, list);
  SMSUnlock(d, c.record);
  return read;
}

// Sets word 134 of a record that still stands on the list.
bool set_word(SMSDesc& d, const Collected& c, int list, uint16_t word) {
  SMSLockExcl(d, c.record);
  bool ok = SMSGetRec(d, c.record) && static_cast<unsigned char>(d.rec[kRecList]) == list &&
            !(rec_u16(d, kRecFlags) & kFlagOutOfList);
  if (ok) {
    rec_put_u16(d, kRecOperator, word);
    put_dat(d, c.record);
  }
  SMSUnlock(d, c.record);
  return ok;
}

}  // namespace

// Returns -1 for text it cannot read and 0 when both texts are blank. A date of "/" stands for
// fallback, and a clock without a date means today.
int64_t super_parse_when(const std::string& date_text, const std::string& time_text, uint32_t fallback,
                         uint32_t addend) {
  std::string date = trim(date_text), clock = trim(time_text);
  int64_t result = 0;
  if (!date.empty()) {
    int64_t midnight = fallback;
    if (date != "/") {
      int32_t minutes = parse_date_text(date, installation_century());
      if (minutes < 0) return -1;
      // Adding ten minutes before rounding down lets a time just short of midnight count for the
      // day that follows: 863500 becomes 864100 and then 864000.
      midnight = (static_cast<int64_t>(minutes_to_time(minutes)) + 600) / kDay * kDay;
    }
    result = midnight + addend;
  }
  if (!clock.empty()) {
    int64_t seconds = clock_seconds(clock);
    if (seconds < 0) return -1;
    // A typed clock replaces the addend. For midnight 864000 and addend 86399, the date alone
    // gives 950399, and with "7:30" it gives 864000 + 27000 = 891000.
    if (result != 0) result += seconds - addend;
    else result = time_now() / kDay * kDay + seconds;
  }
  return result;
}

// Blank text gives an empty set, which super_subsample_in takes as no restriction. "3, 7" gives 3
// and 7. An empty piece, as in "3,,7" or after a last comma, fails, and out then keeps the ids
// read before it.
bool super_subsample_set(const std::string& text, std::vector<uint16_t>& out) {
  out.clear();
  if (trim(text).empty()) return true;
  for (size_t at = 0;;) {
    size_t comma = text.find(',', at);
    long id = 0;
    if (!whole_number(trim(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at)), 65535, id))
      return false;
    out.push_back(static_cast<uint16_t>(id));
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

bool super_subsample_in(const SuperFilter& f, uint16_t id) {
  return f.subsamples.empty() || std::find(f.subsamples.begin(), f.subsamples.end(), id) != f.subsamples.end();
}

// A negative result filter, a zero time bound and an empty operator text each let everything
// through. Both time bounds are inclusive.
bool super_record_passes(const SuperFilter& f, int result, uint16_t op, uint32_t time) {
  if (f.result >= 0 && result != f.result) return false;
  if (f.from && time < f.from) return false;
  if (f.to && time > f.to) return false;
  if (f.operators.empty()) return true;
  // Commas around both texts make whole numbers match: "12, 7" becomes ",12,7,", where ",7," is
  // found but ",2," is not.
  std::string ops = "," + f.operators + ",";
  ops.erase(std::remove(ops.begin(), ops.end(), ' '), ops.end());
  return ops.find("," + std::to_string(op) + ",") != std::string::npos;
}

bool super_filter_read(SuperFilter& f, const std::string& subs, const std::string& result, const std::string& ops,
                       const std::array<std::string, 4>& range, std::string& wrong) {
  // Cleared first, so nothing of an earlier filter survives. On failure f is left partly filled
  // and wrong holds the text to show.
  f = SuperFilter{};
  long value = 0;
  if (!super_subsample_set(subs, f.subsamples)) return wrong = subs, false;
  if (!trim(result).empty()) {
    if (!whole_number(trim(result), 255, value)) return wrong = result, false;
    f.result = static_cast<int>(value);
  }
  // Parsed only to check the text; the filter keeps the text itself, which super_record_passes
  // searches.
  std::vector<uint16_t> users;
  if (!super_subsample_set(ops, users)) return wrong = ops, false;
  f.operators = trim(ops);
  int64_t from = super_parse_when(range[0], range[1], 0, 0);
  if (from < 0) return wrong = trim(range[0] + " " + range[1]), false;
  // With from as fallback, "/" refers back to the start. The addend makes an end date without a
  // clock run to 23:59:59 of that day.
  int64_t to = super_parse_when(range[2], range[3], static_cast<uint32_t>(from), kDay - 1);
  if (to < 0) return wrong = trim(range[2] + " " + range[3]), false;
  f.from = static_cast<uint32_t>(from);
  f.to = static_cast<uint32_t>(to);
  return true;
}

// Returns the ids as a separate list, in directory order, so callers can select sub-samples while
// they go through it.
std::vector<uint16_t> super_walked_subsamples(SMSDesc& d, const SuperFilter& f, bool below256) {
  std::vector<uint16_t> out;
  for (const SubsampleEntry& e : d.dir)
    if ((!below256 || e.id < kFirstMadeSubsample) && super_subsample_in(f, e.id)) out.push_back(e.id);
  return out;
}

// Each choice is the name, a semicolon and the number, the form the operator and sub-sample
// choices share. Names that are empty or begin with '[' are passed over.
std::vector<std::string> super_list_choices() {
  std::vector<std::string> out;
  for (int list = 0; list < kLists; ++list) {
    std::string name = msg_line(kMsgListNames, list);
    if (name.empty() || name[0] == '[' || std::count(std::begin(kListsNotOffered), std::end(kListsNotOffered), list)) continue;
    out.push_back(name + ";" + std::to_string(list));
  }
  return out;
}

std::vector<std::string> super_operator_choices() {
  std::vector<std::string> out = {msg_line(kMsgNoOperator, 0) + ";0"};
  if (!bnd_is_open()) return out;
  bnd_load();
  // Sorted as a copy, which leaves the order of the shared user table alone.
  std::vector<BndLoadedUser> users = bnd_state().loaded;
  std::sort(users.begin(), users.end(), [](const BndLoadedUser& a, const BndLoadedUser& b) { return a.number < b.number; });
  for (const BndLoadedUser& u : users) {
    if (u.number == 0) continue;
    std::string name = u.text.substr(0, u.text.find('|'));
    out.push_back((name.empty() ? std::to_string(u.number) : name) + ";" + std::to_string(u.number));
  }
  return out;
}

std::vector<std::string> super_subsample_choices(SMSDesc& d) {
  std::vector<std::string> out;
  for (uint16_t id : super_walked_subsamples(d, SuperFilter{}, false)) {
    std::string name = SMSSubsampleName(d, id);
    if (name.empty()) name = msg_line(kMsgUnnamedSubsample, 0) + std::to_string(id);
    out.push_back(name + ";" + std::to_string(id));
  }
  return out;
}

SuperListing super_listing(SMSDesc& d, const std::string& job, int list, const SuperFilter& f) {
  SuperListing out;
  int counter = 1;
  for (uint16_t id : super_walked_subsamples(d, f, false)) {
    if (!SMSSubsample(d, id, kSubMayBeMissing)) continue;
    bool headed = false;
    std::string name = SMSSubsampleName(d, id);
    walk_list(d, list, [&](uint32_t r) {
      if (!passes(d, f)) return true;
      // The heading waits for the first record that passes, so a sub-sample without any adds no
      // lines.
      if (!headed) {
        out.lines.push_back(super_fill(msg_line(kMsgSubsampleHeading, 0), name.empty() ? std::to_string(id) : trim(name)));
        headed = true;
      }
      // The counter goes 1, 4, 7, 10, so the first pause falls before the fourth record, and then,
      // at 40, before the fourteenth: every ten records from there on. The value stored is the
      // index of the line about to be added.
      if (counter % 10 == 0) out.pauses.push_back(out.lines.size());
      char head[48];
      std::snprintf(head, sizeof head, "%-9.9s Record %u", job.c_str(), r);
      out.lines.push_back(head);
      out.lines.push_back("  " + section_text(d, kSecComm));
      out.lines.push_back("  " + section_text(d, kSecCati));
      counter += 3;
      return true;
    });
  }
  return out;
}

SuperChanged super_change_list(SMSDesc& d, int list, const SuperFilter& f, const SuperChange& c) {
  SuperChanged out;
  std::vector<Collected> found;
  for (uint16_t id : super_walked_subsamples(d, f, false)) {
    if (!SMSSubsample(d, id, kSubMayBeMissing)) continue;
    walk_list(d, list, [&](uint32_t r) {
      // Counts every record read, whether or not it passes the filter.
      ++out.walked;
      // Key and tie-break are noted now because move_one finds the record's place by them later.
      if (passes(d, f)) found.push_back({r, rec_u32(d, kRecKey), rec_u32(d, kRecTieBreak), id});
      return true;
    });
  }
  // Every record found is moved once: the walks are over before the first
  // one moves, so that a record put back further down is not met again.
  for (const Collected& one : found) {
    bool done = c.action == kChangeSetWord ? set_word(d, one, list, c.word) : move_one(d, one, list, c);
    if (done) ++out.changed;
  }
  return out;
}

SuperFound super_find(SMSDesc& d, const SuperFind& f, size_t skip, size_t most,
                      const std::function<void(size_t found)>& progress) {
  SuperFound out;
  size_t passing = 0;
  uint32_t now = time_now();
  auto take = [&](uint32_t r) {
    // Tested before the record is taken, so more is set only when a further match exists. With
    // skip 20 and most 10, matches 21 to 30 are rendered and the 31st sets it.
    if (out.records.size() >= most) {
      out.more = true;
      return false;
    }
    if (passing++ < skip) return true;
    out.records.push_back(r);
    out.lines.push_back(RecordViewRender(d, r, 73));
    if (progress && out.records.size() % kViewFoundStep == 0) progress(out.records.size());
    return true;
  };
  if (f.way == kFindByNumber || f.way == kFindByIndex) {
    std::vector<uint32_t> records = f.way == kFindByNumber ? std::vector<uint32_t>{f.record} : spfind_index(d, f.index, f.key);
    for (uint32_t r : records) {
      SMSLockShared(d, r);
      bool ok = SMSGetRec(d, r);
      // The filter is not applied to records found by number or index. One that cannot be read is
      // passed over; only a full page ends the loop.
      if (ok) ok = take(r);
      SMSUnlock(d, r);
      if (!ok && out.more) break;
    }
  } else {
    std::vector<int> lists = f.way == kFindByList ? std::vector<int>{f.list} : std::vector<int>(std::begin(kAppointmentLists), std::end(kAppointmentLists));
    uint32_t t1 = f.schedule.time1, a = std::max(f.schedule.time1, f.schedule.time2);
    for (uint16_t id : super_walked_subsamples(d, f.filter, f.way != kFindByList)) {
      if (out.more || !SMSSubsample(d, id, kSubMayBeMissing)) continue;
      for (int list : lists) {
        if (out.more) break;
        walk_list(d, list, [&](uint32_t r) {
          ++out.walked;
          uint32_t t = rec_u32(d, kRecTimeKey);
          // Signed 64-bit arithmetic keeps t - t1 from wrapping. With now 1000 and t1 60, a time
          // of 1059 is due; 1060 is not and ends the walk, since the list runs in time order.
          if (f.way == kFindDue && static_cast<int64_t>(t) - t1 >= now) return static_cast<int64_t>(t) + a <= now;
          if (!super_record_passes(f.filter, static_cast<unsigned char>(d.rec[kRecSubStatus]), rec_u16(d, kRecOperator), t))
            return true;
          return take(r);
        });
      }
    }
  }
  return out;
}

// Adds to counts without clearing them, so calls for several sub-samples add up. A time exactly at
// start is not counted. An offset of 27900 goes to quarter 31, which is 7:45, and the last second
// of the day to 95.
void day_profile_count(SMSDesc& d, int list, uint32_t start, std::array<int, kDayQuarters>& counts) {
  walk_list(d, list, [&](uint32_t) {
    uint32_t t = rec_u32(d, kRecTimeKey);
    if (t >= start + kDay) return false;
    if (t > start) ++counts[(t - start) / kQuarter];
    return true;
  });
}

std::vector<std::string> day_profile_lines(const DayProfile& p) {
  // These starting values make the output loop run zero times when every count is zero. Otherwise
  // quarters without counts between the first and last used ones still get a line.
  int first = kDayQuarters, last = -1;
  for (int q = 0; q < kDayQuarters; ++q)
    for (const auto& row : p)
      if (row[static_cast<size_t>(q)]) {
        first = std::min(first, q);
        last = std::max(last, q);
      }
  std::vector<std::string> out;
  for (int q = first; q <= last; ++q) {
    char line[64];
    int n = std::snprintf(line, sizeof line, "%2d:%02d", q / 4, q % 4 * 15);
    for (const auto& row : p) {
      int c = row[static_cast<size_t>(q)];
      if (c) n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%8d", c);
      else n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%8s", "");
    }
    std::string l(line);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out.push_back(l);
  }
  return out;
}

std::vector<std::string> super_appointment_lines(SMSDesc& d, uint32_t start) {
  struct One {
    uint32_t time, record;
    int list;
    uint16_t owner;
  };
  std::vector<One> found;
  // Goes through a copy of the directory, so the loop does not depend on d.dir staying unchanged
  // while sub-samples are selected.
  for (const SubsampleEntry& e : std::vector<SubsampleEntry>(d.dir)) {
    if (!SMSSubsample(d, e.id, kSubMayBeMissing)) continue;
    for (int list : kAppointmentLists)
      walk_list(d, list, [&](uint32_t r) {
        uint32_t t = rec_u32(d, kRecTimeKey);
        if (t >= start + kDay) return false;
        // Unlike the day profile, this takes in a time exactly at start.
        if (t >= start) found.push_back({t, r, list, rec_u16(d, kRecOperator)});
        return true;
      });
  }
  // Being stable, the sort keeps appointments of equal time in the order of sub-sample and then
  // list.
  std::stable_sort(found.begin(), found.end(), [](const One& a, const One& b) { return a.time < b.time; });
  std::vector<std::string> out;
  for (const One& o : found) {
    char line[96];
    uint32_t at = o.time - start;
    // Names are looked up after the walks have ended, outside their hold. Owner 0 leaves the
    // column blank, and an owner without a name shows as a number.
    std::string owner = o.owner ? trim(bnd_user_name(o.owner)) : std::string();
    if (o.owner && owner.empty()) owner = std::to_string(o.owner);
    std::snprintf(line, sizeof line, " %02u:%02u  %4d %-9u %s", at / 3600, at % 3600 / 60, o.list, o.record, owner.c_str());
    std::string l(line);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out.push_back(l);
  }
  return out;
}

}  // namespace zq
