// A call's outcome placed by the job's outcome rules or its chain of server
// filters (task 15, and the expired records of the hand-over).
#include <cctype>
#include <cstdlib>

#include "comms/server/outcome.h"
#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/platform/trace.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr uint16_t kTraceOutcome = 1058;
constexpr int kEventSize = 8, kEventOutcome = 15;

// The events of a history text: code, sub-code, time.
struct Event {
  int code = 0, sub = 0;
  uint32_t time = 0;
};
// Whole 8-byte events are read and a shorter tail is dropped, so a text of 20 bytes gives two
// events. Bytes 6 and 7 of an event are not looked at.
std::vector<Event> events_of(const std::string& h) {
  std::vector<Event> out;
  for (size_t at = 0; at + kEventSize <= h.size(); at += kEventSize)
    out.push_back({static_cast<unsigned char>(h[at]), static_cast<unsigned char>(h[at + 1]), le_u32(h.data(), at + 2)});
  return out;
}

}  // namespace

// The inverse of events_of: code in byte 0, sub-code in byte 1, time in bytes 2 to 5, the last two
// bytes zero. Code and sub-code keep their low 8 bits.
std::string history_event(int code, int sub, uint32_t time) {
  std::string e(kEventSize, '\0');
  e[0] = static_cast<char>(code);
  e[1] = static_cast<char>(sub);
  le_put_u32(e.data(), 2, time);
  return e;
}

// ---- Conditions ----

