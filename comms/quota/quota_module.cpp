// QUOTA's entry and common routine: the operation named, the "Change
// quota: " claim, the busy test, loading the cells, and the operations on
// the counts and the header (listing, mode word, zero, delete).
#include "comms/quota/quota_module.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "runtime/net/print.h"
#include "runtime/net/locks.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "sample/files/recordview.h"
#include "sample/files/subsample.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/msg_fill.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "spec/tools/report_out.h"

namespace zq {

namespace {

constexpr int kMsgOperations = 94;
constexpr int kMsgHeading = 2799, kMsgColumns = 6702, kMsgWorking = 273;
constexpr int kMsgRecountList = 2855, kMsgRecountMoved = 2856, kMsgRecountDone = 6705;
// A screen page of 20 lines includes the three heading lines, which leaves 17 cells.
constexpr int kScreenPage = 20, kPrinterMargin = 10;
// The job's name follows directly, and stations exclude each other only while they build the same
// text.
constexpr const char* kClaimWord = "Change quota: ";

// The claim that keeps two stations from changing one job's quotas: the
// semaphore, open while the operation runs; refused when another station
// has it open. Nothing is held off the network.
struct QuotaClaim {
  // Zero means that no semaphore is held, so the destructor closes nothing. A copy of a claim
  // holding one would close it twice, hence claim fills the caller's object.
  uint32_t handle = 0;
  std::string where;
  ~QuotaClaim() {
    if (handle) close_semaphore(handle, kPathSystem);
  }
};

// Opens the semaphore first and then counts its openers, this station included: 1 means the job is
// free, 2 or more that another station has it. True is also the answer when no claim is needed.
bool claim(QuotaClaim& c, const std::string& job) {
  if (!rt_config().network) return true;
  std::string dir = job_state().data_path[kPathSystem];
  int connection = 0;
  std::string full = full_path_text(dir.empty() ? std::string(".") : dir, &connection);
  if (connection == 0) return true;
  std::string name = kClaimWord + job;
  // The name lock makes opening and counting one step. Without it two stations could both open,
  // both count 2 and both be refused.
  lock_name_at(full, name);
  c.handle = open_semaphore(name, kPathSystem);
  int count = open_count(c.handle, kPathSystem);
  unlock_name_at(full, name);
  if (count < 2) return true;
  close_semaphore(c.handle, kPathSystem);
  // Cleared so that the destructor does not close the handle again.
  c.handle = 0;
  form_window(kPanelQuotaOtherStation);
  return false;
}

bool yes(const PanelCall& question) { return form_window(question) != kPanelCancelled; }

// The output of a listing: 1 the printer, 2 the screen; 0 when none is
// chosen.
int output_choice() {
  StrVar answer(vec_copy("2"));
  int got = ui_screen() ? form_window(kPanelQuotaOutput, {answer}) : form_or_input_end(kPanelQuotaOutput, {answer});
  if (got == kPanelCancelled || got == kFormInputEnded) return 0;
  int n = std::atoi(std::string(answer.view()).c_str());
  // Anything else typed, such as 3 or a word (atoi gives 0), counts as no choice, and the caller
  // lists nothing.
  return n == 1 || n == 2 ? n : 0;
}

// Takes the job from the file name: a path ending in /ABC.QDT gives ABC. Without a slash, npos + 1
// is 0 and the whole name is used.
std::string job_of(const QdtHandle& h) {
  std::string name = h.path.substr(h.path.find_last_of('/') + 1);
  return upper_name(name.substr(0, name.find('.')));
}

std::string text_cut(std::string text, size_t width, bool pad) {
  if (text.size() > width) text.resize(width);
  if (pad) text.resize(width, ' ');
  return text;
}

}  // namespace

// Either test alone makes the job busy. The first goes by the job's name, the second by the data
// file's name, which may differ.
bool quota_job_busy(const std::string& job, const std::string& data_name) {
  if (job_access(job, kAccessServed, nullptr, nullptr) != 0) return true;
  return job_semaphore(data_name, kAccessFixing, nullptr, nullptr, kPathCaseData) != 0;
}

bool quota_questionnaire_load(const QuotaModuleState& s) {
  const JobState& j = job_state();
  // The data name goes before the job name, as in QUOTA, and is put in upper case because job_of
  // does the same to s.job.
  std::string own = upper_name(j.data_name.empty() ? j.job_name : j.data_name);
  std::string file = j.files[kKindVQ].name;
  std::string why;
  if (own != s.job) {
    // The console's operations on another job than its own: that job's
    // questionnaire is not open here.
    file = s.job + ".VQ";
    why = "it is not open at this station";
  } else if (j.files[kKindVQ].channel <= 0) {
    why = "it is not open at this station";
  } else {
    // Reached only for the station's own job with its file open; an empty text means that the
    // questionnaire loaded.
    why = questionnaire_load_checked(kLoadTables);
  }
  if (why.empty()) return true;
  StrVar name(vec_copy(file)), reason(vec_copy(why));
  form_window(kPanelQuotaNoQuestionnaire, {name, reason});
  return false;
}

// Replaces the entries, so changes not yet saved are lost. With a setting of 501 the limit is 500:
// 501 cells are asked for, and if all come, partial is set and the last is dropped. The floor of 0
// keeps a small setting from turning into a huge unsigned limit.
void quota_load(QuotaModuleState& s) {
  auto limit = static_cast<size_t>(std::max<int32_t>(setting_number(kSettingQuotaCellLimit) - 1, 0));
  qdt_reread_header(*s.data);
  // One more than the module holds tells whether there are more.
  s.entries = quota_entries(*s.data, limit + 1);
  s.partial = s.entries.size() > limit;
  if (s.partial) s.entries.resize(limit);
  s.mode = quota_heads(*s.data).mode;
}

// Generating and copying stop on false, while the list goes on and changes the loaded cells in
// place.
bool quota_all_loaded(const QuotaModuleState& s) {
  if (!s.partial) return true;
  int32_t held = static_cast<int32_t>(s.entries.size());
  form_window(kPanelQuotaTooManyCells, {held});
  return false;
}

std::string quota_list_line(const QuotaEntry& e) {
  std::string line(76, ' ');
  auto at = [&](size_t column, const std::string& text, size_t width) {
    // Columns count from 1. The text is cut or padded to exactly the width it replaces, so the
    // line stays 76 characters long and later columns do not shift.
    line.replace(column - 1, width, text_cut(text, width, true));
  };
  at(1, e.description, 18);
  at(20, std::to_string(e.cell.number), 5);
  // Table 0 leaves the column blank.
  if (e.cell.table) at(26, std::to_string(e.cell.table), 4);
  at(31, e.kind == kQuotaInterview ? "Int" : "SMS", 3);
  at(36, e.cell.condition, 29);
  at(66, std::to_string(e.cell.target), 5);
  at(72, std::to_string(e.cell.complete), 5);
  return line;
}

std::string quota_listing_line(const QuotaEntry& e) {
  char numbers[64];
  // The prefix is normally 49 characters; three counts at their longest, 11 characters each, make
  // it 58, which still fits the buffer.
  std::snprintf(numbers, sizeof numbers, "%6d%10d%8d%5d%5d%5s %-8s ", e.cell.target, e.cell.complete,
                e.cell.pending, e.cell.number, e.cell.table, e.kind == kQuotaInterview ? "Int" : "SMS",
                (e.cell.flags & kCellDisabled) ? "Disabled" : "Enabled");
  std::string line = numbers + e.description;
  if (!e.description.empty()) line += ' ';
  line += text_cut(e.cell.condition, 49, false);
  return line;
}

// Every page begins with three heading lines, counted in used. With a page of 20, the 18th cell
// finds used at 20 and starts a new page. Without entries the heading alone is written. Any
// refused line or page ends the listing with false.
bool quota_listing(ReportOut& out, const std::vector<QuotaEntry>& entries, const std::string& heading, int page) {
  int used = 0;
  auto head = [&](bool first) {
    if (!first && !out.new_page()) return false;
    used = 3;
    return out.line(heading) && out.line(msg_fill(kMsgColumns, {})) && out.line("");
  };
  if (!head(true)) return false;
  for (const QuotaEntry& e : entries) {
    if (used >= page && !head(false)) return false;
    if (!out.line(quota_listing_line(e))) return false;
    ++used;
  }
  return true;
}

namespace {

}  // namespace

// Lists the entries on the device the user chooses, under the heading.
int quota_listing_shown(const std::vector<QuotaEntry>& entries, const std::string& heading) {
  int device = output_choice();
  if (device == 0) return 0;
  ReportOut out;
  out.open(device == 1 ? ReportDevice::kPrinter : ReportDevice::kScreen);
  // The printer's page is its length less the margin, and at least 1 line.
  int page = device == 1 ? std::max(out.length() - kPrinterMargin, 1) : kScreenPage;
  bool whole = quota_listing(out, entries, heading, page);
  out.close();
  // The key is awaited only after a whole listing on the screen; a listing the user stopped ends
  // at once.
  if (whole && device == 2) form_window(kPanelFixPause);
  return 0;
}

namespace {

int print_cells(QuotaModuleState& s) {
  quota_load(s);
  std::string now = time_text(time_now());
  return quota_listing_shown(s.entries, msg_fill(kMsgHeading, {now.substr(9, 8), now.substr(0, 8)}));
}

int mode_word(QuotaModuleState& s) {
  // Read from the file, since this operation does not call quota_load and s.mode is still 0.
  uint16_t mode = quota_heads(*s.data).mode;
  StrVar answer(vec_copy(std::to_string(mode)));
  int got = ui_screen() ? form_window(kPanelQuotaModeWord, {answer})
                        : form_or_input_end(kPanelQuotaModeWord, {answer});
  if (got == kPanelCancelled || got == kFormInputEnded) return 0;
  std::string typed(answer.view());
  // Trailing blanks would leave strtol's end short of the terminator and get a good number
  // refused. An all-blank answer becomes empty.
  typed.erase(typed.find_last_not_of(' ') + 1);
  char* end = nullptr;
  long value = std::strtol(typed.c_str(), &end, 10);
  // The whole answer must be a number that fits 16 bits: "12x", "-1" and "70000" leave the mode as
  // it was.
  if (typed.empty() || *end != 0 || value < 0 || value > 65535) return 0;
  quota_mode_write(*s.data, static_cast<uint16_t>(value));
  return 0;
}

int zero_counts(QuotaModuleState& s) {
  // Unlike deleting, zeroing goes ahead on a busy job, after a question of its own.
  if (!yes(s.busy ? kPanelQuotaZeroBusyAsk : kPanelQuotaZeroAsk)) return 0;
  quota_zero_counts(*s.data);
  return 0;
}

int delete_all(QuotaModuleState& s) {
  if (s.busy) {
    form_window(kPanelQuotaBusy);
    return 0;
  }
  if (!yes(kPanelQuotaDeleteAsk)) return 0;
  int window = form_window_open(kMsgWorking);
  quota_delete_all(*s.data, [](int cell) {
    int32_t n = cell;
    if (ui_screen()) form(kPanelQuotaReleasing, {n});
  });
  form_window_close(window);
  return 0;
}

// A line of the recount in its window, or on the standard output.
void say(const std::string& text) {
  if (ui_screen()) print_raw_text(2, text + "\n");
  else out_printf("%s\n", text.c_str());
}

// A notice of the recount.
void recount_notice(const QuotaRecountNotice& n) {
  // A list number of 0 or more selects the message for one list of a subsample; a negative one
  // selects the message for moved records, whose arguments come in another order.
  std::string text = n.list >= 0
                         ? msg_fill(kMsgRecountList, {n.subsample, sms_list_name(n.list), std::to_string(n.count)})
                         : msg_fill(kMsgRecountMoved, {std::to_string(n.count), n.subsample});
  say(text);
}

// The recount of the sample file (the one given, else the job's own) by
// the full sample cells, disabled ones counting as full.
int recount(QuotaModuleState& s, SMSDesc* given) {
  quota_load(s);
  std::vector<QuotaCell> full;
  for (const QuotaEntry& e : s.entries)
    if (e.kind == kQuotaSample && quota_cell_full(e.cell, s.mode)) full.push_back(e.cell);
  SMSDesc own;
  SMSDesc* d = given;
  if (!d) {
    // Without a sample file from the caller the job's own is opened; if that fails, the recount
    // ends with nothing changed.
    if (SMSOpenLocked(own, s.job) != 1) return 0;
    d = &own;
  }
  int window = form_window_open(kMsgWorking);
  int moved = quota_recount(*d, *s.data, full, recount_notice);
  say(msg_fill(kMsgRecountDone, {std::to_string(moved)}));
  form_window_close(window);
  // A sample file given by the caller stays open, as it belongs to the caller.
  if (!given) SMSClose(own);
  return 0;
}

}  // namespace

int quota_operation(int operation, QdtHandle& data, SMSDesc* sample) {
  QuotaModuleState s;
  s.data = &data;
  s.job = job_of(data);
  // The recount works under the sample file's record locks alone.
  if (operation == kQuotaOpRecount) return recount(s, sample);
  // Held until this function returns, so a recount that follows an edit still runs under the
  // claim.
  QuotaClaim held;
  if (data.network && !claim(held, s.job)) return 0;
  const std::string& job = job_state().job_name;
  // Tested after the claim is won and before any operation, since the operations choose by s.busy
  // whether to refuse, ask differently or save in place.
  s.busy = quota_job_busy(job.empty() ? s.job : job, s.job);
  // The operations that check conditions check those of interview cells
  // against the questionnaire.
  if (operation == kQuotaOpList || operation == kQuotaOpGenerate || operation == kQuotaOpCopy)
    s.questionnaire = quota_questionnaire_load(s);
  switch (operation) {
    case kQuotaOpList:
      // The recount is offered only when the edit returned 1, that is, when a sample cell's
      // fullness changed; otherwise the question is not asked.
      if (quota_list_edit(s) && yes(kPanelQuotaRecountAsk)) return recount(s, sample);
      return 0;
    case kQuotaOpGenerate:
      if (quota_generate(s) && yes(kPanelQuotaRecountAsk)) return recount(s, sample);
      return 0;
    case kQuotaOpCopy:
      if (quota_copy(s) && yes(kPanelQuotaRecountAsk)) return recount(s, sample);
      return 0;
    case kQuotaOpPrint: return print_cells(s);
    case kQuotaOpMode: return mode_word(s);
    case kQuotaOpHistory: return quota_history(s);
    case kQuotaOpZero: return zero_counts(s);
    case kQuotaOpDelete: return delete_all(s);
    default: return 0;
  }
}

int QUOTA(ModuleCall& call) {
  std::string word = vec_take(arg_next_word(call.argument));
  int operation = word.empty() ? kQuotaOpList : msg_choice_index(word, kMsgOperations);
  // 0 means that the word matches no operation, and the data file is not even opened.
  if (operation == 0) return 0;
  QdtHandle data;
  const JobState& j = job_state();
  if (!qdt_open(data, j.data_name.empty() ? j.job_name : j.data_name)) return 0;
  // No sample file is passed, so a recount opens the job's own. The data file must stay open until
  // this returns, because the state keeps a pointer to it.
  quota_operation(operation, data, nullptr);
  qdt_close(data);
  return 0;
}

}  // namespace zq
