// Finding and reading cases.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <unordered_set>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/net/locks.h"
#include "runtime/net/netshell.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"

namespace zq {

using namespace qdt_detail;

namespace {
constexpr const char* kIndexLock = "PTR";
constexpr size_t kReadAheadMost = 16;  // records a case's first read takes at most
}

namespace qdt_detail {

namespace {
// The records of a chain met so far: a chain that comes round is broken.
// Chains are short; a long one is looked up in a set.
class Seen {
 public:
  explicit Seen(std::vector<uint32_t>& records) : records_(records) {}
  bool has(uint32_t r) {
    if (records_.size() < 64) return std::find(records_.begin(), records_.end(), r) != records_.end();
    if (set_.empty()) set_.insert(records_.begin(), records_.end());
    return set_.count(r) != 0;
  }
  void add(uint32_t r) {
    records_.push_back(r);
    if (!set_.empty()) set_.insert(r);
  }

 private:
  std::vector<uint32_t>& records_;
  std::unordered_set<uint32_t> set_;
};
}  // namespace

bool chain_read(ReadAhead& ahead, int32_t c, uint32_t r, const Record& first, Chain& out, bool quiet) {
  bool saved = qdt_state().quiet;
  qdt_state().quiet = saved || quiet;
  const size_t length = static_cast<size_t>(ahead.handle().length);
  out.records.assign(1, r);
  out.data.reserve(ahead.handle().run_guess * length);
  out.data.assign(reinterpret_cast<const char*>(first.data()) + kQdtFirstData, first.size() - kQdtFirstData);
  Seen seen(out.records);
  bool ok = true;
  for (uint32_t prev = r, next = le_u32(first.data(), kAtLink); next != 0 && ok;) {
    bool again = seen.has(next);
    const unsigned char* rec = again ? nullptr : ahead.at(next);
    if (again) {
      say(kPanelChainLoop, c, static_cast<int32_t>(next));
      ok = false;
    } else if (!rec || le_u16(rec, kAtKind) != kQdtContinuation) {
      say(kPanelChainKind, static_cast<int32_t>(next), c);
      ok = false;
    } else if (le_u32(rec, kAtBack) != prev) {
      say(kPanelChainBackLink, static_cast<int32_t>(next), c);
      ok = false;
    } else {
      seen.add(next);
      out.data.append(reinterpret_cast<const char*>(rec) + kQdtMoreData, length - kQdtMoreData);
      prev = next;
      next = le_u32(rec, kAtLink);
    }
  }
  // The next read takes this many records in its first call.
  ahead.handle().run_guess = static_cast<uint32_t>(std::min<size_t>(out.records.size(), kReadAheadMost));
  if (ok && !out.data.empty() && out.data[0] == '\0') {
    out.data.clear();  // a case of no answers
  } else if (ok) {
    // The data ends at a NUL right after a mark, or after a mark at the end.
    uint8_t set = first[kAtCodeSet];
    char end = static_cast<char>(set ? code_char_of(set - 1, 3) : code_chars().end);
    // Most often the first NUL is the one after the last mark.
    size_t nul = out.data.find('\0');
    size_t at = nul != std::string::npos && nul > 0 && out.data[nul - 1] == end ? nul - 1 : std::string::npos;
    if (at == std::string::npos) {
      const char closing[2] = {end, '\0'};
      at = out.data.find(closing, 0, 2);
    }
    if (at == std::string::npos && !out.data.empty() && out.data.back() == end) at = out.data.size() - 1;
    if (at == std::string::npos) {
      say(kPanelChainShort, c);
      ok = false;
    } else {
      out.data.resize(at + 1);
    }
  }
  qdt_state().quiet = saved;
  return ok;
}

std::vector<std::string> data_fields(std::string_view data, char end) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t at = data.find(end); at != std::string_view::npos; at = data.find(end, from)) {
    fields.emplace_back(data.substr(from, at - from));
    from = at + 1;
  }
  return fields;
}

}  // namespace qdt_detail

int32_t qdt_case_to_rec(QdtHandle& h, int32_t c) { return case_record(h, c, true); }

