/*
 * Moves table cells between the results files and one matrix in the shared print state. A set's
 * directory is read first; print_table_load then finds a table's file, checks it and sets the
 * table's shape. Only after that can cells be loaded, combined with another table or stored, since
 * these steps take the shape and the file position from the table loaded last. print_table_run
 * chains them: the first table fills the matrix, and further tables or a constant are applied to
 * it cell by cell. Totals are formed in memory and not written back.
 */
#include "tab/print/print_load.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/files/paths.h"
#include "shell/core/jobs.h"
#include "shell/panels/panel_calls.h"
#include "tab/engine/results.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

uint16_t word_of(const std::string& b, size_t at) {
  return at + 1 < b.size() ? static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8) : 0;
}

int32_t long_of(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | (at + static_cast<size_t>(k) < b.size() ? static_cast<uint8_t>(b[at + static_cast<size_t>(k)]) : 0);
  return static_cast<int32_t>(v);
}

// Opens results file f (0-based): its bytes and header, checked against
// its size and the directory. Empty when opened, else what is wrong.
std::string open_results_file(int f) {
  TablePrintState& s = table_print();
  PrintResultsFile& o = s.open;
  // The open file is known by its number alone, so a change of set has to reset it, as
  // print_directory_load does.
  if (o.number == f) return {};
  o = PrintResultsFile{};
  o.path = results_path(s.results_base, f);
  if (!read_whole_file(o.path, o.bytes) || o.bytes.size() < static_cast<size_t>(kResultsRecord))
    return o.path + ": no results file";
  if (o.bytes.size() % kResultsRecord) return o.path + ": the file is cut short";
  o.tables = word_of(o.bytes, 0);
  if (o.tables != s.files[static_cast<size_t>(f)].second) return o.path + ": its tables are not the directory's";
  int32_t count = long_of(o.bytes, 4);
  size_t at = 8, rec = 0;
  for (int t = 0; t < o.tables; ++t) {
    // Offsets fill a header record up to byte 252: starting at byte 8 the first record takes 61, a
    // later one 63, so the offset of a 62nd table stands at the start of the second record.
    if (at + 4 > 252) at = 0, ++rec;
    o.offsets.push_back(long_of(o.bytes, rec * kResultsRecord + at));
    at += 4;
  }
  o.offsets.push_back(count);
  for (size_t t = 0; t + 1 < o.offsets.size(); ++t)
    if (o.offsets[t] < 0 || o.offsets[t] > o.offsets[t + 1]) return o.path + ": its header's cell offsets are damaged";
  o.first_text = rec + 1;
  // The cells take whole records, rounded up: at 31 to a record, 32 cells need (32 + 30) / 31 = 2.
  size_t records = o.first_text + static_cast<size_t>(o.tables) + (static_cast<size_t>(count) + kCellsPerRecord - 1) / kCellsPerRecord;
  if (o.bytes.size() < records * kResultsRecord) return o.path + ": its cells end early";
  o.number = f;
  return {};
}

// The code count of a question as the directory gives it (1 for the total).
int code_count_of(int question) {
  const TablePrintState& s = table_print();
  if (question == s.questions + 1) return 1;
  return question > 0 && question < static_cast<int>(s.widths.size()) ? s.widths[static_cast<size_t>(question)] : 0;
}

// The loaded table's shape: A and D of its cells.
void table_shape(const std::string& text) {
  TablePrintState& s = table_print();
  TableEntry t = table_entry_of(text, true);
  s.across = t.across;
  s.down = t.down;
  s.cells_per_code = text.size() > 2 && text[static_cast<size_t>(vt_field_col(2))] == 'X' ? 4 : 1;
  s.across_codes = code_count_of(t.across);
  s.down_codes = code_count_of(t.down);
  int sa = tab_subgroups_register(t.across) ? tab_subgroup_count(t.across) : 0;
  int sd = tab_subgroups_register(t.down) ? tab_subgroup_count(t.down) : 0;
  StatCounts c = tab_stat_count(t.stats);
  if (c.across == 0) sa = 0;
  if (c.down == 0) sd = 0;
  // The codes take one place more than their count, and a total follows: without statistics, 3
  // across codes at 1 cell each give 4 + 1 = 5 arrays, and 4 down codes give 4 + 2 = 6 cells.
  s.rows = (sa + 1) * c.across + (s.across_codes + 1) * s.cells_per_code + 1;
  s.cols = (sd + 1) * c.down + s.down_codes + 2;
}

}  // namespace

