/*
 * Computes and prints the statistics rows that end a table panel, reading the table's finished
 * cells. print_statistics goes over the items twice: first to see whether there is a statistic at
 * all, then to print a line for each one. In between, accumulate makes a single pass over the
 * matrix and leaves scores, column sums and column groups in a Work, which the item functions then
 * only read. Sums cover the whole table, while only the panel's columns are printed. The loaded
 * table and the print options are shared state from table_print and print_option, so the table
 * must stay loaded throughout.
 */
#include "tab/print/print_stats.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"
#include "tab/print/print_control.h"
#include "tab/print/print_load.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

// Large factor values are signals, not scores: above 1e28 the row is left out, above 1e31 the
// factor group has ended. kTiny is the size below which a count or chi-square is taken as zero.
constexpr double kExcluded = 1e28, kGroupEnd = 1e31, kTiny = 1e-5;
constexpr int kMsgStatLabels = 6917;  // the labels of the mode, minimum and maximum

TablePrintState& T() { return table_print(); }

// ---- Probabilities ----

// The regularised upper incomplete gamma function Q(a, x): the series of
// P below a + 1, the continued fraction (modified Lentz) above it.
double gamma_q(double a, double x) {
  if (x <= 0) return 1;
  // x^a * e^-x / Gamma(a), built from logarithms because the separate powers and the gamma
  // function would overflow for large a.
  double front = std::exp(-x + a * std::log(x) - std::lgamma(a));
  if (x < a + 1) {
    double ap = a, term = 1 / a, sum = term;
    for (int n = 0; n < 10000 && std::fabs(term) > std::fabs(sum) * 1e-16; ++n) {
      ap += 1;
      term *= x / ap;
      sum += term;
    }
    // Rounding can carry the product slightly past 1, so the result is held at 0 or above.
    return std::max(0.0, 1 - sum * front);
  }
  constexpr double kFloor = 1e-300;
  double b = x + 1 - a, c = 1 / kFloor, d = 1 / b, h = d;
  for (int i = 1; i < 10000; ++i) {
    double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    // Lentz's method divides by d and c in turn; a value near zero is replaced by the floor so
    // that neither division blows up.
    if (std::fabs(d) < kFloor) d = kFloor;
    c = b + an / c;
    if (std::fabs(c) < kFloor) c = kFloor;
    d = 1 / d;
    double step = d * c;
    h *= step;
    if (std::fabs(step - 1) < 1e-16) break;
  }
  return front * h;
}

// The continued fraction of the regularised incomplete beta function.
double beta_fraction(double a, double b, double x) {
  // Each turn of the loop applies two terms of the fraction, the even one and then the odd one.
  // Only the odd step is tested for convergence.
  constexpr double kFloor = 1e-300;
  double qab = a + b, qap = a + 1, qam = a - 1, c = 1, d = 1 - qab * x / qap;
  if (std::fabs(d) < kFloor) d = kFloor;
  d = 1 / d;
  double h = d;
  for (int m = 1; m < 10000; ++m) {
    int m2 = 2 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < kFloor) d = kFloor;
    c = 1 + aa / c;
    if (std::fabs(c) < kFloor) c = kFloor;
    d = 1 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < kFloor) d = kFloor;
    c = 1 + aa / c;
    if (std::fabs(c) < kFloor) c = kFloor;
    d = 1 / d;
    double step = d * c;
    h *= step;
    if (std::fabs(step - 1) < 1e-16) break;
  }
  return h;
}

// I_x(a, b).
double beta_i(double a, double b, double x) {
  // The two ends are answered here because the logarithms below are infinite at 0 and 1.
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
  // The fraction converges quickly only for x below this point. Above it the symmetry I_x(a, b) =
  // 1 - I_(1-x)(b, a) moves the work to the quick side.
  if (x < (a + 1) / (a + b + 2)) return front * beta_fraction(a, b, x) / a;
  return 1 - front * beta_fraction(b, a, 1 - x) / b;
}

// ---- The rows' scores and the columns' sums ----

struct Row {
  int code = 0;
  double x = 0;
  bool in = false;
};

// One column's sums over the rows that take part: s0 the counts, s1 the counts times score, s2 the
// counts times squared score. mode, low and high are row codes, -1 until a cell other than 0 is
// met; grouped records that chi has been filled by a group.
struct Sums {
  double s0 = 0, s1 = 0, s2 = 0, most = 0, chi = 0;
  int mode = -1, low = -1, high = -1;
  bool tied = false, grouped = false;
};

struct Group {
  int low = 0, high = 0;
  std::vector<size_t> members;   // indexes into the table's columns
  double chi = 0;
  int df = 0;
};

