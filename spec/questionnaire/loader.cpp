// The compiled-questionnaire loader: the header, the version letter, the
// per-question tables, the strings and the record cache.
#include "spec/questionnaire/loader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/files/channels.h"
#include "runtime/files/open_channel.h"
#include "runtime/files/paths.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "spec/questionnaire/qrec.h"
#include "spec/questionnaire/vqcheck.h"
#include "spec/questionnaire/vqformat.h"

namespace zq {

namespace {

LoadedQuestionnaire g_loaded;

int vq_channel() { return job_state().files[kKindVQ].channel; }

// A load that reports its fault instead of ending the program (an overlay
// questionnaire opened in the middle of a case) throws it to its caller.
bool g_checked_load = false;
// Carries the reason from damaged() up to questionnaire_load_checked, which catches it.
struct LoadRefused {
  std::string why;
};

// Never returns, so the code after a failed check may rely on the checked condition.
[[noreturn]] void damaged(const char* why) {
  if (g_checked_load) throw LoadRefused{why};
  fatal_error(kErrQuestionnaireDamaged, job_state().files[kKindVQ].name, why);
}

// The first bytes of the open file, independent of its record length.
std::string first_bytes(int ch) {
  std::string head(kVqHeaderBytes, '\0');
  // A file shorter than the header gives a shorter string, which is how callers recognise an
  // incomplete header.
  size_t n = channel_read_at(ch, 0, head.data(), head.size());
  head.resize(n);
  return head;
}

// Reopens the open file (same name) with another record length.
void reopen_length(int record_length) {
  JobState& j = job_state();
  std::string name = j.files[kKindVQ].name;
  job_file_close(kKindVQ);
  if (!job_file_open(kKindVQ, record_length, 0, name)) fatal_error(kErrOpen, name, "the file is missing");
}

// Records read in order through the word and byte stream of the tables and
// strings.
struct StreamReader {
  int length = 0;
  uint32_t record = 0;
  std::string rec;
  size_t byte = 0;  // position in rec

