// EXTRACT: the module, its dialog, the run and its log.
#include "export/transfer/extract.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <functional>

#include "casedata/qdt/qdt.h"
#include "casedata/seq/seqfile.h"
#include "export/export/export_internal.h"
#include "runtime/files/install_open.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/questionnaire/loader.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

// Writes the cases that carry one extraction mark to a text case file, then gives them the mark of
// a new run. EXTRACT loads the questionnaire, asks the dialog and hands the choice to extract_run,
// which works in two passes over the same open data file. write_cases puts the cases out and keeps
// each one's number and a digest of its answers; mark_cases reads them again and lets the new mark
// stand only where the digest still agrees. The output is committed between the passes, so a run
// that stops early leaves cases to be extracted again, not lost.
constexpr int kMsgLogWords = 1196;

// Slot 0 is left out because answers are numbered from 1. Multiplying before each exclusive-or
// makes the order count: the same two answers in swapped questions give another digest. The value
// is compared only within the run, as std::hash need not give the same result in another one.
size_t digest(const std::vector<std::string>& answers) {
  size_t h = 0;
  for (size_t q = 1; q < answers.size(); ++q) h = h * 1000003u ^ std::hash<std::string>{}(answers[q]);
  return h;
}

std::string file_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string now_text() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
  return b;
}

// What the second pass needs to know a case again; the digest stands in for the answers, so they
// need not be held in memory for the whole run.
struct Written {
  int number;
  size_t digest;
};

// The cases of the run into the output: the case numbers and what they held.
std::vector<Written> write_cases(QdtHandle& h, const ExtractChoice& c, const std::vector<int>& questions, int count,
                                 ExtractResult& r, ExportFile& out) {
  std::vector<Written> written;
  // Only the mark asked for is switched on: take 3 gives four entries with the last one true.
  // extract_run has checked the range of take before it is used as an index here.
  std::vector<bool> marks(static_cast<size_t>(c.take) + 1, false);
  marks[static_cast<size_t>(c.take)] = true;
  std::vector<std::string> answers;
  int32_t cases = qdt_case_count(h);
  for (int32_t n = 1; n <= cases; ++n) {
    if (qdt_case_to_rec(h, n) <= 0) continue;
    if (!qdt_case_try(h, n)) {
      ++r.held;
      continue;
    }
    h.current_case = n;
    int status = qdt_read_case_f(h, 0, count, &marks, -1, answers);
    // Released before the status is looked at, so a case passed over gives its lock back too.
    qdt_case_release(h);
    if (status != kCaseComplete) continue;
    out.add(seq_case_lines(n, {0, r.number, static_cast<long>(h.serial)}, answers, questions));
    written.push_back({n, digest(answers)});
    if (written.size() % 500 == 0) tab_progress(kPanelExtractProgress, {static_cast<long>(n)});
  }
  tab_progress_end();
  return written;
}

// Marks each case written with the run's number, under the case's lock,
// unless it changed since it was written (its old mark then comes back).
void mark_cases(QdtHandle& h, const ExtractChoice& c, int count, const std::vector<Written>& written,
                ExtractResult& r) {
  std::vector<bool> marks(static_cast<size_t>(c.take) + 1, false);
  marks[static_cast<size_t>(c.take)] = true;
  std::vector<std::string> answers;
  for (const Written& w : written) {
    h.current_case = w.number;
    // Here the read is given the run's number, where write_cases gives -1, so reading and marking
    // are one call. The filter still names the old mark.
    int status = qdt_read_case_f(h, 0, count, &marks, r.number, answers);
    if (status == kCaseComplete && digest(answers) == w.digest) {
      r.cases.push_back(w.number);
      continue;
    }
    if (status >= 0) qdt_set_case_mark(h, w.number, c.take);
    ++r.changed;
  }
}

}  // namespace