namespace {

// A reading position in a text it does not own: the string must outlive the scan. Past the end
// peek gives '\0', so callers can test the next character without checking the length.
struct Scan {
  const std::string& s;
  size_t p = 0;
  bool bad = false;
  char peek() const { return p < s.size() ? s[p] : '\0'; }
  bool number(long& out) {
    size_t start = p;
    if (peek() == '-') ++p;
    while (std::isdigit(static_cast<unsigned char>(peek()))) ++p;
    // A lone '-' or no digit at all is not a number. The position goes back to where it was, so
    // the caller can try something else there.
    if (p == start || (p == start + 1 && s[start] == '-')) return p = start, false;
    out = std::strtol(s.substr(start, p - start).c_str(), nullptr, 10);
    return true;
  }
  // Stops in front of the stop character, which the caller must step over itself, or at the end of
  // the text.
  void skip_to(const char* stops) {
    while (p < s.size() && !std::strchr(stops, s[p])) ++p;
  }
};

// The ranges after a '(' up to its ')': whether the value lies in them.
bool ranges_hold(Scan& sc, long value) {
  // '+' (and) binds tighter than '.' (or), and 'N' negates the one range behind it. For the value
  // 5, "1/3.5)" is true through its second range, while "1/9+N5)" is false, since N5 refuses what
  // 1/9 let through. An empty list is false.
  bool result = false;
  while (sc.p < sc.s.size() && sc.peek() != ')') {
    bool negate = sc.peek() == 'N';
    if (negate) ++sc.p;
    long lo = 0, hi = 0;
    if (!sc.number(lo)) return sc.bad = true, false;
    // A single number is a range of one value.
    hi = lo;
    if (sc.peek() == '/') {
      ++sc.p;
      if (!sc.number(hi)) return sc.bad = true, false;
    }
    result = (value >= lo && value <= hi) != negate;
    char join = sc.peek();
    // One alternative that holds decides the whole list, so the rest up to the ')' is passed over
    // without being parsed.
    if (join == '.' && result) {
      sc.skip_to(")");
      break;
    }
    // A failed member of an "and" group makes the rest of that group pointless; reading goes on
    // behind the next '.', or ends at the ')' with the result still false.
    if (join == '+' && !result) {
      sc.skip_to(".)");
      if (sc.peek() == '.') ++sc.p;
      continue;
    }
    if (join == '.' || join == '+') ++sc.p;
  }
  if (sc.peek() != ')') return sc.bad = true, false;
  ++sc.p;
  return result;
}

long event_field(OutcomeWork& w, ServerContext& c, const std::string& name, long n) {
  std::vector<Event> ev = events_of(w.history);
  Event e;
  // Event 0 is the outcome being placed now, which is not in the history yet: its code is the task
  // and its sub-code the outcome. Events from 1 up are the history's, the oldest first; a number
  // outside it gives 0.
  if (n == 0) e = Event{c.task, w.outcome, SubsampleNow(nullptr)};
  else if (n >= 1 && static_cast<size_t>(n) <= ev.size()) e = ev[static_cast<size_t>(n - 1)];
  else return 0;
  // Minutes since midnight: 09:30 is 34200 seconds and gives 570.
  if (name == "timeOfDay") return e.time ? static_cast<long>(e.time % kSecondsDay / 60) : 0;
  if (name == "slot") return TimeSlotValue(current_job(c).schedule, rec_byte(*c.sample, kRecGroup), e.time);
  if (name == "dayOfWeek") return e.time ? week_day(e.time) + 1 : 0;
  if (name == "result") return e.code;
  if (name == "subCode") return e.sub;
  if (name == "calls") return rec_u16(*c.sample, kRecCount);
  // The values saved by outcome_work, because the record's own list and sub-status bytes may have
  // been overwritten by the time a condition is evaluated.
  if (name == "status") return w.old_list;
  if (name == "code") return w.old_status;
  // term_value turns this value into an unreadable condition, so it must stay outside what a real
  // field can give.
  return -1000000;  // no such field
}

// A variable that was not set reads as 0, the same as one set to 0.
long variable(const std::string& vars, long n) {
  for (size_t i = 0; i + 1 < vars.size(); i += 2)
    if (static_cast<unsigned char>(vars[i]) == n) return static_cast<unsigned char>(vars[i + 1]);
  return 0;
}

// One term's value, false (and sc.bad) when it is not one.
bool term_value(OutcomeWork& w, ServerContext& c, Scan& sc, long& value) {
  // A term is a number, perhaps "/" and a second one, then a kind and its '('. "15/3(2/5)" counts
  // the history's events of code 15 and sub-code 3 and holds for 2 to 5 of them. Without the
  // second number m stays -1 and the sub-code does not matter. The '(' is consumed here, as
  // ranges_hold starts behind it.
  long n = 0, m = -1;
  if (!sc.number(n)) return false;
  if (sc.peek() == '/') {
    ++sc.p;
    if (!sc.number(m)) return false;
  }
  char kind = sc.peek();
  ++sc.p;
  if (kind == '(') {
    value = 0;
    for (const Event& e : events_of(w.history))
      if (e.code == n && (m < 0 || e.sub == m)) ++value;
    return true;
  }
  if (kind == 'C') {
    size_t start = sc.p;
    while (std::isalpha(static_cast<unsigned char>(sc.peek()))) ++sc.p;
    std::string name = sc.s.substr(start, sc.p - start);
    if (sc.peek() != '(') return false;
    ++sc.p;
    value = event_field(w, c, name, n);
    return value != -1000000;
  }
  if ((kind == 'D' || kind == 'L' || kind == 'V') && sc.peek() == '(') {
    ++sc.p;
    std::string field = cati_field(w.sections[kSecCati], static_cast<int>(n), w.separator);
    // A field that does not start with a number counts as 0, and so does a missing one.
    if (kind == 'D') value = std::atol(field.c_str());
    else if (kind == 'L') value = static_cast<long>(field.size());
    else value = variable(w.variables, n);
    return true;
  }
  return false;
}

}  // namespace

