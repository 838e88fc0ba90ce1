// The field transfer's cases: case data files, interview input files and
// text case files added to the job's data file, case by case, never over
// a case the job holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "casedata/seq/seqfile.h"
#include "export/export/export_internal.h"
#include "export/transfer/transfer_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/fd.h"
#include "shell/core/jobs.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

// The result word a write takes to store a case status.
int result_for(int kind) {
  if (kind == kCaseInProgress) return 0;
  if (kind == 1 || kind == 2) return kind;
  return -1;
}

int unclosed_question(const std::vector<std::string>& answers, int count) {
  const char quote = static_cast<char>(code_chars().quote);
  for (int q = 1; q <= count && q < static_cast<int>(answers.size()); ++q)
    if (std::count(answers[static_cast<size_t>(q)].begin(), answers[static_cast<size_t>(q)].end(), quote) % 2) return q;
  return 0;
}

// A kept-aside file of its own: <file>.KEP in the data directory, or with
// "_" and a number when that name stands already.
std::string kept_path_for(const std::string& file) {
  std::string base = transfer_file_name(file);
  base = base.substr(0, base.find('.'));
  for (int k = 0; k < 1000; ++k) {
    std::string name = base + (k ? "_" + std::to_string(k) : std::string()) + ".KEP";
    std::string path = spec_named_path(2, name);
    if (!path.empty() && access(path.c_str(), F_OK) != 0) return path;
  }
  return {};
}

void keep_aside(TransferRun& t, long own, int32_t n, int kind, const std::vector<std::string>& answers) {
  if (!t.kept) {
    t.kept_path = kept_path_for(t.file);
    t.kept = std::make_unique<ExportFile>();
    t.kept_questions.clear();
    for (int q = 1; q <= t.count; ++q) t.kept_questions.push_back(q);
    if (t.kept_path.empty() || !t.kept->open(t.kept_path)) {
      t.kept.reset();
      t.whole = false;
      return;
    }
    t.kept->add(seq_list_text(t.kept_questions) + "\n");
  }
  t.kept->add(seq_case_lines(own, {kind}, answers, t.kept_questions));
  ++t.r.kept_aside;
  t.whole = false;
  tab_say(kPanelTransferKeptAside, {own, static_cast<long>(n), transfer_file_name(t.kept_path)});
  transfer_log(transfer_file_name(t.file) + ": case " + std::to_string(own) + " kept aside, the job holds case " +
               std::to_string(n));
}

// Writes the case as a new case n under its lock: false when the job
// holds it (or a station is at it).
bool write_new(TransferRun& t, int32_t n, int kind, const std::vector<std::string>& answers) {
  QdtHandle& h = *t.h;
  if (!qdt_case_try(h, n)) return false;
  qdt_reread_header(h);
  bool written = false;
  if (qdt_case_to_rec(h, n) <= 0) {
    QdtEngine& e = qdt_state().engine;
    e.result = result_for(kind);
    e.keep_old = false;
    e.rewrite = 0;
    h.current_case = n;
    written = qdt_write_case(h, 0, t.count, answers) == 0;
  }
  qdt_case_release(h);
  return written;
}

}  // namespace

void transfer_add_case(TransferRun& t, long own, int kind, std::vector<std::string>& answers) {
  if (kind & t.c.kind_mask) return;
  long n = t.c.first ? t.next++ : own;
  tab_progress(kPanelTransferCase, {own, n});
  answers.resize(static_cast<size_t>(t.count) + 1);
  for (int q = 1; q <= t.count; ++q) {
    std::string& a = answers[static_cast<size_t>(q)];
    if (a.empty() || static_cast<uint8_t>(a.back()) != code_chars().end) a += static_cast<char>(code_chars().end);
  }
  QdtHandle& h = *t.h;
  if (n <= 0 || n > INT32_MAX || (h.max_case && n > static_cast<long>(h.max_case))) {
    tab_say(kPanelTransferBeyond, {n, static_cast<long>(h.max_case)});
    t.whole = false;
    return;
  }
  if (int q = unclosed_question(answers, t.count)) {
    tab_say(kPanelTransferUnclosed, {static_cast<long>(q), own});
    t.whole = false;
    return;
  }
  if (!write_new(t, static_cast<int32_t>(n), kind, answers)) {
    keep_aside(t, own, static_cast<int32_t>(n), kind, answers);
    return;
  }
  ++t.r.cases;
}

