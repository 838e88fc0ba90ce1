// Counting: a sample record's counts moved by the server's status changes
// (quota_update, QuotaRecount), and a finished case's interview cells found
// and counted (quota_case_cells, quota_count).
#include "runtime/core/errors.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/trace.h"
#include "sample/files/smsfacts.h"
#include "sample/quota/quota_internal.h"
#include "shell/panels/panel_calls.h"

namespace zq {

using namespace quota_detail;

namespace {

constexpr uint16_t kTraceQuotaUpdate = 1072;
constexpr int kStatusComplete = 19;

bool pending_status(int status) { return status == 22 || status == 23; }

const char* mode_name(int mode) {
  switch (mode) {
    case kQuotaUpdatePending: return "Update P";
    case kQuotaResetPending: return "Reset P";
    case kQuotaUpdateComplete: return "Update C";
    case kQuotaResetComplete: return "Reset C";
    default: return "?";
  }
}

// One quota_update over the four chains.
struct Update {
  QdtHandle& h;
  int mode;
  std::string_view old_list;   // the whole of it
  std::string_view interview;  // its part after "|"
  const Tester& tester;
  // Filled by the two sample walks alone; interview cells never join it.
  std::string new_list;

  // The change of one cell: matched as its walk decides; listed when the
  // cell joins the new list of sample cells.
  CountChange change(bool matched, bool sample_walk, int cell, bool& listed) const {
    CountChange c;
    listed = false;
    bool in_old = quota_list_has(old_list, cell);
    if (mode == kQuotaResetComplete) {
      if (in_old) c.complete = -1;
      return c;
    }
    if (matched && (mode == kQuotaUpdatePending || mode == kQuotaUpdateComplete)) {
      (mode == kQuotaUpdatePending ? c.pending : c.complete) += 1;
      // Interview cells stop here: their numbers are part of old_list too, so going on would take
      // one pending count back for a cell just counted.
      if (!sample_walk) return c;
      listed = true;
    }
    // In Update P a sample cell that matches and was listed before nets +1 - 1 = 0; in Update C
    // the same cell gets complete +1 and pending -1. In Reset P matched has no effect, and only
    // listed cells give one back.
    if (in_old) c.pending -= 1;  // the count the record had there is given back
    return c;
  }

  void count(uint32_t record, bool matched, bool sample_walk, int cell) {
    bool listed = false;
    CountChange c = change(matched, sample_walk, cell, listed);
    // The number is listed even when the counts net to 0 and nothing is written, or the record
    // would lose a cell it still holds.
    if (listed) new_list = quota_list_add(new_list, cell);
    if (c.pending || c.complete) cell_change(h, record, [c](const QuotaCell&) { return c; });
  }

  void sample_cells(uint32_t head) {
    // Cells that don't match are visited as well, since one from the old list may have a count to
    // give back.
    chain_walk(h, head, true, [&](uint32_t r, const QuotaCell& cell) {
      bool matched = tester.holds(quota_condition(cell.condition, true), kPanelQuotaCellCondition, cell.number);
      count(r, matched, true, cell.number);
    });
  }

  void interview_cells(uint32_t head) {
    if (interview.empty()) return;
    chain_walk(h, head, true, [&](uint32_t r, const QuotaCell& cell) {
      // No condition is tested here: the interview part of the list alone decides which cells are
      // touched.
      if (quota_list_has(interview, cell.number)) count(r, true, false, cell.number);
    });
  }

  void sample_tables(uint32_t head) {
    table_walk(h, head, [&](const QuotaTable& t) {
      int found = table_match(t, tester);
      // At most one slot matches. In Update P, if found is 2 and the old list names the cell of
      // slot 0, slot 0 gives its pending count back and slot 2 gains one.
      for (size_t i = 0; i < t.slots.size(); ++i)
        if (t.slots[i].record) count(t.slots[i].record, static_cast<int>(i) == found, true, t.slots[i].cell);
    });
  }

