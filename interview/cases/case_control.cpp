// Case control: choosing the next case, locking it, reading a stored case
// back and finding where its interview goes on, and writing it when the
// interview ends, with its quota counts and journal events in the same
// transaction.
#include "interview/cases/case_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "casedata/answers/answers.h"
#include "casedata/qdt/qdt.h"
#include "interview/cases/loop_resume.h"
#include "interview/cases/quota_counting.h"
#include "interview/cases/replay_cases.h"
#include "interview/engine/driver.h"
#include "interview/engine/load.h"
#include "interview/engine/pathstack.h"
#include "interview/engine/positions.h"
#include "interview/engine/replay.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/entry/entry.h"
#include "interview/entry/rerun.h"
#include "interview/forms/question_form.h"
#include "interview/qlog/qlog.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/clock.h"
#include "shell/core/forms.h"
#include "shell/core/settings.h"
#include "shell/core/setting_names.h"
#include "shell/modules/macros.h"
#include "shell/modules/small.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

CaseControlState g_cases;
constexpr int kUnreadableLimit = 3;
constexpr int kMsgCaseEnded = 5110;  // how a stored case ended, a line by its status
constexpr int kMsgCaseKept = 7554;   // a case stored while its interview goes on

// The engine's answers as the data file takes them: by question number.
std::vector<std::string> answers_out(int count) {
  const EngineState& e = engine_state();
  std::vector<std::string> a(static_cast<size_t>(count) + 1);
  for (int q = 1; q <= count; ++q) a[static_cast<size_t>(q)] = e.q_answer[static_cast<size_t>(q)];
  return a;
}

// Stored answers into the engine, each without its answer-end mark.
void answers_in(const std::vector<std::string>& a) {
  EngineState& e = engine_state();
  const uint8_t end = code_chars().end;
  for (size_t q = 1; q < a.size() && q < e.q_answer.size(); ++q) {
    std::string t = a[q];
    if (!t.empty() && static_cast<uint8_t>(t.back()) == end) t.pop_back();
    e.q_answer[q] = t;
  }
}

// The position after the last position of the main sequence whose
// question has an answer: where an interview that was cut off goes on. A
// question that holds only answers kept towards its own (an overlay cut
// off inside) is where it goes on.
int resume_position() {
  const EngineState& e = engine_state();
  for (int pos = e.last_pos; pos >= 1; --pos) {
    int qn = e.ask_order.get(pos);
    if (qn < 1 || static_cast<size_t>(qn) >= e.q_answer.size()) continue;
    const std::string& a = e.q_answer[static_cast<size_t>(qn)];
    if (a.empty()) continue;
    return answer_item_kept(last_item(a)) ? pos : pos + 1;
  }
  return 0;
}

// Answers kept towards a question inside a loop are not offered again:
// the loop's iterations are laid out for the walk as answers, which they
// are not. The item goes, and the case goes on after the answer before it.
void drop_kept_in_loop(int& pos) {
  const EngineState& e = engine_state();
  int qn = pos >= 1 ? e.ask_order.get(pos) : 0;
  if (qn < 1 || static_cast<size_t>(qn) >= e.q_answer.size() || loop_depth_at(pos) == 0) return;
  if (!answer_item_kept(last_item(e.q_answer[static_cast<size_t>(qn)]))) return;
  answer_remove_last(qn);
  pos = resume_position();
}

// True when the case holds an answer.
bool answered() {
  const EngineState& e = engine_state();
  for (int q = 1; q <= case_answer_count(); ++q)
    if (!e.q_answer[static_cast<size_t>(q)].empty()) return true;
  return false;
}

}  // namespace

void case_answers_offer_again() {
  EngineState& e = engine_state();
  for (int pos = e.last_pos; pos >= 1; --pos) {
    int qn = e.ask_order.get(pos);
    if (qn < 1 || static_cast<size_t>(qn) >= e.q_answer.size() || e.q_answer[static_cast<size_t>(qn)].empty()) continue;
    walk_pos_set(pos);
    if (!stack_push_item(stack_item_text(e.q_answer[static_cast<size_t>(qn)]))) break;
  }
  for (std::string& a : e.q_answer) a.clear();
  goto_pos(0);
  walk_pos_set(0);
}

