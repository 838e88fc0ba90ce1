// FIX (module 50): the operation named by the first word of the argument
// (its place among the lines of message 2537), the job access it needs,
// and the windows the operations write in.
#include "runtime/core/rtconfig.h"
#include "sample/comms/commsfile.h"
#include "sample/comms/holds.h"
#include "sample/files/subsample.h"
#include "sample/modules/fix.h"
#include "sample/modules/modules.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/jobsem.h"
#include "shell/core/modules.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kMsgWindow = 6510;

// Operations that ask before they change anything.
bool asks_first(int op) {
  return op == kFixChain || op == kFixLevels || op == kFixOrphans || op == kFixMove || op == kFixLists ||
         op == kFixIndexes;
}
// Operations that need no claim on the job: they only look, or work on
// ZQ$COMMS.SYS, whose presence locks keep the stations apart.
bool needs_no_claim(int op) { return op == kFixHolds || op == kFixDump || op == kFixRequests; }

void run_on_sample(int op, const std::string& job) {
  SMSDesc d;
  if (SMSOpen(d, job, false) != 1) return;
  FixRun f(d);
  // Before records in no list are looked for, those that tools at stations
  // gone held are put back where they belong.
  if (op == kFixOrphans || op == kFixLists || op == kFixRelist) {
    HoldFile holds;
    if (hold_file_open(holds, job)) held_recover_sample(d, holds);
    hold_file_close(holds);
  }
  fix_header(f);
  switch (op) {
    case kFixDelete: fix_delete(f); break;
    case kFixChain: fix_chain(f); break;
    case kFixLevels: fix_levels(f); break;
    case kFixReferences: fix_references(f); break;
    case kFixShuffle: fix_shuffle(f); break;
    case kFixOrphans: fix_orphans_asked(f); break;
    case kFixDump: fix_dump(f); break;
    case kFixMove: fix_move(f); break;
    case kFixLists: fix_lists(f); break;
    case kFixIndexes: fix_indexes(f); break;
    case kFixRelist: fix_relist(f); break;
    case kFixReinsert: fix_reinsert(f); break;
    default: break;
  }
  SMSClose(d);
}

void run_on_comms(int op) {
  SMSDesc q;
  if (!comms_open(q, kCommsStations)) return;
  if (op == kFixHolds) fix_holds(q);
  else fix_requests(q);
  comms_close(q);
}

void run(int op, const std::string& job) {
  if (op == kFixHolds || op == kFixRequests) return run_on_comms(op);
  if (op == kFixCopy) return fix_copy_files(job);
  if (op == kFixConvert) return fix_convert_job(job);
  if (op >= kFixNone14 && op <= kFixNone16) return;
  run_on_sample(op, job);
}

int FIX(ModuleCall& call) {
  std::string word = vec_take(arg_next_word(call.argument));
  int op = word.empty() ? 0 : msg_choice_index(word, kMsgFixWords);
  if (op < 1 || op > kFixConvert) return -1;
  uint32_t access = 0;
  const std::string& job = call.job.job_name;
  int window = form_window_open(kMsgWindow);
  bool go = !asks_first(op) || form_window(kPanelFixConfirm) == kPanelAccepted;
  // Copying and converting claim the job of the file they write
  // themselves, once they know they will write it (a second claim here
  // would be refused by this station's own).
  if (go && !needs_no_claim(op) && op != kFixCopy && op != kFixConvert) {
    if (op == kFixNone16) go = job_access_if(job, kAccessChanging, &access, &kPanelFixChanging) == 0;
    else go = job_access_if(job, kAccessFixing, &access, &kPanelFixRefused) == 0;
  }
  if (go) run(op, job);
  job_release(access);
  form_window_close(window);
  return 0;
}

}  // namespace

void fix_register() { module_register({.number = kModuleFix, .run = FIX}); }

}  // namespace zq