// Terms are joined like the ranges inside them, by '.' for or and '+' for and. Each term gives a
// value, and the ranges behind it turn that into true or false.
int ServerFilterEvaluate(ServerContext& c, OutcomeWork& w, const std::string& condition) {
  Scan sc{condition};
  bool result = false;
  while (sc.p < condition.size()) {
    long value = 0;
    if (!term_value(w, c, sc, value)) {
      sc.bad = true;
      break;
    }
    result = ranges_hold(sc, value);
    if (sc.bad) break;
    char join = sc.peek();
    // The answer is settled, so the rest of the condition is not read and a mistake further on
    // goes unreported.
    if (join == '.' && result) return 1;
    if (join == '+' && !result) {
      sc.skip_to(".");
      if (sc.peek() != '.') return 0;
    }
    if (join == '.' || join == '+') ++sc.p;
    else break;
  }
  // An unreadable term overrides whatever the terms before it gave.
  if (sc.bad) {
    ServerNotice(c, kPanelServerBadFilter.msg, condition);
    return 0;
  }
  return result ? 1 : 0;
}

// ---- Actions ----

std::string cati_field(const std::string& text, int n, char separator) {
  // Field 2 of "a;b;c" starts at 2 and ends before the separator at 3, giving "b". Too few
  // separators give an empty text, so a missing field and an empty one look alike.
  size_t from = 0;
  for (int k = 1; k < n; ++k) {
    from = text.find(separator, from);
    if (from == std::string::npos) return {};
    ++from;
  }
  return text.substr(from, text.find(separator, from) - from);
}

