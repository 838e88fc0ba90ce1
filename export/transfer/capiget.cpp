// CAPIGET: the collection of the active jobs for the field transfer.
#include "export/transfer/capiget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "casedata/qdt/qdt.h"
#include "casedata/seq/seqfile.h"
#include "export/transfer/transfer.h"
#include "runtime/core/bytes.h"
#include "runtime/files/install_open.h"
#include "runtime/files/paths.h"
#include "runtime/platform/clock.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsfile.h"
#include "sample/files/subsample.h"
#include "shell/core/chooser.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/journal/journal.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

// Gathers what the active jobs' journals recorded since their last collection and writes it for a
// job as three new files: cases, sample records and journal records. capiget_run steps through the
// active job table with the job's paths pushed and calls collect_job, which takes its starting
// point from the marker file, lets walk_journal pick records, samples and cases, and then writes
// the files. The marker is extended last, and its newest record fixes where the next collection
// starts. The current job and the loaded questionnaire are shared state that changes on the way,
// so the earlier job is made current again at the end.
constexpr int kMarkerRecord = 32;
constexpr int kRecCaseNumber = 150;  // a sample record's case number (u32)

// What a journal record of a class brings.
enum Brings { kNothing, kCopyOnly, kSample, kSampleAndCase };

// Sorts by class first; only class 2 also looks at the subtype: 1 and 2 bring the case too, 0 and
// 3 the sample record alone, others nothing. A class not named here gives kNothing, so
// walk_journal leaves it out of the copy.
Brings brings(const TraEvent& e) {
  int c = e.event_class, s = e.subtype;
  if (c == 1) return kSample;
  if (c == 2) return s == 1 || s == 2 ? kSampleAndCase : s == 0 || s == 3 ? kSample : kNothing;
  if (c == 7 || c == 8 || (c >= 11 && c <= 17) || (c >= 19 && c <= 22) || c == 24 || c == 25 || c == 28 || c == 29 ||
      c == kTraExhausted || c == kTraHandOver)
    return kSampleAndCase;
  if (c == kTraLeave || c == kTraJoin || c == kTraCase) return kCopyOnly;
  return kNothing;
}