// columns points at the caller's vector, which must outlive the Work. sums runs parallel to it,
// and a group's members index both.
struct Work {
  const std::vector<PrintColumn>* columns = nullptr;
  std::vector<Row> rows;
  std::vector<Sums> sums;
  std::vector<Group> groups;
};

// Index 0 of an array holds the subtotal row, so code r lies at r + 1, the total row at down_codes
// + 2 and the first base row at down_codes + 3.
double cell(int array, int code) { return print_cell(array, code + 1); }

std::string row_label(int code) { return print_code_text(T().down, code); }

// The score of each code row; the first factor past the end of the factor
// group is said once, and it and every later row count with the score 0.
std::vector<Row> row_scores() {
  TablePrintState& s = T();
  std::vector<Row> rows;
  int group = s.factor_group;
  bool factors = group > 0 && static_cast<size_t>(group) < s.w_starts.size() && s.w_starts[static_cast<size_t>(group)] >= 0;
  bool ended = false;
  // Left-out rows are stored too, so a row's place in the vector equals its code; quantile finds
  // the preceding row that way.
  for (int r = 0; r <= s.down_codes; ++r) {
    Row row{r, static_cast<double>(r), false};
    if (factors) {
      size_t at = static_cast<size_t>(s.w_starts[static_cast<size_t>(group)] + r);
      // A place beyond the stored factors reads as 1e29: large enough to leave the row out, too
      // small to count as the end of the group.
      double f = at < s.factors.size() ? s.factors[at] : 1e29;
      if (!ended && f > kGroupEnd) {
        ended = true;
        tab_say(kPanelPrintFactorsEnd, {r, s.down_codes});
      }
      row.x = ended ? 0 : f;
      row.in = ended || f <= kExcluded;
    } else {
      if (print_option(68)) row.x = stat_leading_number(row_label(r));
      // Code 0 scores 0 by its own number, so without factors it normally drops out. The same
      // happens under option 68 to a label that begins with no number.
      row.in = row.x != 0 || print_option(16);
    }
    rows.push_back(row);
  }
  return rows;
}

// The same test as in row_scores; the two must agree, or quantile would take its class widths from
// the wrong kind of score.
bool factor_group_used() {
  const TablePrintState& s = T();
  return s.factor_group > 0 && static_cast<size_t>(s.factor_group) < s.w_starts.size() &&
         s.w_starts[static_cast<size_t>(s.factor_group)] >= 0;
}

Group group_of(int low, int high) {
  Group g;
  g.low = low;
  g.high = high;
  return g;
}

// The column groups: the column question's subgroups, else one group of
// all its codes.
std::vector<Group> column_groups(const std::vector<PrintColumn>& cols) {
  const TablePrintState& s = T();
  std::vector<Group> groups;
  // The register number counts from 1, with 0 for a question without subgroups, hence k - 1. A
  // table with only the total column gets no group at all.
  if (int k = tab_subgroups_register(s.across); k > 0)
    for (const auto& [low, high] : tab_spec().subgroups[static_cast<size_t>(k - 1)].ranges) groups.push_back(group_of(low, high));
  if (groups.empty() && s.across != s.questions + 1) groups.push_back(group_of(0, s.across_codes));
  for (Group& g : groups)
    for (size_t c = 0; c < cols.size(); ++c)
      if (cols[c].code >= g.low && cols[c].code <= g.high) g.members.push_back(c);
  return groups;
}

// Pearson's chi-square of each group, over the rows that take part and the
// group's own columns: a row's and a column's totals are taken within the
// group, so that rows left out and columns outside it count for nothing.
void group_chi_square(Work& w, Group& g) {
  std::vector<double> col_total(g.members.size(), 0.0);
  std::vector<double> row_total(w.rows.size(), 0.0);
  double grand = 0;
  for (size_t m = 0; m < g.members.size(); ++m)
    for (size_t r = 0; r < w.rows.size(); ++r) {
      if (!w.rows[r].in) continue;
      double v = cell((*w.columns)[g.members[m]].array, w.rows[r].code);
      col_total[m] += v;
      row_total[r] += v;
      grand += v;
    }
  if (grand == 0) return;
  int cols = 0, rows = 0;
  // Empty rows and columns do not add degrees of freedom: three filled columns by four filled rows
  // give 2 * 3 = 6.
  for (double k : col_total) cols += k != 0;
  for (size_t r = 0; r < w.rows.size(); ++r) rows += w.rows[r].in && row_total[r] != 0;
  g.df = cols > 0 && rows > 0 ? (cols - 1) * (rows - 1) : 0;
  for (size_t m = 0; m < g.members.size(); ++m) {
    Sums& sum = w.sums[g.members[m]];
    for (size_t r = 0; r < w.rows.size(); ++r) {
      // An empty row or column has an expected count of 0, which would make the division below 0 /
      // 0.
      double e = row_total[r] * col_total[m] / grand;
      if (!w.rows[r].in || e == 0) continue;
      double d = cell((*w.columns)[g.members[m]].array, w.rows[r].code) - e;
      g.chi += d * d / e;
      if (!sum.grouped) sum.chi += d * d / e;
    }
    sum.grouped = true;
  }
}