std::string print_directory_load() {
  TablePrintState& s = table_print();
  if (s.results_base.empty()) s.results_base = results_base();
  s.open = PrintResultsFile{};
  ResultsSet set;
  if (std::string why = results_directory_read(s.results_base, set); !why.empty()) return why;
  s.questions = set.questions;
  s.label_count = set.highest_label;
  s.files = std::move(set.files);
  s.widths = std::move(set.widths);
  s.directory_labels = std::move(set.labels);
  return {};
}

std::string print_results_switch(const std::string& base) {
  table_print().results_base = base;
  return print_directory_load();
}

std::string print_results_base(const std::string& name) {
  if (!job_name_valid(name)) return {};
  std::string own = results_base();
  size_t slash = own.find_last_of('/');
  return own.substr(0, slash == std::string::npos ? 0 : slash + 1) + name + ".";
}

bool print_results_use(const std::string& base) {
  const TablePrintState& s = table_print();
  if (s.results_base == base && !s.files.empty()) return true;
  if (std::string why = print_results_switch(base); !why.empty()) {
    // The set is not taken: no table is found in it.
    table_print().files.clear();
    tab_say(kPanelPrintNoResults, {why});
    return false;
  }
  return true;
}

int print_table_load(int number) {
  TablePrintState& s = table_print();
  // A file's pair is the count of tables before it and its own count. With pairs (0, 5) and (5,
  // 3), table 7 is past the first file (5 < 7) and has index 7 - 5 - 1 = 1 in the second.
  int f = 0;
  while (f < static_cast<int>(s.files.size()) && s.files[static_cast<size_t>(f)].first + s.files[static_cast<size_t>(f)].second < number) ++f;
  if (number < 1 || f >= static_cast<int>(s.files.size())) {
    tab_say(kPanelPrintNoSuchTable, {number});
    s.table_missing = true;
    return 1;
  }
  if (std::string why = open_results_file(f); !why.empty()) {
    tab_say(kPanelPrintTableUnread, {why, number});
    return -1;
  }
  const PrintResultsFile& o = s.open;
  int index = number - s.files[static_cast<size_t>(f)].first - 1;
  std::string text = o.bytes.substr((o.first_text + static_cast<size_t>(index)) * kResultsRecord, kResultsRecord - 1);
  text.erase(text.find_last_not_of(' ') + 1);
  size_t least = static_cast<size_t>(vt_field_col(11));
  if (text.size() < least) text.resize(least, ' ');
  table_shape(text);
  int32_t cells = o.offsets[static_cast<size_t>(index) + 1] - o.offsets[static_cast<size_t>(index)];
  // This match keeps the cell reader inside the file, as it checks no bounds of its own.
  if (static_cast<int64_t>(cells) != static_cast<int64_t>(s.rows) * s.cols) {
    tab_say(kPanelPrintCellCount, {o.path, number, static_cast<long>(cells), static_cast<long>(s.rows) * s.cols});
    return -1;
  }
  s.table = number;
  s.table_text = text;
  return 0;
}

