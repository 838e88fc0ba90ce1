// SUPER's operations on jobs: choosing the watched jobs, picking one of
// them, spreading the display job's due calls, quota operations and the
// lists of the alerts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "comms/quota/quota_module.h"
#include "comms/super/super.h"
#include "comms/super/super_internal.h"
#include "runtime/core/output.h"
#include "runtime/platform/dates.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/quota/quota.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/input/keys.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

// Carries out the console's operations on whole jobs, working on the one SuperState that
// super_state() returns. A slot number stands for a job, and 0 means no job. An operation settles
// its slot first, from the display job, from super_pick_job or from an alert, then calls
// super_select_job, and reads s.sample or s.data after that, because those hold the selected job's
// files. The alert lists select a job per alert, so another job may be selected when they return.
// Choosing the watched jobs rebuilds the alerts, the counts and the schedule.
constexpr int kSpreadLists[] = {16, 17};

// A list of alerts, or message 2501 when there is none.
void alert_list(const PanelCall& heading, const std::vector<std::string>& lines) {
  if (lines.empty()) {
    form_window(kPanelSuperNothing);
    return;
  }
  // The result is not used: the lines are there to be read, and choosing one just closes the list.
  int selected = 0;
  super_heading_list(msg_line(heading.msg, 0), lines, &selected);
}

std::vector<int> named_slots() {
  std::vector<int> out;
  const SuperState& s = super_state();
  // Slots are counted from 1, which leaves 0 free to mean "no job" in s.display and in
  // super_pick_job's result.
  for (int slot = 1; slot < kSuperSlots; ++slot)
    if (!s.slots[static_cast<size_t>(slot)].name.empty()) out.push_back(slot);
  return out;
}

std::string sub_name(SMSDesc& d, uint16_t id) {
  std::string n = SMSSubsampleName(d, id);
  return n.empty() ? std::to_string(id) : n;
}

// Passed to SMSListRetime by super_spread_span as its progress callback. It reports without a
// screen and stays silent with one.
void progress(uint32_t record, uint32_t time) {
  int32_t r = static_cast<int32_t>(record);
  std::string when = time_text(time);
  size_t space = when.find(' ');
  StrVar date(vec_copy(when.substr(0, space))), clock(vec_copy(space == std::string::npos ? "" : when.substr(space + 1)));
  if (!ui_screen()) form_report(kPanelSuperRetimed, {r, date, clock});
}

// Hours, or hours:minutes, in seconds; -1 when it is neither.
int64_t span_of(const std::string& text) {
  if (text.empty()) return -1;
  char* end = nullptr;
  long hours = std::strtol(text.c_str(), &end, 10);
  long minutes = 0;
  if (*end == ':') minutes = std::strtol(end + 1, &end, 10);
  // Whatever follows the number or the minutes makes the text invalid. "36" gives 129600 and
  // "1:30" gives 3600 + 1800 = 5400, while "1:75" and "2h" give -1. The cap of 8784 hours keeps
  // the result well inside the uint32_t that super_spread casts it to.
  if (*end != 0 || hours < 0 || minutes < 0 || minutes > 59 || hours > 24 * 366) return -1;
  return hours * 3600 + minutes * 60;
}

}  // namespace

