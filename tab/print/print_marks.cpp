/*
 * Forms one text line of significance marks for a matrix row, from the loaded matrix and the table
 * print state, which it reads and leaves unchanged. The entry point takes each shown column
 * through either the letter or the marker form. Both get their figures through share_of and their
 * z from z_of, and end as a cell padded on the left to the column width. The matrix must be loaded
 * first, since cells and bases are read straight from it.
 */
#include "tab/print/print_marks.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "spec/questionnaire/qrec.h"
#include "tab/print/print_control.h"
#include "tab/print/print_load.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

constexpr double kLeastBase = 30;
constexpr double kDefaultLetterZ = 1.96;
// Indexed by level: 0 is blank, 1 to 3 are higher, and a lower share adds 3, so level 2 becomes 5,
// " -- ".
const char* const kMarkers[7] = {"    ", "  + ", " ++ ", "+++ ", "  - ", " -- ", "--- "};

TablePrintState& T() { return table_print(); }

// The down index of base row k (1 the first, 0 the first too): the rows
// after the total row, each followed by a row for each group of the row
// question; a table without them takes its total row.
int base_index(int k) {
  const TablePrintState& s = T();
  int total = s.down_codes + 2, last = s.matrix.cells - 1;
  int groups = tab_subgroups_register(s.down) ? tab_subgroup_count(s.down) : 0;
  // With 5 down codes and 2 groups the total is at 7, base 1 at 8 and base 2 at 11.
  int at = total + 1 + (std::max(1, k) - 1) * (groups + 1);
  return at <= last ? at : total;
}

// A column's figures for the test: its cell in the row, its base and its
// first base.
struct Share {
  // Shares are a / n, on the base chosen for the test; u, the first base, gives the sample size
  // for the variance and the minimum of 30.
  double a = 0, n = 0, u = 0;
};

Share share_of(int array, int row) {
  return {print_cell(array, row), print_cell(array, base_index(T().significance_base)), print_cell(array, base_index(0))};
}

// The column question's groups of codes: its subgroups, else all its codes.
std::vector<std::pair<int, int>> code_groups() {
  const TablePrintState& s = T();
  if (int k = tab_subgroups_register(s.across); k > 0) return tab_spec().subgroups[static_cast<size_t>(k - 1)].ranges;
  return {{0, s.across_codes}};
}

// A code outside every range shares no group, not even with itself, unless option 81 is on.
bool same_group(int a, int b) {
  if (print_option(81)) return true;
  for (const auto& [low, high] : code_groups())
    if (a >= low && a <= high && b >= low && b <= high) return true;
  return false;
}

// The pooled p sets the variance: 0.5 against 0.4, pooled 0.45, with 100 in each gives about 1.42.
// A pooled share of 0 or 1 has no variance and gives 0.
double z_of(double p1, double p2, double p, double u1, double u2) {
  if (p >= 1) return 0;
  double var = p * (1 - p) * (1 / u1 + 1 / u2);
  return var > 0 ? (p1 - p2) / std::sqrt(var) : 0;
}

std::string right(const std::string& text, int width) {
  std::string t = text.substr(0, static_cast<size_t>(std::max(0, width)));
  return std::string(static_cast<size_t>(width) - t.size(), ' ') + t;
}

// The marker of column c against the rest of the table (or of its group).
std::string marker_cell(const std::vector<PrintColumn>& cols, size_t c, int row, int width) {
  const TablePrintState& s = T();
  int total = s.across_codes + 1;
  if (print_cell(total, s.down_codes + 2) == 0) return std::string(static_cast<size_t>(width), ' ');
  Share own = share_of(cols[c].array, row);
  Share ref = share_of(total, row);
  if (print_option(52) && cols[c].code >= 0) {
    // The group's sum includes the column itself, as the table total does, because the test below
    // subtracts it from either.
    ref = Share{};
    for (const PrintColumn& m : cols)
      if (m.code >= 0 && same_group(m.code, cols[c].code)) {
        Share x = share_of(m.array, row);
        ref.a += x.a, ref.n += x.n, ref.u += x.u;
      }
  }
  if (ref.a == 0) return std::string(static_cast<size_t>(width), ' ');
  int level = 0;
  // The base counts are tested before the divisions below. With 30 of 100 in the column and 80 of
  // 400 in the reference, 0.30 is compared with 50 / 300.
  if (own.u >= kLeastBase && ref.u - own.u >= kLeastBase && ref.n - own.n > 0 && own.n > 0) {
    double z = z_of(own.a / own.n, (ref.a - own.a) / (ref.n - own.n), ref.a / ref.n, ref.u - own.u, own.u);
    double az = std::fabs(z);
    level = az >= s.significance[0] ? 3 : az >= s.significance[1] ? 2 : az >= s.significance[2] ? 1 : 0;
    if (level > 0 && z < 0) level += 3;
  }
  return right(kMarkers[level], width);
}

// A column's letter and the letters it is tested against.
std::string column_letters(int code) {
  if (code < 0) return {};
  for (const QuestionCode& q : question_codes(T().across))
    if (q.code == code) return q.marks;
  return {};
}

std::string letter_cell(const std::vector<PrintColumn>& cols, size_t c, int row, int width) {
  const TablePrintState& s = T();
  std::string own = column_letters(cols[c].code);
  if (own.size() < 2 || print_cell(s.across_codes + 1, s.down_codes + 2) == 0) return std::string(static_cast<size_t>(width), ' ');
  double threshold = s.z_threshold > 0 ? s.z_threshold : kDefaultLetterZ;
  Share x = share_of(cols[c].array, row);
  std::string result;
  for (const PrintColumn& m : cols) {
    if (m.code < 0 || m.code == cols[c].code || !same_group(m.code, cols[c].code)) continue;
    std::string theirs = column_letters(m.code);
    // The search starts at 1 to pass over the column's own letter.
    if (theirs.empty() || own.find(theirs[0], 1) == std::string::npos) continue;
    Share y = share_of(m.array, row);
    if (x.a + y.a == 0 || y.n == 0 || x.n == 0 || x.u < kLeastBase || y.u < kLeastBase) continue;
    double z = z_of(x.a / x.n, y.a / y.n, (x.a + y.a) / (x.n + y.n), x.u, y.u);
    if (z >= threshold) result += theirs[0];
  }
  // Shortening finds only neighbouring letters, so the sort must come first.
  std::sort(result.begin(), result.end());
  result = significance_letters_short(result);
  // One place stays blank to part the columns: at width 6, "ABDEGH" becomes "ABDE*".
  if (static_cast<int>(result.size()) > width - 1) result = result.substr(0, static_cast<size_t>(std::max(0, width - 2))) + "*";
  return right(result, width);
}

}  // namespace

std::string significance_letters_short(const std::string& letters) {
  std::string out;
  for (size_t k = 0; k < letters.size();) {
    size_t end = k;
    while (end + 1 < letters.size() && letters[end + 1] == letters[end] + 1) ++end;
    // Two letters in sequence stay as they are, since shortening them would save nothing.
    if (end - k >= 2) {
      out += letters[k];
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(letters[end])));
    } else {
      out += letters.substr(k, end - k + 1);
    }
    k = end + 1;
  }
  return out;
}

// All the columns are passed along with the shown ones, because a column may be tested against one
// outside the panel.
std::string print_significance_cells(const std::vector<PrintColumn>& columns, const std::vector<size_t>& shown, int row) {
  int width = print_column_width();
  std::string out;
  for (size_t c : shown)
    out += print_option(57) ? letter_cell(columns, c, row, width) : marker_cell(columns, c, row, width);
  return out;
}

}  // namespace zq
