// SPBATCH (module 49): a command file's statements select sample records
// of the current job, each taken out of its list (and named in this
// station's holds) so that no server hands it out meanwhile, and then edit
// or report them and link them back.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "runtime/core/errors.h"
#include "runtime/files/console.h"
#include "runtime/files/install_open.h"
#include "runtime/net/print.h"
#include "sample/comms/holds.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "sample/lists/skiplist.h"
#include "sample/modules/fix.h"
#include "sample/modules/modules.h"
#include "sample/modules/spbatch.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/modules.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kMsgWindow = 6540;
constexpr int kMsgUnlinked = 2821, kMsgEditing = 2759, kMsgReporting = 2820, kMsgNone = 2679, kMsgFaults = 2674,
              kMsgEmpty = 2675, kMsgDone = 2676, kMsgFault = 2825, kMsgNoRecord = 2687, kMsgNotTaken = 2688,
              kMsgNoSelect = 2817, kMsgNoAction = 2818, kMsgChange = 2681;
// These are the values of the way field in the files form; SPBATCH turns any other value into the
// screen.
constexpr int kWayPrinter = 1, kWayScreen = 2, kWayFile = 4;

// The destination of a run's lines. Report and message lines follow the chosen way, while logged
// lines go only to the log and are dropped when none is open. File output without an open file
// falls back to the screen.
struct Output {
  int way = kWayScreen;
  Fd file, log;
  void line(const std::string& text) {
    std::string l = text + "\n";
    if (way == kWayFile && file) (void)!::write(file.get(), l.data(), l.size());
    else print_raw_text(way == kWayPrinter ? 1 : 2, l);
  }
  void logged(const std::string& text) {
    std::string l = text + "\n";
    if (log) (void)!::write(log.get(), l.data(), l.size());
  }
};

// The state of one run over one sample file. The selected flags, indexed by record number, and the
// chosen list, in the order taken, belong to the present Select; the counters and the broken flag
// last for the whole run.
struct Batch {
  SMSDesc& d;
  Output& out;
  std::string file;
  HeldRecords held;
  std::vector<bool> selected;
  std::vector<uint32_t> chosen;
  int faults = 0, empties = 0, done = 0;
  bool broken = false;
};

void fault(Batch& b, int msg, std::initializer_list<std::string> args) {
  b.out.line(fix_text(msg, args));
  ++b.faults;
}

// The header's next new record number, which bounds the record numbers a Select accepts; 0 when
// the header is too short.
uint32_t next_new(SMSDesc& d) {
  std::vector<unsigned char> h;
  sms_header_read(d, h);
  return h.size() >= 8 ? le_u32(h.data(), kHdrNextNew) : 0;
}

// Takes a record that passes the tests out of its list.
void take(Batch& b, uint32_t r, const std::vector<BatchLine>& tests) {
  // A number typed twice, or a record found under two keys, is taken once. A second attempt would
  // look for it in a list it has already left.
  if (r < b.selected.size() && b.selected[r]) return;
  if (!sms_raw_read(b.d, r) || le_u16(b.d.buffer(), 0) != kTypeFirst) {
    fault(b, kMsgNoRecord, {std::to_string(r)});
    return;
  }
  // A first test without locks, so that records that don't match cost no locking. Failing it is no
  // fault.
  if (!SMSGetRec(b.d, r) || !spbatch_passes(b.d, tests)) return;
  // The hold is entered before the record leaves its list, so it is never out of the list without
  // being named. Each way out that does not take the record drops the hold again.
  held_add(b.held, r);
  SkipPreds preds;
  // Tested again under the record's lock: another station may have moved it.
  bool taken = SkipLockLocate(b.d, r, preds) && SMSGetRec(b.d, r);
  if (taken && !spbatch_passes(b.d, tests)) {
    SMSUnlockRec(b.d, r);
    SkipReleasePreds(b.d, preds);
    SMSUnlock(b.d, r);
    held_drop(b.held, r);
    return;
  }
  // Reported and counted as a fault; the run goes on with the next record.
  if (!taken || !SkipUnlink(b.d, r, preds)) {
    held_drop(b.held, r);
    fault(b, kMsgNotTaken, {std::to_string(r)});
    return;
  }
  // The flags were sized when the Select began, so a higher number needs them to grow first.
  if (r >= b.selected.size()) b.selected.resize(r + 1);
  b.selected[r] = true;
  b.chosen.push_back(r);
}