// The sums must be sized before the groups are worked through, since group_chi_square writes its
// column shares into them.
Work accumulate(const std::vector<PrintColumn>& cols) {
  Work w;
  w.columns = &cols;
  w.rows = row_scores();
  w.sums.assign(cols.size(), Sums{});
  for (size_t c = 0; c < cols.size(); ++c) {
    Sums& s = w.sums[c];
    for (const Row& r : w.rows) {
      if (!r.in) continue;
      double v = cell(cols[c].array, r.code);
      s.s0 += v;
      s.s1 += v * r.x;
      s.s2 += v * r.x * r.x;
      if (v == 0) continue;
      if (s.low < 0) s.low = r.code;
      s.high = r.code;
      // Counts of 5, 9, 9 leave the mode at the second row and tied set; a later 12 takes over and
      // clears tied.
      if (v > s.most || s.mode < 0) {
        s.most = v;
        s.mode = r.code;
        s.tied = false;
      } else if (v == s.most) {
        s.tied = true;
      }
    }
  }
  w.groups = column_groups(cols);
  for (Group& g : w.groups) group_chi_square(w, g);
  return w;
}

// ---- The statistics ----

double standard_deviation(const Sums& s, int array) {
  double count = s.s0;
  if (print_option(73) && T().rows > T().down_codes + 3) count = print_cell(array, T().down_codes + 3);
  if (count < 2.0) return 0;
  // Sample deviation from the running sums. Scores 1, 2, 3 with counts 2, 4, 2 give s0 = 8, s1 =
  // 16, s2 = 36, so the root of (36 - 256 / 8) / 7, about 0.76. fabs keeps a rounding error below
  // zero out of the root.
  return std::sqrt(std::fabs(s.s2 - s.s1 * s.s1 / s.s0) / (s.s0 - 1));
}

// The lower and upper limits of a range label ("10 TO 19", "10 - 19",
// "10-19"): false when it names none.
bool label_range(const std::string& label, double& low, double& high) {
  size_t at = label.find(" TO ");
  size_t skip = 4;
  if (at == std::string::npos) at = label.find(" - "), skip = 3;
  if (at == std::string::npos) {
    skip = 1;
    // The search for a bare hyphen starts at the second character and wants a digit before it, so
    // a leading minus sign or a hyphenated word is not taken for a range.
    for (size_t k = 1; k < label.size() && at == std::string::npos; ++k)
      if (label[k] == '-' && std::isdigit(static_cast<unsigned char>(label[k - 1]))) at = k;
  }
  if (at == std::string::npos) return false;
  low = stat_leading_number(label);
  high = stat_leading_number(label.substr(at + skip));
  return true;
}

// The lower quartile, the median or the upper quartile (types 22 to 24) of
// the grouped scores.
double quantile(const Work& w, const Sums& s, int array, int type) {
  // Types 22, 23 and 24 aim at one, two and three quarters of the count. The rows are walked in
  // code order, so the scores are expected to rise with the codes.
  double target = (type - 21) * s.s0 / 4, running = 0;
  for (const Row& r : w.rows) {
    if (!r.in) continue;
    double v = cell(array, r.code);
    running += v;
    if (running >= target && v != 0) {
      if (print_option(62)) {
        double low = 0, high = 0;
        if (!label_range(row_label(r.code), low, high)) return 0;
        // Interpolates within the labelled range. With "10 - 19" holding 4 counts, 2 before it and
        // a target of 4, the result is 10 + 9 * 2 / 4 = 14.5.
        return low + (high - low) * (target - running + v) / v;
      }
      double width = print_option(68) ? 0.0 : 1.0;
      if (factor_group_used()) {
        // With factors a class is as wide as the step from the preceding code's factor: 20 after
        // 10 gives a width of 10. The first row, or one after a left-out row, uses its own score
        // as the width.
        const Row* before = r.code > 0 ? &w.rows[static_cast<size_t>(r.code - 1)] : nullptr;
        width = before && before->x <= kExcluded ? r.x - before->x : r.x;
      }
      // The class is centred on its score, and running already includes v. Scores 1, 2, 3 with
      // counts 2, 4, 2 have the median target 4, reached at score 2 with running 6: 2 + (-2 / 4 +
      // 0.5) = 2.
      return r.x + width * ((target - running) / v + 0.5);
    }
  }
  return 0;
}

