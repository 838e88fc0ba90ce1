// The layer's faults and notices. Each is written to the station's error
// log and, for a sample file, to the job's journal; with a person at the
// station it is also shown in a window and waits for the key. Without a
// screen it is printed, and an unattended server only logs it; nothing
// waits: the station goes on.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/files/install_open.h"
#include "runtime/files/msgfile.h"
#include "runtime/platform/fd.h"
#include "runtime/platform/trace.h"
#include "sample/files/sms_internal.h"
#include "sample/files/smsfile.h"
#include "sample/files/smsjournal.h"
#include "shell/core/forms.h"
#include "shell/input/eventloop.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

const PanelCall* fault_panel(int code) {
  switch (code) {
    case kFaultChainLoop: return &kPanelSmsChainLoop;
    case kFaultNoAllocation: return &kPanelSmsNoAllocation;
    case kFaultReadType: return &kPanelSmsReadType;
    case kFaultWriteType: return &kPanelSmsWriteType;
    case kFaultBadLink: return &kPanelSmsBadLink;
    case kFaultBadList: return &kPanelSmsBadList;
    case kFaultUnlockNotHeld: return &kPanelSmsUnlockNotHeld;
    case kFaultLockTwice: return &kPanelSmsLockTwice;
    case kFaultFreeType: return &kPanelSmsFreeType;
    case kFaultSections: return &kPanelSmsSections;
    case kFaultHeader: return &kPanelSmsHeader;
    case kFaultFreeList: return &kPanelSmsFreeList;
    case kFaultVersion: return &kPanelSmsVersion;
    case kFaultSectionNumber: return &kPanelSmsSectionNumber;
    case kFaultKind: return &kPanelSmsKind;
    case kFaultShortRecord: return &kPanelSmsShortRecord;
    default: return nullptr;
  }
}

void log_text(const std::string& text) {
  std::FILE* log = station_line();
  if (!log) return;
  std::fputs(text.c_str(), log);
  std::fputc('\n', log);
  std::fclose(log);
}

// The trace stack from the innermost level out: "module(point) ...".
std::string trace_chain() {
  const TraceState& t = trace_state();
  std::string out;
  for (int level = t.depth; level >= 1; --level) {
    unsigned point = level == t.depth ? t.point : t.saved_point[level];
    out += std::to_string(t.module[level]) + "(" + std::to_string(point) + ") ";
  }
  return out;
}

bool may_show() { return sms_person_present() && msg_file_open(); }

// Without a screen, at a station that is not an unattended server, a fault
// or notice is printed for whoever reads the run's output (a command file
// run, answers piped in), and nothing is read for it.
bool printed_only() { return !ui_screen() && !sample_state().unattended && msg_file_open(); }

}  // namespace

void SMSLogError(SMSDesc& d, int code, std::initializer_list<int32_t> values) {
  int32_t v[6] = {};
  int k = 0;
  for (int32_t x : values)
    if (k < 6) v[k++] = x;
  if (d.kind == kSmsSample) sms_event(d, kTraSampleError, code, {v[0], v[1], v[2], v[3], v[4], v[5]});
  char line[256];
  std::snprintf(line, sizeof line, "Sample file %s: fault %d (%ld, %ld, %ld, %ld, %ld, %ld)", d.name.c_str(), code,
                static_cast<long>(v[0]), static_cast<long>(v[1]), static_cast<long>(v[2]), static_cast<long>(v[3]),
                static_cast<long>(v[4]), static_cast<long>(v[5]));
  // A fault met again and again (a list that runs into itself) is logged
  // once a minute at each place, with a count.
  log_limited("sample fault " + std::to_string(code) + " " + d.name + " at " + trace_chain(), line);
  const PanelCall* panel = fault_panel(code);
  if (!panel) return;
  if (printed_only()) {
    StrVar name(vec_copy(d.name));
    int32_t a = v[0], b = v[1], c = v[2], e = v[3];
    form_report(*panel, {name, a, b, c, e});
    return;
  }
  if (!may_show()) return;
  alarm_beep();
  StrVar name(vec_copy(d.name));
  int32_t a = v[0], b = v[1], c = v[2], e = v[3];
  form_window(*panel, {name, a, b, c, e});
}