namespace {

// Empty fields are kept and an empty text gives one empty field, so join_fields restores exactly
// the text that was split. Actions that change one field rely on this to leave the others in
// place.
std::vector<std::string> split_fields(const std::string& text, char separator) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t at = text.find(separator, from);
    out.push_back(text.substr(from, at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

std::string join_fields(const std::vector<std::string>& f, char separator) {
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) out += (i ? std::string(1, separator) : std::string()) + f[i];
  return out;
}

// "x" adds an item unless it is there already, "-x" removes it wherever it occurs. From "a|b",
// "-a" leaves "b" and "b" changes nothing. Empty items are dropped on the way and the order is
// kept.
void attr_edit(std::string& attr, const std::string& item) {
  bool remove = !item.empty() && item[0] == '-';
  std::string x = remove ? item.substr(1) : item;
  std::vector<std::string> items = split_fields(attr, '|');
  std::vector<std::string> kept;
  bool had = false;
  for (const std::string& i : items) {
    if (i.empty()) continue;
    if (i == x) {
      had = true;
      if (remove) continue;
    }
    kept.push_back(i);
  }
  if (!remove && !had && !x.empty()) kept.push_back(x);
  attr = join_fields(kept, '|');
}

void variable_change(std::string& vars, long n, char op, long k) {
  size_t i = 0;
  for (; i + 1 < vars.size(); i += 2)
    if (static_cast<unsigned char>(vars[i]) == n) break;
  // A variable not there yet is appended with the value 0, so '+' and '-' work from 0. With whole
  // pairs, i stands at the old end, where the new pair begins.
  if (i + 1 >= vars.size()) {
    vars += static_cast<char>(n);
    vars += '\0';
  }
  long v = static_cast<unsigned char>(vars[i + 1]);
  // Any operator other than '+' or '-' sets the value.
  v = op == '+' ? v + k : op == '-' ? v - k : k;
  // Values are one byte and wrap round: 250 plus 10 gives 4, and 0 minus 1 gives 255.
  vars[i + 1] = static_cast<char>(v & 0xFF);
}

struct Args {
  Scan sc;
  // An argument that is not a number gives the default and leaves the text behind the spaces
  // unread.
  long n(long absent = 0) {
    while (sc.peek() == ' ') ++sc.p;
    long v = absent;
    if (!sc.number(v)) v = absent;
    return v;
  }
  // Runs to the next comma, which separates commands, so a text argument cannot contain one.
  std::string text() {
    while (sc.peek() == ' ') ++sc.p;
    size_t start = sc.p;
    sc.skip_to(",");
    return sc.s.substr(start, sc.p - start);
  }
};

void set_key(ServerContext& c, uint32_t key) { rec_put_u32(*c.sample, kRecTimeKey, key); }

// "F21/^" puts the record in list 21 with the sub-status it had before; '^' for the list keeps the
// old list. A missing list means 15 and a missing status 0. The sub-status goes into the record at
// once, while the list waits in w.list until the chain is done.
void action_f(ServerContext& c, OutcomeWork& w, Args& a) {
  if (a.sc.peek() == '^') ++a.sc.p, w.list = w.old_list;
  else w.list = static_cast<int>(a.n(15));
  int status = 0;
  if (a.sc.peek() == '/' || a.sc.peek() == ':') {
    ++a.sc.p;
    if (a.sc.peek() == '^') ++a.sc.p, status = w.old_status;
    else status = static_cast<int>(a.n(0));
  }
  rec_put_byte(*c.sample, kRecSubStatus, static_cast<uint8_t>(status));
  w.placed = true;
}

// One command at the scan's place; the next filter number when it names one.
void action_one(ServerContext& c, OutcomeWork& w, int mode, Args& a, int& next) {
  SMSDesc& d = *c.sample;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(a.sc.peek())));
  ++a.sc.p;
  switch (letter) {
    case 'A': attr_edit(w.sections[kSecAttr], a.text()); break;
    // Does not end the action: the commands behind it still run, and the last 'B' decides.
    case 'B': next = static_cast<int>(a.n()); break;
    case 'C': {
      long field = a.n(), hours = 0, minutes = 0;
      if (a.sc.peek() == '+') ++a.sc.p, hours = a.n();
      if (a.sc.peek() == ':') ++a.sc.p, minutes = a.n();
      uint32_t t = parse_time_text(cati_field(w.sections[kSecCati], static_cast<int>(field), w.separator));
      // "C4+1:30" sets the key 5400 seconds after the time in field 4. When that field holds no
      // readable time, the key stays as it was.
      if (t) set_key(c, t + static_cast<uint32_t>(hours * 3600 + minutes * 60));
      break;
    }
    case 'D': {
      long hours = a.n(), minutes = 0;
      if (a.sc.peek() == ':') ++a.sc.p, minutes = a.n();
      set_key(c, static_cast<uint32_t>(static_cast<int64_t>(c.now) + hours * 3600 + minutes * 60));
      break;
    }
    // Under an outcome rule the list comes from the rule itself, so the command is read past.
    case 'F':
      if (mode == 2) action_f(c, w, a);
      else a.text();
      break;
    case 'G': rec_put_byte(d, kRecGroup, static_cast<uint8_t>(a.n())); break;
    case 'H': {
      long code = a.n(), sub = 0;
      if (a.sc.peek() == '/') ++a.sc.p, sub = a.n();
      // Added to the working history, so conditions of later filters in the chain already count
      // it.
      w.history += history_event(static_cast<int>(code), static_cast<int>(sub), c.now);
      ServerJournalRecord(c, w.record, static_cast<int>(sub), static_cast<int>(code));
      break;
    }
    case 'J': {
      long wanted = a.n();
      RecordZone z = record_zone(c);
      // The group is read from the record here, so a 'G' earlier in the same action decides whose
      // slot is meant.
      uint32_t end = slot_end_today(current_job(c).schedule, rec_byte(d, kRecGroup), z.local);
      // The slot's end is in the record's local time; taking off the offset brings it back to the
      // clock the key is compared with.
      if (end) set_key(c, static_cast<uint32_t>(static_cast<int64_t>(end) - z.offset));
      rec_put_byte(d, kRecGroup2, static_cast<uint8_t>(wanted));
      // Marked as counted so that the recall walk (recall_member) does not count this call again
      // and replace the slot class wanted here.
      rec_put_u16(d, kRecFlags, static_cast<uint16_t>(rec_u16(d, kRecFlags) | kRecCounted));
      break;
    }
    case 'L': rec_put_u16(d, kRecSubsample, static_cast<uint16_t>(a.n())); break;
    case 'M': {
      long field = a.n();
      std::string value = a.text();
      // Cut at the separator, as a value containing one would shift every field behind it.
      value = value.substr(0, value.find(w.separator));
      std::vector<std::string> f = split_fields(w.sections[kSecCati], w.separator);
      if (field >= 1 && field <= 255) {
        // Missing fields are filled in empty: setting field 4 of "a;b" to x gives "a;b;;x".
        if (f.size() < static_cast<size_t>(field)) f.resize(static_cast<size_t>(field));
        f[static_cast<size_t>(field - 1)] = value;
        w.sections[kSecCati] = join_fields(f, w.separator);
      }
      break;
    }
    // The flag tells an empty job given here from no 'N' at all.
    case 'N': w.appt_job = a.text(); w.appt_job_set = true; break;
    case 'S': {
      long from = a.n(), behind = a.n();
      std::vector<std::string> f = split_fields(w.sections[kSecCati], w.separator);
      if (from >= 1 && behind >= 1 && static_cast<size_t>(std::max(from, behind)) <= f.size() && from != behind) {
        std::string moved = f[static_cast<size_t>(from - 1)];
        f.erase(f.begin() + (from - 1));
        // Taking the field out moves those behind it one place forward. In a;b;c;d, moving 1
        // behind 3 inserts at index 2 and gives b;c;a;d; moving 4 behind 1 inserts at index 1 and
        // gives a;d;b;c.
        long at = behind > from ? behind - 1 : behind;
        f.insert(f.begin() + at, moved);
        w.sections[kSecCati] = join_fields(f, w.separator);
      }
      break;
    }
    case 'V': {
      long n = a.n();
      char op = a.sc.peek();
      if (op == '+' || op == '-' || op == '=') ++a.sc.p;
      variable_change(w.variables, n, op, a.n());
      break;
    }
    case '"': w.sections[kSecComm] = a.text() + "|" + w.sections[kSecComm]; break;
    default: a.text(); break;
  }
}

}  // namespace