// The standard error, multiplied by p3 / 10000 when p3 is given (p3 is in
// ten-thousandths: 19600 gives the 95% half-width).
double standard_error(const Sums& s, int array, int p3) {
  double count = s.s0;
  if (print_option(73) && T().rows > T().down_codes + 3) count = print_cell(array, T().down_codes + 3);
  double v = count > 0 ? standard_deviation(s, array) / std::sqrt(count) : 0;
  // A deviation of 0.76 over 8 counts gives about 0.27; with p3 = 19600 it prints as about 0.52.
  return p3 > 0 ? v * p3 / 10000.0 : v;
}

// A value of the item for column c: what it is and how it prints.
struct Value {
  double v = 0;
  bool blank = false, star = false;
};

// A group's probability and degrees of freedom print once, under its last column. Null means that
// column c ends no group, and the cell then stays blank; if c ends several, the last of them is
// used.
const Group* group_completing(const Work& w, size_t c) {
  const Group* found = nullptr;
  for (const Group& g : w.groups)
    if (!g.members.empty() && g.members.back() == c) found = &g;
  return found;
}

Value column_value(const Work& w, const PrintRowItem& item, size_t c) {
  const PrintColumn& col = (*w.columns)[c];
  const Sums& s = w.sums[c];
  Value out;
  // An empty column is settled first, because the mean and other statistics divide by s0. Past
  // this point some cell was not 0, so s.mode holds a real code.
  if (print_cell(col.array, T().down_codes + 2) == 0 || std::fabs(s.s0) < kTiny) {
    out.blank = true;
    return out;
  }
  switch (item.type) {
    case 20: out.v = s.s1; break;
    case 21: out.v = s.s1 / s.s0; break;
    case 22: case 23: case 24: out.v = quantile(w, s, col.array, item.type); break;
    case 25: out.v = standard_deviation(s, col.array); break;
    case 26: out.v = standard_error(s, col.array, item.p3); break;
    case 27: out.v = s.chi; break;
    case 28: case 29:
      if (const Group* g = group_completing(w, c); g && g->chi >= kTiny)
        out.v = item.type == 28 ? stat_chi_square_probability(g->chi, g->df) : g->df;
      break;
    case 31:
      // The mode, minimum and maximum come from the number in the row's label, not from its score:
      // a row "18-29" prints 18 even when a factor is in use.
      if (s.tied) out.star = true;
      else out.v = stat_leading_number(row_label(s.mode));
      break;
    case 32: out.v = s.low < 0 ? 0 : stat_leading_number(row_label(s.low)); break;
    case 33: out.v = s.high < 0 ? 0 : stat_leading_number(row_label(s.high)); break;
    default: break;
  }
  // From type 27 on a zero prints as an empty cell, while a sum, mean, quartile, deviation or
  // error of 0 prints as a number. A tied mode gets blank set here as well, its v being 0.
  if (out.v == 0 && item.type >= 27) out.blank = true;
  return out;
}

// ---- Printing ----

std::string stat_label(const PrintRowItem& item) {
  std::string label = item.label;
  const std::vector<std::string>& lines = T().control.stats;
  // Type 21 takes the first line of the control file's labels and type 30 the tenth. Type 20 has
  // no default, so its stub is blank unless the item brings a label.
  if (label.empty() && item.type > 20 && item.type <= 30 && static_cast<size_t>(item.type - 21) < lines.size())
    label = lines[static_cast<size_t>(item.type - 21)];
  if (label.empty() && item.type > 30) label = msg_line(kMsgStatLabels, item.type - 31);
  return print_stub_cell(label);
}

