// SUPER's record operations as its keys start them: the dialogs that ask
// the filters, and the output on the screen or the printer.
#include <algorithm>
#include <cstdlib>

#include "comms/super/super.h"
#include "comms/super/super_internal.h"
#include "runtime/core/output.h"
#include "runtime/net/print.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/strings/nocase.h"
#include "sample/dialog/record_dialog.h"
#include "sample/files/recordview.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "sample/modules/spfind.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/text_choices.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

// Runs the dialogs behind the record keys and shows what the record operations return. An action
// settles a job, selects it, asks its dialog, turns the typed texts into a SuperFilter, SuperFind
// or SuperChange, selects the job again where a dialog came between, and then calls the operation
// on s.sample. Wrong entries are reported through bad_entry before a record is touched. Results go
// to output_lines when they are to be read or printed, and to offer_found when a record can be
// opened from them.
constexpr int kPrinter = 1, kScreen = 2, kScreenRows = 22;
constexpr size_t kDayPage = 19;
constexpr uint32_t kLongPeriod = 59999;
constexpr int kMsgMoreFound = 2740, kMsgIndexes = 2738, kMsgSubsampleWord = 2800;
constexpr int kMsgOperatorsTitle = 2456, kMsgChangeListTitle = 2736, kMsgListTitle = 2737, kMsgSubsamplesTitle = 3118;

// What the lookup key offers on a record dialog's fields: the status
// lists (under the title message given), the open job's sub-samples and
// the operators; a null field offers nothing.
std::vector<TextChoice> record_choices(const StrVar* list, int list_title, const StrVar* subs, const StrVar* ops) {
  // An entry holds the address of its field, so the fields must outlive the TextChoices built from
  // this list. The callers declare them first for that reason.
  std::vector<TextChoice> out;
  SuperState& s = super_state();
  if (list) out.push_back({list, msg_line(list_title, 0), super_list_choices(), false});
  // The sub-samples come from the selected job's open sample file, so a job has to be selected
  // before its dialog is set up.
  if (subs && s.sample_open) out.push_back({subs, msg_line(kMsgSubsamplesTitle, 0), super_subsample_choices(s.sample), true});
  if (ops) out.push_back({ops, msg_line(kMsgOperatorsTitle, 0), super_operator_choices(), true});
  return out;
}

// A dialog asked: false when it is cancelled or the input has ended.
bool ask(const PanelCall& panel, PanelVars vars) {
  int got = ui_screen() ? form_window(panel, vars) : form_or_input_end(panel, vars);
  // The end of the input counts as a cancel. Callers such as super_view_record ask again after a
  // wrong entry, and without this they could go on asking with nothing left to read.
  return got != kPanelCancelled && got != kFormInputEnded;
}

void bad_entry(const std::string& text) {
  StrVar shown(vec_copy(text));
  form_window(kPanelSuperBadEntry, {shown});
}

// A list number of 0 to 33 typed: -1 (and said) when it is not.
int list_number(const StrVar& typed) {
  std::string text = super_trimmed(typed);
  char* end = nullptr;
  long list = std::strtol(text.c_str(), &end, 10);
  // The empty text is tested by itself because strtol reads it as 0, which is a valid list. "16"
  // gives 16, while "16a" stops at the "a" and is refused.
  if (text.empty() || *end != 0 || list < 0 || list >= kLists) {
    bad_entry(text);
    return -1;
  }
  return static_cast<int>(list);
}

std::string var(const StrVar& v) { return super_trimmed(v); }

// "Press a key" below the lines (its panel begins with a blank line), and
// the key.
void pause_at(int row) {
  locate(row, 0);
  form_then_key(kPanelPressKey);
}

// Lines on the printer (one page) or on the screen, pausing before the
// lines named and at the end.
void output_lines(int way, const std::vector<std::string>& lines, const std::vector<size_t>& pauses) {
  // The pauses have no effect on the printer. The form feed after the last line ends the page.
  if (way == kPrinter) {
    print_start();
    for (const std::string& l : lines) print_raw_text(kPrinter, l + "\n");
    print_raw_text(kPrinter, "\f");
    print_end();
    return;
  }
  if (!ui_screen()) {
    for (const std::string& l : lines) out_printf("%s\n", l.c_str());
    return;
  }
  int window = window_open(0, 0, 24, 79, kWinPlain, 0, 0);
  window_cls();
  int row = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (row >= kScreenRows || std::find(pauses.begin(), pauses.end(), i) != pauses.end()) {
      pause_at(kScreenRows);
      window_cls();
      row = 0;
    }
    // The window is 80 columns wide, so longer lines are cut on the screen. The printer gets them
    // whole.
    std::string line = lines[i].substr(0, 80);
    locate(row++, 0);
    window_write(line.data(), static_cast<int>(line.size()));
  }
  pause_at(kScreenRows);
  window_close(window, true);
}

