// The event listing: the record selection, the walk over the journal and
// the totals.
#include <memory>
#include <set>

#include "comms/stats/stats.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/dates.h"
#include "runtime/core/rtconfig.h"
#include "sample/files/recordview.h"
#include "sample/files/subsample.h"
#include "shell/core/jobs.h"
#include "shell/panels/panel_calls.h"
#include "shell/core/forms.h"
#include "shell/input/keyboard.h"
#include "shell/users/bnd.h"
#include "spec/tools/report_out.h"

namespace zq {

namespace {

StatsState g_stats;
StatsHooks g_hooks;

bool in_range(uint32_t t) { return t >= g_stats.from && t <= g_stats.to; }
bool status_or_request(int c) { return (c >= 1 && c <= 33) || (c >= kTraTaskFirst && c <= kTraTaskLast); }

// A key is looked for every 1024 records: a walk of a million events
// stops within a few milliseconds all the same.
bool stop_asked(uint32_t record) {
  if (g_hooks.break_key) return g_hooks.break_key(record);
  return (record & 1023) == 0 && ui_screen() && kbd_key_ready();
}

// One walk over the journal: all records, or one record's events.
struct Walk {
  Walk(TraBlocks& j, ReportOut& o, uint32_t l) : journal(j), out(o), last(l) {}
  TraBlocks& journal;
  ReportOut& out;
  uint32_t last = 0;        // the last event record
  uint32_t record = 0;      // the sample record walked (0: all)
  bool list_filter = true;  // the list filter applies to the events listed
  StatsPager* calls = nullptr;  // the call records' listing (kind 4)
  ReportOut* fixed = nullptr;   // selection -5: where the fixed lines go
  SMSDesc* sample = nullptr;    // and the sample file their records come from
  uint32_t sample_record = 0;   // the record read last for them
  bool in_use = false;          // whether that record is in use
  std::string telephone;        // and its telephone number
};

bool put(ReportOut& out, const std::string& line) { return out.line(line); }

// A fixed line of a status event of classes 4 to 25 and 28 to 32, its
// record read once for a run of its events; none for a record not in use.
void fixed_line(Walk& w, const TraEvent& e, int c) {
  if (c < 4 || c > 32 || c == 26 || c == 27) return;
  uint32_t record = static_cast<uint32_t>(e.value[0]);
  if (record != w.sample_record) {
    w.sample_record = record;
    std::string cati;
    w.in_use = record > 1 && SMSGet(*w.sample, record, true) == 1 && SMSFileRec(*w.sample, kSecCati, cati) == 1;
    w.telephone = cati.substr(0, cati.find(';'));
  }
  if (!w.in_use) return;
  w.fixed->line(event_fixed_line(e, w.telephone));
  ++g_stats.fixed_lines;
}

// A status or request event of the walk: printed and counted.
void status_event(Walk& w, const TraEvent& e, int c) {
  StatsState& s = g_stats;
  if (!in_range(e.time) || !s.users.pass(le_u16(e.bytes, 26)) || !s.subsamples.pass(le_u16(e.bytes, 30))) return;
  if (w.list_filter && !s.lists.pass(c)) return;
  if (c == 3 && !s.choices.all_events) return;
  if (w.record && static_cast<uint32_t>(e.value[0]) != w.record) return;
  if (c < 41 && s.kind == 3) stats_count_tables(e, c);
  if ((s.kind == 1 || w.record) && !w.fixed) {
    put(w.out, stats_event_line(e));
    ++s.listed;
  }
  if (c >= 41 || !stats_counted(e)) return;
  if (w.fixed) return fixed_line(w, e, c);
  if (c < kStatsClasses) ++s.counts[c];
  if (s.kind == 3 && le_u16(e.bytes, 26) != 0) rpt_event(e, c);
}

// Any other event: a case event while the status events are listed, a note
// event when all events are asked for or it names the record walked.
void other_event(Walk& w, const TraEvent& e, int c) {
  StatsState& s = g_stats;
  if (w.fixed) return;
  if (c >= kTraModule) {
    if (c == kTraCall && w.calls) {
      if (s.users.pass(e.client) && in_range(e.time) && s.modules.pass(e.module)) w.calls->line(rpc_line(e));
      return;
    }
    if (c != kTraCase || (s.kind != 1 && !w.record) || (s.lists.set() && !s.lists.pass(2))) return;
    if (w.record && static_cast<uint32_t>(e.value[2]) != w.record) return;
    if (!s.users.pass(e.client) || !in_range(e.time) || !s.modules.pass(e.module)) return;
    put(w.out, stats_module_line(e));
    ++s.listed;
    return;
  }
  bool listed = (s.choices.all_events && in_range(e.time)) || (w.record && stats_event_refers(e, w.record));
  if (!listed || (c == kTraText && s.choices.all_events && !w.record)) return;
  for (const std::string& l : stats_note_lines(e)) put(w.out, l);
  ++s.listed;
}

// Walks the journal from its first event to its last: false when a key
// ended it.
bool walk(Walk& w) {
  TraEvent e;
  for (uint32_t n = 2; n <= w.last; ++n) {
    if (stop_asked(n) || w.out.stopped()) {
      g_stats.stopped = true;
      return false;
    }
    if (!tra_blocks_read(w.journal, n, e)) continue;
    int c = stats_class(e);
    if (status_or_request(c)) status_event(w, e, c);
    else other_event(w, e, c);
  }
  return true;
}

// The first pass of the selections -1, -2 and -3: the sample records whose
// status events in the range pass the filters (for -2: whose last one
// does), and those of the case events.
std::set<uint32_t> marked_records(Walk& w, long selection) {
  StatsState& s = g_stats;
  std::set<uint32_t> marked;
  TraEvent e;
  for (uint32_t n = 2; n <= w.last; ++n) {
    if (!tra_blocks_read(w.journal, n, e)) continue;
    int c = stats_class(e);
    if (c == kTraCase && e.value[2] > 0) marked.insert(static_cast<uint32_t>(e.value[2]));
    if (c < 1 || c > 33 || !in_range(e.time) || !s.subsamples.pass(stats_word(e, 30))) continue;
    bool list_ok = c == 3 ? s.lists.set() && s.lists.pass(3) : s.lists.pass(c);
    uint32_t record = static_cast<uint32_t>(e.value[0]);
    if (list_ok && s.users.pass(stats_word(e, 26))) marked.insert(record);
    else if (selection == -2) marked.erase(record);
  }
  return marked;
}

// The records the dialog's record field names: false when it is not a
// selection (said by the caller).
bool records_of(const std::string& text, long& selection, std::vector<uint32_t>& records) {
  selection = 0;
  records.clear();
  if (text.find(',') == std::string::npos) {
    if (text.empty()) return true;
    size_t used = 0;
    try {
      selection = std::stol(text, &used);
    } catch (...) {
      return false;
    }
    if (used != text.size()) return false;
    if (selection > 0) records.push_back(static_cast<uint32_t>(selection));
    return selection >= -3 || selection == -5;
  }
  StatsFilter f;
  if (!stats_filter_parse(text, f)) return false;
  for (size_t n = 1; n < f.bits.size(); ++n)
    if (f.bits[n]) records.push_back(static_cast<uint32_t>(n));
  selection = 1;
  return true;
}

// The bound as its date, hour and minute.
std::string bound_text(uint32_t t) {
  std::string tt = time_text(t);
  return tt.substr(9, 8) + " " + tt.substr(0, 5);
}

void headings(ReportOut& out) {
  StatsState& s = g_stats;
  if (s.from) put(out, stats_text(2461, {bound_text(s.from)}));
  if (s.to != UINT32_MAX) put(out, stats_text(2462, {bound_text(s.to)}));
  auto each = [&](const StatsFilter& f, int msg, auto name) {
    for (size_t n = 0; n < f.bits.size(); ++n)
      if (f.bits[n]) put(out, stats_text(msg, {name(static_cast<int>(n))}));
  };
  each(s.users, 2743, [](int n) { return bnd_user_field(n); });
  each(s.lists, 2744, [](int n) { return sms_list_name(n); });
  each(s.subsamples, 2745, [](int n) { return std::to_string(n); });
}

}  // namespace

StatsState& stats_state() { return g_stats; }
void stats_reset() { g_stats = StatsState{}; }
StatsHooks& stats_hooks() { return g_hooks; }

namespace {

// Selection -5: the fixed lines go into the output when it is a file, else
// into the file asked for (the screen when no name is given).
void open_fixed(Walk& w, std::unique_ptr<ReportOut>& own, SMSDesc& sample) {
  if (w.out.device() == ReportDevice::kFile) {
    w.fixed = &w.out;
  } else {
    std::string name = g_stats.choices.fixed_file;
    if (!g_hooks.dialog) {
      StrVar answer(vec_copy(name));
      int r = ui_screen() ? form_window(kPanelStatsFixedFile, {answer}) : form_or_input_end(kPanelStatsFixedFile, {answer});
      name = r == kPanelCancelled ? std::string() : stats_trim(std::string(answer.view()));
    }
    own = std::make_unique<ReportOut>();
    if (name.empty()) own->open(ReportDevice::kScreen);
    else own->open(ReportDevice::kFile, name[0] == '/' ? name : rt_config().config_dir + name);
    w.fixed = own.get();
  }
  SMSOpen(sample, job_state().job_name, false);
  w.sample = &sample;
}

// The walk of the records selected (all, one, a list, or those the first
// pass marks).
void walk_selection(Walk& w, long selection, std::vector<uint32_t> records) {
  if (selection < 0) {
    put(w.out, msg_line(2747, 0));
    std::set<uint32_t> marked = marked_records(w, selection);
    records.assign(marked.begin(), marked.end());
    put(w.out, "complete.");
    w.list_filter = selection == -3;
  }
  if (selection == 0) {
    walk(w);
    return;
  }
  for (uint32_t r : records) {
    w.record = r;
    if (w.out.device() == ReportDevice::kFile) put(w.out, std::to_string(r));
    if (!walk(w)) break;
  }
}

}  // namespace

void stats_listing(TraFile& journal, ReportOut& out) {
  StatsState& s = g_stats;
  uint32_t next = tra_next_record(journal);
  TraBlocks blocks;
  tra_blocks_open(blocks, job_state().job_name);
  Walk w{blocks, out, next > 2 ? next - 1 : 1};
  if (s.kind == 3)
    for (std::string& t : s.rpt.titles) t = rpt_title(t);
  headings(out);
  long selection = 0;
  std::vector<uint32_t> records;
  records_of(stats_trim(s.choices.records), selection, records);
  StatsPager calls{out, stats_call_heading};
  if (s.kind == 4 && s.choices.list_calls) w.calls = &calls;
  std::unique_ptr<ReportOut> fixed_out;
  SMSDesc sample;
  if (selection == -5) open_fixed(w, fixed_out, sample);
  walk_selection(w, selection, records);
  if (w.sample) SMSClose(sample);
  if (fixed_out) fixed_out->close();
  if (s.kind == 3) rpt_report(out);
  if ((s.kind == 1 || s.kind == 3) && !(s.rpt.flags & kRptNoClassTotals))
    for (const std::string& l : stats_totals(s.counts)) put(out, l);
  if (s.kind == 3) stats_print_tables(out);
  else out.pause();
}

bool stats_records_valid(const std::string& text) {
  long selection = 0;
  std::vector<uint32_t> records;
  return records_of(text, selection, records);
}

}  // namespace zq