// A statistics cell of the panel's column k.
std::string value_cell(const Value& v, int decimals, size_t k) {
  int width = print_column_width();
  // The star is tested before blank, because a tied mode carries both.
  if (v.star) return std::string(static_cast<size_t>(width - 1), ' ') + "*";
  if (v.blank) return std::string(static_cast<size_t>(width), ' ');
  // With two-byte box characters the number has less room than the column; the difference goes in
  // front as blanks so that later columns stay aligned.
  int room = print_cell_room(k, width);
  if (room == width) return print_number(v.v, width, std::max(0, decimals));
  return std::string(static_cast<size_t>(width - room), ' ') + print_number(v.v, room, std::max(0, decimals));
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The t-test of column c against the group's reference column m.
Value t_test(const Work& w, size_t c, size_t m, const PrintRowItem& item) {
  const Sums& a = w.sums[c];
  const Sums& r = w.sums[m];
  Value out;
  double dc = standard_deviation(a, (*w.columns)[c].array), dr = standard_deviation(r, (*w.columns)[m].array);
  double ss = (a.s0 - 1) * dc * dc + (r.s0 - 1) * dr * dr;
  int df = static_cast<int>(a.s0 + r.s0 - 2);
  if (df > 2 && ss > 0 && a.s0 > 0 && r.s0 > 0) {
    double se = std::sqrt((1 / r.s0 + 1 / a.s0) * ss / df);
    double t = (r.s1 / r.s0 - a.s1 / a.s0) / se;
    out.v = item.p3 == 1 ? t : stat_t_within(t, df);
    // Only differences at or above the threshold print (by their size when
    // t itself is printed).
    if ((item.p3 == 1 ? std::fabs(out.v) : out.v) < T().t_threshold) out.v = 0;
  }
  out.blank = out.v == 0;
  return out;
}

// The passes of a t-test row: in pass k each group's k-th column is the
// reference (marked '*'), the columns before it blank, the later ones
// tested against it; the passes go on while one tested a column.
bool t_test_rows(const Work& w, const std::vector<size_t>& shown, const PrintRowItem& item) {
  std::string stub = stat_label(item);
  for (size_t pass = 0;; ++pass) {
    bool tested = false;
    std::string text = stub;
    for (size_t k = 0; k < shown.size(); ++k) {
      size_t c = shown[k];
      const Group* in = nullptr;
      size_t place = 0;
      // The search does not stop at the first hit, so a column in several groups is tested in the
      // last of them.
      for (const Group& g : w.groups) {
        auto at = std::find(g.members.begin(), g.members.end(), c);
        if (at != g.members.end()) in = &g, place = static_cast<size_t>(at - g.members.begin());
      }
      Value v;
      if (!in) {
        v = column_value(w, PrintRowItem{}, c);
        v.v = 0;
      } else if (place == pass) {
        v.star = true;
      } else if (place < pass || pass >= in->members.size()) {
        v.blank = true;
      } else {
        v = t_test(w, c, in->members[pass], item);
        tested = true;
      }
      text += value_cell(v, item.p2, k);
    }
    // Groups count here even when their later columns lie outside the panel, so every panel prints
    // the same number of passes: as many as the largest group has columns. The last pass tests
    // nothing and only stars that group's final column.
    for (const Group& g : w.groups)
      if (pass + 1 < g.members.size()) tested = true;
    if (!print_line(trimmed(text))) return false;
    if (!tested) return true;
    stub = print_stub_cell("");
  }
}

}  // namespace

double stat_chi_square_probability(double x, int df) {
  if (df < 1) return 0;
  if (x < kTiny) return 1;
  // Q(df / 2, x / 2) is the upper tail: 5.99 with 2 degrees of freedom gives e^-2.995, about 0.05.
  return gamma_q(df / 2.0, x / 2.0);
}

double stat_t_within(double t, int df) {
  if (df < 1) return 0;
  // The beta function at df / (df + t * t) is the two-sided p. For t = 0 the argument is 1, p is 1
  // and the result 0.
  return 1 - beta_i(df / 2.0, 0.5, df / (df + t * t));
}

double stat_leading_number(const std::string& text) {
  size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return 0;
  return std::strtod(text.c_str() + at, nullptr);
}

bool print_statistics(const std::vector<PrintColumn>& columns, const std::vector<size_t>& shown,
                      const std::vector<PrintRowItem>& items) {
  bool any = false;
  for (const PrintRowItem& it : items) any = any || it.type >= 20;
  // A list without statistics prints nothing, not even the empty line that sets the statistics off
  // from the body.
  if (!any) return true;
  if (!print_line("")) return false;
  // Summed once for all items, over the whole table and not just the columns shown.
  Work w = accumulate(columns);
  for (const PrintRowItem& item : items) {
    if (item.type < 20 || item.type > 33) continue;
    if (item.type == 30) {
      if (!t_test_rows(w, shown, item)) return false;
      continue;
    }
    std::string text = stat_label(item);
    for (size_t k = 0; k < shown.size(); ++k) text += value_cell(column_value(w, item, shown[k]), item.p2, k);
    if (!print_line(trimmed(text))) return false;
  }
  return true;
}

}  // namespace zq