bool extract_run(const ExtractChoice& c, ExtractResult& r) {
  r = ExtractResult{};
  std::string data = spec_named_path(2, job_state().data_name + ".QDT");
  if (data.empty() || access(data.c_str(), R_OK) != 0) {
    tab_say(kPanelExtractNoData, {job_state().data_name + ".QDT"});
    return false;
  }
  std::string name = c.output;
  if (name.find('.') == std::string::npos) name += ".SEQ";
  std::string path = spec_named_path(2, name);
  // The choice itself is tested as well, because an empty output has already become ".SEQ" in
  // name.
  if (c.output.empty() || path.empty()) {
    tab_say(kPanelExportBadName, {c.output});
    return false;
  }
  if (c.take < 0 || c.take > kQdtExtractionLast) {
    tab_say(kPanelExtractBadNumber, {std::to_string(c.take)});
    return false;
  }
  int count = loaded_questionnaire().ques - 2;
  std::vector<int> questions;
  if (c.questions.find_first_not_of(' ') == std::string::npos) {
    for (int q = 1; q <= count; ++q) questions.push_back(q);
  } else if (!seq_list_parse(c.questions, questions) || questions.back() > count) {
    tab_say(kPanelExportBadRange, {c.questions});
    return false;
  }
  QdtHandle h;
  if (!qdt_open_file(h, data, 0, kQdtWithIndex)) {
    tab_say(kPanelExtractNoData, {file_name(data)});
    return false;
  }
  ExportFile out;
  if (!out.open(path)) {
    tab_say(kPanelExportCannotWrite, {name, install_open_reason(out.error)});
    return false;
  }
  // The number is taken only once the output is open, so a bad name or an unwritable file uses
  // none up. EXTRACT passes false to look at the counter only.
  r.number = qdt_extraction_number(h, true);
  if (r.number < 0) {
    tab_say(kPanelExtractCounterEnd, {file_name(data)});
    r.number = 0;
    return false;
  }
  r.path = path;
  out.add(seq_list_text(questions) + "\n");
  std::vector<Written> written = write_cases(h, c, questions, count, r, out);
  r.written = static_cast<long>(written.size());
  // Must stay ahead of mark_cases: a case marked before its file is on the disk would be skipped
  // by the next run although nobody received it.
  if (!out.commit()) {
    tab_say(kPanelExportCannotWrite, {name, install_open_reason(out.error)});
    return false;
  }
  mark_cases(h, c, count, written, r);
  qdt_close(h);
  // Built from the cases marked, not those written: with 10 written and 1 changed meanwhile, the
  // log and the closing panel tell of 9.
  std::string range = seq_list_text(r.cases);
  export_log(now_text() + " " + name + ": " + msg_line(kMsgLogWords, 0) + " " + std::to_string(c.take) + ", " +
           msg_line(kMsgLogWords, 1) + " " + std::to_string(r.number) + ", " + std::to_string(r.cases.size()) + " " +
           msg_line(kMsgLogWords, 2) + " " + range);
  if (r.held || r.changed) tab_say(kPanelExtractPassedOver, {r.held, r.changed});
  tab_say(kPanelExtractDone, {static_cast<long>(r.cases.size()), name, range});
  return true;
}

int EXTRACT(ModuleCall&) {
  if (!questionnaire_load_checked(kLoadTransfer).empty()) {
    tab_say(kPanelExportNoQuestionnaire, {job_state().job_name});
    return -1;
  }
  std::string data = spec_named_path(2, job_state().data_name + ".QDT");
  int next = 0;
  if (!data.empty() && access(data.c_str(), R_OK) == 0) {
    QdtHandle h;
    if (qdt_open_file(h, data, 0, kQdtWithIndex)) next = qdt_extraction_number(h, false) + 1;
  }
  // The last field only shows the number expected. It is not read back, and extract_run takes its
  // own, which can be higher when another station has extracted meanwhile.
  std::vector<std::string> v = {job_state().data_name, "", "0", std::to_string(next)};
  if (!tab_dialog(kPanelExtractDialog, v)) return -1;
  ExtractChoice c;
  c.output = v[0];
  c.output.erase(0, c.output.find_first_not_of(' '));
  c.output.erase(c.output.find_last_not_of(' ') + 1);
  c.questions = v[1];
  // Any character but a digit or a blank gives -1, which extract_run refuses with its message; a
  // blank field gives 0, the cases never extracted.
  c.take = v[2].find_first_not_of(" 0123456789") == std::string::npos ? std::atoi(v[2].c_str()) : -1;
  if (c.output.empty()) return -1;
  ExtractResult r;
  return extract_run(c, r) ? 0 : -1;
}

}  // namespace zq