namespace {

// The second-level record of the slot, kept or read (and kept), when it is
// one of the slot's top-level record; null otherwise.
const Record* second_of(QdtHandle& h, int32_t c, const Slot& s) {
  const Record* kept = s.kept;
  if (!kept) {
    auto found = h.cache->index.find(s.second);
    if (found != h.cache->index.end()) kept = &found->second;
  }
  if (!kept) {
    // Inside a transaction a lock is held to its end: a lookup there takes
    // none, so that it never holds up a writer for the rest of the caller's
    // transaction (writers change the index only under the header lock).
    bool lock = h.network && !tts_in_transaction();
    if (lock) slock_record(h.channel, s.second, kIndexLock);
    kept = index_get(h, s.second);
    if (lock) unlock_record(h.channel, s.second, kIndexLock);
  }
  if (!kept || kind_of(*kept) != kQdtIndex || le_u32(kept->data(), kAtBack) != s.top) return nullptr;
  if (!s.kept) slot_keep(h, c, s, kept);
  return kept;
}

}  // namespace

int32_t qdt_detail::case_record(QdtHandle& h, int32_t c, bool walk) {
  if (c < 1 || h.kind != kQdtWithIndex) return 0;
  // Under the header's lock its change count was looked at when it was read.
  if (h.header_depth == 0) index_check(h);
  Slot s;
  if (!slot_of(h, c, s) || s.second == 0) return 0;
  const Record* kept = second_of(h, c, s);
  if (!kept) {
    say_bad_index(h, c, s.second);
    index_forget(h);
    return 0;
  }
  const Record& rec = *kept;
  uint32_t r = le_u32(rec.data(), kAtEntries + 4 * s.entry);
  h.walk_case = c;
  if (r != 0 || !walk) return static_cast<int32_t>(r);
  int j = s.entry + 1;
  while (j < static_cast<int>(h.n) && le_u32(rec.data(), kAtEntries + 4 * j) == 0) ++j;
  h.walk_case = c - s.entry + j;
  return -h.walk_case;
}

int32_t qdt_next_stored(QdtHandle& h, int32_t from) {
  if (from < 1 || h.kind != kQdtWithIndex || h.n == 0) return 0;
  if (h.header_depth == 0) index_check(h);
  // Only the index records the file holds are read (a local file's new
  // cases are found in the records kept): a block of cases without a
  // second-level record is passed over whole, and the walk ends where the
  // top level ends, whatever the header's limit says.
  for (int64_t c = from; c <= INT32_MAX;) {
    Slot s;
    if (!slot_of(h, static_cast<int32_t>(c), s)) return 0;
    int64_t block_end = c - s.entry + h.n;  // the first case after this second-level record
    const Record* rec = s.second != 0 ? second_of(h, static_cast<int32_t>(c), s) : nullptr;
    if (rec)
      for (int j = s.entry; j < static_cast<int>(h.n); ++j)
        if (le_u32(rec->data(), kAtEntries + 4 * j) != 0) return static_cast<int32_t>(c - s.entry + j);
    c = block_end;
  }
  return 0;
}

bool qdt_limit_reachable(QdtHandle& h) {
  if (h.max_case == 0 || h.kind != kQdtWithIndex) return true;
  if (h.max_case > static_cast<uint32_t>(INT32_MAX)) return false;
  Slot s;
  return slot_of(h, static_cast<int32_t>(h.max_case), s);
}

int32_t qdt_find_current(QdtHandle& h) {
  int32_t r = qdt_case_to_rec(h, h.current_case);
  if (r == 0) say(kPanelCaseMissing, h.current_case);
  return r;
}