// The midnight of a typed day (empty: today): 0 when it does not read.
uint32_t day_start(const std::string& text) {
  // The division drops the part of the day that has passed: a time of 200000 gives 2 * 86400 =
  // 172800.
  if (text.empty()) return time_now() / 86400 * 86400;
  int64_t start = super_parse_when(text, "", 0, 0);
  // 0 means failure to the callers, so a result of zero or below is turned into it.
  return start > 0 ? static_cast<uint32_t>(start) : 0;
}

// The date of a time value as the shared time text writes it.
std::string date_of(uint32_t time) {
  std::string t = time_text(time);
  t = t.substr(t.find(' ') + 1);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Just the text "1" means the printer. Anything else, an empty field included, goes to the screen.
int output_way(const StrVar& typed) { return var(typed) == "1" ? kPrinter : kScreen; }

// The filter's texts read, or said to be wrong: false then.
bool read_filter(SuperFilter& f, const StrVar& subs, const StrVar& result, const StrVar& ops, const StrVar* range) {
  std::string wrong;
  // range must point to four fields, which are all read here. On failure super_filter_read leaves
  // in wrong the text that is then shown.
  if (super_filter_read(f, var(subs), var(result), var(ops), {var(range[0]), var(range[1]), var(range[2]), var(range[3])},
                        wrong))
    return true;
  bad_entry(wrong);
  return false;
}

// While the sample-record dialog runs, the job it shows is the current
// job; the current job comes back afterwards.
struct JobNameSwap {
  std::string job, data;
  explicit JobNameSwap(const std::string& name) {
    JobState& j = job_state();
    job = j.job_name;
    data = j.data_name;
    j.job_name = name;
    // super_open takes data_name before job_name for the current job when it is set, so it has to
    // be empty for the new job name to count.
    j.data_name.clear();
  }
  ~JobNameSwap() {
    JobState& j = job_state();
    j.job_name = job;
    j.data_name = data;
  }
  // A copy would put the saved names back a second time at its own end, so copying is ruled out.
  JobNameSwap(const JobNameSwap&) = delete;
  JobNameSwap& operator=(const JobNameSwap&) = delete;
};

// Opens one found record: shown only with setting ViewOnlyRecords, else
// taken off its list for the dialog and put back. Its line is made anew.
void open_found(int slot, uint32_t record, std::string& line) {
  SuperState& s = super_state();
  SMSDesc& d = s.sample;
  // With this setting the record is shown and the function returns at once, leaving the line as it
  // was.
  if (setting_flag(kSettingViewOnlyRecords)) {
    SampleRecordDialog(d, s.data_open ? &s.data : nullptr, record, false);
    return;
  }
  {
    // The braces end the swap before the line is made anew, so the console's own current job is
    // back by then.
    JobNameSwap swap(s.slots[static_cast<size_t>(slot)].name);
    uint32_t mask = SampleRecordEdit(d, s.data_open ? &s.data : nullptr, record, true, s.comms_open ? &s.comms : nullptr, slot);
    if (mask == kRecordNotTaken) {
      int32_t shown = static_cast<int32_t>(record);
      form_window(kPanelSuperViewNotTaken, {shown});
    }
  }
  // The record is read again under a shared lock, since the dialog may have changed it. When it
  // cannot be read the old line stays. The line belongs to the caller's found.lines, so the list
  // shows the new text on its next pass. The width of 73 is the one used for the heading in
  // offer_found.
  SMSLockShared(d, record);
  if (SMSGetRec(d, record)) line = RecordViewRender(d, record, 73);
  SMSUnlock(d, record);
}

// The records found from the skip'th on, with the count found so far
// shown while they are collected (in a window of its own on the screen,
// closed when they are all there).
SuperFound find_counted(const SuperFind& f, size_t skip) {
  int window = -1;
  auto shown = [&](size_t found) {
    int32_t count = static_cast<int32_t>(found);
    if (!ui_screen()) {
      form_report(kPanelSuperFoundCount, {count});
      return;
    }
    // The window is opened at the first count reported and used again for the later ones. If no
    // count is reported, or there is no screen, window stays at -1 and nothing is closed at the
    // end.
    if (window < 0) window = window_open(11, 25, 13, 54, kWinSingle, 0, 0);
    window_cls();
    prompt(kPanelScreen, kPanelSuperFoundCount, {count});
    vid_refresh();
  };
  SuperFound found = super_find(super_state().sample, f, skip, kViewMostFound, shown);
  if (window > 0) window_close(window, true);
  return found;
}

// The found records offered until the list is left; the last line, when
// more follow, collects the next ones.
void offer_found(int slot, const SuperFind& f) {
  SuperState& s = super_state();
  size_t skip = 0;
  SuperFound found = find_counted(f, skip);
  // Record 0 is asked for here to get the heading line in place of a record's line.
  std::string heading = RecordViewRender(s.sample, 0, 73);
  int selected = 0;
  for (;;) {
    if (found.records.empty()) {
      form_window(kPanelSuperNothing);
      return;
    }
    std::vector<std::string> lines = found.lines;
    if (found.more) lines.push_back(msg_line(kMsgMoreFound, 0));
    if (super_heading_list(heading, lines, &selected) != 13 || selected < 0) return;
    auto at = static_cast<size_t>(selected);
    if (at >= found.records.size()) {
      skip += found.records.size();
      found = find_counted(f, skip);
      selected = 0;
      continue;
    }
    // The line is passed by reference into found.lines, not from the local copy, so what
    // open_found writes survives the next pass.
    open_found(slot, found.records[at], found.lines[at]);
  }
}

// The watched slot of a typed job name, or 0 (said).
int watched_slot(const std::string& name) {
  const SuperState& s = super_state();
  // Upper and lower case count as equal, and the lowest slot wins when several watched jobs match.
  for (int slot = 1; slot < kSuperSlots; ++slot)
    if (s.slots[static_cast<size_t>(slot)].watched && equal_nocase(s.slots[static_cast<size_t>(slot)].name, name)) return slot;
  bad_entry(name);
  return 0;
}

// The index chosen from the sample file's: -1 when none is.
int choose_index(SMSDesc& d, std::string& name) {
  std::vector<std::string> lines;
  std::vector<int> numbers;
  for (int n = 0; n < SMSIndexCount(d); ++n) {
    IndexDesc x;
    // An index whose description cannot be read is left out, so a line's position can differ from
    // its index number. If index 1 of three is skipped, numbers holds 0 and 2, and the second line
    // gives index 2.
    if (!SMSIndexDescGet(d, n, x)) continue;
    lines.push_back(x.name.empty() ? "Index " + std::to_string(n) : x.name);
    numbers.push_back(n);
  }
  if (lines.empty()) {
    form_window(kPanelSuperNothing);
    return -1;
  }
  int selected = 0;
  if (super_heading_list(msg_line(kMsgIndexes, 0), lines, &selected) != 13 || selected < 0) return -1;
  name = lines[static_cast<size_t>(selected)];
  return numbers[static_cast<size_t>(selected)];
}

// One search of a way that asks (number, index, list): false when its
// dialog is cancelled.
bool ask_search(SuperFind& f) {
  SuperState& s = super_state();
  if (f.way == kFindByNumber) {
    StrVar typed;
    if (!ask(kPanelSuperViewNumber, {typed})) return false;
    f.record = static_cast<uint32_t>(std::strtoul(var(typed).c_str(), nullptr, 10));
    // 0 stands for no number here: an empty field or a text without leading digits ends the
    // searches, just as cancelling does.
    if (f.record == 0) return false;
    return true;
  }
  if (f.way == kFindByIndex) {
    std::string name;
    f.index = choose_index(s.sample, name);
    if (f.index < 0) return false;
    StrVar shown(vec_copy(name)), key;
    if (!ask(kPanelSuperViewIndex, {shown, key})) return false;
    // The key is passed as it was typed, with its blanks, unlike the other fields, which are
    // trimmed.
    f.key = spfind_key(key.view());
    return !f.key.empty();
  }
  StrVar list, result, subs;
  TextChoices offered(record_choices(&list, kMsgListTitle, &subs, nullptr));
  if (!ask(kPanelSuperViewList, {list, result, subs})) return false;
  f.list = list_number(list);
  // This dialog asks for neither operators nor a range, so the filter gets blank fields for them.
  StrVar none[4];
  // A bad list number was already reported by list_number, so the filter is not read after it and
  // one message appears, not two. The false ends the searches as a cancel would.
  return f.list >= 0 && read_filter(f.filter, subs, result, none[0], none);
}

}  // namespace

