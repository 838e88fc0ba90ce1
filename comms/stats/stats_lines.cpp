// The journal listing's lines: labels of status and request events, the
// lines of status, note and module events, and the totals.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comms/stats/stats.h"
#include "runtime/platform/dates.h"
#include "sample/files/recordview.h"
#include "shell/core/forms.h"
#include "shell/core/modules.h"
#include "shell/core/msg_fill.h"
#include "shell/users/bnd.h"

namespace zq {

namespace {

constexpr int kMsgEventKinds = 2458;  // record view: the names of the changed fields
constexpr int kMsgSelections = 2865;  // next-record selections by kind
constexpr int kMsgModes = 2778;       // ENTRY's interview modes
constexpr int kMsgServer = 3140;

int32_t value(const TraEvent& e, int k) { return e.value[k - 1]; }
std::string num(long n) { return std::to_string(n); }

}  // namespace

// The byte order is fixed with the low byte first: bytes 0x34 and 0x12 give 0x1234 on any machine.
uint16_t stats_word(const TraEvent& e, int offset) {
  return static_cast<uint16_t>(e.bytes[offset] | (e.bytes[offset + 1] << 8));
}

// A line of 10 characters with column 14 is padded to 13, so the text starts at column 14; a line
// that is already 13 long gets one blank and the text starts at 15.
void stats_at(std::string& line, int column, const std::string& text) {
  size_t c = static_cast<size_t>(column - 1);
  if (line.size() < c) line.resize(c, ' ');
  else if (!line.empty()) line += ' ';
  line += text;
}

std::string stats_trim(std::string s) {
  // A text of blanks only is emptied here, as the search gives npos; the next search then gives
  // npos too, and npos + 1 wraps to 0, which is a valid place to erase from.
  s.erase(0, s.find_first_not_of(" \t"));
  s.erase(s.find_last_not_of(" \t\r") + 1);
  return s;
}

std::string stats_text(int msg, std::initializer_list<std::string> args) {
  return msg_fill(msg, args);
}

namespace {

std::string fill(int msg, std::initializer_list<std::string> args) { return stats_text(msg, args); }


std::string padded(std::string s, size_t n) {
  s.resize(std::max(s.size(), n), ' ');
  return s;
}

std::string date_time(uint32_t t) { return time_text(t).substr(0, 17); }

// Null means that the class and subtype have no label of their own. stats_counted and stats_label
// both read this, so a label added here also makes its event one that is not counted.
const char* own_label(int c, int s) {
  switch (c) {
    case 1: return s == 1 ? "AUTO DELAY" : s == 2 ? "WRONG SLOT" : s == 255 ? "GET FAIL" : nullptr;
    case 24: return s == 253 ? "SALVAGE" : s == 254 ? "ALIGN QUOTA" : s == 255 ? "MINDER QUOTA" : nullptr;
    case 31: return s == 1 ? "SUPER CLEAR" : s == 2 ? "CLEAR ALL" : s == 3 ? "SERVER CLEAR" : nullptr;
    case 33: {
      static const char* const dead[] = {"DEAD FAIL", "DEAD TIMEOUT", "DEAD SUPER", "DEAD CALLS", "DEAD DATE"};
      return s >= 1 && s <= 5 ? dead[s - 1] : nullptr;
    }
    default: return nullptr;
  }
}

// "TRACE:" and "FIX:" lines: the word, the station at column 14, the date
// and time.
std::string note_head(const char* word, const TraEvent& e) {
  std::string l = word;
  stats_at(l, 14, num(e.station));
  stats_at(l, 20, date_time(e.time));
  return l;
}

// The subtype and value 1 follow the line after one blank; the values from 2 on take the columns
// in turn until the columns or the count given by values run out.
std::string generic(std::string l, const TraEvent& e, std::initializer_list<int> columns, int values) {
  stats_at(l, static_cast<int>(l.size()) + 2, num(e.subtype) + " " + num(value(e, 1)));
  int k = 2;
  for (int col : columns) {
    if (k > values) break;
    stats_at(l, col, num(value(e, k++)));
  }
  return l;
}

std::vector<std::string> trace_lines(const TraEvent& e) {
  std::string l = note_head("TRACE:", e);
  auto with = [&](const std::string& text) { return std::vector<std::string>{l + " " + text}; };
  auto selection = [&](int msg) {
    std::string kind = value(e, 2) == 0 ? std::string() : msg_line(kMsgSelections, value(e, 2) - 2);
    return with(fill(msg, {kind, num(value(e, 3)), num(value(e, 1))}));
  };
  switch (e.subtype) {
    case 2: {
      // A value 2 of -1 says that value 3 is a set of bits, one for a changed field, and not a
      // number to print.
      if (value(e, 2) != -1) return with(fill(2473, {num(value(e, 1)), num(value(e, 2)), num(value(e, 3))}));
      std::vector<std::string> out{l + " " + fill(2474, {num(value(e, 1))})};
      for (int i = 0; i < 32; ++i) {
        if (!(static_cast<uint32_t>(value(e, 3)) & (1u << i))) continue;
        // The length is looked at before a name is added, so a line can end past 70; the next one
        // starts with 19 blanks, which puts its first name at column 21.
        if (out.back().size() > 70) out.emplace_back(std::string(19, ' '));
        out.back() += " " + msg_line(kMsgEventKinds, i);
      }
      return out;
    }
    case 3: return selection(2476);
    case 17: return selection(2866);
    case 4: return with(fill(2475, {}));
    case 7: return with(fill(2477, {num(value(e, 1)), sms_list_name(value(e, 2)), sms_list_name(value(e, 3))}));
    case 8: return with(fill(2478, {num(value(e, 1)), num(value(e, 2)), num(value(e, 3))}));
    case 9: return with(fill(2479, {num(value(e, 1))}));
    case 10: return with(fill(2472, {num(value(e, 1))}));
    default: return {generic(l, e, {44, 50, 60}, 4)};
  }
}

std::string error_line(const TraEvent& e) {
  std::string l = "ERROR " + num(e.subtype);
  stats_at(l, 14, date_time(e.time));
  stats_at(l, 37, num(value(e, 1)));
  stats_at(l, 43, num(value(e, 2)));
  stats_at(l, 49, num(value(e, 3)));
  stats_at(l, 55, num(value(e, 4)));
  return l;
}

std::string no_answer_line(const TraEvent& e) {
  std::string l = "Noans Time   " + date_time(e.time) + " " + num(e.subtype);
  stats_at(l, 37, num(e.station));
  stats_at(l, 43, num(value(e, 2)));
  stats_at(l, 52, num(value(e, 1)));
  // The due time comes in two parts, the low 16 bits in value 3 and the high 16 bits at offset 28:
  // 1 and 2 give 2 * 65536 + 1 = 131073.
  uint32_t due = static_cast<uint32_t>(value(e, 3)) + 65536u * stats_word(e, 28);
  stats_at(l, 59, date_time(due));
  return l;
}

std::string job_line(const TraEvent& e) {
  char text[9] = {};
  std::memcpy(text, e.bytes + 20, 8);
  std::string l = "Job = " + padded(std::string(text, strnlen(text, 8)), 8);
  stats_at(l, 43, num(value(e, 1)));
  return l;
}

}  // namespace

// stats_counted, stats_label and stats_event_line take the class from here and not from the event;
// otherwise the record change and the hand-over, numbered above the request events, would be
// labelled as such.
int stats_class(const TraEvent& e) {
  if (e.event_class == kTraRecordChange) return 3;
  if (e.event_class == kTraHandOver) return kTraExhausted;
  return e.event_class;
}

// Gives the same answer as the counted flag of stats_label without building a label, so a change
// to the rule must be made in both.
bool stats_counted(const TraEvent& e) {
  int c = stats_class(e), s = e.subtype;
  if (c >= kTraTaskFirst) return false;
  // Of the class 2 subtypes that end in 00, 01 or 02, only 0 itself counts: 1 and 2 do not, nor
  // does 100, the failed form of 0.
  if (c == 2 && s % 100 <= 2) return s == 0;
  return own_label(c, s) == nullptr;
}

std::string stats_label(const TraEvent& e, bool* counted) {
  int c = stats_class(e), s = e.subtype;
  *counted = true;
  if (c >= kTraTaskFirst) {
    *counted = false;
    // Request classes start at 42, so taking 41 off gives the list number: class 45 is named after
    // list 4 with " *" behind it.
    return sms_list_name(c - 41) + " *";
  }
  if (c == 2 && s % 100 <= 2) {
    static const char* const kinds[] = {"DIRECT", "CHANGE", "FIND"};
    *counted = s == 0;
    return std::string(kinds[s % 100]) + (s >= 100 ? " FAIL" : "");
  }
  if (const char* own = own_label(c, s)) {
    *counted = false;
    return own;
  }
  std::string name = sms_list_name(c);
  if ((c == 1 && s == 0) || (c == 31 && s == 0) || c == 26 || c == 27 || c == 32) return name;
  return name + " " + num(s);
}

std::string stats_event_line(const TraEvent& e) {
  bool counted = false;
  int c = stats_class(e);
  // Twelve characters at most leave column 13 blank before the date at column 14; the date's 17
  // characters then end at column 30.
  std::string l = stats_label(e, &counted).substr(0, 12);
  stats_at(l, 14, date_time(e.time));
  if (c < kTraTaskFirst) {
    stats_at(l, 32, num(stats_word(e, 30)));
    stats_at(l, 37, num(e.station));
    stats_at(l, 43, num(value(e, 1)));
    stats_at(l, 52, num(stats_word(e, 28)));
  } else {
    stats_at(l, 37, num(e.station));
  }
  // A leave or join where station and client are the same and value 1 is 0 is shown with the
  // server's text and the station number instead of a user.
  bool server_own = (c == kTraLeave || c == kTraJoin) && e.station == e.client && value(e, 1) == 0;
  stats_at(l, 59, server_own ? msg_line(kMsgServer, 0) + " " + num(e.station) : bnd_user_field(stats_word(e, 26)));
  return l;
}

std::vector<std::string> stats_note_lines(const TraEvent& e) {
  switch (e.event_class) {
    case kTraListInsert: {
      // The event has two layouts: a value 1 outside 0 to 33 is the record, with the list in the
      // subtype; otherwise value 1 is the list and value 2 the record. So 120 with subtype 5 reads
      // as record 120, list 5.
      bool record_first = value(e, 1) > 33 || value(e, 1) < 0;
      long record = record_first ? value(e, 1) : value(e, 2);
      int list = record_first ? e.subtype : value(e, 1);
      return {fill(2466, {num(record), sms_list_name(list), date_time(e.time)})};
    }
    case 35: return {fill(2467, {num(value(e, 2)), date_time(e.time)})};
    case kTraSampleError: return {error_line(e)};
    case kTraFileEvent: return trace_lines(e);
    case kTraRepair: return {generic(note_head("FIX:", e), e, {43, 49, 55, 63, 71}, 6)};
    case kTraText: return {job_line(e)};
    case 40: return {no_answer_line(e)};
    default: return {};
  }
}

std::string stats_module_line(const TraEvent& e) {
  std::string name = module_name(e.module);
  int mode = e.event_class == kTraCase ? stats_word(e, 16) : stats_word(e, 28);
  if (e.module == kModuleEntry && mode >= 0 && mode <= 5) name += ":" + msg_line(kMsgModes, mode);
  char station[8];
  std::snprintf(station, sizeof station, "%4u", static_cast<unsigned>(e.station));
  std::string l = fill(2786, {padded(name, 13), date_time(e.time), station, bnd_user_field(e.client)});
  auto result = [](int word) { return word >= 0 && word <= 3 ? fill(2774 + word, {}) : " " + num(word); };
  switch (e.event_class) {
    case kTraModule: {
      float percent = 0;
      std::memcpy(&percent, e.bytes + 20, 4);
      char p[32];
      std::snprintf(p, sizeof p, "%.1f", static_cast<double>(percent));
      return l + fill(2767 + (e.subtype == 2 ? 2 : 1), {num(value(e, 1)), p});
    }
    case kTraCase:
      return l + fill(2769 + (e.subtype == 1 ? 1 : 2), {num(value(e, 2)), num(value(e, 3))}) + result(stats_word(e, 18));
    case kTraMaintenance:
      if (e.subtype == 1) return l + fill(2772, {num(value(e, 1))});
      return l + fill(2773, {num(value(e, 1))}) + result(stats_word(e, 20));
    default: return l;
  }
}

bool stats_event_refers(const TraEvent& e, uint32_t record) {
  auto is = [&](int k) { return static_cast<uint32_t>(value(e, k)) == record; };
  int s = e.subtype;
  auto among = [s](std::initializer_list<int> l) { return std::find(l.begin(), l.end(), s) != l.end(); };
  switch (e.event_class) {
    case kTraSampleError:
      if (among({1, 5, 6, 7, 8, 17, 18, 25, 27, 28, 29})) return is(1) || is(2);
      if (s == 19) return is(3) || is(4);
      if (s == 30 || s == 31) return is(1) || is(3);
      if (among({2, 3, 4, 9, 15, 32, 35, 36, 37, 38, 39})) return false;
      // What is left between 10 and 42 names its record in value 1. The tests above must come
      // first, because 15, 17, 19, 32 and others handled there also lie in this range.
      return s >= 10 && s <= 42 && is(1);
    case kTraFileEvent: return among({2, 7, 8, 9, 10}) && is(1);
    case kTraRepair:
      if (among({1, 4, 5, 16, 18, 19, 23, 26})) return is(1);
      if (s == 2) return is(3) || is(4);
      if (among({6, 8, 9, 11, 14, 25})) return is(1) || is(2);
      if (among({12, 22, 24})) return is(1) || is(4);
      return false;
    case kTraListInsert:
    case 35:
    case kTraText:
    case 40: return is(2);
    default: return false;
  }
}

std::vector<std::string> stats_totals(const uint32_t counts[kStatsClasses]) {
  std::vector<std::string> out;
  bool left = true;
  for (int list = 1; list <= 33; ++list) {
    std::string name = sms_list_name(list);
    if (counts[list] == 0 || name.empty() || name[0] == '[') continue;
    std::string item = padded(name, 30) + num(counts[list]);
    // Items are set in two columns: one at the left opens a line, the next joins it at column 42.
    // left turns over only for items printed, so skipped lists leave no gap.
    if (left) out.push_back(" " + item);
    else stats_at(out.back(), 42, item);
    left = !left;
  }
  // Widening to 64 signed bits before the subtraction lets the result go below zero: 3 + 1 - 6
  // gives -2 instead of wrapping to a huge number.
  int64_t c1 = static_cast<int64_t>(counts[1]) + counts[2] - counts[27];
  int64_t c19 = counts[19];
  auto ratio = [c19](int64_t n) {
    // No class 19 events means no ratio, which avoids a division by zero; otherwise 50 to 20 gives
    // "= 2.50".
    if (c19 == 0) return std::string();
    char r[40];
    std::snprintf(r, sizeof r, "= %.2f", static_cast<double>(n) / static_cast<double>(c19));
    return std::string(r);
  };
  int64_t contacts = c1 - counts[16] - counts[8] - counts[17] - counts[28];
  out.push_back(fill(2492, {num(static_cast<long>(c1)), num(static_cast<long>(c19)), ratio(c1)}));
  out.push_back(fill(2493, {num(static_cast<long>(contacts)), num(static_cast<long>(c19)), ratio(contacts)}));
  for (std::string& l : out) l.erase(l.find_last_not_of(' ') + 1);
  return out;
}

}  // namespace zq