namespace {

// Reads the loaded table's cells in order, 31 to a record.
struct CellReader {
  const char* at;
  int32_t k;
  explicit CellReader(int32_t first) {
    const PrintResultsFile& o = table_print().open;
    k = first;
    size_t cells_at = (o.first_text + static_cast<size_t>(o.tables)) * kResultsRecord;
    at = cells_at < o.bytes.size() ? o.bytes.data() + cells_at : nullptr;
  }
  double next() {
    double v = 0;
    if (!at) return v;
    // The cells of all the file's tables are numbered in one run: cell 40 is in record 40 / 31 = 1
    // at byte 9 * 8 = 72. memcpy is used because the bytes need not be aligned for a double.
    std::memcpy(&v, at + static_cast<size_t>(k / kCellsPerRecord) * kResultsRecord + static_cast<size_t>(k % kCellsPerRecord) * 8, 8);
    ++k;
    return v;
  }
};

int32_t table_offset() {
  const TablePrintState& s = table_print();
  int f = s.open.number;
  return s.open.offsets[static_cast<size_t>(s.table - s.files[static_cast<size_t>(f)].first - 1)];
}

bool matrix_fits(int other) {
  TablePrintState& s = table_print();
  if (s.matrix.arrays == s.rows + 1 && s.matrix.cells == s.cols + 1) return true;
  tab_say(kPanelPrintShapesDiffer, {s.table, other});
  return false;
}

// The totals: the across codes into the across total, then each array's
// down codes into its down total (a 'U' table leaves its last code out).
void form_totals() {
  TablePrintState& s = table_print();
  PrintMatrix& m = s.matrix;
  bool u = s.table_text.size() > static_cast<size_t>(vt_field_col(8)) && s.table_text[static_cast<size_t>(vt_field_col(8))] == 'U';
  // The last array of the codes: 3 codes at 4 cells give 4 * 4 - 1 = 15, and the total is array
  // 16. across_codes keeps this value, so the step must not be repeated until a table load has set
  // the code count again.
  int na = (s.across_codes + 1) * s.cells_per_code - 1;
  s.across_codes = na;
  double* total = m.array(na + 1);
  for (int a = 0; a <= (u ? na - 1 : na); ++a)
    for (int i = 1; i < m.cells; ++i) total[i] += m.array(a)[i];
  int nd = s.down_codes;
  // This loop comes second so that the across total, by now summed, gets its own down total as
  // well.
  for (int a = 0; a < s.rows; ++a) {
    if (u && a == na) continue;
    double* arr = m.array(a);
    for (int i = 1; i <= nd + 1; ++i) arr[nd + 2] += arr[i];
  }
}

}  // namespace

bool print_cells_load() {
  TablePrintState& s = table_print();
  PrintMatrix& m = s.matrix;
  if (m.empty()) {
    // One array more than the file has, for the running sums of print_cells_combine, and one cell
    // more, so that the file's cells count from 1 and cell 0 stays 0.
    m.arrays = s.rows + 1;
    m.cells = s.cols + 1;
    try {
      m.block.assign(static_cast<size_t>(m.arrays) * static_cast<size_t>(m.cells), 0.0);
    } catch (const std::bad_alloc&) {
      m = PrintMatrix{};
      tab_say(kPanelPrintNoMemory, {s.table});
      return false;
    }
  } else if (!matrix_fits(s.table)) {
    return false;
  }
  CellReader r(table_offset());
  for (int a = 0; a < m.arrays; ++a) {
    double* arr = m.array(a);
    arr[0] = 0;
    for (int i = 1; i < m.cells; ++i) arr[i] = a < s.rows ? r.next() : 0.0;
  }
  form_totals();
  return true;
}

bool print_cells_combine(char op, bool use_value, double value, bool skip_totals, bool also_down_total, int first_table) {
  TablePrintState& s = table_print();
  PrintMatrix& m = s.matrix;
  if (!use_value && !matrix_fits(first_table)) return false;
  // Loading this table has set across_codes back to a code count. With a constant no table was
  // loaded after form_totals, and the value is already the last array.
  if (!use_value) s.across_codes = (s.across_codes + 1) * s.cells_per_code - 1;
  int na = s.across_codes, nd = s.down_codes;
  CellReader r(use_value ? 0 : table_offset());
  double* sums = m.array(m.arrays - 1);
  for (int j = 0; j < m.arrays - 1; ++j) {
    double column = 0;
    double* arr = m.array(j);
    for (int i = 1; i < m.cells; ++i) {
      // Read before a cell can be skipped below: the reader only steps forward, and a missed read
      // would shift the cells after it.
      double v = use_value ? value : r.next();
      if (j == 0) sums[i] = v;
      else if (j <= na) sums[i] += v;
      // The totals combine with the source's totals; a constant that
      // multiplies or divides scales them as it scales every cell.
      bool scale = use_value && (op == '*' || op == '/');
      // The file's own total cells give way to sums of the cells gone through so far. An added
      // constant is summed in the same way: 2 added to arrays 0 to 3 adds 8 to the across total.
      if (j == na + 1 && !scale) v = sums[i];
      if (i == nd + 2 && !scale) v = column;
      // Leaves the arrays and cells after the totals as they are; also_down_total spares the down
      // total too, but not the across total.
      if (skip_totals && (j > na + 1 || i > (also_down_total ? nd + 1 : nd + 2))) continue;
      column += v;
      switch (op) {
        case '*': arr[i] *= v; break;
        case '/': arr[i] = v == 0 ? 0 : arr[i] / v; break;
        case '+': arr[i] += v; break;
        case '-': arr[i] -= v; break;
        default: break;
      }
    }
  }
  return true;
}