namespace {

// A case number as typed, without its blanks; empty when the asking was
// cancelled or nothing was typed.
std::string case_number_entry(const PanelCall& call, std::vector<std::string> values) {
  std::vector<std::string> out;
  int r = engine_question(call, std::move(values), kPanelCancelled, &out);
  if (r == kPanelCancelled || out.empty()) return {};
  std::string t = out[0];
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  return t;
}

// The case number typed; where the job has it typed twice, asked again
// until both entries agree. Empty when none is typed (the run ends).
std::string case_number_typed() {
  for (;;) {
    std::string t = case_number_entry(kPanelCaseNumberAsk, {""});
    if (t.empty() || setting_number(kSettingCaseNumberTwice) != 1) return t;
    std::string again = case_number_entry(kPanelCaseNumberAgain, {""});
    if (again.empty()) return {};
    if (again == t) return t;
    engine_notice(kPanelCaseNumbersDiffer, {t, again});
  }
}

// The case number the interviewer types; 0 when none is typed (the run ends).
int32_t typed_case_number() {
  EngineState& e = engine_state();
  for (;;) {
    std::string t = case_number_typed();
    if (t.empty()) return 0;
    bool digits = t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
    int32_t n = digits ? static_cast<int32_t>(std::stol(t)) : 0;
    if (n >= 1 && (e.case_last == 0 || (n >= e.case_first && n <= e.case_last))) return n;
    engine_notice(kPanelCaseNumberRange,
                  {t, std::to_string(e.case_first), e.case_last ? std::to_string(e.case_last) : std::string("no limit")});
  }
}

// A new case number from the data file's counter: every station gets its own.
int32_t new_case_number() {
  EngineState& e = engine_state();
  if (!e.case_handle) return 0;
  int32_t n = qdt_header_get(*e.case_handle, 3, 0);
  if (e.case_last != 0 && n > e.case_last) {
    engine_notice(kPanelCaseNumbersUsed, {e.case_handle->path, std::to_string(e.case_last)});
    return 0;
  }
  return n;
}

bool by_number() { return engine_state().entry_kind == 1; }

// The keystroke file the job names to be replayed into each case (a
// digit's or a letter's file, the job's own first), started as the case
// begins (outside telephone interviewing), unless a replay still runs. One
// that cannot be replayed is said once in the run.
void replay_named_start() {
  if (engine_state().cati_flag || interview_replay_state().replay != 0) return;
  int32_t n = setting_number(kSettingReplayKeys);
  if (n == 0) return;
  std::string why, path = std::to_string(n);
  if (n < 1 || n > 35) {
    why = "it names no digit or letter (1 to 9, or 10 to 35 for A to Z)";
  } else {
    char letter = static_cast<char>(n <= 9 ? '0' + n : 'A' + (n - 10));
    path = macro_letter_path(letter, true);
    if (!file_present(path) && file_present(macro_letter_path(letter, false))) path = macro_letter_path(letter, false);
    why = qlog_replay_start(path, 'S');
  }
  if (why.empty() || g_cases.replay_said) return;
  g_cases.replay_said = true;
  engine_notice(kPanelKeystrokeFileUnusable, {path, why});
}

}  // namespace

int case_answer_count() {
  const EngineState& e = engine_state();
  int n = e.last_pos + e.tail_count;
  int most = static_cast<int>(e.q_answer.size()) - 1;
  return n < most ? n : most;
}

bool case_lock(int32_t n) {
  EngineState& e = engine_state();
  if (!e.case_handle) return true;
  if (qdt_case_try(*e.case_handle, n)) return true;
  engine_notice(kPanelCaseInUse, {std::to_string(n)});
  return false;
}

CaseControlState& case_control() { return g_cases; }
void case_control_reset() { g_cases = CaseControlState{}; }