  void next() {
    ++record;
    if (!vq_record(record, rec)) damaged("the tables end before their last word");
    byte = 0;
  }
  uint16_t word() {
    // A word is not split between records: with an odd length the last byte is passed over. At
    // length 81 the last word lies at bytes 78 and 79, and position 80 moves to the next record.
    if (byte + 1 >= static_cast<size_t>(length / 2 * 2)) next();
    uint16_t v = static_cast<uint16_t>(static_cast<unsigned char>(rec[byte]) |
                                       static_cast<unsigned char>(rec[byte + 1]) << 8);
    byte += 2;
    return v;
  }
  // Without a vector the words are still consumed, because the next table starts right behind this
  // one and the stream has no other way to reach it.
  void table(std::vector<uint16_t>* into, int ques) {
    for (int q = 1; q <= ques; ++q) {
      uint16_t v = word();
      if (into) (*into)[static_cast<size_t>(q)] = v;
    }
  }
  // Strings end with a zero byte and, unlike words, may run over any number of record ends. The
  // position is left behind the zero, where the next string begins; a zero at once is an empty
  // string.
  std::string string() {
    std::string out;
    for (;;) {
      if (byte >= rec.size()) {
        ++record;
        if (!vq_record(record, rec)) damaged("a string runs past the end of the file");
        byte = 0;
      }
      size_t zero = rec.find('\0', byte);
      if (zero != std::string::npos) {
        out.append(rec, byte, zero - byte);
        byte = zero + 1;
        return out;
      }
      out.append(rec, byte, std::string::npos);
      byte = rec.size();
    }
  }
};

void take_counts(const VqHeader& h, int level, uint32_t records) {
  LoadedQuestionnaire& q = g_loaded;
  // Later code subtracts 1 from ques and gspecs and uses the results as an index and a loop bound,
  // so smaller counts are refused here. The tables cannot start before record 2, since record 1 is
  // the header.
  if (h.ques < 2 || h.record_length < kVqHeaderBytes || h.record_length > kVqRecordMax || h.tables_start < 2 ||
      h.tables_start > records || h.index < 1 || h.gspecs < 1)
    damaged("its header holds counts that cannot be");
  q.ques = h.ques;
  q.index = h.index;
  q.record_length = h.record_length;
  // At level 6 these counts keep whatever values they had before the load.
  if (level != kLoadOther) {
    q.loop = h.loop;
    q.jump = h.jump;
    q.subg = h.subg;
    q.cspecs = h.cspecs;
    q.gspecs = h.gspecs;
    q.clines = h.clines;
    q.index2 = h.index2;
    q.cques = h.cques;
    q.uques = h.uques;
  }
  q.tables_start = h.tables_start;
  q.directives_start = h.directives_start;
  q.width = h.width == 4 ? 4 : 3;
  // The value passed in is the installation's limit, which questionnaire_load must have set before
  // it calls this.
  q.max_question = vq_max_question(h, q.max_question);
  q.first_cached = vq_first_cached(h);
}

void trace_counts() {
  const LoadedQuestionnaire& q = g_loaded;
  trace_printf(98, "ques=%d,index=%d,loop=%d,jump=%d,subg=%d,cspecs=%d,gspecs=%d,clines=%d,index2=%d,cques=%d,uques=%d,maxQnum=%d",
               q.ques, q.index, q.loop, q.jump, q.subg, q.cspecs, q.gspecs, q.clines, q.index2, q.cques, q.uques,
               q.max_question);
}

// Which tables a level reads (T2, T3, T4, T5) and which strings.
struct LevelReads {
  bool t2 = false, t3 = false, t4 = false, t5 = false, groups = false, summaries = false, cache = false;
};
// The values stand in the field order of LevelReads. Levels 0 and 6 take the default, so their
// load reads no table after qindex.
LevelReads reads_of(int level) {
  switch (level) {
    case 1: return {true, true, true, true, true, true, true};
    case 2: case 7: return {true, true, false, false, false, false, false};
    case 3: return {true, true, true, false, false, true, false};
    case 4: case 8: return {true, true, true, false, false, false, false};
    case 5: return {true, true, true, true, true, false, false};
    case 9: return {false, true, false, false, false, false, false};
    default: return {};
  }
}

void check_qindex(uint32_t records) {
  const LoadedQuestionnaire& q = g_loaded;
  for (int n = 1; n <= q.ques; ++n) {
    uint16_t r = q.qindex[static_cast<size_t>(n)];
    // Question records lie between the header and the tables: with tables_start 40, records 2 to
    // 39 are accepted. An entry of 0 means that no question has this number.
    if (r != 0 && (r < 2 || r >= q.tables_start || r > records)) damaged("a question record lies outside the body");
  }
  if (q.qindex[static_cast<size_t>(q.ques - 1)] == 0) damaged("it has no end question");
}

// Every question record, and what it points to, as the readers will take
// them: a file damaged after it was compiled is refused here, its record
// named, before any of it is shown or stored.
void check_records(uint32_t records) {
  if (std::string why = vq_questions_fault(g_loaded, records); !why.empty()) damaged(why.c_str());
}

void read_strings(StreamReader& s, int level) {
  LoadedQuestionnaire& q = g_loaded;
  bool keep_groups = level == 1 || level == 5;
  int field11 = q.width == 4 ? 26 : 21;
  q.group_strings.assign(static_cast<size_t>(q.gspecs + q.extra), std::string());
  // Group strings are read even when the level drops them, because the summaries follow them in
  // the stream.
  for (int g = 0; g < q.gspecs - 1; ++g) {
    std::string text = s.string();
    if (!keep_groups) continue;
    // Padding makes the column of field 11 a valid position in each kept string, even when the
    // string was stored shorter.
    if (text.size() < static_cast<size_t>(field11)) text.resize(static_cast<size_t>(field11), ' ');
    q.group_strings[static_cast<size_t>(g)] = std::move(text);
  }
  if (level == 5) return;
  q.summaries.assign(static_cast<size_t>(q.ques + q.extra), std::string());
  for (int n = 1; n <= q.ques - 1; ++n) {
    std::string text = s.string();
    if (level == 3) {
      // At this level "a", tab, "b", tab, "c" becomes "c".
      size_t tab = text.rfind('\t');
      text = tab == std::string::npos ? std::string() : text.substr(tab + 1);
    }
    q.summaries[static_cast<size_t>(n)] = std::move(text);
  }
}

void fill_cache() {
  LoadedQuestionnaire& q = g_loaded;
  int n = setting_number(kSettingQuestionCache);
  if (n <= 0) return;
  int end_record = q.qindex[static_cast<size_t>(q.ques - 1)];
  // The loop below includes both ends, so the last record taken is first_cached + n. This keeps it
  // before the end question: with first_cached 2, n 50 and the end question in record 20, n
  // becomes 17 and records 2 to 19 are cached.
  if (q.first_cached + n >= end_record) n = end_record - q.first_cached - 1;
  if (n <= 0) return;
  // Filled apart from q.cache, because vq_record answers from q.cache as soon as it is not empty,
  // and cache_first does not fit the new records until the end.
  std::vector<std::string> cache;
  std::string rec;
  for (int r = q.first_cached; r <= q.first_cached + n; ++r) {
    // Stopping at the first failed read keeps the cache one unbroken run, which the index
    // arithmetic of vq_record needs.
    if (!vq_record(static_cast<uint32_t>(r), rec)) break;
    size_t end = rec.find_last_not_of(' ');
    cache.push_back(end == std::string::npos ? std::string() : rec.substr(0, end + 1));
  }
  q.cache = std::move(cache);
  q.cache_first = q.first_cached;
}

}  // namespace

LoadedQuestionnaire& loaded_questionnaire() { return g_loaded; }
void loaded_questionnaire_reset() { g_loaded = LoadedQuestionnaire{}; }

std::string questionnaire_file_name(char letter) {
  const JobState& j = job_state();
  std::string name = setting_flag(kSettingVqByAltName) ? j.alt_questionnaire : j.job_name;
  int n = g_loaded.sub_questionnaire;
  // Sub-questionnaires 1 to 9 take their digit and 10 onward a letter: job ABC with
  // sub-questionnaire 12 and version letter B gives ABC_C.VQB.
  if (n > 0) name += std::string("_") + static_cast<char>(n < 10 ? '0' + n : 'A' + n - 10);
  name += ".VQ";
  if (letter != ' ' && letter != 0) name += letter;
  return name;
}

std::string questionnaire_path(char letter) {
  return job_host_path(as_directory(job_state().kind_dir[kKindVQ]), questionnaire_file_name(letter));
}

std::string questionnaire_semaphore_name() {
  int sub = g_loaded.sub_questionnaire;
  // The sub-questionnaire is put aside while the name is built, so that all of a job's
  // sub-questionnaires share one semaphore, and is put back afterwards.
  g_loaded.sub_questionnaire = 0;
  std::string name = de_title(installation_relative(questionnaire_path(' ')));
  g_loaded.sub_questionnaire = sub;
  return name;
}

void questionnaire_reopen(char letter, int record_length) {
  // The letter is set before the opening because the check compares it with the header's letter.
  // The file name stored below tells the next check that this file was opened here, so the letter
  // is not reset.
  g_loaded.letter = letter == 0 ? ' ' : letter;
  std::string name = questionnaire_file_name(g_loaded.letter);
  job_file_close(kKindVQ);
  if (!job_file_open(kKindVQ, record_length, 0, name))
    fatal_error(kErrOpen, job_state().files[kKindVQ].name, "the file is missing");
  g_loaded.file_name = job_state().files[kKindVQ].name;
}

int questionnaire_check() {
  int ch = vq_channel();
  if (ch <= 0) return 0;
  // The letter is the base file's until the loader itself reopened.
  if (job_state().files[kKindVQ].name != g_loaded.file_name) g_loaded.letter = ' ';
  std::string head = first_bytes(ch);
  if (head.size() < static_cast<size_t>(kVqHeaderBytes)) return 0;
  VqHeader h = vq_header_read(head);
  // One step only: the letter found in the version file is not followed further. The channel is
  // asked for again after the reopening, and the header is read anew from the version file.
  if (h.letter != ' ' && h.letter != g_loaded.letter) {
    questionnaire_reopen(h.letter, GetFCB(vq_channel()).record_length);
    head = first_bytes(vq_channel());
    if (head.size() < static_cast<size_t>(kVqHeaderBytes)) return 0;
    h = vq_header_read(head);
  }
  g_loaded.file_name = job_state().files[kKindVQ].name;
  // The tag is tested before the header's record length is used, so a file of another kind is not
  // reopened with a meaningless length.
  if (!vq_has_tag(head)) return 0;
  if (h.record_length >= kVqHeaderBytes && h.record_length <= kVqRecordMax &&
      h.record_length != GetFCB(vq_channel()).record_length) {
    // Record access goes by the length the channel was opened with, so that length must match the
    // header's before any record is read by number.
    reopen_length(h.record_length);
    g_loaded.file_name = job_state().files[kKindVQ].name;
    head = first_bytes(vq_channel());
  }
  return vq_has_tag(head) ? 1 : 0;
}

bool vq_record(uint32_t record, std::string& out) {
  const LoadedQuestionnaire& q = g_loaded;
  int ch = vq_channel();
  if (ch <= 0 || record == 0) return false;
  const FCB& f = GetFCB(ch);
  if (!q.cache.empty() && record >= static_cast<uint32_t>(q.cache_first) &&
      record < static_cast<uint32_t>(q.cache_first) + q.cache.size()) {
    out = q.cache[record - static_cast<uint32_t>(q.cache_first)];
    // Cached records were stored without trailing blanks; the padding gives callers the same full
    // length as a read from the file.
    out.resize(f.record_length, ' ');
    return true;
  }
  if (record > INT32_MAX || rec_access_long(kGet, ch, static_cast<int32_t>(record)) != 1) return false;
  out.assign(f.buffer, f.record_length);
  return true;
}

void questionnaire_load(int level) {
  LoadedQuestionnaire& q = g_loaded;
  if (!questionnaire_check()) fatal_error(kErrQuestionnaireUnusable);
  // The old cache must go before the first record is read, or vq_record would serve records of the
  // previous load.
  q.cache.clear();
  for (auto* t : {&q.qindex, &q.t2, &q.t3, &q.t4, &q.t5}) t->clear();
  q.group_strings.clear();
  q.summaries.clear();
  q.max_question = std::max<int>(1000, setting_number(kSettingQuestionLimit));
  q.extra = std::max<int>(12, setting_number(kSettingExtraQuestions));
  int ch = vq_channel();
  const FCB& f = GetFCB(ch);
  // Only whole records count; a part of a record at the end of the file is left out.
  uint32_t records = f.record_length ? f.length / f.record_length : 0;
  take_counts(vq_header_read(first_bytes(ch)), level, records);
  q.level = level;
  ++q.generation;
  size_t slots = static_cast<size_t>(q.ques + q.extra + 1);
  q.qindex.assign(slots, 0);
  StreamReader s;
  s.length = q.record_length;
  // The reader starts as if the record before the tables were used up, so the first word fetches
  // record tables_start.
  s.record = static_cast<uint32_t>(q.tables_start - 1);
  s.byte = static_cast<size_t>(q.record_length);
  trace_counts();
  s.table(&q.qindex, q.ques);
  check_qindex(records);
  LevelReads r = reads_of(level);
  if (!r.t2 && !r.t3 && !r.t4 && !r.t5 && !r.groups && !r.summaries) {
    if (level != kLoadIndexOnly) check_records(records);
    return;
  }
  // From here on a table the level does not read is full of zeros, while levels 0 and 6 leave
  // these tables empty.
  for (auto* t : {&q.t2, &q.t3, &q.t4, &q.t5}) t->assign(slots, 0);
  s.table(r.t2 ? &q.t2 : nullptr, q.ques);
  s.table(r.t3 ? &q.t3 : nullptr, q.ques);
  // Levels 2, 7 and 9 end here. Level 3 must go on through T5 and the group strings, though it
  // keeps neither, to reach the summaries.
  if (!r.t4 && !r.summaries) return check_records(records);
  s.table(r.t4 ? &q.t4 : nullptr, q.ques);
  if (!r.t5 && !r.summaries && !r.groups) return check_records(records);
  s.table(r.t5 ? &q.t5 : nullptr, q.ques);
  if (r.groups || r.summaries) read_strings(s, level);
  if (r.cache) fill_cache();
  check_records(records);
}

std::string questionnaire_load_checked(int level) {
  // Tested here first, because questionnaire_load ends the program when this check fails.
  if (!questionnaire_check()) return "it is no compiled questionnaire";
  g_checked_load = true;
  std::string why;
  try {
    questionnaire_load(level);
  } catch (const LoadRefused& r) {
    why = r.why;
    // The refusal can come after some tables are filled, so everything is dropped, including the
    // version letter and the selected sub-questionnaire.
    loaded_questionnaire_reset();
  }
  g_checked_load = false;
  return why;
}

int questionnaire_state() {
  int ch = vq_channel();
  if (ch <= 0) return 1;
  std::string head = first_bytes(ch);
  if (head.empty()) return 1;
  // A file too short to hold a header cannot name a version and is judged by its own first bytes.
  if (head.size() >= static_cast<size_t>(kVqHeaderBytes)) {
    char letter = head[kVqAtLetter];
    if (letter != ' ' && letter != 0) {
      std::string version = job_state().files[kKindVQ].name + letter;
      g_loaded.letter = ' ';
      // A letter whose file is not there: a damaged header, or a version
      // file taken away.
      if (!file_exists_text(version)) return 4;
      // The version is opened on a channel of its own, so job file kind 7 stays on the base file.
      // The record length given here has no effect on the result, as first_bytes reads by byte
      // position.
      OpenChannel vch(vec_copy(version), 'R', 80);
      head = first_bytes(vch.get());
      if (head.empty()) return 1;
    }
  }
  if (vq_has_tag(head)) return 0;
  return head[0] == ' ' ? 3 : 2;
}

}  // namespace zq
