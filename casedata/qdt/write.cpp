// Writing a case: everything is checked first (the rules of rewriting, the
// old chain whole, the index's reach), then the new chain, the index slot,
// the freeing of the old chain and the header are written in one
// transaction, under the case lock and the header lock.
#include <cstring>
#include <optional>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/net/semaphores.h"
#include "shell/core/forms.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "shell/users/serial.h"

namespace zq {

using namespace qdt_detail;

namespace {

constexpr int kSpecialDispositionA = 998, kSpecialDispositionB = 999;

// What a write finds of the case before it writes.
struct OldCase {
  bool owned = false;  // the index's record is this case's first record
  Record first;
  Chain chain;
  int status = kCaseNoData;
};

int stored_status(int result, const OldCase& old) {
  if (result == kCaseKeepStatus) return old.owned ? old.status : kCaseInProgress;
  if (result < 0) return kCaseComplete;
  if (result == 0) return kCaseInProgress;
  return result;
}

// The rules of rewriting: 0 when the write may go on, else the panel that
// says why not.
const PanelCall* refusal(int mode, int old_status) {
  const QdtEngine& e = qdt_state().engine;
  bool finished = old_status == 1 || old_status == 2;
  if (e.keep_old && (old_status == kCaseNoData || (mode != 0 && mode != 6 && finished))) return &kPanelRewriteMode;
  if (e.keep_old) return nullptr;
  bool allowed = old_status == kCaseNoData || e.rewrite == 1 || (e.rewrite == 2 && old_status == 2) || mode == 1 ||
                 mode == 9;
  return allowed ? nullptr : &kPanelRewriteRefused;
}

// The answer data the write stores, into data (whose room is kept).
void new_data(int count, const std::vector<std::string>& answers, const OldCase& old, int old_status, std::string& data) {
  const QdtEngine& e = qdt_state().engine;
  const CodeChars& cc = code_chars();
  const char end = static_cast<char>(cc.end);
  const char join = e.keep_old ? end : static_cast<char>(cc.codes[0]);
  uint8_t old_set = old.owned ? old.first[kAtCodeSet] : 0;
  char old_end = static_cast<char>(old_set ? code_char_of(old_set - 1, 3) : cc.end);
  std::vector<std::string> fields = old.owned ? data_fields(old.chain.data, old_end) : std::vector<std::string>{};
  bool fresh = !old.owned || (e.rewrite == 2 && old_status == 2);
  data.clear();
  for (int i = 1; i <= count; ++i) {
    std::string_view a = static_cast<size_t>(i) < answers.size() ? std::string_view(answers[static_cast<size_t>(i)]) : "";
    if (fresh && !a.empty() && a.back() == end) {
      data += a;  // the answer with its mark, as it is stored
      continue;
    }
    if (!a.empty() && a.back() == end) a.remove_suffix(1);
    std::string_view o = static_cast<size_t>(i) <= fields.size() ? std::string_view(fields[static_cast<size_t>(i - 1)]) : "";
    if (fresh)
      data += a;
    else if (e.keep_old)
      data += a.empty() ? o : a;
    else if (o.empty() || a.substr(0, o.size()) == o || (answer_item_kept(o) && !a.empty()))
      data += a;  // nothing stored, the answer carries the stored one on already (a resumed case), or takes the place of answers kept towards it
    else
      (data += o) += join, data += a;
    data += end;
  }
}

// Outcome and disposition of the first record.
void outcome_of(QdtHandle& h, const OldCase& old) {
  const QdtEngine& e = qdt_state().engine;
  if (!e.telephone) {
    h.outcome = old.owned ? le_u16(old.first.data(), kAtOutcome) : 0;
    h.disposition = old.owned ? le_u16(old.first.data(), kAtDisposition) : 0;
    return;
  }
  bool special = e.disposition == kSpecialDispositionA || e.disposition == kSpecialDispositionB;
  int out = 19;
  if (e.pending_outcome < 0 && !special) out = -e.pending_outcome;
  if (e.outcome_chosen && !special) {
    int c = e.chosen_outcome;
    out = c >= 8 && c <= 27 && c != 19 ? c : c == 19 ? 14 : 19;
  }
  h.outcome = static_cast<uint16_t>(out);
  h.disposition = static_cast<uint16_t>(e.disposition);
}

// A new case's identifier and serial number from the user register.
void new_identity(QdtHandle& h, int32_t c) {
  QdtEngine& e = qdt_state().engine;
  if (h.values_case != c) h.identifier = 0, h.serial = 0;
  h.case_mark = 0;
  bool draw = e.telephone || setting_flag(kSettingDrawSerials);
  if (h.identifier || h.serial || !draw) return;
  bnd_next_serial(h.identifier, h.serial);
  if (e.id_index_insert) e.id_index_insert(h.identifier, h.serial, c);
}

// The second-level record the top level gives must be one: a write never
// enters a case in any other record.
bool second_level_sound(QdtHandle& h, int32_t c, const Slot& s) {
  const Record* rec = index_get(h, s.second);
  if (rec && kind_of(*rec) == kQdtIndex && le_u32(rec->data(), kAtBack) == s.top) return true;
  say_bad_index(h, c, s.second);
  index_forget(h);
  return false;
}

// Reads what the index holds for the case; false when the write cannot go on.
bool old_case_of(QdtHandle& h, int mode, int32_t c, OldCase& old) {
  int32_t r = case_record(h, c, false);
  if (r <= 0) return true;
  ReadAhead ahead(h);
  if (!ahead.get(static_cast<uint32_t>(r), old.first)) {
    // The index names a record beyond the file: a new chain takes its place.
    say_bad_index(h, c, static_cast<uint32_t>(r));
    return true;
  }
  if (kind_of(old.first) != kQdtFirst || static_cast<int32_t>(le_u32(old.first.data(), kAtCase)) != c) {
    // Another case's record (or none): a new case, and nothing of it is freed.
    if (mode != 10) say_mismatch(c, static_cast<uint32_t>(r), old.first);
    return true;
  }
  if (!chain_read(ahead, c, static_cast<uint32_t>(r), old.first, old.chain, false)) return false;
  old.owned = true;
  old.status = old.first[kAtStatus];
  return true;
}

// The first record's fields.
void first_fields(const QdtHandle& h, int32_t c, const Slot& s, int status, unsigned char* p) {
  const QdtEngine& e = qdt_state().engine;
  le_put_u16(p, kAtKind, kQdtFirst);
  le_put_u32(p, kAtBack, s.second);
  le_put_u32(p, kAtCase, static_cast<uint32_t>(c));
  le_put_u32(p, kAtStamp, e.stamp);
  le_put_u32(p, kAtSerial, h.serial);
  le_put_u16(p, kAtIdentifier, h.identifier);
  le_put_u16(p, kAtOutcome, h.outcome);
  p[kAtCodeSet] = static_cast<unsigned char>(code_chars().set + 1);
  p[kAtFlagByte] = e.flag_byte;
  le_put_u16(p, kAtDisposition, h.disposition);
  le_put_u16(p, kAtMark, h.case_mark);
  le_put_u16(p, kAtSix, 6);
  le_put_u16(p, kAtDataOffset, kQdtFirstData);
  p[kAtStatus] = static_cast<unsigned char>(status);
}

// Lays the data out in records and writes them, each run of records side
// by side in one call; the first record's number.
uint32_t write_chain(QdtHandle& h, int32_t c, const Slot& s, const std::string& data, int status) {
  const size_t length = static_cast<size_t>(h.length);
  size_t first_room = length - kQdtFirstData, more_room = length - kQdtMoreData;
  size_t records = 1 + (data.size() > first_room ? (data.size() - first_room + more_room - 1) / more_room : 0);
  std::vector<uint32_t>& numbers = h.cache->records;  // the handle's own room
  numbers.clear();
  for (size_t i = 0; i < records; ++i) numbers.push_back(qdt_alloc_record(h, -1));
  std::string& bytes = h.cache->bytes;  // the handle's own room
  bytes.assign(records * length, '\0');
  size_t at = 0;
  for (size_t i = 0; i < records; ++i) {
    auto* p = reinterpret_cast<unsigned char*>(bytes.data() + i * length);
    le_put_u32(p, kAtLink, i + 1 < records ? numbers[i + 1] : 0);
    size_t start = i == 0 ? kQdtFirstData : kQdtMoreData;
    if (i == 0) {
      first_fields(h, c, s, status, p);
    } else {
      le_put_u16(p, kAtKind, kQdtContinuation);
      le_put_u32(p, kAtBack, numbers[i - 1]);
    }
    size_t n = std::min(data.size() - at, length - start);
    std::memcpy(p + start, data.data() + at, n);
    at += n;
  }
  for (size_t i = 0; i < records;) {
    size_t run = 1;
    while (i + run < records && numbers[i + run] == numbers[i] + run) ++run;
    put_run(h, numbers[i], std::string_view(bytes).substr(i * length, run * length));
    i += run;
  }
  return numbers.front();
}

int write_held(QdtHandle& h, int mode, int count, const std::vector<std::string>& answers) {
  QdtEngine& e = qdt_state().engine;
  int32_t c = h.current_case;
  Slot s;
  if (!slot_of(h, c, s)) {
    if (!qdt_state().quiet) {
      StrVar name(vec_copy(h.path));
      form_window(kPanelCaseOutOfReach, {c, name});
    }
    return kCaseFailed;
  }
  if (s.second != 0 && !second_level_sound(h, c, s)) return kCaseFailed;
  OldCase old;
  if (!old_case_of(h, mode, c, old)) return kCaseFailed;
  int old_status = old.status;
  if (old.owned) {
    if (uint32_t stamp = le_u32(old.first.data(), kAtStamp)) e.stamp = stamp;
    if (mode != 0) old_status &= ~e.status_mask;
    if (mode == 10) old_status = kCaseNoData;
  }
  if (const PanelCall* why = refusal(mode, old_status)) {
    say(*why, c);
    return kCaseFailed;
  }
  int status = stored_status(e.result, old);
  std::string& data = h.cache->data;  // the handle's own room
  new_data(count, answers, old, old_status, data);
  if (old.owned) {
    h.values_case = c;
    h.identifier = le_u16(old.first.data(), kAtIdentifier);
    h.serial = le_u32(old.first.data(), kAtSerial);
    h.case_mark = le_u16(old.first.data(), kAtMark);
  } else {
    new_identity(h, c);
  }
  outcome_of(h, old);
  if (s.second == 0 && !slot_make(h, s)) return kCaseFailed;
  // A local file's case that has an entry only in memory gets it on the
  // file before its new records are written: the file never holds two
  // whole chains of a case without an entry for either.
  if (old.owned) index_settle(h, s.second);
  uint32_t first = write_chain(h, c, s, data, status);
  slot_set(h, s, first);
  if (old.owned) chain_free(h, old.chain.records);
  h.values_case = c;
  h.code_set = static_cast<uint8_t>(code_chars().set + 1);
  h.flag_byte = e.flag_byte;
  // Stations that keep index records read them again.
  h.cache->changes = le_u32(h.header.data(), kAtChanges) + 1;
  le_put_u32(h.header.data(), kAtChanges, h.cache->changes);
  return 0;
}

}  // namespace

bool qdt_rewrite_allowed(int mode, int old_status) { return refusal(mode, old_status) == nullptr; }

int qdt_write_case(QdtHandle& h, int mode, int count, const std::vector<std::string>& answers) {
  const QdtEngine& e = qdt_state().engine;
  int32_t c = h.current_case;
  if (h.kind != kQdtWithIndex || c < 1 || (e.case_limit && c > e.case_limit) ||
      (e.answer_limit && count > e.answer_limit) || (h.max_case && static_cast<uint32_t>(c) > h.max_case))
    return kCaseFailed;
  bool quiet = qdt_state().quiet;
  if (mode == 10) qdt_state().quiet = true;
  bool taken = case_lock(h, c);
  int result = kCaseFailed;
  {
    // Nothing is written before everything is known to be sound, so a
    // refused write ends its transaction having written nothing.
    Transaction t(-1);
    // The index records kept are dropped unless the write lands whole (a
    // refusal, an error or the transaction's abandon leaves the file as it
    // was, which they may no longer be).
    struct Kept {
      QdtHandle& h;
      bool landed = false;
      ~Kept() {
        if (!landed) index_forget(h);
      }
    } kept{h};
    header_lock(h, true);
    header_read(h);
    result = write_held(h, mode, count, answers);
    if (result == 0) header_write(h);
    header_unlock(h);
    t.end();
    kept.landed = result == 0;
  }
  case_unlock(h, c, taken);
  qdt_state().quiet = quiet;
  return result;
}

}  // namespace zq