namespace {

// True when the data file can be opened for writing, or made: a file
// opening that fails ends the program, so it is asked first.
bool data_file_usable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    std::string dir = path.substr(0, path.rfind('/') + 1);
    return access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0;
  }
  return S_ISREG(st.st_mode) && access(path.c_str(), R_OK | W_OK) == 0;
}

// The first-interview stamp a case's write supplies: when its interview
// began (the time value). The data file keeps the stamp of a case's first
// write over it on every rewrite.
uint32_t interview_stamp() {
  int64_t start = engine_state().start_seconds;
  return static_cast<uint32_t>(start > 0 ? start : local_now().seconds);
}

// The data file of an own case, opened (made when missing) before the
// case's transaction begins, so that a new file's header and index are on
// disk before any case is written to it: empty when open, else why not.
std::string own_case_open(const OwnCase& own, QdtHandle& h) {
  if (!data_file_usable(own.path) || !qdt_open_file(h, own.path, 0)) return "the file " + own.path + " cannot be opened";
  return {};
}

// Stores the answers as a new finished case of the open data file, under
// the new case's lock, inside the transaction the caller holds: empty when
// stored, else why not (nothing of it is written then).
std::string own_case_store(const OwnCase& own, QdtHandle& h) {
  int32_t n = qdt_header_get(h, 3, 0);
  int r = kCaseFailed;
  if (n > 0 && qdt_case_try(h, n)) {
    QdtEngine& qe = qdt_state().engine;
    int result = qe.result;
    qe.result = -1;
    qe.stamp = interview_stamp();
    h.current_case = n;
    r = qdt_write_case(h, engine_state().engine_mode, static_cast<int>(own.answers.size()) - 1, own.answers);
    qe.result = result;
    qdt_case_release(h);
  }
  return r == kCaseFailed ? "they cannot be written to " + own.path : std::string();
}

// The case and its own cases in one transaction: the write's result. The
// own cases that cannot be stored get their reason in why.
int write_with_own(QdtHandle& handle, int part, int count, const std::vector<OwnCase>& own,
                   std::vector<QdtHandle>& files, std::vector<std::string>& why) {
  CaseControlState& c = g_cases;
  Transaction t;
  handle.current_case = c.case_number;
  QdtEngine& qe = qdt_state().engine;
  qe.result = c.result_type;
  qe.stamp = interview_stamp();
  // A case written while its interview was going on is this interview's
  // own to finish, whatever the job says of rewriting finished cases.
  int rewrite = qe.rewrite;
  if (c.stored == kCaseInProgress) qe.rewrite = 1;
  int r = qdt_write_case(handle, engine_state().engine_mode, count, answers_out(count));
  qe.rewrite = rewrite;
  if (r == kCaseFailed) return r;
  if (part == 0) quota_after_interview(0);
  case_journal_event(c.case_number, c.result_type, kCaseEventWritten);
  for (size_t i = 0; i < own.size(); ++i)
    if (why[i].empty()) why[i] = own_case_store(own[i], files[i]);
  t.end();
  return r;
}

}  // namespace

void case_own_case_add(OwnCase own) {
  std::vector<OwnCase>& v = g_cases.own_cases;
  for (OwnCase& o : v)
    if (o.question == own.question && o.item == own.item && o.path == own.path) {
      o = std::move(own);
      return;
    }
  v.push_back(std::move(own));
}

int case_write(QdtHandle& handle, int part, int count) {
  CaseControlState& c = g_cases;
  std::vector<OwnCase> own = std::move(c.own_cases);
  c.own_cases.clear();
  if (c.skip_next_write) {
    c.skip_next_write = false;
    if (part == 0) quota_after_interview(0);
    return 0;
  }
  std::vector<QdtHandle> files(own.size());
  std::vector<std::string> why(own.size());
  for (size_t i = 0; i < own.size(); ++i) why[i] = own_case_open(own[i], files[i]);
  std::vector<bool> opened(own.size());
  for (size_t i = 0; i < own.size(); ++i) opened[i] = why[i].empty();
  int r = write_with_own(handle, part, count, own, files, why);
  for (size_t i = 0; i < own.size(); ++i) {
    if (opened[i]) qdt_close(files[i]);
    if (!why[i].empty() && r != kCaseFailed) engine_notice(kPanelOverlayNotStored, {own[i].name, why[i]});
  }
  return r;
}