  void interview_tables(uint32_t head) {
    if (interview.empty()) return;
    table_walk(h, head, [&](const QuotaTable& t) {
      for (const QuotaTableSlot& s : t.slots)
        if (s.record && quota_list_has(interview, s.cell)) count(s.record, true, false, s.cell);
    });
  }
};

}  // namespace

std::string quota_update(SMSDesc& d, QdtHandle& h, int mode, std::string_view old_list, std::string_view record_text) {
  TraceScope trace(kTraceQuotaUpdate);
  walk_begin();
  size_t bar = old_list.find('|');
  std::string_view interview = bar == std::string_view::npos ? std::string_view{} : old_list.substr(bar + 1);
  std::string text(record_text), old(old_list);
  trace_printf(kQuotaTraceLevel, "%wquota_update(%s, [%s], [%s])", mode_name(mode), text.c_str(), old.c_str());
  SmsRecordFacts facts = sms_record_facts(d);
  Tester tester{&facts, record_text};
  Update u{h, mode, old_list, interview, tester, {}};
  {
    // The block closes this transaction before walk_end, which shows faults only while none is
    // open. Under QuotaRecount the outer transaction is still open, and the faults wait for that
    // method's own walk_end.
    Transaction tr(-1);
    QuotaHeads q = quota_heads(h);
    u.sample_cells(q.sample_cells);
    u.interview_cells(q.interview_cells);
    u.sample_tables(q.sample_tables);
    u.interview_tables(q.interview_tables);
  }
  walk_end();
  return mode == kQuotaUpdatePending || mode == kQuotaUpdateComplete ? u.new_list : std::string();
}

// Goes through the cells as a counting walk does but changes no count. The result is the number of
// cells gone through, also without a network, where cell_lock takes no lock.
int quota_lock_counts(QdtHandle& h) {
  int locked = 0;
  walk_begin();
  {
    Transaction tr(-1);
    QuotaHeads q = quota_heads(h);
    for (uint32_t head : {q.sample_cells, q.interview_cells})
      chain_walk(h, head, true, [&](uint32_t, const QuotaCell&) { ++locked; });
    for (uint32_t head : {q.sample_tables, q.interview_tables})
      table_walk(h, head, [&](const QuotaTable& t) {
        for (const QuotaTableSlot& s : t.slots) {
          if (s.record) (void)cell_lock(h, s.record, true), ++locked;
        }
      });
  }
  walk_end();
  return locked;
}

void QuotaRecount(SMSDesc& d, QdtHandle& h, int old_status, int new_status, uint32_t record) {
  if (old_status == new_status) return;
  std::string quota, cati;
  if (!SMSFileRec(d, kSecQuota, quota) || !SMSFileRec(d, kSecCati, cati)) return;
  std::string parm = quota_parm_cells(d);
  {
    Transaction tr(-1);
    std::string old_list = quota + "|" + parm;
    if (old_status == kStatusComplete) quota_update(d, h, kQuotaResetComplete, old_list, cati);
    if (pending_status(old_status)) quota_update(d, h, kQuotaResetPending, old_list, cati);
    // The new count starts from a list without sample cells, as the old ones have just been given
    // back; with old_list here, a move from 22 to 19 would take each pending count back twice.
    std::string list, fresh = "|" + parm;
    if (new_status == kStatusComplete) list = quota_update(d, h, kQuotaUpdateComplete, fresh, cati);
    if (pending_status(new_status)) list = quota_update(d, h, kQuotaUpdatePending, fresh, cati);
    // The new list is stored in the same transaction as the counts it stands for. With a new
    // status that isn't counted, list is empty and the section is put empty.
    if (sms_section_put(d, kSecQuota, list)) put_dat(d, record);
  }
  walk_end();
}

std::string quota_case_cells(QdtHandle& h) {
  walk_begin();
  // With no facts set, holds tests the conditions through filter_true, not against a sample
  // record.
  Tester answers;
  std::string list;
  QuotaHeads q = quota_heads(h);
  chain_walk(h, q.interview_cells, false, [&](uint32_t, const QuotaCell& cell) {
    if (answers.holds(quota_condition(cell.condition, true), kPanelQuotaCellCondition, cell.number))
      list = quota_list_add(list, cell.number);
  });
  table_walk(h, q.interview_tables, [&](const QuotaTable& t) {
    int found = table_match(t, answers);
    if (found >= 0) list = quota_list_add(list, t.slots[static_cast<size_t>(found)].cell);
  });
  walk_end();
  return list;
}

// The same change goes to the interview cells named in list, without testing conditions again:
// pending -1 and complete 1 move a case from one count to the other. The result leaves out a cell
// whose record cell_change could not read.
int quota_count(QdtHandle& h, std::string_view list, int32_t pending, int32_t complete) {
  if (list.empty() || (pending == 0 && complete == 0)) return 0;
  walk_begin();
  int changed = 0;
  CountChange c{pending, complete};
  auto change = [&](uint32_t record) {
    if (cell_change(h, record, [c](const QuotaCell&) { return c; })) ++changed;
  };
  {
    Transaction tr(-1);
    QuotaHeads q = quota_heads(h);
    chain_walk(h, q.interview_cells, true, [&](uint32_t r, const QuotaCell& cell) {
      if (quota_list_has(list, cell.number)) change(r);
    });
    table_walk(h, q.interview_tables, [&](const QuotaTable& t) {
      for (const QuotaTableSlot& s : t.slots)
        if (s.record && quota_list_has(list, s.cell)) change(s.record);
    });
  }
  walk_end();
  return changed;
}

}  // namespace zq