bool break_asked(Batch& b) {
  int w = 0;
  // Once a break is seen it stays set and the user is not checked again, so all the loops of the
  // run wind down.
  if (!b.broken && user_break_check(&w)) b.broken = true;
  return b.broken;
}

// Returns the first line with the field, so a second #refnum or #index line of the same Select
// does not choose records.
const BatchLine* line_of(const std::vector<BatchLine>& lines, int field) {
  for (const BatchLine& l : lines)
    if (l.field == field) return &l;
  return nullptr;
}

// Three ways to find candidates, tried in this order: given record numbers, index keys, or a sweep
// over sub-samples and lists. The first that applies is the only one used, and each candidate
// still has to pass all the tests in take.
void select(Batch& b, const BatchStatement& s) {
  b.selected.assign(next_new(b.d) + 1, false);
  b.chosen.clear();
  if (const BatchLine* refs = line_of(s.lines, kBatchRefnum)) {
    for (const std::string& t : std::vector<std::string>{refs->value}) {
      // Each run of digits is one number and everything else separates: "12,15/20" tries 12, 15
      // and 20, not a range.
      for (size_t at = 0; (at = t.find_first_of("0123456789", at)) != std::string::npos && !break_asked(b);) {
        uint32_t r = static_cast<uint32_t>(std::strtoul(t.c_str() + at, nullptr, 10));
        at = t.find_first_not_of("0123456789", at);
        // Numbers under 10 and numbers beyond the file's next new record are passed over without a
        // fault.
        if (r >= 10 && r < b.selected.size()) take(b, r, s.lines);
      }
    }
    return;
  }
  if (const BatchLine* index = line_of(s.lines, kBatchIndex)) {
    size_t at = 0;
    // Keys are separated by commas and blanks stay part of them. For "A,B" the first pass looks up
    // "A" and moves to position 2, the second looks up "B" and ends.
    while (at <= index->value.size() && !break_asked(b)) {
      size_t comma = index->value.find(',', at);
      if (comma == std::string::npos) comma = index->value.size();
      std::string key = index->value.substr(at, comma - at);
      at = comma + 1;
      std::vector<uint32_t> found;
      // Each lookup continues from the record found before. The limit on the count ends a lookup
      // that would never return 0.
      for (uint32_t r = index_lookup(b.d, index->item, key, 0); r != 0 && found.size() < b.selected.size();
           r = index_lookup(b.d, index->item, key, r))
        found.push_back(r);
      for (uint32_t r : found) take(b, r, s.lines);
    }
    return;
  }
  // Field 2 restricts the sub-samples and field 0 the lists; without such a line all of them are
  // swept.
  const BatchLine* subs = line_of(s.lines, 2);
  const BatchLine* lists = line_of(s.lines, 0);
  std::vector<uint16_t> ids;
  for (const SubsampleEntry& e : b.d.dir)
    if (!subs || spbatch_number_in(subs->value, e.id)) ids.push_back(e.id);
  for (uint16_t id : ids) {
    for (int list = 0; list < kLists && !break_asked(b); ++list) {
      if ((lists && !spbatch_number_in(lists->value, static_cast<uint32_t>(list))) || !SMSSubsample(b.d, id, kSubMayBeMissing))
        continue;
      // The members are gathered and the walk is closed before any is taken, because unlinking
      // changes the very links the walker follows.
      std::vector<uint32_t> members;
      SkipWalker w;
      for (uint32_t r = SkipWalkFirst(b.d, list, w); r != 0; r = SkipWalkNext(b.d, w))
        if (SMSGetRec(b.d, r) && spbatch_passes(b.d, s.lines)) members.push_back(r);
      SkipWalkEnd(b.d, w);
      for (uint32_t r : members) take(b, r, s.lines);
    }
  }
}

