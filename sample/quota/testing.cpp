// The server's tests before it hands a record out: whether a sample cell or
// sample-table cell the record matches is full (QuotaTestRecord), and
// whether the cells of a numbered quota are (QuotaCellCheck).
#include <cctype>

#include "runtime/platform/trace.h"
#include "sample/files/smsfacts.h"
#include "sample/quota/quota_internal.h"
#include "shell/panels/panel_calls.h"

namespace zq {

using namespace quota_detail;

namespace {

// Matches a record's facts and text against cell conditions and asks whether the matching cells
// are full. QuotaTestRecord does this live through the handle, while quota_full_cells_read takes a
// snapshot that quota_test_record_with can test many records against without a handle. Both tests
// return 1 when the record may go out and 0 when a full cell holds it back. QuotaCellCheck works
// by quota number instead and keeps its last answer in quota_state() until quota_check_forget
// clears it. Chain and table work stands between walk_begin and walk_end, so an early return must
// not skip the latter.
constexpr uint16_t kTraceQuotaTest = 1073;
constexpr int kHighestQuota = 255;
constexpr int kQuotaFull = 1, kQuotaFullApart = 2;

// The quota number of an "L" condition ("L" digits ... "="), and whether an
// "N" stands just before its "="; false for any other condition.
bool numbered(std::string_view condition, int& number, bool& apart) {
  size_t eq = condition.find('=');
  if (condition.empty() || condition[0] != 'L' || eq == std::string_view::npos) return false;
  number = 0;
  // The bound on number stops the loop before a long run of digits can overflow: the largest value
  // reached is 655359. "L12N=" gives 12 with apart set, "L12=" gives 12 without it.
  for (size_t i = 1; i < eq && std::isdigit(static_cast<unsigned char>(condition[i])) && number <= 65535; ++i)
    number = number * 10 + (condition[i] - '0');
  apart = eq > 0 && condition[eq - 1] == 'N';
  return true;
}

}  // namespace

int QuotaTestRecord(SMSDesc& d, QdtHandle& h, std::string_view record_text) {
  TraceScope trace(kTraceQuotaTest);
  walk_begin();
  SmsRecordFacts facts = sms_record_facts(d);
  Tester tester{&facts, record_text};
  QuotaHeads q = quota_heads(h);
  bool full = false;
  chain_walk(h, q.sample_cells, false, [&](uint32_t, const QuotaCell& cell) {
    std::string condition = quota_condition(cell.condition, true);
    // The callback cannot end the walk, so once a full cell is found the remaining cells are
    // passed over here. A cell with an empty condition takes no part.
    if (full || condition.empty()) return;
    full = tester.holds(condition, kPanelQuotaCellCondition, cell.number) && quota_cell_full(cell, q.mode);
  });
  if (!full)
    table_walk(h, q.sample_tables, [&](const QuotaTable& t) {
      if (full) return;
      int found = table_match(t, tester);
      QuotaCell cell;
      full = found >= 0 && quota_cell_read(h, t.slots[static_cast<size_t>(found)].record, cell) &&
             quota_cell_full(cell, q.mode);
    });
  walk_end();
  return full ? 0 : 1;
}

QuotaFullCells quota_full_cells_read(QdtHandle& h) {
  QuotaFullCells f;
  walk_begin();
  QuotaHeads q = quota_heads(h);
  chain_walk(h, q.sample_cells, false, [&](uint32_t, const QuotaCell& cell) {
    if (!quota_condition(cell.condition, true).empty() && quota_cell_full(cell, q.mode)) f.cells.push_back(cell);
  });
  table_walk(h, q.sample_tables, [&](const QuotaTable& t) {
    // One flag for each slot, in slot order, so that the index from table_match can be used on it
    // directly. A slot with no record stays not full.
    std::vector<bool> full(t.slots.size(), false);
    for (size_t i = 0; i < t.slots.size(); ++i) {
      QuotaCell cell;
      full[i] = t.slots[i].record && quota_cell_read(h, t.slots[i].record, cell) && quota_cell_full(cell, q.mode);
    }
    f.tables.push_back(t);
    f.full.push_back(std::move(full));
  });
  walk_end();
  return f;
}

// Answers from the snapshot alone, so a cell that fills after quota_full_cells_read goes unnoticed
// until the snapshot is read again.
int quota_test_record_with(SMSDesc& d, const QuotaFullCells& f, std::string_view record_text) {
  TraceScope trace(kTraceQuotaTest);
  walk_begin();
  SmsRecordFacts facts = sms_record_facts(d);
  Tester tester{&facts, record_text};
  bool full = false;
  for (const QuotaCell& cell : f.cells) {
    if (tester.holds(quota_condition(cell.condition, true), kPanelQuotaCellCondition, cell.number)) {
      full = true;
      break;
    }
  }
  for (size_t k = 0; !full && k < f.tables.size(); ++k) {
    int found = table_match(f.tables[k], tester);
    // f.tables and f.full run in parallel: table k has its flags in f.full[k].
    full = found >= 0 && f.full[k][static_cast<size_t>(found)];
  }
  walk_end();
  return full ? 0 : 1;
}

bool quota_record_matches(SMSDesc& d, const std::vector<QuotaCell>& cells, std::string_view record_text) {
  walk_begin();
  SmsRecordFacts facts = sms_record_facts(d);
  Tester tester{&facts, record_text};
  bool found = false;
  for (const QuotaCell& c : cells) {
    std::string condition = quota_condition(c.condition, true);
    if (!condition.empty() && tester.holds(condition, kPanelQuotaCellCondition, c.number)) {
      found = true;
      break;
    }
  }
  walk_end();
  return found;
}

int QuotaCellCheck(QdtHandle& h, int number) {
  if (number > kHighestQuota) return kQuotaFull;
  QuotaState& s = quota_state();
  if (s.check_none) return 0;
  // Only a nonzero result is remembered, and for one number at a time; a quota found open is
  // walked again at the next call.
  if (s.check_result != 0 && s.check_number == number) return s.check_result;
  walk_begin();
  QuotaHeads q = quota_heads(h);
  bool seen = false;
  int result = 0;
  chain_walk(h, q.sample_cells, false, [&](uint32_t, const QuotaCell& cell) {
    int n = 0;
    bool apart = false;
    if (!numbered(cell.condition, n, apart)) return;
    // Set for a numbered cell of whatever number, so check_none comes to mean that the chain has
    // no numbered cells at all.
    seen = true;
    // The two kinds are separate bits: a full "L5=" cell and a full "L5N=" cell together give 3
    // for quota 5.
    if (n == number && quota_cell_full(cell, q.mode)) result |= apart ? kQuotaFullApart : kQuotaFull;
  });
  walk_end();
  if (!seen) {
    s.check_none = true;
  } else if (result != 0) {
    s.check_number = number;
    s.check_result = result;
  }
  return result;
}

// Needed whenever the cells may have changed, since QuotaCellCheck otherwise goes on giving the
// remembered answer without looking at the handle.
void quota_check_forget() {
  QuotaState& s = quota_state();
  s.check_none = false;
  s.check_number = 0;
  s.check_result = 0;
}

}  // namespace zq