void sms_log_line(const std::string& line) { log_text(line); }

void sms_notice(const std::string& log_line, const PanelCall& panel, std::initializer_list<std::string_view> texts) {
  log_text(log_line);
  bool printed = printed_only();
  if (!printed && !may_show()) return;
  auto it = texts.begin();
  auto next = [&]() { return it == texts.end() ? std::string_view() : *it++; };
  StrVar a(vec_copy(next())), b(vec_copy(next())), c(vec_copy(next()));
  auto show = printed ? form_report : form_window;
  switch (texts.size()) {
    case 0: show(panel, {}); return;
    case 1: show(panel, {a}); return;
    case 2: show(panel, {a, b}); return;
    default: show(panel, {a, b, c}); return;
  }
}

void sms_file_notice(SMSDesc& d, int code, const std::string& log_line, const PanelCall& panel,
                     std::initializer_list<std::string_view> texts, std::initializer_list<int32_t> values) {
  int32_t v[6] = {};
  int k = 0;
  for (int32_t x : values)
    if (k < 6) v[k++] = x;
  if (d.kind == kSmsSample) sms_event(d, kTraSampleError, code, {v[0], v[1], v[2], v[3], v[4], v[5]});
  sms_notice(log_line, panel, texts);
}

void SMSErrorLogEnd(bool force) {
  if (!force && trace_state().depth == 0) return;
  std::string chain = trace_chain();
  log_limited("trace at " + chain, "Trace: " + chain);
  if (!may_show()) return;
  StrVar shown(vec_copy(chain));
  form_window(kPanelSmsTraceStack, {shown});
}

void SMSLockList() {
  std::string table = sms_lock_table_text();
  log_limited("lock table at " + trace_chain(),
              "Sample record locks at level " + std::to_string(sample_state().lock_level) + ":\n" + table);
  if (!may_show()) return;
  int16_t level = sample_state().lock_level;
  int16_t held = 0;
  for (const SmsLockEntry& e : sample_state().locks)
    if (e.record != 0) ++held;
  form_window(kPanelSmsLockTable, {level, held});
}

void sms_left_lock_notice(SMSDesc& d, uint32_t record, bool first) {
  log_limited("left lock " + d.name + " at " + trace_chain(),
              "Sample file " + d.name + ": lock of record " + std::to_string(record) + " left at its close");
  if (!may_show()) return;
  if (first) alarm_beep();
  int32_t r = static_cast<int32_t>(record);
  form_window(kPanelSmsLockLeft, {r});
}

bool sms_convert_confirmed(SMSDesc& d) {
  if (!may_show()) return false;
  StrVar name(vec_copy(d.name));
  return form_window(kPanelSmsConvert, {name}) != kPanelCancelled;
}

// The copy lies beside the file with the extension .BKS; an existing copy
// is never overwritten.
bool sms_backup_copy(SMSDesc& d) {
  std::string target = d.path;
  size_t dot = target.rfind('.');
  if (dot != std::string::npos && target.find('/', dot) == std::string::npos) target.resize(dot);
  target += ".BKS";
  Fd in = fd_open(d.path, O_RDONLY);
  Fd out = install_open(target, O_WRONLY | O_CREAT | O_EXCL, 0660);
  bool created = out.valid();
  bool ok = in && created;
  char buf[8192];
  for (ssize_t n; ok && (n = ::read(in.get(), buf, sizeof buf)) != 0;)
    ok = n > 0 && ::write(out.get(), buf, static_cast<size_t>(n)) == n;
  ok = ok && ::fsync(out.get()) == 0 && out.close();
  if (!ok && created) ::unlink(target.c_str());
  log_text("Sample file " + d.name + (ok ? ": copy kept as " : ": no copy could be made as ") + target);
  return ok;
}


}  // namespace zq