namespace {

// Checks that the index's record r is case c's first record; shows why not.
bool first_of(ReadAhead& ahead, int32_t c, uint32_t r, Record& first, bool show) {
  QdtHandle& h = ahead.handle();
  if (!ahead.get(r, first)) {
    if (show) say_bad_index(h, c, r);
    return false;
  }
  if (kind_of(first) == kQdtFirst && static_cast<int32_t>(le_u32(first.data(), kAtCase)) == c) return true;
  if (show) say_mismatch(c, r, first);
  return false;
}

// The case's values into the handle.
void take_values(QdtHandle& h, int32_t c, const Record& first) {
  h.values_case = c;
  h.identifier = le_u16(first.data(), kAtIdentifier);
  h.serial = le_u32(first.data(), kAtSerial);
  h.outcome = le_u16(first.data(), kAtOutcome);
  h.disposition = le_u16(first.data(), kAtDisposition);
  h.case_mark = le_u16(first.data(), kAtMark);
  h.code_set = first[kAtCodeSet];
  h.flag_byte = first[kAtFlagByte];
}

// The case's code-character set becomes current.
void use_code_set(uint8_t set_plus_one) {
  if (set_plus_one != 0) {
    if (set_plus_one - 1 != code_chars().set) job_code_chars(set_plus_one - 1);
  } else if (code_chars().set == 0) {
    int32_t set = setting_number(kSettingCodeSet);
    if (set != 0) job_code_chars(set);
  }
}

bool outside_limits(const QdtHandle& h, int count) {
  const QdtEngine& e = qdt_state().engine;
  int32_t c = h.current_case;
  return c < 1 || (e.case_limit && c > e.case_limit) || (e.answer_limit && count > e.answer_limit) ||
         (h.max_case && static_cast<uint32_t>(c) > h.max_case);
}

bool refused(int mode, int status) {
  const QdtEngine& e = qdt_state().engine;
  if (e.read_any || status == 0) return false;
  return e.state == 2 || e.state == 3 || e.refuse_done || (mode != 0 && mode != 6 && mode != 10);
}

// The answers of data, field by field (each with the answer-end mark), into
// answers[1 .. count]; the strings already there keep their room.
void take_answers(QdtHandle& h, int mode, int count, std::string_view data, std::vector<std::string>& answers) {
  const QdtEngine& e = qdt_state().engine;
  const char end = static_cast<char>(code_chars().end);
  // Field k (from 1) of the data; empty past its last.
  auto field = [&, from = size_t{0}, k = 1](int want) mutable -> std::string_view {
    if (want < k) from = 0, k = 1;
    for (; k < want && from < data.size(); ++k) {
      size_t at = data.find(end, from);
      from = at == std::string_view::npos ? data.size() : at + 1;
    }
    size_t at = from < data.size() ? data.find(end, from) : std::string_view::npos;
    return at == std::string_view::npos ? std::string_view{} : data.substr(from, at - from);
  };
  answers.resize(static_cast<size_t>(count) + 1);
  char number[16];
  auto written = std::to_chars(number, number + sizeof number, h.current_case);
  answers[0].assign(number, written.ptr);
  answers[0] += end;
  bool copies = (mode == 2 || mode == 3) && e.copy_source;
  bool processed = mode != 0 && mode != 6 && mode != 10 && e.post_process;
  const char* at = data.data();
  const char* stop = at + data.size();
  for (int i = 1; i <= count; ++i) {
    std::string& a = answers[static_cast<size_t>(i)];
    if (!copies && !processed) {
      // The field with its mark, as it is stored, in one copy.
      const void* mark = at < stop ? std::memchr(at, end, static_cast<size_t>(stop - at)) : nullptr;
      if (mark) {
        const char* after = static_cast<const char*>(mark) + 1;
        const size_t n = static_cast<size_t>(after - at);
        // A pass's answers mostly keep their lengths from case to case:
        // then the bytes are copied over the old ones, without the
        // string's general replace.
        if (a.size() == n) std::memcpy(a.data(), at, n);
        else a.assign(at, n);
        at = after;
      } else {
        a.assign(1, end);
        at = stop;
      }
      continue;
    }
    int from = i;
    if (copies && e.copy_source(i) > 0) from = e.copy_source(i);
    a.assign(field(from));
    if (processed) e.post_process(i, a);
    a += end;
  }
}

// One try at the case: with quiet, no fault is shown. In a pass, *earlier
// tells whether records were taken from a block read before this try.
int read_try(QdtHandle& h, int32_t r, int mode, int count, const std::vector<bool>* marks, int newmark,
             std::vector<std::string>& answers, Record& first, Chain& chain, bool quiet, bool* earlier) {
  const QdtEngine& e = qdt_state().engine;
  int32_t c = h.current_case;
  ReadAhead ahead(h, earlier != nullptr);
  struct Note {
    ReadAhead& ahead;
    bool* earlier;
    ~Note() {
      if (earlier) *earlier = ahead.took_earlier();
    }
  } note{ahead, earlier};
  if (r < 1 || !first_of(ahead, c, static_cast<uint32_t>(r), first, mode != 10 && !quiet)) return kCaseFailed;
  uint16_t mark = le_u16(first.data(), kAtMark);
  if (marks && (mark >= marks->size() || !(*marks)[mark])) return kCaseFailed;
  if (newmark != -1) {
    le_put_u16(first.data(), kAtMark, static_cast<uint16_t>(newmark));
    put(h, static_cast<uint32_t>(r), first);
  }
  int status = first[kAtStatus];
  if (mode != 0 && mode != 10 && !e.read_any) status &= ~e.status_mask;
  if (refused(mode, status)) return kCaseFailed;
  if (!chain_read(ahead, c, static_cast<uint32_t>(r), first, chain, mode == 10 || quiet)) return kCaseFailed;
  use_code_set(first[kAtCodeSet]);
  take_values(h, c, first);
  take_answers(h, mode, count, chain.data, answers);
  return status;
}

int read_locked(QdtHandle& h, int mode, int count, const std::vector<bool>* marks, int newmark,
                std::vector<std::string>& answers) {
  int32_t c = h.current_case;
  int32_t r = qdt_case_to_rec(h, c);
  // The handle's own room for the first record and the chain, handed back
  // at the end.
  struct Room {
    QdtHandle& h;
    Record first;
    Chain chain;
    explicit Room(QdtHandle& handle) : h(handle) { swap(); }
    ~Room() { swap(); }
    void swap() {
      first.swap(h.cache->first);
      chain.data.swap(h.cache->data);
      chain.records.swap(h.cache->records);
    }
  } room(h);
  // A pass takes the case from its block, but for a read that looks at or
  // changes the case's mark (which stations change in place): the block's
  // first record would be written back, or its mark may be older than the
  // file's. A case the block does not give whole and sound is read again
  // on its own, its faults shown then.
  if (!h.pass || marks || newmark != -1) {
    if (h.pass) block_drop(h);
    return read_try(h, r, mode, count, marks, newmark, answers, room.first, room.chain, false, nullptr);
  }
  bool earlier = false;
  int status = read_try(h, r, mode, count, marks, newmark, answers, room.first, room.chain, true, &earlier);
  if (status != kCaseFailed || r < 1) return status;
  block_drop(h);
  return read_try(h, r, mode, count, marks, newmark, answers, room.first, room.chain, false, nullptr);
}

}  // namespace