std::string super_trimmed(const StrVar& v) {
  std::string s(v.view());
  // For a text of blanks alone the search yields npos and the whole string goes. The next search
  // then yields npos too, and npos + 1 wraps to 0, so erasing from there is valid on the empty
  // string.
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// selected is read as well as written: the callers pass the line to start on, and find the line
// last selected there afterwards.
int super_heading_list(const std::string& head, const std::vector<std::string>& lines, int* selected) {
  int window = ui_screen() ? window_open(3, 10, 21, 69, kWinSingle, 0, 0) : -1;
  if (window > 0) {
    window_cls();
    locate(0, 0);
    window_write(head.data(), static_cast<int>(head.size()));
  } else {
    out_printf("%s\n", head.c_str());
  }
  // The list starts on row 1 because the heading takes row 0 of the window.
  FormListPlace place{.first_row = 1, .first_col = 0, .rows_below = 0, .right = 1};
  int key = form_list(place, lines, selected, {});
  if (window > 0) window_close(window, true);
  return key;
}

void super_choose_jobs() {
  SuperState& s = super_state();
  // The alerts and their counts go together, since status_line builds its text from the counts.
  // The schedule is built again below from the slots that end up watched, and scan 0 makes the
  // next scan begin at slot 1.
  s.alerts.clear();
  std::fill(std::begin(s.counts), std::end(s.counts), 0);
  s.schedule.clear();
  s.scan = 0;
  std::vector<int> slots = named_slots();
  if (slots.empty()) {
    form_window(kPanelSuperNothing);
    return;
  }
  std::vector<bool> marks;
  for (int slot : slots) marks.push_back(s.slots[static_cast<size_t>(slot)].watched);
  int selected = 0;
  // The list opens on the display job, or on its first line when there is no display job among the
  // named slots.
  auto display_pos = std::find(slots.begin(), slots.end(), s.display);
  if (display_pos != slots.end()) selected = static_cast<int>(display_pos - slots.begin());
  // The lines are made anew on each pass so that the star follows the mark just switched. The
  // marks are a local copy, and no job is taken up or let go until the list has been left.
  for (;;) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < slots.size(); ++i)
      lines.push_back(std::string(marks[i] ? "* " : "  ") + s.slots[static_cast<size_t>(slots[i])].name);
    int key = super_heading_list(msg_line(kPanelSuperJobsHeading.msg, 0), lines, &selected);
    if (key != 13 || selected < 0 || selected >= static_cast<int>(slots.size())) break;
    marks[static_cast<size_t>(selected)] = !marks[static_cast<size_t>(selected)];
  }
  int left_on = selected >= 0 && selected < static_cast<int>(slots.size()) ? slots[static_cast<size_t>(selected)] : 0;
  if (left_on && left_on != s.display) {
    s.display = left_on;
    s.first_line = 1;
    s.shown.clear();
  }
  for (size_t i = 0; i < slots.size(); ++i) {
    super_watch(slots[i], marks[i]);
    // The slot's own flag is tested, not the mark, so a job that super_watch did not take up gets
    // no entry in the schedule.
    if (s.slots[static_cast<size_t>(slots[i])].watched) s.schedule.push_back(super_schedule_of(slots[i]));
  }
  // With no job watched there is nothing to display, so this also undoes the display job set from
  // the selected line above.
  if (std::none_of(s.slots.begin(), s.slots.end(), [](const SuperSlot& x) { return x.watched; })) {
    s.first_line = 1;
    s.display = 0;
    s.shown.clear();
    form_window(kPanelSuperNoDisplayJob);
  }
}

int super_pick_job() {
  const SuperState& s = super_state();
  std::vector<int> watched;
  for (int slot = 1; slot < kSuperSlots; ++slot)
    if (s.slots[static_cast<size_t>(slot)].watched) watched.push_back(slot);
  if (watched.empty()) {
    form_window(kPanelSuperNoWatched);
    return 0;
  }
  // A single watched job is taken without asking. With more, leaving the list gives 0, and the
  // callers then stop.
  if (watched.size() == 1) return watched[0];
  std::vector<std::string> lines;
  for (int slot : watched) lines.push_back(s.slots[static_cast<size_t>(slot)].name);
  int selected = 0;
  if (super_heading_list(msg_line(kPanelSuperPickJob.msg, 0), lines, &selected) != 13) return 0;
  return selected >= 0 && selected < static_cast<int>(watched.size()) ? watched[static_cast<size_t>(selected)] : 0;
}

int super_spread_span(uint32_t span) {
  SuperState& s = super_state();
  if (!super_select_job(s.display)) return 0;
  SMSDesc& d = s.sample;
  int moved = 0;
  for (size_t i = 0; i < d.dir.size(); ++i) {
    // Sub-samples with ids from kFirstMadeSubsample up are left out of the spreading.
    if (d.dir[i].id >= kFirstMadeSubsample) continue;
    // SMSListRetime is given no sub-sample, so the current one is set first. It is a position in
    // d.dir, not an id.
    d.current = static_cast<int>(i);
    for (int list : kSpreadLists) moved += SMSListRetime(d, list, span, progress);
  }
  return moved;
}