void super_list_records() {
  SuperState& s = super_state();
  if (!s.display) {
    form_window(kPanelSuperNeedDisplayJob);
    return;
  }
  StrVar list, subs, ops, result, range[4], way(vec_copy("2"));
  // Selected before the dialog so that its lookup offers this job's sub-samples. The result is not
  // looked at here, since the job is selected again after the dialog and checked then.
  super_select_job(s.display);
  {
    // The braces limit the lookup choices to this one dialog.
    TextChoices offered(record_choices(&list, kMsgListTitle, &subs, &ops));
    if (!ask(kPanelSuperListAsk, {list, subs, ops, result, range[0], range[1], range[2], range[3], way})) return;
  }
  SuperFilter f;
  int number = list_number(list);
  // The tests run from left to right and stop at the first failure, so one wrong entry is reported
  // at a time and the job is selected last.
  if (number < 0 || !read_filter(f, subs, result, ops, range) || !super_select_job(s.display)) return;
  SuperListing listing = super_listing(s.sample, s.slots[static_cast<size_t>(s.display)].name, number, f);
  if (listing.lines.empty()) {
    form_window(kPanelSuperNothing);
    return;
  }
  output_lines(output_way(way), listing.lines, listing.pauses);
}

void super_change_records() {
  SuperState& s = super_state();
  int slot = super_pick_job();
  if (!slot) return;
  StrVar subs, list, result, ops, range[4], action;
  super_select_job(slot);
  {
    TextChoices offered(record_choices(&list, kMsgChangeListTitle, &subs, &ops));
    if (!ask(kPanelSuperChangeAsk, {subs, list, result, ops, range[0], range[1], range[2], range[3], action})) return;
  }
  SuperFilter f;
  int number = list_number(list);
  if (number < 0 || !read_filter(f, subs, result, ops, range)) return;
  // The chosen action decides which further dialog is asked. Everything it needs is collected and
  // checked before the list is walked, so leaving at any of these dialogs changes no record.
  SuperChange c;
  c.action = std::atoi(var(action).c_str());
  if (c.action == kChangeSetTime) {
    StrVar date, clock;
    if (!ask(kPanelSuperChangeSetTime, {date, clock})) return;
    int64_t when = super_parse_when(var(date), var(clock), 0, 0);
    if (when <= 0) return bad_entry(var(date) + " " + var(clock));
    c.when = static_cast<uint32_t>(when);
    // Notes that no clock was typed, so that super_change_list can tell a date alone from a date
    // with a time.
    c.keep_clock = var(clock).empty();
  } else if (c.action == kChangeShiftTime) {
    StrVar hours, minutes;
    if (!ask(kPanelSuperChangeShift, {hours, minutes})) return;
    // The shift is in seconds, and the two fields carry their own signs: 2 and 30 give 9000, -1
    // and -30 give -5400, but -1 and 30 give -3600 + 1800 = -1800.
    c.shift = std::atoi(var(hours).c_str()) * 3600 + std::atoi(var(minutes).c_str()) * 60;
  } else if (c.action == kChangeSetWord) {
    StrVar word;
    if (!ask(kPanelSuperChangeWord, {word})) return;
    long value = std::strtol(var(word).c_str(), nullptr, 10);
    // The value goes into a uint16_t, so it is checked while it is still a long. The cast would
    // otherwise wrap 65536 to 0.
    if (value < 0 || value > 65535) return bad_entry(var(word));
    c.word = static_cast<uint16_t>(value);
  } else {
    return bad_entry(var(action));
  }
  if (!super_select_job(slot)) return;
  SuperChanged done = super_change_list(s.sample, number, f, c);
  int32_t walked = done.walked, changed = done.changed;
  form_window(kPanelSuperChangeCounts, {walked, changed});
}

