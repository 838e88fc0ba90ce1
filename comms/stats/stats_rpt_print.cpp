// The operator statistics report: the listing of the definitions, the
// page heading with its column headings, the total and averages lines, and
// one line per operator (sorted by a row when asked).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "comms/stats/stats.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "shell/core/forms.h"
#include "shell/input/keyboard.h"
#include "spec/tools/report_out.h"

namespace zq {

namespace {

// Prints the operator statistics from the blocks that rpt_event filled. rpt_report sets the
// layout, lists the definitions, sums the operators into g_total, computes the expression rows,
// sorts, and sends the operator lines through StatsPager, which puts report_heading above them.
// g_layout and g_total are shared at file level because the heading function receives just a page
// number and a width, so both must be ready before the first heading. The total and averages lines
// belong to that heading and therefore stand above the operators.
constexpr int kMsgDefinitions = 2498;
constexpr int kMsgColumns = 2495;
constexpr int kMsgPageHeading = 2494;
constexpr int kLabelWidth = 20;

RptState& rpt() { return stats_state().rpt; }

struct Layout {
  std::vector<int> printed;  // the rows printed, in order
  int width = 8;             // the value column's width
  // Counted in rpt_report after set_layout, which resets the whole struct; it is the divisor of
  // the averages line.
  int operators = 0;         // operators with a block
};
Layout g_layout;

std::string right(const std::string& text, int width) {
  // Text longer than the column loses its tail, so the columns after it stay in line.
  std::string t = text.substr(0, static_cast<size_t>(std::max(0, width)));
  return std::string(static_cast<size_t>(width) - t.size(), ' ') + t;
}

// A whole number with a decimal point before its last d digits.
std::string with_point(int64_t v, int d) {
  if (d <= 0) return std::to_string(v);
  // The sign is taken off first so that the zeros go between it and the digits: -5 with d 2
  // becomes 005, then 0.05, then -0.05.
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (digits.size() < static_cast<size_t>(d) + 1) digits.insert(0, static_cast<size_t>(d) + 1 - digits.size(), '0');
  digits.insert(digits.size() - static_cast<size_t>(d), ".");
  return (v < 0 ? "-" : "") + digits;
}

std::string clock_text(int64_t seconds) {
  // Split without the sign, as / and % would give negative parts: 3725 prints as 1:02:05 and -59
  // as -0:00:59.
  int64_t a = seconds < 0 ? -seconds : seconds;
  char t[40];
  std::snprintf(t, sizeof t, "%s%lld:%02lld:%02lld", seconds < 0 ? "-" : "", static_cast<long long>(a / 3600),
                static_cast<long long>(a / 60 % 60), static_cast<long long>(a % 60));
  return t;
}

// The block with its expression rows computed (whole numbers).
RptBlock computed(RptBlock b) {
  const std::vector<RptRow>& rows = rpt().rows;
  // Rows are computed in ascending order into the same copy, so an expression sees the results of
  // expression rows above it, but not yet of those below. Fractions are cut towards zero.
  for (size_t n = 1; n < rows.size(); ++n) {
    if (!rows[n].is_expression) continue;
    b.times[n] = static_cast<int64_t>(std::trunc(rpt_eval(rows[n].expression, b, true)));
    b.counts[n] = static_cast<int64_t>(std::trunc(rpt_eval(rows[n].expression, b, false)));
  }
  return b;
}

// A row's value as printed: d is 1 for an operator and the total line, the
// number of operators for the averages line.
std::string value_text(const RptBlock& b, size_t n, int64_t d) {
  const RptRow& row = rpt().rows[n];
  size_t base = static_cast<size_t>(rpt().base);
  int64_t time = b.times[n], count = b.counts[n];
  // A ratio cannot be shared out among operators, so the averages line shows a dash. With a single
  // operator d is 1 and the value is printed.
  if (d >= 2 && (row.is_expression || row.format == 't' || row.format == 'c' || row.format == 'M')) return "-";
  switch (row.format) {
    case 'T': return stats_hours(time / d);
    case 'C': return with_point(count / d, row.decimals);
    // 900 seconds against 3600 in the base row give 25; the division drops any fraction. A base of
    // zero prints as blank.
    case 't': return b.times[base] == 0 ? "" : with_point(100 * time / b.times[base], row.decimals);
    case 'c': return b.counts[base] == 0 ? "" : with_point(100 * count / b.counts[base], row.decimals);
    // Seconds per event; d plays no part, as it is 1 whenever this case is reached.
    case 'M': return count == 0 ? "" : stats_hours(time / count);
    default: return clock_text(time / d);
  }
}

// A row's value as a whole number, for sorting.
int64_t sort_value(const RptBlock& b, size_t n) {
  const RptRow& row = rpt().rows[n];
  size_t base = static_cast<size_t>(rpt().base);
  int64_t time = b.times[n], count = b.counts[n];
  switch (row.format) {
    // Hundredths of an hour: 5400 seconds give 150.
    case 'T': return time * 100 / 3600;
    case 'C': return count;
    // A value printed as blank gets the smallest number, so it comes first in ascending order and
    // last in descending order.
    case 't': return b.times[base] == 0 ? INT64_MIN : 100 * time / b.times[base];
    case 'c': return b.counts[base] == 0 ? INT64_MIN : 100 * count / b.counts[base];
    case 'M': return count == 0 ? INT64_MIN : time * 100 / 3600 / count;
    default: return time;
  }
}

std::string quoted(const std::string& s) {
  std::string q = "\"";
  // A quote inside the text is doubled, as CSV requires, so it does not end the field.
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// The lines of one operator (or the total or averages line).
std::vector<std::string> operator_lines(int op, const RptBlock& b, int64_t d) {
  std::string name = operator_name(op);
  int flags = rpt().flags;
  // Compared with the whole constant, so this form needs all the bits of kRptCsv to be set.
  if ((flags & kRptCsv) == kRptCsv) {
    std::string l = quoted(name);
    for (int n : g_layout.printed) l += "," + quoted(stats_trim(value_text(b, static_cast<size_t>(n), d)));
    return {l};
  }
  if (flags & kRptRowLines) {
    std::vector<std::string> out{name};
    for (int n : g_layout.printed) {
      // Cut or filled to 50 characters so that the values start in one column.
      std::string l = rpt().rows[static_cast<size_t>(n)].label.substr(0, 50);
      l.resize(50, ' ');
      out.push_back(l + value_text(b, static_cast<size_t>(n), d));
    }
    return out;
  }
  // One character less than the label column, which leaves a blank before the first value even
  // after a long name.
  std::string l = name.substr(0, kLabelWidth - 1);
  l.resize(kLabelWidth, ' ');
  for (int n : g_layout.printed) l += right(value_text(b, static_cast<size_t>(n), d), g_layout.width);
  return {l};
}

// The four lines of column headings: each label broken at blanks into
// lines of the column's width less one, the last line lowest.
std::vector<std::string> column_headings() {
  std::vector<std::string> out(4, std::string(kLabelWidth, ' '));
  // The character held back keeps a blank between neighbouring headings.
  size_t w = static_cast<size_t>(std::max(1, g_layout.width - 1));
  for (int n : g_layout.printed) {
    std::vector<std::string> parts;
    std::string label = rpt().rows[static_cast<size_t>(n)].label, line;
    for (size_t at = 0; at < label.size();) {
      size_t end = label.find(' ', at);
      std::string word = label.substr(at, end == std::string::npos ? std::string::npos : end - at).substr(0, w);
      at = end == std::string::npos ? label.size() : end + 1;
      if (word.empty()) continue;
      // In a column of 11, w is 10: "Mean talk" fits with 9, but adding "time" would need 14, so
      // "time" starts a new line.
      if (!line.empty() && line.size() + 1 + word.size() > w) {
        parts.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) parts.push_back(line);
    if (parts.size() > 4) parts.resize(4);
    // Short labels sink to the bottom: two parts take out[2] and out[3]. Of more than four parts
    // the last ones are dropped above.
    size_t first = 4 - parts.size();
    for (size_t k = 0; k < 4; ++k)
      out[k] += right(k >= first ? parts[k - first] : std::string(), g_layout.width);
  }
  return out;
}

RptBlock g_total;

std::vector<std::string> report_heading(int page, int width) {
  std::vector<std::string> out;
  int flags = rpt().flags;
  if ((flags & kRptCsv) == kRptCsv) {
    std::string l = quoted(msg_line(kMsgColumns, 0));
    for (int n : g_layout.printed) l += "," + quoted(rpt().rows[static_cast<size_t>(n)].label);
    out.push_back(l);
  } else {
    out = stats_page_heading(page, width);
    out.push_back(msg_line(kMsgColumns, 0));
    if (!(flags & kRptRowLines))
      for (std::string l : column_headings()) {
        // For a line of blanks the search gives npos, and npos + 1 is 0, so the line becomes
        // empty.
        l.erase(l.find_last_not_of(' ') + 1);
        out.push_back(l);
      }
  }
  for (const std::string& l : operator_lines(0, g_total, 1)) out.push_back(l);
  // At least 1, so that a report without operators does not divide by zero.
  if (flags & kRptAverages)
    for (const std::string& l : operator_lines(-1, g_total, std::max(1, g_layout.operators))) out.push_back(l);
  return out;
}

void list_definitions(ReportOut& out) {
  out.line(msg_line(kMsgDefinitions, 0));
  const std::vector<RptRow>& rows = rpt().rows;
  for (size_t n = 1; n < rows.size(); ++n) {
    out.line(rows[n].label + ":");
    bool first = true;
    for (const RptItem& item : rows[n].items) {
      std::string l = "   ";
      // The first item shows a sign only when it subtracts; later ones show '+' or '-'.
      l += item.minus ? '-' : first ? ' ' : '+';
      l += " " + stats_item_name(item.cls, item.subtype, item.any);
      out.line(l);
      first = false;
    }
  }
}

void set_layout(int screen_width) {
  g_layout = Layout{};
  const std::vector<RptRow>& rows = rpt().rows;
  // Suppressed rows are not printed but are still computed, so expressions and the sort can use
  // them.
  for (size_t n = 1; n < rows.size(); ++n)
    if (!rows[n].suppressed) g_layout.printed.push_back(static_cast<int>(n));
  // At least 1, as it is a divisor below and all rows may be suppressed.
  int printed = std::max<int>(1, static_cast<int>(g_layout.printed.size()));
  if (rpt().flags & kRptRowLines) {
    g_layout.width = 8;
    return;
  }
  // Six rows share the 57 characters at 9 each. Nine rows would get 6, which is below 7, so the
  // real width decides: 132 gives 109 / 9 = 12. Seven is the floor, even if the line then grows
  // wider than the output.
  g_layout.width = (77 - kLabelWidth) / printed;
  if (g_layout.width < 7) g_layout.width = std::max(7, (screen_width - 23) / printed);
}

}  // namespace

std::vector<std::string> stats_page_heading(int page, int width) {
  const std::vector<std::string>& titles = rpt().titles;
  std::string p = std::to_string(page);
  if (titles.empty()) {
    std::string now = time_text(time_now());
    return {stats_text(kMsgPageHeading, {now.substr(9, 8), now.substr(0, 5), p})};
  }
  std::vector<std::string> out;
  for (std::string t : titles) {
    // The search goes on at the replaced spot; a page number contains no '^', so the loop comes to
    // an end.
    for (size_t at = t.find("^P"); at != std::string::npos; at = t.find("^P", at)) t.replace(at, 2, p);
    for (size_t at = t.find("^p"); at != std::string::npos; at = t.find("^p", at)) t.replace(at, 2, p);
    size_t a = t.find(';'), b = a == std::string::npos ? a : t.find(';', a + 1);
    std::string left = t.substr(0, a);
    if (a == std::string::npos) {
      out.push_back(left);
      continue;
    }
    std::string centre = t.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    std::string r = b == std::string::npos ? std::string() : t.substr(b + 1);
    std::string l = left;
    // A centre of 10 characters in a width of 80 starts at column 35, counted from 0. A left part
    // longer than that pushes it to the right.
    size_t mid = static_cast<size_t>(std::max(0, (width - static_cast<int>(centre.size())) / 2));
    if (l.size() < mid) l.resize(mid, ' ');
    l += centre;
    // Fills up so that the right part ends at the width; if there is no room it follows the centre
    // directly.
    if (static_cast<int>(l.size() + r.size()) < width) l.resize(static_cast<size_t>(width) - r.size(), ' ');
    out.push_back(l + r);
  }
  return out;
}

bool StatsPager::line(const std::string& text) {
  // Other output is not divided into pages, so there the heading is printed once, before the first
  // line.
  bool paged = out.device() == ReportDevice::kPrinter || (out.on_screen() && ui_screen());
  if (page == 0 || (paged && out.lines_used() >= out.length())) {
    if (page > 0 && !out.new_page()) return false;
    // The heading goes straight to out and not through line(), so a long one cannot start another
    // page from within itself.
    for (const std::string& l : heading(++page, out.width())) out.line(l);
  }
  return out.line(text);
}

void StatsPager::break_page() {
  if (page > 0 && out.lines_used() > 0) {
    out.new_page();
    // Makes the next line() print a heading again, with the page number back at 1.
    page = 0;
  }
}

void rpt_report(ReportOut& out) {
  RptState& r = rpt();
  set_layout(out.width());
  if (!(r.flags & kRptNoDefinitions)) list_definitions(out);
  size_t rows = r.rows.size();
  g_total = RptBlock{std::vector<int64_t>(rows, 0), std::vector<int64_t>(rows, 0)};
  std::vector<std::pair<int, RptBlock>> ops;
  for (auto& [op, block] : r.operators) {
    ++g_layout.operators;
    // An operator without counted events is still listed but adds nothing to the total.
    if (block.counts[1] != 0) {
      // Seconds still pending after the last event had no leave event to settle them, so they go
      // into row 1 now, before the sums and expressions use it.
      block.times[1] += block.times[0];
      for (size_t n = 0; n < rows; ++n) {
        g_total.times[n] += block.times[n];
        g_total.counts[n] += block.counts[n];
      }
    }
    ops.emplace_back(op, computed(block));
  }
  // The expressions are computed from the summed rows, not summed themselves: 10/2 and 30/3 give
  // 40/5 = 8 on the total line, not 15.
  g_total = computed(g_total);
  if (r.sort > 0 && !(r.flags & kRptTotalsOnly)) {
    size_t n = static_cast<size_t>(r.sort);
    // A stable sort, so operators with equal values keep their order from r.operators.
    std::stable_sort(ops.begin(), ops.end(), [&](const auto& a, const auto& b) {
      int64_t x = sort_value(a.second, n), y = sort_value(b.second, n);
      return r.descending ? x > y : x < y;
    });
  }
  StatsPager pager{out, report_heading};
  if (r.flags & kRptTotalsOnly) {
    for (const std::string& l : report_heading(1, out.width())) out.line(l);
  } else {
    for (const auto& [op, block] : ops) {
      if (out.stopped() || stats_state().stopped) break;
      // Idle means no time in the base row; the figures of a skipped operator remain in the total.
      if ((r.flags & kRptSkipIdle) && block.times[static_cast<size_t>(r.base)] == 0) continue;
      for (const std::string& l : operator_lines(op, block, 1)) pager.line(l);
      if (ui_screen() && out.on_screen() && kbd_key_ready()) break;
    }
    // No operator line was printed, so the heading with the total line is still due.
    if (pager.page == 0)
      for (const std::string& l : report_heading(1, out.width())) out.line(l);
  }
}

}  // namespace zq