// The record back into the list its byte 106 names.
void link_back(Batch& b, uint32_t r) {
  // The sub-sample and the list are read from the record as it stands now, so an Edit that changed
  // either one moves the record there.
  SMSSubsample(b.d, rec_u16(b.d, kRecSubsample), kSubCreate);
  SkipMoveLink(b.d, r, static_cast<unsigned char>(b.d.rec[kRecList]));
}

// Carries out the action on the chosen records and links them back. With no action they are only
// counted and linked back unchanged.
void apply(Batch& b, const BatchStatement* action) {
  std::string word = action ? action->word : std::string();
  bool edit = action && msg_choice_index(word, 6542) == 1, report = action && msg_choice_index(word, 6542) == 2;
  b.out.line(fix_text(edit ? kMsgEditing : report ? kMsgReporting : kMsgUnlinked, {std::to_string(b.chosen.size())}));
  if (b.chosen.empty()) {
    b.out.line(fix_text(kMsgNone, {}));
    ++b.empties;
  }
  for (uint32_t r : b.chosen) {
    // The record's lock is held from its reading to its writing.
    SMSLockExcl(b.d, r);
    if (SMSGetRec(b.d, r)) {
      // An edit line with a problem is counted as a fault, but the record is still written with
      // the changes of the other lines. The write comes before the linking back, which reads the
      // edited list and sub-sample.
      if (edit) {
        std::vector<std::string> problems;
        std::vector<std::string> log = spbatch_edit(b.d, action->lines, problems);
        b.out.logged(fix_text(2680, {std::to_string(r)}));
        for (const std::string& l : log) b.out.logged(fix_text(kMsgChange, {l}));
        for (const std::string& p : problems) fault(b, kMsgFault, {b.file, p});
        put_dat(b.d, r);
      } else if (report) {
        b.out.line(spbatch_report(b.d, r, action->lines));
      }
      link_back(b, r);
      ++b.done;
    }
    SMSUnlock(b.d, r);
    // The hold is dropped last, so the record stays named for as long as it is out of its list.
    held_drop(b.held, r);
  }
  b.chosen.clear();
}

// Pairs each Select with the statement after it. Given Select, Edit, Select, Select, Report, the
// first Select is edited, the second has no action and the third is reported. Statements before
// the first Select are passed over.
void run_statements(Batch& b, const std::vector<BatchStatement>& st) {
  size_t i = 0;
  bool any = false;
  while (i < st.size()) {
    while (i < st.size() && msg_choice_index(st[i].word, 6542) != 3) ++i;
    if (i >= st.size()) break;
    any = true;
    const BatchStatement& s = st[i++];
    select(b, s);
    const BatchStatement* action = nullptr;
    if (i < st.size() && msg_choice_index(st[i].word, 6542) != 3) {
      int k = msg_choice_index(st[i].word, 6542);
      // Choice 1 is Edit and 2 is Report. Any other word is a fault and is used up, and the
      // selected records go back to their lists unchanged.
      if (k == 1 || k == 2) action = &st[i];
      else fault(b, kMsgNoAction, {b.file, std::to_string(st[i].line)});
      ++i;
    }
    // After a break the action is dropped, but apply still has to run: it puts the records already
    // taken back into their lists.
    apply(b, b.broken ? nullptr : action);
    if (b.broken) break;
  }
  if (!any) fault(b, kMsgNoSelect, {b.file});
}

// Asks again until the command file can be opened or the form is cancelled. An empty log name is
// accepted and means no log.
bool ask_files(std::string& command, std::string& log, int32_t& way) {
  StrVar c(vec_copy("")), l(vec_copy(""));
  way = kWayScreen;
  for (;;) {
    if (form_window(kPanelBatchFiles, {c, l, way}) != kPanelAccepted) return false;
    command = std::string(c.view());
    log = std::string(l.view());
    while (!command.empty() && command.back() == ' ') command.pop_back();
    while (!log.empty() && log.back() == ' ') log.pop_back();
    if (!command.empty() && std::ifstream(job_host_path(job_state().data_path[4], command)).good()) return true;
    StrVar shown(vec_copy(command));
    form_window(kPanelBatchNoFile, {shown});
  }
}