int case_read_locked(QdtHandle& handle, int part, int count) {
  handle.current_case = g_cases.case_number;
  if (qdt_case_to_rec(handle, g_cases.case_number) < 1) return kCaseNoData;  // not stored yet
  std::vector<std::string> a;
  int r = qdt_read_case(handle, engine_state().engine_mode, count, a);
  if (r != kCaseFailed && r != kCaseNoData) {
    answers_in(a);
    g_cases.stored = r;
    if (part == 0) quota_after_interview(1);
    case_journal_event(g_cases.case_number, r, kCaseEventRead);
  }
  return r;
}

int case_resume(int flag) {
  (void)flag;
  EngineState& e = engine_state();
  CaseControlState& c = g_cases;
  c.resume_pos = 0;
  c.stored = kCaseNoData;
  if (!e.case_handle) return 1;
  int r = case_read_locked(*e.case_handle, 0, case_answer_count());
  c.stored = r;
  if (r == kCaseFailed) return 0;
  // A job that takes up stored cases only: a number without one fails.
  if (r == kCaseNoData) return by_number() && setting_flag(kSettingMissingCaseFails) ? -1 : 1;
  if (r == kCaseInProgress) {
    // Cut off: it goes on after its last answer.
    c.resume_pos = resume_position();
    drop_kept_in_loop(c.resume_pos);
    if (int at = c.resume_pos > 1 ? resume_in_loop(c.resume_pos - 1) : 0) {
      engine_notice(kPanelCaseResumed, {std::to_string(c.case_number), std::to_string(e.ask_order.get(at))});
      return r + 1;
    }
    if (c.resume_pos > 1) {
      e.cur_pos = e.walk_pos = c.resume_pos - 1;
      engine_notice(kPanelCaseResumed, {std::to_string(c.case_number), std::to_string(e.ask_order.get(c.resume_pos))});
      return r + 1;
    }
    return r + 1;
  }
  // A finished case: its answers are offered again from the first question,
  // when the job lets it be written again; else it is refused at once, not
  // after the interviewer has gone through it all for nothing.
  std::string ended = msg_line(kMsgCaseEnded, r);
  if (ended.empty()) ended = std::to_string(r);
  if (by_number() && !qdt_rewrite_allowed(e.engine_mode, r)) {
    engine_notice(kPanelCaseNotRewritable, {std::to_string(c.case_number), ended});
    return kResumeRefused;
  }
  engine_notice(kPanelCaseStored, {std::to_string(c.case_number), ended});
  case_answers_offer_again();
  return r + 1;
}

int next_case() {
  EngineState& e = engine_state();
  CaseControlState& c = g_cases;
  int unreadable = 0;
  replay_named_start();
  for (;;) {
    if (e.module_quit) return -1;
    // A questionnaire compiled again while the run went on is taken up
    // between two cases.
    if (questionnaire_newer() && interview_open(e.job_name, true) != 0) return -1;
    engine_case_start();
    statistics_switch_take();
    c.result_type = 0;
    c.skip_next_write = false;
    c.case_number = 0;
    c.own_cases.clear();
    if (e.case_handle) qdt_case_release(*e.case_handle);
    int32_t n = by_number() ? typed_case_number() : new_case_number();
    if (n <= 0) return -1;
    if (!case_lock(n)) continue;
    c.case_number = e.case_number = n;
    int resumed = case_resume(0);
    if (resumed == -1) {
      engine_notice(kPanelCaseNotStored, {std::to_string(n)});
      qdt_case_release(*e.case_handle);
      return -1;
    }
    if (resumed == kResumeRefused) {
      qdt_case_release(*e.case_handle);
      continue;
    }
    if (resumed == 0) {
      engine_notice(kPanelCaseUnreadable, {std::to_string(n)});
      qdt_case_release(*e.case_handle);
      // New numbers that cannot be read one after another: the file is at fault.
      if (!by_number() && ++unreadable >= kUnreadableLimit) return -1;
      continue;
    }
    // A new number that another station stored meanwhile is never taken over.
    if (!by_number() && c.stored != kCaseNoData) {
      qdt_case_release(*e.case_handle);
      continue;
    }
    return 0;
  }
}