int ServerActionRun(ServerContext& c, OutcomeWork& w, int mode, const std::string& action) {
  Args a{Scan{action}};
  int next = 0;
  while (a.sc.p < action.size()) {
    while (a.sc.peek() == ' ') ++a.sc.p;
    if (a.sc.p >= action.size()) break;
    action_one(c, w, mode, a, next);
    // Whatever a command left unread is dropped up to the comma, so one odd argument cannot be
    // taken for the next command.
    a.sc.skip_to(",");
    if (a.sc.peek() == ',') ++a.sc.p;
  }
  // Without a 'B' this is 0, which ends a filter chain.
  return next;
}

// ---- Placing the record ----

namespace {

// The record's sections from the working copy, its PARM_ items merged.
void rebuild_sections(ServerContext& c, OutcomeWork& w) {
  // History and variables are kept apart while actions run and go back into PARM_ here, so this
  // must come after the last change to them. The 'N' job is put in after the request's tag 14 so
  // that it wins.
  SMSDesc& d = *c.sample;
  std::string parm = w.sections[kSecParm];
  parm = parm_put(parm, 3, w.history);
  parm = parm_put(parm, 11, w.variables);
  for (uint16_t tag : {7, 14, 17, 16}) parm = parm_put(parm, tag, parm_item(w.request_parm, tag));
  if (w.appt_job_set) parm = parm_put(parm, 14, w.appt_job);
  w.sections[kSecParm] = parm;
  for (int n = 1; n <= kSmsSections; ++n) sms_section_put(d, n, w.sections[static_cast<size_t>(n)]);
}

// The sub-sample is read from the record, so one set by 'L' is opened before the record is linked
// into its list.
void place(ServerContext& c, OutcomeWork& w, int list) {
  SMSDesc& d = *c.sample;
  rec_put_byte(d, kRecList, static_cast<uint8_t>(list));
  put_dat(d, w.record);
  SMSSubsample(d, rec_u16(d, kRecSubsample), kSubCreate);
  SkipMoveLink(d, w.record, list);
}

// For outcomes 3, 3, 5, 3 the count of 3 is three, but one when consecutive, because the 5 starts
// it anew.
int history_count(const std::string& history, int outcome, bool consecutive) {
  int n = 0;
  for (const Event& e : events_of(history)) {
    if (e.code == kEventOutcome && e.sub == outcome) ++n;
    else if (consecutive) n = 0;
  }
  return n;
}

}  // namespace