bool print_cells_store(int source) {
  TablePrintState& s = table_print();
  const PrintMatrix& m = s.matrix;
  if (m.empty() || !matrix_fits(source)) return false;
  PrintResultsFile& o = s.open;
  int total = (s.across_codes + 1) * s.cells_per_code;
  int down_total = s.down_codes + 2;
  size_t cells_at = (o.first_text + static_cast<size_t>(o.tables)) * kResultsRecord;
  // The change is made in a copy, so that the open file's bytes stay as they were when the write
  // fails.
  std::string bytes = o.bytes;
  int32_t k = table_offset();
  for (int a = 0; a < s.rows; ++a) {
    for (int i = 1; i <= s.cols; ++i, ++k) {
      // Totals are passed over because loading adds the codes onto what the file has there, and a
      // stored total would be counted twice. k still steps on.
      if (a == total || i == down_total) continue;
      size_t at = cells_at + static_cast<size_t>(k / kCellsPerRecord) * kResultsRecord + static_cast<size_t>(k % kCellsPerRecord) * 8;
      std::memcpy(bytes.data() + at, m.array(a) + i, 8);
    }
  }
  if (replace_file(o.path, bytes) != 0) {
    tab_say(kPanelPrintOutputFailed, {o.path});
    return false;
  }
  o.bytes = std::move(bytes);
  return true;
}

namespace {

// The loaded table's text and questions, kept over the tables combined
// into it (the shape is the same, or they were refused).
struct FirstTable {
  int table, across, down;
  std::string text;
  FirstTable() : table(table_print().table), across(table_print().across), down(table_print().down), text(table_print().table_text) {}
  // The open file may now be another table's, so the file's cells cannot be located again before
  // the next print_table_load.
  void restore() const {
    TablePrintState& s = table_print();
    s.table = table;
    s.across = across;
    s.down = down;
    s.table_text = text;
  }
};

bool combine_tables(const PrintRun& r) {
  if (r.use_value) return print_cells_combine(r.op, true, r.value, r.skip_totals, r.also_down_total, r.first);
  // With first 3 and last 6, '+' takes in tables 4, 5 and 6, while '/' divides by 6 alone. With
  // once, last is the one table used and may lie below first, as in 4 - 2.
  int from = r.once ? r.last : r.op == '/' ? std::max(r.first + 1, r.last) : r.first + 1;
  for (int t = from; t <= r.last; ++t) {
    if (print_table_load(t) != 0 || !print_cells_combine(r.op, false, 0, r.skip_totals, r.also_down_total, r.first)) return false;
  }
  return true;
}

}  // namespace

bool print_table_run(const PrintRun& r) {
  bool second = !r.second_set.empty();
  if (second && !print_results_use(r.own_set)) return false;
  if (print_table_load(r.first) != 0 || !print_cells_load()) return false;
  if (r.op != '*' && r.op != '/' && r.op != '+' && r.op != '-') return true;
  FirstTable first;
  bool ok = (!second || r.use_value || print_results_use(r.second_set)) && combine_tables(r);
  // Done after a failure too, so that the run ends in the set of the first table.
  if (second && !print_results_use(r.own_set)) ok = false;
  first.restore();
  return ok;
}

// The next load can then size the matrix for its own table; a matrix still held accepts only a
// table of the same shape.
void print_matrix_free() { table_print().matrix = PrintMatrix{}; }

double print_cell(int a, int i) {
  const PrintMatrix& m = table_print().matrix;
  if (m.empty() || a < 0 || a >= m.arrays || i < 0 || i >= m.cells) return 0;
  return m.array(a)[i];
}

}  // namespace zq