// An output file of the job's directory: one that exists is replaced only
// after asking.
Fd output_file(const std::string& name) {
  std::string path = job_host_path(job_state().data_path[4], name);
  StrVar shown(vec_copy(name));
  // Refusing the replacement gives an empty descriptor, which the caller must test.
  if (std::ifstream(path).good() && form_window(kPanelBatchReplace, {shown}) != kPanelAccepted) return Fd();
  return install_open(path, O_WRONLY | O_CREAT | O_TRUNC, 0664);
}

std::vector<std::string> field_names() {
  std::vector<std::string> names;
  // The names end at the first empty message line. A name's position becomes the field number used
  // in the tests, edits and reports.
  for (int k = 0;; ++k) {
    std::string n = msg_line(kMsgBatchFields, k);
    if (n.empty()) break;
    names.push_back(n);
  }
  if (names.size() >= 25) fatal_error(kErrBatchFields);
  return names;
}

int run_file(const std::string& job, const std::string& command, Output& out) {
  std::ifstream in(job_host_path(job_state().data_path[4], command), std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  std::vector<std::string> faults;
  std::vector<BatchStatement> st = spbatch_read(text, field_names(), faults);
  for (const std::string& f : faults) out.line(fix_text(kMsgFault, {command, f}));
  // Faults in the command file are shown before the sample is opened, so declining here leaves the
  // sample untouched.
  if (!faults.empty() && form_window(kPanelBatchGoOn) != kPanelAccepted) return 0;
  SMSDesc d;
  if (SMSOpenLocked(d, job) != 1) return 0;
  // The fault counter starts with the faults found in reading, so the total at the end covers
  // both.
  Batch b{d, out, command, {}, {}, {}, static_cast<int>(faults.size()), 0, 0, false};
  HoldFile holds;
  if (hold_file_open(holds, job)) {
    // Recovery runs before this run begins its own holds, so it can't meet records that this run
    // has taken.
    held_recover_sample(d, holds);
    held_begin(b.held, holds.comms, holds.slot);
  }
  run_statements(b, st);
  held_end(b.held);
  hold_file_close(holds);
  SMSClose(d);
  if (b.faults) out.line(fix_text(kMsgFaults, {std::to_string(b.faults)}));
  if (b.empties) out.line(fix_text(kMsgEmpty, {std::to_string(b.empties)}));
  out.line(fix_text(kMsgDone, {std::to_string(b.done)}));
  return b.done;
}

int SPBATCH(ModuleCall& call) {
  uint32_t access = 0;
  // Without access to the job nothing has been opened yet. Past this point every path reaches the
  // closing of the window and the release of the access.
  if (job_access_if(call.job.job_name, kAccessChanging, &access, &kPanelJobChanging)) return -1;
  int window = form_window_open(kMsgWindow);
  std::string command, log;
  int32_t way = kWayScreen;
  if (ask_files(command, log, way)) {
    Output out;
    out.way = way == kWayPrinter || way == kWayFile ? way : kWayScreen;
    bool ready = true;
    if (out.way == kWayFile) {
      StrVar report(vec_copy(""));
      // Cancelling the report name or failing to get the file stops the run; a refused log file
      // below does not.
      ready = form_window(kPanelBatchReport, {report}) == kPanelAccepted && (out.file = output_file(std::string(report.view())));
    }
    if (ready && !log.empty()) out.log = output_file(log);
    if (ready) {
      if (out.way == kWayPrinter) print_start();
      run_file(call.job.job_name, command, out);
      if (out.way == kWayPrinter) print_end();
      // The output stays on the screen until a key is pressed.
      form_then_key(kPanelPressKey);
    }
  }
  form_window_close(window);
  job_release(access);
  return 0;
}

}  // namespace

int spbatch_run_file(const std::string& job, const std::string& command) {
  // A default output means the screen and no log, so the change lines of an Edit are not kept
  // anywhere.
  Output out;
  return run_file(job, command, out);
}

void spbatch_register() { module_register({.number = kModuleSpbatch, .run = SPBATCH}); }

}  // namespace zq