// The first rule that fits is applied and the others are not looked at, so their order matters.
// Nothing is changed before a rule fits, which leaves the record untouched for the filter chain.
bool OutcomeRuleApply(ServerContext& c, OutcomeWork& w) {
  for (const VsmRule& rule : current_job(c).schedule.spec.rules) {
    if (rule.outcome != w.outcome) continue;
    int count = history_count(w.history, w.outcome, rule.consecutive);
    // The present outcome is not in the history yet, hence the 1: a rule for count 3 fits when two
    // are recorded. Count 0 fits at any time.
    if (rule.count != 0 && rule.count != count + 1) continue;
    rec_put_byte(*c.sample, kRecSubStatus, static_cast<uint8_t>(rule.sub_status));
    ServerActionRun(c, w, 1, rule.action);
    rec_put_byte(*c.sample, kRecCounters, 0);
    w.history += history_event(kEventOutcome, w.outcome, c.now);
    rebuild_sections(c, w);
    place(c, w, rule.list);
    return true;
  }
  return false;
}

bool FilterChainApply(ServerContext& c, OutcomeWork& w, int first) {
  const std::vector<FilterRule>& own = current_job(c).filters;
  const std::vector<FilterRule>& rules = own.empty() ? c.default_filters : own;
  // Where the record goes if no 'F' runs.
  w.list = 15;
  rec_put_byte(*c.sample, kRecSubStatus, static_cast<uint8_t>(w.outcome));
  int n = first;
  bool ran = false;
  // A 'B' may name an earlier filter, so the step limit ends a chain that runs in a circle.
  for (int steps = 0; n != 0 && steps < 256; ++steps) {
    const FilterRule* r = filter_rule(rules, n);
    if (!r) break;
    ran = true;
    // A filter without a condition takes its false branch.
    bool holds = !r->condition.empty() && ServerFilterEvaluate(c, w, r->condition);
    n = ServerActionRun(c, w, 2, holds ? r->on_true : r->on_false);
  }
  if (!ran) return false;
  // Added after the chain, so its conditions see the present outcome as event 0 and not in the
  // counts.
  w.history += history_event(kEventOutcome, w.outcome, c.now);
  rebuild_sections(c, w);
  place(c, w, w.list);
  return true;
}

// Must be called before the record's list or sub-status is overwritten, since '^' and the
// conditions refer to the old ones.
OutcomeWork outcome_work(ServerContext& c, uint32_t record, int outcome) {
  SMSDesc& d = *c.sample;
  OutcomeWork w;
  w.record = record;
  w.outcome = outcome;
  w.old_list = rec_byte(d, kRecList);
  w.old_status = rec_byte(d, kRecSubStatus);
  w.separator = static_cast<char>(current_job(c).schedule.spec.separator);
  return w;
}