bool there(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A new file written whole and synced: false (errno kept) when it could not
// be made, or stood already.
bool write_new_file(const std::string& path, const std::string& bytes) {
  // O_EXCL makes the open fail on a file that stands already, so an earlier collection is not
  // written over even if it appeared after collect_job looked.
  Fd fd = install_open(path, O_WRONLY | O_CREAT | O_EXCL);
  if (!fd) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == bytes.size() && fsync(fd.get()) == 0;
  // A half-written file is removed, as its name would otherwise block the next attempt.
  if (!ok) unlink(path.c_str());
  return ok;
}

// The state of a job's marker file, one fixed-length record per finished collection. The defaults
// describe a job not collected before: no records, and a start at journal record 2, since record
// 1's place is taken by the header.
struct Marker {
  std::string path;
  uint32_t records = 0;   // collections so far
  uint32_t first = 2;     // the first journal record to collect
};

Marker marker_of(const std::string& job) {
  Marker m;
  m.path = job_host_path(job_state().data_path[2], job + transfer_extension(0));
  struct stat st {};
  if (stat(m.path.c_str(), &st) != 0) return m;
  // The division drops an incomplete tail: 70 bytes count as 2 records, and the next append goes
  // to offset 64, over the tail.
  m.records = static_cast<uint32_t>(st.st_size / kMarkerRecord);
  if (m.records == 0) return m;
  Fd fd(open(m.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  unsigned char r[kMarkerRecord] = {};
  // Only the newest record matters; its value at offset 10 is the end of that collection, stored
  // by marker_append. If it can't be read in full, the start stays at 2 and the journal is taken
  // from its beginning.
  if (fd && pread(fd.get(), r, sizeof r, static_cast<off_t>(m.records - 1) * kMarkerRecord) == kMarkerRecord)
    m.first = std::max<uint32_t>(2, le_u32(r, 10));
  return m;
}

// Layout: collection number at 0, time at 2, first journal record at 6, the one after the last at
// 10, the rest zero. marker_of reads offset 10 back, so both must change together.
bool marker_append(const Marker& m, const CollectedJob& c) {
  unsigned char r[kMarkerRecord] = {};
  le_put_u16(r, 0, static_cast<uint16_t>(c.number));
  le_put_u32(r, 2, time_now());
  le_put_u32(r, 6, c.first);
  le_put_u32(r, 10, c.next);
  Fd fd = install_open(m.path, O_WRONLY | O_CREAT);
  if (!fd) return false;
  return pwrite(fd.get(), r, sizeof r, static_cast<off_t>(m.records) * kMarkerRecord) == kMarkerRecord &&
         fsync(fd.get()) == 0;
}

// What one job's walk gathers. The sets hold a sample record or case once however many journal
// records name it, and hand them out in ascending order.
struct Collection {
  CollectedJob& c;
  std::string journal_out;          // the records copied
  std::set<uint32_t> samples;       // sample records marked
  std::set<int32_t> cases;          // cases marked
};

// The journal walked from the marker's record to the last one written.
void walk_journal(Collection& k, SMSDesc* sample, QdtHandle* data) {
  TraFile f;
  tra_attach(f, k.c.job);
  // The end is fixed before the walk, so records added meanwhile wait for the next collection.
  // Should the journal end before the marker's start, next equals first: nothing is walked and the
  // marker does not move back.
  k.c.next = std::max<uint32_t>(tra_next_record(f), k.c.first);
  TraEvent e;
  for (uint32_t n = k.c.first; n < k.c.next; ++n) {
    // Every record before the journal's end is written (its writers hold
    // the header's lock until it is); one that is not is a station that
    // died between taking its number and writing it.
    if (!tra_read(f, n, e)) continue;
    Brings b = brings(e);
    if (b == kNothing) continue;
    unsigned char bytes[kTraRecordLength];
    std::memcpy(bytes, e.bytes, sizeof bytes);
    if (b != kCopyOnly) {
      uint32_t r = le_u32(bytes, 16);
      // A record of these classes without a sample record number is dropped altogether, not
      // copied.
      if (r == 0) continue;
      uint32_t case_number = 0;
      if (sample && SMSGetRec(*sample, r) == 1 && sample->rec.size() >= static_cast<size_t>(kSmsFixed)) {
        k.samples.insert(r);
        case_number = rec_u32(*sample, kRecCaseNumber);
        // The case is marked only if the data file has it; the sample record stays marked either
        // way.
        if (b == kSampleAndCase && data && case_number > 0 &&
            qdt_case_to_rec(*data, static_cast<int32_t>(case_number)) > 0)
          k.cases.insert(static_cast<int32_t>(case_number));
      }
      // The copy carries the case number where the journal had the sample record number. It is 0
      // when the sample record could not be read, and the journal record is still copied.
      le_put_u32(bytes, 16, case_number);
    }
    k.journal_out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  tra_close(f);
  k.c.journal = static_cast<long>(k.journal_out.size() / kTraRecordLength);
}

// Puts a header of one record's length before the copied records. The number at offset 4 is the
// next free record: 3 copied records occupy 2 to 4, so it is 5.
std::string journal_file(const std::string& records) {
  unsigned char h[kTraRecordLength] = {};
  le_put_u16(h, 0, 1);
  le_put_u16(h, 2, kTraRecordLength);
  le_put_u32(h, 4, static_cast<uint32_t>(records.size() / kTraRecordLength + 2));
  le_put_u16(h, 12, 1);
  return std::string(reinterpret_cast<const char*>(h), sizeof h) + records;
}

// Builds the text case file in memory: the list of questions 1 to count, then the marked cases. A
// case whose read gives a negative status is passed over and not counted.
std::string cases_file(Collection& k, QdtHandle& data, int count) {
  std::vector<int> all;
  for (int q = 1; q <= count; ++q) all.push_back(q);
  std::string out = seq_list_text(all) + "\n";
  std::vector<std::string> answers;
  for (int32_t n : k.cases) {
    data.current_case = n;
    int status = qdt_read_case_f(data, 0, count, nullptr, -1, answers);
    if (status < 0) continue;
    out += seq_case_lines(n, {status}, answers, all);
    ++k.c.cases;
  }
  return out;
}

bool samples_file(Collection& k, SMSDesc& sample, const std::string& path) {
  SMSDesc out;
  if (SMSFileOpen(out, kSmsSample, path, sample.record_length) < 0) return false;
  bool ok = true;
  for (uint32_t r : k.samples) {
    if (SMSGetRec(sample, r) != 1) continue;
    // The record as long as its section table says, without the padding
    // of its last physical record.
    std::string text = sample.rec;
    size_t total = rec_u16(sample, kRecSectionTable);
    // The length is used only when it lies between the fixed part and the bytes read; otherwise
    // the record goes out whole.
    if (total >= static_cast<size_t>(kSmsFixed) && total < text.size()) text.resize(total);
    if (SMSWrite(out, 0, text) == 0) ok = false;
    else ++k.c.samples;
  }
  SMSFileClose(out);
  return ok;
}

// The job's compiled questionnaire made current: its question count, or
// -1 when it cannot be used.
int job_questions(const std::string& job) {
  job_make_current(job, "", "");
  if (job_file_open(kKindVQ, 0, 0, job) != 1) return -1;
  if (!questionnaire_load_checked(kLoadTransfer).empty()) return -1;
  return loaded_questionnaire().ques - 2;
}

// Collects one job whose paths are already pushed. On failure c.number is set to 0, which tells
// the caller's list that this job was not collected.
bool collect_job(const std::string& target, const std::string& job, CollectedJob& c) {
  c.job = job;
  tab_progress(kPanelCollectJob, {job});
  Marker m = marker_of(job);
  c.number = static_cast<int>(m.records) + 1;
  c.first = m.first;
  std::string base = target + capiget_base_name(job, c.number);
  // This order fixes the indexes used below: files[0] cases, files[1] samples, files[2] journal.
  const int kinds[3] = {kTransferSeq, kTransferSample, kTransferJournal};
  for (int kind : kinds) {
    std::string path = job_host_path("", base + transfer_extension(kind));
    if (there(path)) {
      tab_say(kPanelCollectFileThere, {job, path});
      c.number = 0;
      return false;
    }
    c.files.push_back(path);
  }
  int count = job_questions(job);
  if (count < 0) {
    tab_say(kPanelCollectNoQuestionnaire, {job});
    c.number = 0;
    c.files.clear();
    return false;
  }
  std::string sms = job_host_path(job_state().data_path[4], job + ".SMS");
  std::string qdt = job_host_path(job_state().data_path[2], job + ".QDT");
  SMSDesc sample;
  bool have_sample = there(sms) && SMSOpen(sample, job, false) == 1;
  QdtHandle data;
  bool have_data = there(qdt) && qdt_open_file(data, qdt, 0, kQdtWithIndex) == 1;
  Collection k{c, {}, {}, {}};
  walk_journal(k, have_sample ? &sample : nullptr, have_data ? &data : nullptr);
  // Without a data file the case file still exists, holding just a question list with question 1.
  std::string seq = have_data ? cases_file(k, data, count) : seq_list_text({1}) + "\n";
  bool ok = write_new_file(c.files[0], seq);
  if (ok) {
    if (have_sample) ok = samples_file(k, sample, c.files[1]);
    else ok = write_new_file(c.files[1], std::string());
  }
  ok = ok && write_new_file(c.files[2], journal_file(k.journal_out));
  if (have_data) qdt_close(data);
  if (have_sample) SMSClose(sample);
  // The marker moves on only after the three files are written, so after a failure the next run
  // starts from the same journal record under the same number.
  if (!ok || !marker_append(m, c)) {
    tab_say(kPanelCollectBadTarget, {target});
    c.number = 0;
    return false;
  }
  tab_say(kPanelCollectDone, {job, static_cast<long>(c.number), c.journal, c.samples, c.cases});
  return true;
}

}  // namespace

// Pads a short job name with # to five characters and the number with zeros to three digits: AB
// and 7 give AB###007. Longer names and numbers are not cut.
std::string capiget_base_name(const std::string& job, int number) {
  std::string name = job;
  if (name.size() < 5) name.resize(5, '#');
  std::string digits = std::to_string(number);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return name + digits;
}

bool capiget_run(const std::string& target_given, std::vector<CollectedJob>& out) {
  out.clear();
  JobState& j = job_state();
  // Resolved before the loop pushes other jobs' paths, so the jobs share one target directory.
  std::string target = full_directory(target_given.empty() ? j.data_path[2] : target_given);
  struct stat st {};
  if (stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(target.c_str(), W_OK) != 0) {
    tab_say(kPanelCollectBadTarget, {target_given});
    return false;
  }
  SMSDesc comms;
  if (!comms_open(comms, kCommsStations)) return false;
  ActiveJobTable table;
  ActiveJobLoad(comms, table);
  comms_close(comms);
  std::string before = j.job_name, alt = j.alt_name, description = j.description;
  // The current job's compiled questionnaire, opened again for it at the
  // end: each job collected opens its own in its place.
  bool questionnaire_open = j.files[kKindVQ].channel != 0;
  bool any = false;
  for (int slot = 1; slot <= kActiveJobs; ++slot) {
    const ActiveJob& a = table[static_cast<size_t>(slot)];
    if (a.name.empty()) continue;
    // Set before the path is checked or the job collected, so a true result means that an active
    // job was found, not that one was collected; the entries of out tell that.
    any = true;
    std::string host;
    if (!active_job_path_host(a.path, host)) continue;
    PathBlock at = path_push(host);
    CollectedJob c;
    collect_job(target, a.name, c);
    // Closed before the paths are popped, so that the next job, or the restored one, can open its
    // own questionnaire.
    job_file_close(kKindVQ);
    path_pop(at);
    out.push_back(c);
  }
  tab_progress_end();
  loaded_questionnaire_reset();
  if (!before.empty()) {
    job_make_current(before, alt, description);
    if (questionnaire_open) job_file_open(kKindVQ, 0, 0, before);
  }
  if (!any) tab_say(kPanelCollectNoJobs);
  return any;
}

// The argument's first word is the target directory, ended with a separator if it lacks one. An
// empty word is passed on empty, which makes capiget_run use the job's data directory.
int CAPIGET(ModuleCall& call) {
  std::string target = vec_take(arg_next_word(call.argument));
  if (!target.empty() && target.back() != '\\' && target.back() != ':' && target.back() != '/') target += '\\';
  std::vector<CollectedJob> out;
  return capiget_run(target.empty() ? std::string() : full_path_text(target), out) ? 0 : -1;
}

}  // namespace zq
