// The open code lists of a compiled questionnaire get their list records in
// the case data file: the directory made as one run of records (once), and
// each question's slot filled under its directory record's lock. Only a
// compilation that succeeded gets here, so a failed one leaves the case
// data file as it was.
#include <cstring>

#include "casedata/qdt/qdt.h"
#include "runtime/core/bytes.h"
#include "runtime/files/channels.h"
#include "runtime/net/locks.h"
#include "runtime/net/semaphores.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"
#include "spec/questionnaire/openlist.h"

namespace zq {

namespace {

constexpr int kAtNext = 2, kAtBack = 6;

void put_record(QdtHandle& h, uint32_t r, const std::string& rec) {
  std::memcpy(GetFCB(h.channel).buffer, rec.data(), static_cast<size_t>(h.length));
  rec_access_long(kPut, h.channel, static_cast<int32_t>(r));
}

// Question q's slot: its directory record and the slot's offset in it.
bool slot_of(QdtHandle& h, uint32_t first, int q, uint32_t& record, size_t& at) {
  int slots = code_list_directory_slots(h.length);
  record = first + static_cast<uint32_t>((q - 1) / slots);
  at = static_cast<size_t>(kQdtCodeListSlots + 4 * ((q - 1) % slots));
  std::string rec;
  return qdt_record_shared(h, record, rec) && le_u16(rec.data(), 0) == kQdtCodeListDirectory;
}

bool make_list(QdtHandle& h, uint32_t first, const OpenListRequest& o) {
  uint32_t record = 0, source_record = 0;
  size_t at = 0, source_at = 0;
  if (!slot_of(h, first, o.question, record, at)) return false;
  uint32_t shared = 0;
  if (o.source > 0 && slot_of(h, first, o.source, source_record, source_at)) {
    std::string src;
    if (qdt_record_shared(h, source_record, src)) shared = le_u32(src.data(), source_at);
  }
  // A new list record is taken before the directory record is locked (the
  // header's lock is never taken inside an index record's), and given back
  // when another station filled the slot meanwhile.
  std::string dir;
  uint32_t list = 0;
  if (shared == 0 && qdt_record_shared(h, record, dir) && le_u32(dir.data(), at) == 0) list = qdt_alloc_record(h, 1);
  Transaction t(-1);
  RecordLock lock;
  if (h.network) lock = RecordLock::exclusive(h.channel, record);
  if (rec_access_long(kGet, h.channel, static_cast<int32_t>(record)) != 1) return false;
  dir.assign(GetFCB(h.channel).buffer, static_cast<size_t>(h.length));
  if (shared != 0) {
    le_put_u32(dir.data(), at, shared);
    put_record(h, record, dir);
    return true;
  }
  if (le_u32(dir.data(), at) != 0) {
    if (list != 0) qdt_free_record(h, list);
    return true;  // the question has its list already
  }
  if (list == 0) list = qdt_alloc_record(h, 1);
  le_put_u32(dir.data(), at, list);
  put_record(h, record, dir);
  std::string rec(static_cast<size_t>(h.length), '\0');
  le_put_u16(rec.data(), 0, kQdtCodeList);
  le_put_u32(rec.data(), kAtBack, record);
  le_put_u32(rec.data(), kAtNext, 0);
  le_put_u16(rec.data(), kCodeListFirst, static_cast<uint16_t>(o.last_code + 1));
  put_record(h, list, rec);
  return true;
}

}  // namespace

bool open_lists_make() {
  CompileState& c = compile_state();
  if (c.open_lists.empty()) return true;
  QdtHandle& h = qdt_state().job_files[0];
  if (h.channel <= 0) {
    compile_error(1, kPanelNoCaseFile);
    return false;
  }
  uint32_t records = static_cast<uint32_t>(c.M / code_list_directory_slots(h.length) + 1);
  uint32_t first = qdt_code_list_directory(h, records);
  for (const OpenListRequest& o : c.open_lists) {
    if (first == 0 || !make_list(h, first, o)) {
      compile_error(1, kPanelCodeListSlot, {o.question});
      return false;
    }
  }
  return true;
}

}  // namespace zq