void super_view_record() {
  SuperState& s = super_state();
  for (;;) {
    int watched = 0, only = 0;
    // only ends as the last watched slot and is used when the count is 1, to fill in the job's
    // name beforehand.
    for (int slot = 1; slot < kSuperSlots; ++slot)
      if (s.slots[static_cast<size_t>(slot)].watched) ++watched, only = slot;
    if (!watched) {
      form_window(kPanelSuperNoWatched);
      return;
    }
    StrVar job(vec_copy(watched == 1 ? s.slots[static_cast<size_t>(only)].name : "")), way(vec_copy("2"));
    if (!ask(kPanelSuperViewAsk, {job, way})) return;
    int slot = watched_slot(var(job));
    if (!slot) continue;
    SuperFind f;
    f.way = std::atoi(var(way).c_str());
    if (f.way != kFindByNumber && f.way != kFindByIndex && f.way != kFindDue && f.way != kFindAppointments &&
        f.way != kFindByList) {
      bad_entry(var(way));
      continue;
    }
    if (!super_select_job(slot)) return;
    if (f.way == kFindDue || f.way == kFindAppointments) {
      f.schedule = super_schedule_of(slot);
      // When either of the schedule's times is above kLongPeriod, both are shown as dates and
      // times before the search.
      if (std::max(f.schedule.time1, f.schedule.time2) > kLongPeriod) {
        StrVar t1(vec_copy(time_text(f.schedule.time1))), t2(vec_copy(time_text(f.schedule.time2)));
        form_window(kPanelSuperViewTimes, {t1, t2});
      }
      offer_found(slot, f);
      // The ways that need no further question go back to the first dialog after their list. The
      // others repeat their own question in the loop below and then end the whole action.
      continue;
    }
    while (ask_search(f)) {
      // A number is in use when the search starting at it gives that same number back. Otherwise
      // the user is told and asked again.
      if (f.way == kFindByNumber && spfind_from(s.sample, f.record) != f.record) {
        int32_t shown = static_cast<int32_t>(f.record);
        form_window(kPanelSuperViewNotInUse, {shown});
        continue;
      }
      offer_found(slot, f);
    }
    return;
  }
}