int run_sub(std::string_view text) { return std::atoi(question_text_expand(text).c_str()); }

namespace {

// A case written: counted, and what is said of it with the next case
// number asked: the case and how its interview ended.
void stored_note(CaseControlState& c) {
  ++c.cases_done;
  std::string how = c.result_type == 0 ? msg_line(kMsgCaseKept, 0) : msg_line(kMsgCaseEnded, c.result_type < 0 ? 0 : c.result_type);
  c.stored_note = "Case " + std::to_string(c.case_number) + " is stored (" + how + ").";
}

// The interview of the case in hand and its write: the result type, or
// kCaseStopped when the walk stopped with nothing to keep (nothing is
// written then).
constexpr int kCaseStopped = 100;
int interview_and_write(bool& stop_after) {
  EngineState& e = engine_state();
  CaseControlState& c = g_cases;
  int r = interview_case();
  const WalkerState& w = walker_state();
  // An end code stands; a walk that reached the end is complete; one
  // that stopped keeps the case as an interview still going on.
  c.result_type = w.result_type ? w.result_type : (r == 0 && !w.stopped ? -1 : 0);
  if (w.no_write) c.skip_next_write = true;
  // A walk that stopped keeps a stored case as it was, and makes no case
  // of nothing answered.
  bool stopped = r == 2 || w.stopped;
  bool finished_before = c.stored != kCaseNoData && c.stored != kCaseInProgress;
  stop_after = stopped;
  if (stopped && (finished_before || !answered())) return kCaseStopped;
  // A re-run that keeps the cases as they are writes none of them.
  if (e.rerun_mode & kRerunKeepCases) ++c.cases_done;
  else if (case_write(*e.case_handle, 0, case_answer_count()) == kCaseFailed) engine_notice(kPanelCaseNotWritten, {std::to_string(c.case_number)});
  else stored_note(c);
  qdt_case_release(*e.case_handle);
  replay_file_cycle();
  return c.result_type;
}

}  // namespace

int telephone_case(int32_t n) {
  EngineState& e = engine_state();
  CaseControlState& c = g_cases;
  engine_case_start();
  statistics_switch_take();
  c.result_type = 0;
  c.skip_next_write = false;
  c.case_number = 0;
  if (e.case_handle) qdt_case_release(*e.case_handle);
  if (n <= 0) n = new_case_number();
  if (n <= 0 || !case_lock(n)) return kCaseUnavailable;
  c.case_number = e.case_number = n;
  int resumed = case_resume(1);
  if (resumed == kResumeRefused || resumed == 0) {
    qdt_case_release(*e.case_handle);
    return kCaseUnavailable;
  }
  bool stop = false;
  int result = interview_and_write(stop);
  if (e.case_handle) qdt_case_release(*e.case_handle);
  return result == kCaseStopped ? 0 : result;
}

void entry_loop() {
  EngineState& e = engine_state();
  if (e.module_quit) return;
  // A replay walks the stored cases again instead of interviewing.
  if (e.rerun_mode || (e.replay_variant && e.replay_check)) return replay_loop();
  if (e.cati_flag && entry_parts().telephone) return entry_parts().telephone();
  g_cases.stored_note.clear();
  g_cases.replay_said = false;
  while (next_case() == 0) {
    bool stop = false;
    if (interview_and_write(stop) == kCaseStopped || stop) break;
  }
  if (e.case_handle) qdt_case_release(*e.case_handle);
}

}  // namespace zq
