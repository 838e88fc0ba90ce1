// Quota tables: their chained texts, the checks that a table's text agrees
// with its dimensions, finding the cell a record or case falls in, and
// making a table with its cells.
#include <unordered_set>

#include "casedata/filter/filter.h"
#include "runtime/core/bytes.h"
#include "runtime/net/semaphores.h"
#include "sample/quota/quota_internal.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"

namespace zq {

using namespace quota_detail;

namespace {

// Kinds of the chained texts' records.
constexpr uint16_t kLevelList = kQdtQuotaTable2, kTableMore = kQdtQuotaMore, kLevelMore = kQdtQuotaMore2;
constexpr int kRunBack = 6, kRunLink = 12, kRunText = kQdtTextData;
constexpr size_t kMaxCells = 65535;

// Why a table is refused: the lines of the reasons' message.
enum TableFault : int {
  kNotTable = 1,
  kBadRun,
  kBadDimensions,
  kNoLevels,
  kBadCellCount,
  kShortText,
  kBadLevelList,
  kFewConditions,
};
constexpr int kMsgTableReasons = 2183;

bool refuse(uint32_t record, int number, TableFault why) {
  // Without the message file the reason goes by its number.
  std::string reason = msg_line(kMsgTableReasons, why - 1);
  if (reason.empty()) reason = "reason " + std::to_string(static_cast<int>(why));
  fault(kPanelQuotaTableBad, reason, number, static_cast<int32_t>(record));
  return false;
}

// A chained text from its first record under that record's shareable lock;
// false when a record is of another kind, lies past the end of the file or
// comes round again.
bool run_read(QdtHandle& h, uint32_t first, uint16_t kind, uint16_t more, std::string& text) {
  RecordLock lock = h.network ? RecordLock::shareable(h.channel, first, kQuotaLock) : RecordLock();
  text.clear();
  std::unordered_set<uint32_t> seen;
  Record rec;
  for (uint32_t r = first; r != 0; r = le_u32(rec.data(), kRunLink)) {
    if (!seen.insert(r).second || !qdt_record_get(h, r, rec) || le_u16(rec.data(), 0) != (r == first ? kind : more))
      return false;
    text.append(rec.begin() + kRunText, rec.end());
  }
  return true;
}

// The records of a run from its first one (of those kinds), in order.
std::vector<uint32_t> run_records(QdtHandle& h, uint32_t first, uint16_t kind, uint16_t more) {
  std::vector<uint32_t> out;
  std::unordered_set<uint32_t> seen;
  Record rec;
  for (uint32_t r = first; r != 0 && seen.insert(r).second && qdt_record_get(h, r, rec) &&
                           le_u16(rec.data(), 0) == (r == first ? kind : more);
       r = le_u32(rec.data(), kRunLink))
    out.push_back(r);
  return out;
}

// Writes text as the run that begins at first: its old records reused as
// far as they go, more allocated, the rest freed. The first record's bytes
// 2 to 11 (its chain links) stay.
void run_write(QdtHandle& h, uint32_t first, uint16_t kind, uint16_t more, std::string_view text) {
  std::vector<uint32_t> records = run_records(h, first, kind, more);
  if (records.empty()) records.push_back(first);
  size_t chunk = static_cast<size_t>(h.length - kRunText);
  size_t needed = std::max<size_t>(1, (text.size() + chunk - 1) / chunk);
  while (records.size() < needed) records.push_back(qdt_put_new(h));
  for (size_t i = needed; i < records.size(); ++i) qdt_free_record(h, records[i]);
  records.resize(needed);
  for (size_t i = 0; i < needed; ++i) {
    Record rec(static_cast<size_t>(h.length), 0);
    if (i == 0) qdt_record_get(h, first, rec);
    le_put_u16(rec.data(), 0, i == 0 ? kind : more);
    if (i > 0) le_put_u32(rec.data(), kRunBack, records[i - 1]);
    le_put_u32(rec.data(), kRunLink, i + 1 < needed ? records[i + 1] : 0);
    std::fill(rec.begin() + kRunText, rec.end(), 0);
    std::string_view part = i * chunk < text.size() ? text.substr(i * chunk, chunk) : std::string_view{};
    std::copy(part.begin(), part.end(), rec.begin() + kRunText);
    qdt_record_put(h, records[i], rec);
  }
}

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The level conditions of a list: its first count NUL-ended texts. The
// records' zero padding after the last condition holds none (else a list
// short of conditions would read as ending in empty ones).
bool level_conditions(const std::string& text, size_t count, std::vector<std::string>& out) {
  out.clear();
  size_t last = text.find_last_not_of('\0');
  size_t used = last == std::string::npos ? 0 : last + 2;
  for (size_t at = 0; out.size() < count;) {
    size_t end = text.find('\0', at);
    if (end == std::string::npos || end >= used) return false;
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

// The table's dimensions and slots from its text, checked against each
// other.
bool table_fields(const std::string& text, QuotaTable& t) {
  if (text.size() < kTableSlots + kTableSlotSize) return refuse(t.record, 0, kShortText);
  const unsigned char* b = bytes(text);
  t.number = le_u16(b, 0);
  uint16_t dims = le_u16(b, kTableDimensions);
  if (dims < 1 || dims > kTableMaxDimensions) return refuse(t.record, t.number, kBadDimensions);
  size_t product = 1;
  for (size_t d = 0; d < dims; ++d) {
    uint16_t n = le_u16(b, kTableLevels + 6 * d);
    if (n == 0) return refuse(t.record, t.number, kNoLevels);
    product *= n;
    if (product > kMaxCells) return refuse(t.record, t.number, kBadCellCount);
    t.levels.push_back(n);
    t.level_lists.push_back(le_u32(b, kTableLevels + 6 * d + 2));
  }
  if (product != le_u16(b, kTableCells)) return refuse(t.record, t.number, kBadCellCount);
  if (text.size() < kTableSlots + kTableSlotSize * (product + 1)) return refuse(t.record, t.number, kShortText);
  for (size_t i = 0; i < product; ++i) {
    size_t at = kTableSlots + kTableSlotSize * i;
    t.slots.push_back({le_u32(b, at), le_u16(b, at + 4)});
  }
  return true;
}

char and_char() {
  if (!filter_state().ops_loaded) filter_ops_load();
  return filter_state().ops.and_c;
}

// A level condition as one part of a joined condition: bracketed when it
// holds an OR, which would otherwise bind only its last part to the next
// level's condition.
std::string level_part(std::string_view condition) {
  if (!filter_state().ops_loaded) filter_ops_load();
  if (condition.find(filter_state().ops.or_c) == std::string_view::npos) return std::string(condition);
  return "(" + std::string(condition) + ")";
}

std::string join(std::string_view prefix, std::string_view condition) {
  if (condition.empty()) return std::string(prefix);
  if (prefix.empty()) return level_part(condition);
  return std::string(prefix) + and_char() + level_part(condition);
}

int match_from(const QuotaTable& t, const Tester& tester, int index, size_t d, const std::string& prefix) {
  if (d == t.levels.size()) return t.slots[static_cast<size_t>(index)].record ? index : -1;
  if (d > 0) index *= t.levels[d];
  for (const std::string& level : t.conditions[d]) {
    std::string joined = join(prefix, level);
    // A level that does not parse is reported alone, and matches nothing.
    if (tester.parses(level, kPanelQuotaTableCondition, t.number) &&
        tester.holds(joined, kPanelQuotaTableCondition, t.number)) {
      int found = match_from(t, tester, index, d + 1, joined);
      if (found != -1) return found;
    }
    ++index;
  }
  return -1;
}

}  // namespace

bool quota_table_read(QdtHandle& h, uint32_t record, QuotaTable& table) {
  QuotaTable t;
  t.record = record;
  Record first;
  if (!qdt_record_get(h, record, first) || le_u16(first.data(), 0) != kQdtQuotaTable)
    return refuse(record, 0, kNotTable);
  t.next = le_u32(first.data(), kCellNext);
  t.back = le_u32(first.data(), kCellBack);
  std::string text;
  if (!run_read(h, record, kQdtQuotaTable, kTableMore, text)) return refuse(record, 0, kBadRun);
  if (!table_fields(text, t)) return false;
  for (size_t d = 0; d < t.levels.size(); ++d) {
    std::string list;
    t.conditions.emplace_back();
    if (!run_read(h, t.level_lists[d], kLevelList, kLevelMore, list)) return refuse(record, t.number, kBadLevelList);
    if (!level_conditions(list, t.levels[d], t.conditions.back())) return refuse(record, t.number, kFewConditions);
  }
  table = std::move(t);
  return true;
}

namespace quota_detail {

void table_walk(QdtHandle& h, uint32_t head, const std::function<void(const QuotaTable&)>& visit) {
  std::unordered_set<uint32_t> seen;
  Record rec;
  for (uint32_t r = head; r != 0 && seen.insert(r).second; r = le_u32(rec.data(), kCellNext)) {
    QuotaTable t;
    if (quota_table_read(h, r, t)) visit(t);
    // A refused table is passed over; the chain goes on from its first record.
    if (!qdt_record_get(h, r, rec) || le_u16(rec.data(), 0) != kQdtQuotaTable) return;
  }
}

int table_match(const QuotaTable& t, const Tester& tester) { return match_from(t, tester, 0, 0, ""); }

}  // namespace quota_detail

namespace {

// The level of each dimension in cell index i.
std::vector<size_t> levels_of(const std::vector<std::vector<std::string>>& levels, size_t i) {
  std::vector<size_t> out(levels.size());
  for (size_t d = levels.size(); d-- > 0;) {
    out[d] = i % levels[d].size();
    i /= levels[d].size();
  }
  return out;
}

uint32_t level_list_write(QdtHandle& h, uint32_t table, const std::vector<std::string>& conditions) {
  uint32_t first = qdt_put_new(h);
  Record rec(static_cast<size_t>(h.length), 0);
  le_put_u32(rec.data(), kRunBack, table);
  qdt_record_put(h, first, rec);
  std::string text;
  for (const std::string& c : conditions) text += c + '\0';
  run_write(h, first, kLevelList, kLevelMore, text);
  return first;
}

}  // namespace

namespace quota_detail {

size_t table_cells(const std::vector<std::vector<std::string>>& levels) {
  if (levels.empty() || levels.size() > kTableMaxDimensions) return 0;
  size_t cells = 1;
  for (const std::vector<std::string>& l : levels) {
    cells *= l.size();
    if (cells == 0 || cells > kMaxCells || l.back().empty()) return 0;
  }
  return cells;
}

std::vector<std::string> condition_parts(std::string_view condition) {
  std::vector<std::string> parts;
  char sep = and_char();
  int depth = 0;
  bool quoted = false;
  std::string part;
  auto done = [&] {
    // A part bracketed whole loses its brackets: joining brackets it again.
    if (part.size() >= 2 && part.front() == '(' && part.back() == ')') {
      int d = 0;
      size_t closes = 0;
      for (size_t i = 0; i < part.size() && !closes; ++i) {
        d += part[i] == '(' ? 1 : part[i] == ')' ? -1 : 0;
        if (d == 0) closes = i;
      }
      if (closes == part.size() - 1) part = part.substr(1, part.size() - 2);
    }
    parts.push_back(part);
    part.clear();
  };
  for (char c : condition) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    if (!quoted && c == ')') --depth;
    if (!quoted && depth == 0 && c == sep) {
      done();
      continue;
    }
    part += c;
  }
  done();
  return parts;
}

std::string condition_joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out = join(out, p);
  return out;
}

uint32_t table_write(QdtHandle& h, int kind, uint16_t number, const std::vector<std::vector<std::string>>& levels,
                     const std::function<TableSlotMade(size_t, const std::string&, uint32_t)>& cell) {
  size_t cells = table_cells(levels);
  if (cells == 0 || number < 1 || number > kTableMaxNumber) return 0;
  uint32_t first = qdt_put_new(h);
  std::string text(kTableSlots + kTableSlotSize * (cells + 1), '\0');
  unsigned char* b = reinterpret_cast<unsigned char*>(text.data());
  le_put_u16(b, 0, number);
  le_put_u16(b, kTableDimensions, static_cast<uint16_t>(levels.size()));
  le_put_u16(b, kTableCells, static_cast<uint16_t>(cells));
  for (size_t d = 0; d < levels.size(); ++d) {
    le_put_u16(b, kTableLevels + 6 * d, static_cast<uint16_t>(levels[d].size()));
    le_put_u32(b, kTableLevels + 6 * d + 2, level_list_write(h, first, levels[d]));
  }
  for (size_t i = 0; i < cells; ++i) {
    std::string condition;
    std::vector<size_t> at = levels_of(levels, i);
    for (size_t d = 0; d < levels.size(); ++d) condition = join(condition, levels[d][at[d]]);
    TableSlotMade made = cell(i, condition, first);
    le_put_u32(b, kTableSlots + kTableSlotSize * i, made.record);
    le_put_u16(b, kTableSlots + kTableSlotSize * i + 4, made.number);
  }
  run_write(h, first, kQdtQuotaTable, kTableMore, text);
  chain_append(h, kind, true, first);
  return first;
}

}  // namespace quota_detail

uint32_t quota_table_add(QdtHandle& h, int kind, uint16_t number,
                         const std::vector<std::vector<std::string>>& levels, int32_t target) {
  size_t cells = table_cells(levels);
  if (cells == 0 || number < 1 || number > kTableMaxNumber) return 0;
  RecordLock lock = change_lock(h);
  Transaction tr(-1);
  int base = highest_cell(h);
  if (base + cells > kMaxCells) return 0;
  return table_write(h, kind, number, levels, [&](size_t i, const std::string& condition, uint32_t first) {
    uint16_t cell = static_cast<uint16_t>(base + 1 + i);
    return TableSlotMade{new_cell(h, cell, number, first, condition, target), cell};
  });
}

}  // namespace zq