void super_day_profile() {
  SuperState& s = super_state();
  int slot = super_pick_job();
  if (!slot) return;
  StrVar subs, date, way(vec_copy("2"));
  super_select_job(slot);
  {
    TextChoices offered(record_choices(nullptr, 0, &subs, nullptr));
    if (!ask(kPanelSuperDayAsk, {subs, date, way})) return;
  }
  SuperFilter f;
  std::string text = var(date);
  uint32_t start = day_start(text);
  if (!super_subsample_set(var(subs), f.subsamples)) return bad_entry(var(subs));
  if (start == 0) return bad_entry(text);
  if (!super_select_job(slot)) return;
  std::vector<std::string> lines;
  std::vector<size_t> pauses;
  std::string job = s.slots[static_cast<size_t>(slot)].name, day = date_of(start).substr(0, 10);
  for (uint16_t id : super_walked_subsamples(s.sample, f, false)) {
    // A sub-sample that the file lacks is passed over. The call has to come before the counts,
    // which are given no sub-sample of their own.
    if (!SMSSubsample(s.sample, id, kSubMayBeMissing)) continue;
    DayProfile p{};
    for (size_t k = 0; k < p.size(); ++k) day_profile_count(s.sample, kDayLists[k], start, p[k]);
    std::vector<std::string> rows = day_profile_lines(p);
    std::string name = SMSSubsampleName(s.sample, id);
    // super_fill replaces the first "{DS}" left in the text, so the nesting order matters: the
    // innermost call puts in the job, the next the day, the outermost the sub-sample.
    std::string head = super_fill(super_fill(super_fill(msg_line(kPanelSuperDayHeading.msg, 0), job), day),
                                  msg_line(kMsgSubsampleWord, 0) + (name.empty() ? std::to_string(id) : name.substr(0, 20)));
    for (size_t r = 0; r < rows.size(); ++r) {
      // A page is 2 heading lines and up to 19 rows, 21 in all, which stays below the 22 at which
      // output_lines breaks by itself. A profile of 24 rows would make pages of 19 and 5 rows.
      if (r % kDayPage == 0) {
        // The pause is set at the index the coming heading line will get. The very first page has
        // none, as there is nothing yet to read.
        if (!lines.empty()) pauses.push_back(lines.size());
        lines.push_back(head);
        lines.push_back(msg_line(kPanelSuperDayHeading.msg, 1));
      }
      lines.push_back(rows[r]);
    }
  }
  if (lines.empty()) {
    form_window(kPanelSuperNothing);
    return;
  }
  output_lines(output_way(way), lines, pauses);
}

void super_appointments() {
  SuperState& s = super_state();
  int slot = super_pick_job();
  if (!slot) return;
  StrVar date;
  // The dialog offers no lookup of sub-samples, so here the job is selected just once, after the
  // date has been checked.
  if (!ask(kPanelSuperAppointmentsAsk, {date})) return;
  std::string text = var(date);
  uint32_t start = day_start(text);
  if (start == 0) return bad_entry(text);
  if (!super_select_job(slot)) return;
  std::vector<std::string> lines = super_appointment_lines(s.sample, start);
  if (lines.empty()) {
    form_window(kPanelSuperNothing);
    return;
  }
  std::string day = date_of(start);
  std::string head = super_fill(super_fill(msg_line(kPanelSuperAppointmentsHeading.msg, 0), s.slots[static_cast<size_t>(slot)].name), day);
  int selected = 0;
  // The list is for reading: the key and the chosen line are not used.
  super_heading_list(head, lines, &selected);
}

}  // namespace zq