namespace {

bool left_out(const TransferRun& t, long n) {
  return std::find(t.c.leave_out.begin(), t.c.leave_out.end(), n) != t.c.leave_out.end();
}

}  // namespace

namespace {

// True when a case data file from elsewhere is whole as its header tells:
// the header's marks, a record length, and the file's length that of the
// records it says it holds. A file cut short or of another kind is not
// opened at all (its reader would take its damage for the job's).
bool qdt_whole(const std::string& path) {
  std::string head(kQdtHeaderView, '\0');
  Fd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0 || pread(fd.get(), head.data(), head.size(), 0) != kQdtHeaderView) return false;
  const unsigned char* h = reinterpret_cast<const unsigned char*>(head.data());
  uint32_t length = le_u16(h, 2), next = le_u32(h, 4);
  if (le_u16(h, 0) != 6 || le_u16(h, 12) != 6 || length < kQdtHeaderView || next < 2) return false;
  return static_cast<uint64_t>(st.st_size) == static_cast<uint64_t>(length) * (next - 1);
}

}  // namespace

void transfer_qdt(TransferRun& t) {
  QdtHandle in;
  if (!qdt_whole(t.file) || !qdt_open_file(in, t.file, 0, kQdtWithIndex)) {
    tab_say(kPanelTransferIndexEnds, {transfer_file_name(t.file)});
    t.whole = false;
    return;
  }
  int32_t cases = qdt_case_count(in);
  std::vector<std::string> answers;
  for (int32_t n = qdt_next_stored(in, 1); n > 0 && n <= cases; n = qdt_next_stored(in, n + 1)) {
    if (left_out(t, n)) continue;
    in.current_case = n;
    int kind = qdt_read_case_f(in, 0, t.count, nullptr, -1, answers);
    if (kind < 0) {
      tab_say(kPanelTransferUnreadable, {static_cast<long>(n)});
      t.whole = false;
      continue;
    }
    transfer_add_case(t, n, kind, answers);
  }
  qdt_close(in);
}

void transfer_seq(TransferRun& t) {
  SeqReader in;
  if (!seq_open(in, t.file) || in.questions.back() > t.count) {
    tab_say(kPanelImportBadList, {transfer_file_name(t.file), in.list_text});
    t.whole = false;
    return;
  }
  std::vector<std::string> answers;
  for (;;) {
    int got = qdt_scan_cases(in, 0, 0, t.count, answers);
    if (got == kSeqEnd) break;
    if (got == kSeqDamaged) {
      if (in.fault == kSeqBadCaseLine) tab_say(kPanelTransferNoPlus, {transfer_file_name(t.file), in.fault_line});
      else tab_say(kPanelTransferCutCase, {transfer_file_name(t.file), in.fault_line});
      t.whole = false;
      break;
    }
    int kind = in.values.empty() ? kCaseComplete : static_cast<int>(in.values[0]);
    transfer_add_case(t, in.case_number, kind, answers);
  }
}

// ---- Interview input files ----
// Record 1: u16 at 0 one more than the data records, u16 at 2 the cases.
// From record 2, 17 entries of 15 bytes a record; case i is entry
// (i - 1) mod 17 of record (i - 1) / 17 + 2: four runs of data records
// (a count byte and a u16 first record, at 0, 3, 6 and 9; a first count
// of 0: no case), at 12 a byte (not 0: kind 0), at 13 an i16 status (-1
// kind 1, -2 kind 2). The data records (256 bytes, from 1) are in the
// .QDT of the same name; the answers run through them, each ended by the
// answer-end mark, to a mark followed by a NUL byte.

