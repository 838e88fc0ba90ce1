// Finding and reading cases.
#include <climits>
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
}

namespace qdt_detail {

bool chain_read(QdtHandle& h, int32_t c, uint32_t r, const Record& first, Chain& out, bool quiet) {
  bool saved = qdt_state().quiet;
  qdt_state().quiet = saved || quiet;
  out.records.assign(1, r);
  out.data.assign(reinterpret_cast<const char*>(first.data()) + kQdtFirstData, first.size() - kQdtFirstData);
  std::unordered_set<uint32_t> seen{r};
  Record rec;
  bool ok = true;
  for (uint32_t prev = r, next = le_u32(first.data(), kAtLink); next != 0 && ok;) {
    if (!seen.insert(next).second) {
      say(kPanelChainLoop, c, static_cast<int32_t>(next));
      ok = false;
    } else if (!get(h, next, rec) || kind_of(rec) != kQdtContinuation) {
      say(kPanelChainKind, static_cast<int32_t>(next), c);
      ok = false;
    } else if (le_u32(rec.data(), kAtBack) != prev) {
      say(kPanelChainBackLink, static_cast<int32_t>(next), c);
      ok = false;
    } else {
      out.records.push_back(next);
      out.data.append(reinterpret_cast<const char*>(rec.data()) + kQdtMoreData, rec.size() - kQdtMoreData);
      prev = next;
      next = le_u32(rec.data(), kAtLink);
    }
  }
  if (ok && !out.data.empty() && out.data[0] == '\0') {
    out.data.clear();  // a case of no answers
  } else if (ok) {
    // The data ends at a NUL right after a mark, or after a mark at the end.
    uint8_t set = first[kAtCodeSet];
    char end = static_cast<char>(set ? code_char_of(set - 1, 3) : code_chars().end);
    size_t at = 0;
    while (at < out.data.size() && !(out.data[at] == end && (at + 1 == out.data.size() || out.data[at + 1] == '\0'))) ++at;
    if (at == out.data.size()) {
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

int32_t qdt_case_to_rec(QdtHandle& h, int32_t c) {
  if (c < 1 || h.kind != kQdtWithIndex) return 0;
  Slot s;
  if (!slot_of(h, c, s) || s.second == 0) return 0;
  Record rec;
  // Inside a transaction a lock is held to its end: a lookup there takes
  // none, so that it never holds up a writer for the rest of the caller's
  // transaction (writers change the index only under the header lock).
  bool lock = h.network && !tts_in_transaction();
  if (lock) slock_record(h.channel, s.second, kIndexLock);
  bool ok = get(h, s.second, rec);
  if (lock) unlock_record(h.channel, s.second, kIndexLock);
  if (!ok || kind_of(rec) != kQdtIndex || le_u32(rec.data(), kAtBack) != s.top) {
    say_bad_index(h, c, s.second);
    return 0;
  }
  uint32_t r = le_u32(rec.data(), kAtEntries + 4 * s.entry);
  h.walk_case = c;
  if (r != 0) return static_cast<int32_t>(r);
  int j = s.entry + 1;
  while (j < static_cast<int>(h.n) && le_u32(rec.data(), kAtEntries + 4 * j) == 0) ++j;
  h.walk_case = c - s.entry + j;
  return -h.walk_case;
}

int32_t qdt_next_stored(QdtHandle& h, int32_t from) {
  if (from < 1 || h.kind != kQdtWithIndex || h.n == 0) return 0;
  // Only the index records the file holds are read: a block of cases
  // without a second-level record is passed over whole, and the walk ends
  // where the top level ends, whatever the header's limit says.
  for (int64_t c = from; c <= INT32_MAX;) {
    Slot s;
    if (!slot_of(h, static_cast<int32_t>(c), s)) return 0;
    int64_t block_end = c - s.entry + h.n;  // the first case after this second-level record
    if (s.second != 0) {
      Record rec;
      bool lock = h.network && !tts_in_transaction();
      if (lock) slock_record(h.channel, s.second, kIndexLock);
      bool ok = get(h, s.second, rec);
      if (lock) unlock_record(h.channel, s.second, kIndexLock);
      if (ok && kind_of(rec) == kQdtIndex && le_u32(rec.data(), kAtBack) == s.top)
        for (int j = s.entry; j < static_cast<int>(h.n); ++j)
          if (le_u32(rec.data(), kAtEntries + 4 * j) != 0) return static_cast<int32_t>(c - s.entry + j);
    }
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
bool first_of(QdtHandle& h, int32_t c, uint32_t r, Record& first, bool show) {
  if (!get(h, r, first)) {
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

int read_locked(QdtHandle& h, int mode, int count, const std::vector<bool>* marks, int newmark,
                std::vector<std::string>& answers) {
  const QdtEngine& e = qdt_state().engine;
  int32_t c = h.current_case;
  int32_t r = qdt_case_to_rec(h, c);
  Record first;
  if (r < 1 || !first_of(h, c, static_cast<uint32_t>(r), first, mode != 10)) return kCaseFailed;
  uint16_t mark = le_u16(first.data(), kAtMark);
  if (marks && (mark >= marks->size() || !(*marks)[mark])) return kCaseFailed;
  if (newmark != -1) {
    le_put_u16(first.data(), kAtMark, static_cast<uint16_t>(newmark));
    put(h, static_cast<uint32_t>(r), first);
  }
  int status = first[kAtStatus];
  if (mode != 0 && mode != 10 && !e.read_any) status &= ~e.status_mask;
  if (refused(mode, status)) return kCaseFailed;
  Chain chain;
  if (!chain_read(h, c, static_cast<uint32_t>(r), first, chain, mode == 10)) return kCaseFailed;
  use_code_set(first[kAtCodeSet]);
  take_values(h, c, first);
  const char end = static_cast<char>(code_chars().end);
  std::vector<std::string> fields = data_fields(chain.data, end);
  answers.assign(static_cast<size_t>(count) + 1, std::string());
  answers[0] = std::to_string(c) + end;
  for (int i = 1; i <= count; ++i) {
    int from = i;
    if ((mode == 2 || mode == 3) && e.copy_source && e.copy_source(i) > 0) from = e.copy_source(i);
    std::string a = from <= static_cast<int>(fields.size()) ? fields[static_cast<size_t>(from - 1)] : "";
    if (mode != 0 && mode != 6 && mode != 10 && e.post_process) e.post_process(i, a);
    answers[static_cast<size_t>(i)] = a + end;
  }
  return status;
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
  if (r > 0 && first_of(h, c, static_cast<uint32_t>(r), first, true)) {
    le_put_u16(first.data(), kAtMark, static_cast<uint16_t>(value));
    put(h, static_cast<uint32_t>(r), first);
  }
  case_unlock(h, c, taken);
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
