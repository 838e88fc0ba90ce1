// QUOTA's list of cells: each cell changed in the cell form, a new one
// added from the list's last line, one deleted; leaving the list saves the
// cells (all of them anew while the job is not busy; only targets and
// enabling while it is) and, when cells became full or not full, offers the
// recount of the sample file.
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "casedata/filter/filter.h"
#include "comms/quota/quota_module.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/msg_fill.h"
#include "shell/core/settings.h"
#include "shell/input/keys.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/picklist.h"
#include "spec/questionnaire/loader.h"

namespace zq {

namespace {

constexpr int kMsgWorking = 273, kMsgAddCell = 6804;
constexpr int kCaseDataPath = 2;

std::string trimmed(std::string_view text) {
  std::string s(text);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The marks of a question that takes any code (the mask's U).
constexpr uint16_t kAnyCode = 0x02;

// The code routine of the check: 1 when the question has no such code.
int code_unknown(int qn, int code) {
  const LoadedQuestionnaire& q = loaded_questionnaire();
  auto at = static_cast<size_t>(qn);
  if (at < q.t3.size() && (q.t3[at] & kAnyCode)) return 0;
  for (const QuestionCode& c : question_codes(qn))
    if (c.code == code) return 0;
  return 1;
}

// Whether the cell's condition may be stored: one that does not read, or
// that names a question or code the questionnaire does not have (unless
// the user keeps it), is said, and the form is shown again.
bool condition_taken(const QuotaEntry& e, bool questionnaire) {
  int at = quota_condition_check(e, questionnaire);
  if (at == 0) return true;
  StrVar shown(vec_copy(e.cell.condition));
  if (at > 0) {
    int32_t where = at;
    form_window(kPanelQuotaConditionBad, {where, shown});
    return false;
  }
  int32_t cell = e.cell.number;
  return form_window(kPanelQuotaConditionUnknown, {cell, shown}) == kPanelCancelled;
}

}  // namespace

int quota_condition_check(const QuotaEntry& e, bool questionnaire) {
  std::string filter = quota_condition(e.cell.condition, true);
  if (filter.empty()) return 0;
  if (e.kind != kQuotaInterview || !questionnaire) return filter_check(filter, 0);
  const LoadedQuestionnaire& q = loaded_questionnaire();
  // The highest question a condition may name: the count less 2 (the
  // header's count holds one more than the questions).
  return filter_check_codes(filter, std::max(q.ques - 2, 1), code_unknown);
}

uint16_t quota_next_number(const std::vector<QuotaEntry>& entries) {
  int highest = 0;
  for (const QuotaEntry& e : entries) highest = std::max<int>(highest, e.cell.number);
  return static_cast<uint16_t>(highest + 1);
}

size_t quota_cell_room() {
  return static_cast<size_t>(std::max<int32_t>(setting_number(kSettingQuotaCellLimit) - 1, 0));
}

bool quota_cell_form(const PanelCall& panel, QuotaEntry& e, const QuotaModuleState& s, bool busy) {
  int32_t number = e.cell.number, enabled = (e.cell.flags & kCellDisabled) ? 0 : 1, kind = e.kind;
  int32_t target = e.cell.target, complete = e.cell.complete, pending = e.cell.pending, table = e.cell.table;
  StrVar description(vec_copy(e.description)), condition(vec_copy(e.cell.condition));
  for (;;) {
    int got = form_window(panel, {number, enabled, description, condition, kind, target, complete, pending, table});
    if (got != kPanelAccepted) return false;
    QuotaEntry now = e;
    now.cell.condition = trimmed(condition.view());
    now.kind = kind == kQuotaInterview ? kQuotaInterview : kQuotaSample;
    if (!condition_taken(now, s.questionnaire)) continue;
    e.cell.target = target;
    e.cell.complete = complete;
    e.cell.pending = pending;
    e.cell.flags = static_cast<uint8_t>(enabled ? e.cell.flags & ~kCellDisabled : e.cell.flags | kCellDisabled);
    // A table number of 100 or more is not taken.
    if (table >= 0 && table <= 99) e.cell.table = static_cast<uint16_t>(table);
    // While the job is busy the form shows these without changing them.
    if (!busy) {
      e.kind = now.kind;
      e.cell.condition = now.cell.condition;
      e.description = trimmed(description.view());
    }
    return true;
  }
}

int quota_entries_save(QuotaModuleState& s) {
  if (s.busy || s.partial) return quota_save_busy(*s.data, s.entries);
  int window = form_window_open(kMsgWorking);
  quota_save(
      *s.data, s.entries,
      [](const QuotaEntry& e) {
        int32_t cell = e.cell.number;
        StrVar shown(vec_copy(e.cell.condition));
        form_window(kPanelQuotaTableParts, {cell, shown});
      },
      [](int cell) {
        int32_t n = cell;
        if (ui_screen()) form(kPanelQuotaWriting, {n});
      });
  form_window_close(window);
  return 0;
}

// Whether a sample cell's fullness differs from what it was when it was loaded
// (a new cell: from a cell of no counts and no target).
bool quota_fullness_changed(const std::vector<QuotaEntry>& before, const std::vector<QuotaEntry>& after,
                            uint16_t mode) {
  for (const QuotaEntry& e : after) {
    if (e.kind != kQuotaSample) continue;
    QuotaCell was;
    for (const QuotaEntry& b : before)
      if (b.cell.record && b.cell.record == e.cell.record) was = b.cell;
    if (quota_cell_full(was, mode) != quota_cell_full(e.cell, mode)) return true;
  }
  return false;
}

int quota_list_edit(QuotaModuleState& s) {
  quota_load(s);
  quota_all_loaded(s);
  // With cells left out of the list, it changes them where they lie.
  bool in_place = s.busy || s.partial;
  std::vector<QuotaEntry> loaded = s.entries;
  size_t room = quota_cell_room();
  int selected = 0;
  for (;;) {
    std::vector<std::string> lines;
    for (const QuotaEntry& e : s.entries) lines.push_back(quota_list_line(e));
    bool can_add = !in_place && s.entries.size() < room;
    if (can_add) lines.push_back(msg_fill(kMsgAddCell, {}));
    form(in_place ? kPanelQuotaListBusyHead : kPanelQuotaListHead);
    int r = lines.empty() ? 0 : form_pick(lines, &selected, in_place ? 0 : kPickDelete);
    auto at = static_cast<size_t>(std::max(selected, 0));
    if (r == 13 && at == s.entries.size() && can_add) {
      QuotaEntry fresh;
      fresh.cell.number = quota_next_number(s.entries);
      if (quota_cell_form(kPanelQuotaCellNew, fresh, s, false)) s.entries.push_back(fresh);
    } else if (r == 13 && at < s.entries.size()) {
      quota_cell_form(in_place ? kPanelQuotaCellBusy : kPanelQuotaCellChange, s.entries[at], s, in_place);
    } else if (r == kKeyDel && !in_place && at < s.entries.size()) {
      int32_t cell = s.entries[at].cell.number;
      if (form_window(kPanelQuotaCellDelete, {cell}) == kPanelAccepted)
        s.entries.erase(s.entries.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (r != 13) {
      break;
    }
  }
  quota_entries_save(s);
  return quota_fullness_changed(loaded, s.entries, s.mode) ? 1 : 0;
}

namespace {

// The other job's cells (at most limit), from its case data file; false
// when the name is no job's name or the job has no case data file (none is
// made for it).
bool other_cells(const std::string& job, size_t limit, std::vector<QuotaEntry>& out) {
  if (!job_name_valid(job)) return false;
  std::string dir = job_state().data_path[kCaseDataPath];
  if (!std::ifstream(job_host_path(dir, job + ".QDT")).good()) return false;
  QdtHandle other;
  if (qdt_open(other, job) != 1) return false;
  out = quota_entries(other, limit);
  qdt_close(other);
  return true;
}

}  // namespace

int quota_copy(QuotaModuleState& s) {
  if (s.busy) {
    form_window(kPanelQuotaBusy);
    return 0;
  }
  StrVar name(vec_copy(""));
  if (form_window(kPanelQuotaCopyJob, {name}) != kPanelAccepted) return 0;
  size_t room = quota_cell_room();
  std::vector<QuotaEntry> theirs;
  if (!other_cells(upper_name(trimmed(name.view())), room, theirs) || theirs.empty()) return 0;
  quota_load(s);
  if (!quota_all_loaded(s)) return 0;
  std::vector<QuotaEntry> loaded = s.entries;
  std::vector<std::string> lines;
  for (const QuotaEntry& e : theirs) lines.push_back(quota_list_line(e));
  int selected = 0;
  for (;;) {
    form(kPanelQuotaCopyHead);
    if (form_pick(lines, &selected, 0) != 13 || s.entries.size() >= room) break;
    QuotaEntry e = theirs[static_cast<size_t>(std::clamp<int>(selected, 0, static_cast<int>(theirs.size()) - 1))];
    e.cell.number = quota_next_number(s.entries);
    e.cell.record = e.cell.description = e.cell.next = e.cell.back = 0;
    e.cell.pending = e.cell.complete = 0;
    if (quota_cell_form(kPanelQuotaCellNew, e, s, false)) s.entries.push_back(e);
  }
  if (s.entries.size() == loaded.size()) return 0;
  quota_entries_save(s);
  return quota_fullness_changed(loaded, s.entries, s.mode) ? 1 : 0;
}

}  // namespace zq