namespace {

constexpr int kQinRecord = 256;
constexpr int kQinEntry = 15;
constexpr int kQinEntries = 17;

bool read_record(int fd, uint32_t r, std::string& out) {
  out.assign(kQinRecord, '\0');
  return r > 0 && pread(fd, out.data(), kQinRecord, static_cast<off_t>(r - 1) * kQinRecord) == kQinRecord;
}

uint16_t u16_at(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// The answers of a case's text; 0, or the message that refuses it.
int qin_answers(const std::string& text, int count, std::vector<std::string>& answers) {
  const CodeChars& cc = code_chars();
  const char end = static_cast<char>(cc.end), quote = static_cast<char>(cc.quote);
  answers.assign(1, std::string());
  size_t at = 0;
  while (at < text.size() && text[at] != '\0') {
    size_t mark = text.find(end, at);
    if (mark == std::string::npos) mark = text.size();
    std::string a = text.substr(at, mark - at);
    if (!a.empty() && a[0] == quote) {
      if (answers.size() == 1 && a.size() > 1 && a[1] == 'O') return kPanelTransferQinOther.msg;
      size_t second = a.find(quote, 1);
      a.erase(0, second == std::string::npos ? a.size() : second + 1);
    }
    if (static_cast<int>(answers.size()) > count) return kPanelTransferQinTooMany.msg;
    answers.push_back(a + end);
    at = mark + 1;
  }
  return 0;
}

}  // namespace

void transfer_qin(TransferRun& t) {
  std::string partner = t.file.substr(0, t.file.size() - 3) + "QDT";
  Fd qin(open(t.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  Fd dat(open(partner.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::string head;
  if (!qin || !dat || !read_record(qin.get(), 1, head)) {
    tab_say(kPanelTransferQinUnreadable, {transfer_file_name(t.file)});
    t.whole = false;
    return;
  }
  uint32_t records = u16_at(head, 0), cases = u16_at(head, 2);
  std::string entries, rec, text;
  std::vector<std::string> answers;
  for (uint32_t i = 1; i <= cases; ++i) {
    if (!read_record(qin.get(), (i - 1) / kQinEntries + 2, entries)) break;
    size_t e = (i - 1) % kQinEntries * kQinEntry;
    if (static_cast<uint8_t>(entries[e]) == 0 || left_out(t, i)) continue;
    int kind = 0;
    int16_t status = static_cast<int16_t>(u16_at(entries, e + 13));
    if (entries[e + 12] == 0 && (status == -1 || status == -2)) kind = -status;
    text.clear();
    bool missing = false, damaged = false;
    for (size_t run = 0; run < 4 && !missing && !damaged; ++run) {
      uint32_t n = static_cast<uint8_t>(entries[e + 3 * run]), first = u16_at(entries, e + 3 * run + 1);
      for (uint32_t r = first; r < first + n; ++r) {
        if (r + 1 > records || !read_record(dat.get(), r, rec)) {
          missing = true;
          break;
        }
        if (static_cast<uint8_t>(rec[0]) <= 1) {
          damaged = true;
          break;
        }
        text += rec;
      }
    }
    if (missing) {
      tab_say(kPanelTransferQinMissing, {transfer_file_name(t.file), static_cast<long>(i)});
      t.whole = false;
      return;
    }
    int refused = damaged ? kPanelTransferQinDamaged.msg : qin_answers(text, t.count, answers);
    if (refused) {
      for (const PanelCall* p : {&kPanelTransferQinDamaged, &kPanelTransferQinOther, &kPanelTransferQinTooMany})
        if (p->msg == refused) tab_say(*p, {static_cast<long>(i)});
      t.whole = false;
      continue;
    }
    transfer_add_case(t, i, kind, answers);
  }
}

}  // namespace zq