int ServerRecordOutcome(ServerContext& c, int task, bool in_memory) {
  TraceScope trace(kTraceOutcome);
  SMSDesc& d = *c.sample;
  if (!in_memory && !request_read(c, task)) return 0;
  int outcome = rec_byte(c.comms, kReqValue);
  uint32_t record = rec_u32(c.comms, kReqRecord);
  effects_begin(c);
  if (!in_memory) {
    SMSLockExcl(d, record);
    // An outcome is accepted for a record that is handed out. The flag is cleared below, so a
    // second outcome for the same hand-over is refused here.
    if (!SMSGetRec(d, record) || !(rec_u16(d, kRecFlags) & kRecHandedOut)) {
      SMSLogError(d, 33, {static_cast<int32_t>(record)});
      refuse_outcome(c, record, task, outcome);
      return 0;
    }
  }
  uint16_t flags = rec_u16(d, kRecFlags) & ~(kRecHandedOut | kRecPriority | kRecCloseAppt);
  rec_put_u16(d, kRecFlags, static_cast<uint16_t>(flags | (task == kTaskFilters ? 0x0018 : 0x001A)));
  // A default for the time key, which 'C', 'D' or 'J' may replace.
  set_key(c, c.now + static_cast<uint32_t>(setting_number(kSettingHandBackMinutes)) * 60u);
  OutcomeWork w = outcome_work(c, record, outcome);
  rec_put_u32(d, kRecLong150, rec_u32(c.comms, kReqHandOver));
  rec_put_byte(d, kRecSubStatus, static_cast<uint8_t>(outcome));
  if (task == kTaskFilters) rec_put_u16(d, kRecCount, static_cast<uint16_t>(rec_u16(d, kRecCount) + 1));
  w.request_parm = request_section(c, kSecParm);
  // History and variables come from the request, not from the stored record.
  w.history = parm_item(w.request_parm, 3);
  w.variables = parm_item(w.request_parm, 11);
  for (int n = 1; n <= kSmsSections; ++n) w.sections[static_cast<size_t>(n)] = request_section(c, n);
  c.outcome.record = record;
  c.outcome.subcode = outcome;
  // The job's rules go first; the chain runs when none fits and starts at the filter whose number
  // is the outcome.
  if (OutcomeRuleApply(c, w) || FilterChainApply(c, w, outcome)) {
    ServerReply(c, 1, c.client, task, 0, kAnswerDone);
    return 1;
  }
  ServerNotice(c, kPanelServerNoRule.msg, std::to_string(outcome));
  // With neither rule nor filter the record still gets a place, in list 15, before the station is
  // refused.
  place(c, w, 15);
  refuse_outcome(c, record, task, outcome);
  return 0;
}

// Runs a chain on the record in memory, with its own sections instead of a request's. It sets the
// list byte but neither stores nor links the record, and adds no outcome event; that is left to
// the caller.
int ServerFilterRecord(ServerContext& c, int filter) {
  SMSDesc& d = *c.sample;
  uint32_t record = c.outcome.record;
  OutcomeWork w = outcome_work(c, record, c.outcome.subcode);
  std::string parm = sample_section(c, kSecParm);
  w.history = parm_item(parm, 3);
  w.variables = parm_item(parm, 11);
  w.request_parm = parm;
  for (int n = 1; n <= kSmsSections; ++n) w.sections[static_cast<size_t>(n)] = sample_section(c, n);
  rec_put_byte(d, kRecList, 15);
  const std::vector<FilterRule>& own = current_job(c).filters;
  const std::vector<FilterRule>& rules = own.empty() ? c.default_filters : own;
  w.list = 15;
  bool ran = false;
  for (int n = filter, steps = 0; n != 0 && steps < 256; ++steps) {
    const FilterRule* r = filter_rule(rules, n);
    if (!r) break;
    ran = true;
    bool holds = !r->condition.empty() && ServerFilterEvaluate(c, w, r->condition);
    n = ServerActionRun(c, w, 2, holds ? r->on_true : r->on_false);
  }
  // The list byte already reads 15 here, even though no filter ran.
  if (!ran) return 0;
  w.sections[kSecParm] = parm_put(w.sections[kSecParm], 11, w.variables);
  for (int n = 1; n <= kSmsSections; ++n) sms_section_put(d, n, w.sections[static_cast<size_t>(n)]);
  rec_put_byte(d, kRecList, static_cast<uint8_t>(w.list));
  return 1;
}

}  // namespace zq