int qdt_read_case_f(QdtHandle& h, int mode, int count, const std::vector<bool>* marks, int newmark,
                    std::vector<std::string>& answers) {
  if (h.kind != kQdtWithIndex || outside_limits(h, count)) return kCaseFailed;
  int32_t c = h.current_case;
  bool taken = case_lock(h, c);
  int result = read_locked(h, mode, count, marks, newmark, answers);
  case_unlock(h, c, taken);
  return result;
}

int qdt_read_case(QdtHandle& h, int mode, int count, std::vector<std::string>& answers) {
  return qdt_read_case_f(h, mode, count, nullptr, -1, answers);
}

void qdt_set_case_mark(QdtHandle& h, int32_t c, int value) {
  if (h.kind != kQdtWithIndex || c < 1) return;
  bool taken = case_lock(h, c);
  int32_t r = qdt_case_to_rec(h, c);
  Record first;
  ReadAhead ahead(h);
  if (r > 0 && first_of(ahead, c, static_cast<uint32_t>(r), first, true)) {
    le_put_u16(first.data(), kAtMark, static_cast<uint16_t>(value));
    put(h, static_cast<uint32_t>(r), first);
  }
  case_unlock(h, c, taken);
}

QdtPass::QdtPass(QdtHandle& h) : h_(h), was_(h.pass) {
  h_.pass = true;
  if (!was_) block_drop(h_);
}

QdtPass::~QdtPass() {
  h_.pass = was_;
  if (!was_) {
    block_drop(h_);
    if (h_.cache) std::string().swap(h_.cache->block);
  }
}

int qdt_case_try(QdtHandle& h, int32_t c) {
  if (h.held_case == c && c != 0) return 1;
  qdt_case_release(h);
  if (h.network && tlock_record(h.channel, static_cast<uint32_t>(c), nullptr) != 0) return 0;
  h.held_case = c;
  return 1;
}

void qdt_case_release(QdtHandle& h) {
  if (h.held_case == 0) return;
  if (h.network) unlock_record(h.channel, static_cast<uint32_t>(h.held_case), nullptr);
  h.held_case = 0;
}

}  // namespace zq