void super_spread() {
  SuperState& s = super_state();
  if (!s.display) {
    form_window(kPanelSuperNeedDisplayJob);
    return;
  }
  // Asks again after each spread, so several spans can be tried in a row. Cancelling, the end of
  // the input, a zero span or a text that span_of refuses ends it.
  for (;;) {
    StrVar answer;
    int got = ui_screen() ? form_window(kPanelSuperSpreadAsk, {answer}) : form_or_input_end(kPanelSuperSpreadAsk, {answer});
    if (got == kPanelCancelled || got == kFormInputEnded) return;
    int64_t span = span_of(super_trimmed(answer));
    if (span <= 0) return;
    int32_t moved = super_spread_span(static_cast<uint32_t>(span));
    form_window(kPanelSuperSpreadDone, {moved});
  }
}

void super_quota() {
  SuperState& s = super_state();
  int slot = super_pick_job();
  if (!slot) return;
  StrVar job(vec_copy(s.slots[static_cast<size_t>(slot)].name)), answer;
  int got = ui_screen() ? form_window(kPanelSuperQuotaAsk, {job, answer}) : form_or_input_end(kPanelSuperQuotaAsk, {job, answer});
  if (got == kPanelCancelled || got == kFormInputEnded) return;
  int operation = std::atoi(super_trimmed(answer).c_str());
  // Operations outside the range from kQuotaOpList to kQuotaOpRecount end the action without a
  // message, and so does kQuotaOpGenerate, which lies apart from that test.
  if (operation < kQuotaOpList || operation > kQuotaOpRecount || operation == kQuotaOpGenerate) return;
  if (!super_select_job(slot) || !s.data_open) return;
  // The quota data file must be open, but the sample file may be missing, which is passed on as
  // null.
  quota_operation(operation, s.data, s.sample_open ? &s.sample : nullptr);
}

std::vector<std::string> super_fresh_lines() {
  SuperState& s = super_state();
  std::vector<std::string> lines;
  for (const SuperAlert& a : s.alerts) {
    // The alert's job is selected before its line is made, because sub_name looks the id up in the
    // selected job's sample file. An alert whose job cannot be selected gets no line.
    if (a.category != kAlertFewFresh || !super_select_job(a.slot)) continue;
    char line[96];
    // The precisions cut both names, so a line takes at most 1 + 9 + 1 + 19 + 1 + 11 = 42
    // characters of the buffer.
    std::snprintf(line, sizeof line, " %-9.9s %-19.19s %d", s.slots[a.slot].name.c_str(),
                  sub_name(s.sample, static_cast<uint16_t>(a.item)).c_str(), a.value);
    lines.push_back(line);
  }
  return lines;
}

void super_show_fresh() { alert_list(kPanelSuperFreshHeading, super_fresh_lines()); }

std::vector<std::string> super_quota_alert_lines() {
  SuperState& s = super_state();
  std::vector<std::string> lines;
  std::map<uint32_t, std::string> descriptions;  // of the job read last
  int read_for = 0;
  for (const SuperAlert& a : s.alerts) {
    if (a.category != kAlertFullCell || !super_select_job(a.slot) || !s.data_open) continue;
    // The quota entries are read again only when the slot changes, so a run of alerts from one job
    // costs one reading. The initial 0 matches no slot.
    if (read_for != a.slot) {
      descriptions.clear();
      for (const QuotaEntry& e : quota_entries(s.data, s.cell_limit))
        descriptions[e.cell.record] = e.description;
      read_for = a.slot;
    }
    // A record that is not among the entries read, which s.cell_limit bounds, yields an empty
    // description, and its line then shows just the job.
    std::string description = descriptions[a.item];
    while (!description.empty() && description.back() == ' ') description.pop_back();
    char line[96];
    // The description may be longer than the buffer. The cut comes after 95 characters, 11 of them
    // taken by the job's column and its blanks, which leaves 84.
    std::snprintf(line, sizeof line, " %-9.9s %s", s.slots[a.slot].name.c_str(), description.c_str());
    lines.push_back(line);
  }
  return lines;
}

void super_show_quota() { alert_list(kPanelSuperQuotaAlertsHeading, super_quota_alert_lines()); }

}  // namespace zq
