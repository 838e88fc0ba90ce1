#include "tab/print/print_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "runtime/files/paths.h"
#include "runtime/files/print.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/window.h"
#include "shell/input/linefields.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"
#include "tab/print/print_column_text.h"
#include "tab/print/print_computed.h"
#include "tab/print/print_control.h"
#include "tab/print/print_load.h"
#include "tab/print/print_marks.h"
#include "tab/print/print_side.h"
#include "tab/print/print_spec.h"
#include "tab/print/print_stats.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

constexpr int kMsgTotal = 1226, kMsgSubtotal = 1229, kMsgTitleWords = 6915, kMsgBaseWords = 6926;
constexpr size_t kSubtotalLevels = 9;
constexpr int kSettingStub = 157, kSettingColumn = 156, kSettingPercent = 153, kSettingZero = 152;
constexpr int kSettingMarker = 155;
constexpr int kDefaultStub = 24, kDefaultColumn = 8;
constexpr int kBottomReserve = 12;
constexpr long kHeadingLines = 40;  // the lines a page heading may take
constexpr FlagSetting kSettingKeepIndex{22};

PrintPage g_page;

TablePrintState& T() { return table_print(); }

int number_setting(int n, int otherwise) {
  int32_t v = setting_number(n);
  return v > 0 ? static_cast<int>(v) : otherwise;
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The pieces of a text that fit a width, broken at the last blank.
std::vector<std::string> wrapped(std::string text, size_t width) {
  std::vector<std::string> out;
  width = std::max<size_t>(width, 1);
  text = trimmed(text);
  while (text.size() > width) {
    size_t cut = text.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = width;
    out.push_back(trimmed(text.substr(0, cut)));
    size_t next = text.find_first_not_of(' ', cut);
    text = next == std::string::npos ? std::string() : text.substr(next);
  }
  if (!text.empty() || out.empty()) out.push_back(text);
  return out;
}

// The codes of the tables' questions, read once a run (cleared when the
// run sets up its page): the questionnaire does not change while it prints.
std::map<int, std::vector<QuestionCode>> g_codes;

const std::vector<QuestionCode>& codes_of(int question) {
  auto it = g_codes.find(question);
  if (it == g_codes.end()) it = g_codes.emplace(question, question_codes(question)).first;
  return it->second;
}

// A code's label (for a computed code the text after its expression).
std::string code_text(int question, int code) {
  for (const QuestionCode& c : codes_of(question))
    if (c.code == code) return computed_label(trimmed(c.text));
  // Code 0 without a text of its own: the text of an H 99 11 setting, else
  // setting text 150.
  if (code == 0) {
    std::string zero = !T().code0_text.empty() ? T().code0_text : std::string(setting_text_view(kSettingZeroCodeText));
    if (!zero.empty()) return zero;
  }
  return "CODE " + std::to_string(code);
}

// A question's title: its text lines, else the label of its record.
std::string question_title(int question) {
  std::string t;
  for (const std::string& l : question_text_lines(question)) t += (t.empty() ? "" : " ") + trimmed(l);
  if (!t.empty() || !load_qrec(question)) return t;
  std::string rec;
  if (!vq_record(static_cast<uint32_t>(qrec_item_at(0).record), rec)) return t;
  int w = loaded_questionnaire().width == 4 ? 4 : 3;
  size_t at = static_cast<size_t>(field_col_w(11, w));
  return at < rec.size() ? trimmed(rec.substr(at)) : t;
}

bool is_total(int question) { return question == T().questions + 1; }

using Column = PrintColumn;

// With two-byte box characters a column is an even number of positions
// wide, so that every boundary falls on a character's first byte.
int column_width() {
  int w = T().column_min > 0 ? T().column_min : number_setting(kSettingColumn, kDefaultColumn);
  return g_page.two_byte ? std::max(2, w & ~1) : w;
}
int stub_width() { return T().stub_width > 0 ? T().stub_width : number_setting(kSettingStub, kDefaultStub); }

double column_total(int array) { return print_cell(array, T().down_codes + 2); }

// The table being printed: its columns, the panel reached, its items, and
// how its computed columns and rows print (by code).
struct OpenGroup {
  size_t group = 0;           // its place among the row question's groups
  std::vector<double> sums;   // by array of the matrix: the rows' cells summed
};
struct TableRun {
  std::vector<Column> cols;
  std::vector<PrintRowItem> items;
  size_t first = 0;             // the panel's first column (repeated ones aside)
  size_t started_at = 0;        // the first panel's first column in this loading
  size_t fit = 0;               // the columns a panel has room for
  size_t count = 0;             // the panel's columns from first on
  std::vector<size_t> shown;    // the panel's columns by their places among cols (repeated ones first)
  std::map<int, ComputedResult> computed_cols, computed_rows;
  std::vector<OpenGroup> open;  // the row groups open, the outermost first
  // Cumulative lines (an item's p3 of -6, -5 or -4): the panel's running
  // sums by column, of the frequency line (null) and of each item line; and
  // the columns whose frequency sum has reached its base row.
  std::map<const PrintRowItem*, std::vector<double>> running;
  std::vector<bool> reached;
  size_t indent = 0;            // the stub's indent for them (option 59)
  // The panel in print, for its base rows at the top of each further page;
  // bases_on_pages is set once the panel's top is printed, and in_bases
  // while they print (a page break then waits: they stand as one block).
  std::vector<Column> panel;
  std::vector<PrintRowItem> panel_items;
  bool bases_on_pages = false, in_bases = false;
};
TableRun g_table;

// The printed columns: the total, then the column question's codes (code 0
// only when it holds something); a code whose column is empty only with
// option 3.
std::vector<Column> table_columns() {
  const TablePrintState& s = T();
  std::vector<Column> out{{s.across_codes + 1, -1, msg_line(kMsgTotal, 0)}};
  if (is_total(s.across)) return out;
  // A computed column in mode S is not printed; one in mode I is printed
  // also when it is empty.
  auto shown = [&](int c) {
    auto it = g_table.computed_cols.find(c);
    if (it != g_table.computed_cols.end() && it->second.mode == 1) return false;
    return column_total(c) != 0 || print_option(3) || (it != g_table.computed_cols.end() && it->second.mode == 2);
  };
  for (int c = 1; c <= s.across_codes; ++c)
    if (shown(c)) out.push_back({c, c, code_text(s.across, c)});
  if (shown(0)) out.push_back({0, 0, code_text(s.across, 0)});
  return out;
}

// ---- Page heading ----

struct Placed {
  std::string label;
  int line = 1, column = 0;
  bool footer = false;  // a '/' before the column: the element stands in the footer
};

Placed element_place(const std::string& value) {
  Placed p;
  size_t eq = value.find('=');
  p.label = value.substr(0, eq);
  if (eq == std::string::npos) return p;
  const char* at = value.c_str() + eq + 1;
  char* end = nullptr;
  p.line = std::max(1, static_cast<int>(std::strtol(at, &end, 10)));
  if (*end == ',' || *end == '/') p.column = static_cast<int>(std::strtol(end + 1, nullptr, 10));
  p.footer = *end == '/';
  return p;
}

// The texts of the print record's base and filter items (kinds 11 to 19
// with "=text"), joined by '/'.
std::string base_items() {
  std::string out;
  print_item_text();
  PrintItem item;
  while (print_item_parse(item)) {
    if (item.kind <= 10) continue;
    TablePrintState& s = T();
    if (item.kind >= 20) {
      size_t next = s.item_text.find(',', s.item_at);
      s.item_at = next == std::string::npos ? s.item_text.size() : next;
      continue;
    }
    size_t comma = s.item_text.find(',', s.item_at);
    size_t eq = s.item_text.find('=', s.item_at);
    if (eq != std::string::npos && (comma == std::string::npos || eq < comma))
      out += (out.empty() ? "" : "/") + s.item_text.substr(eq + 1, comma == std::string::npos ? std::string::npos : comma - eq - 1);
    s.item_at = comma == std::string::npos ? s.item_text.size() : comma;
  }
  return out;
}

std::string element_text(int kind) {
  const TablePrintState& s = T();
  const JobState& j = job_state();
  switch (kind) {
    case 1: return j.job_name + j.table_name;
    case 2: {
      // The job's description and today's date ("Wed Jun 30 21:49:08 1993"
      // gives "30 Jun 1993").
      std::string c = ctime_text(time_now());
      std::string day = c.substr(8, 2);
      if (day[0] == ' ') day.erase(0, 1);
      std::string d = trimmed(j.description);
      return d + (d.empty() ? "" : "  ") + day + " " + c.substr(4, 3) + " " + c.substr(20, 4);
    }
    case 3: return {};  // the number goes into the label's end (page_number_into)
    case 5: return std::to_string(s.table + s.table_offset);
    case 6: {
      std::string down = is_total(s.down) ? std::string() : question_title(s.down);
      std::string across = is_total(s.across) ? std::string() : question_title(s.across);
      if (down.empty() || across.empty()) return down + across;
      return down + msg_line(kMsgTitleWords, 0) + across;
    }
    case 7: return base_items();
    case 10: return table_entry_of(s.table_text, true).filter;
    default: return {};
  }
}

// Set when a heading text would stand below the heading's last line.
bool g_heading_over = false;

void place(std::vector<std::string>& lines, size_t line, int column, const std::string& text, size_t& after) {
  if (line > static_cast<size_t>(kHeadingLines)) {
    g_heading_over = true;
    return;
  }
  while (lines.size() < line) lines.emplace_back(static_cast<size_t>(g_page.width), ' ');
  std::string& l = lines[line - 1];
  size_t at = column > 0 ? static_cast<size_t>(column - 1) : column == 0 ? after : (l.size() > text.size() ? (l.size() - text.size()) / 2 : 0);
  if (at >= l.size()) return;
  l.replace(at, std::min(text.size(), l.size() - at), text.substr(0, l.size() - at));
  after = at + text.size();
}

// The heading records' texts of a layout element's kind (entries kind,
// line, column=text; kinds 13 and 14 a number more behind the kind), each
// on its own line (0: the element's) and column, as elements are placed.
void place_heading_records(std::vector<std::string>& lines, int kind, int element_line, size_t& after) {
  for (const std::string& h : T().headings) {
    size_t eq = h.find('=');
    if (eq == std::string::npos) continue;
    std::vector<long> n = print_numbers(h.substr(0, eq));
    size_t at = n.size() == 4 ? 2 : 1;
    if (n.size() < at + 2 || n[0] != kind) continue;
    long line = n[at] > 0 ? n[at] : element_line;
    place(lines, static_cast<size_t>(line), static_cast<int>(n[at + 1]), h.substr(eq + 1), after);
  }
}

// The page number in the page element's line: a blank and the number from
// five columns before the element's end (so that a label padded with
// blanks keeps the number's place), never over the label's own text.
void page_number_into(std::vector<std::string>& lines, size_t line, size_t& end, const std::string& label) {
  if (line < 1 || line > lines.size()) return;
  std::string& l = lines[line - 1];
  size_t begin = end >= label.size() ? end - label.size() : 0;
  size_t shown = label.find_last_not_of(' ');
  size_t from = std::max(end >= 5 ? end - 5 : 0, begin + (shown == std::string::npos ? 0 : shown + 1));
  std::string number = " " + std::to_string(g_page.number);
  if (from >= l.size()) return;
  l.replace(from, std::min(number.size(), l.size() - from), number.substr(0, l.size() - from));
  end = std::max(end, std::min(from + number.size(), l.size()));
}

// The page heading of the current table: its header lines, and the footer
// lines of the elements of a negative kind or placed after a '/'; false
// (said, naming the table) when its texts need more than their 40 lines.
bool build_heading() {
  g_page.heading.clear();
  g_page.footer.clear();
  g_page.not_indexed.clear();
  g_page.foot_not_indexed.clear();
  g_heading_over = false;
  size_t after = 0, foot_after = 0;
  for (const PrintElement& e : T().control.layout) {
    int kind = std::abs(e.kind);
    if (kind == 0 || print_option(19 + kind)) continue;
    Placed p = element_place(e.value);
    bool foot = e.kind < 0 || p.footer;
    std::vector<std::string>& lines = foot ? g_page.footer : g_page.heading;
    size_t& at = foot ? foot_after : after;
    // The lines of the job's name and the date stay out of the index.
    if (kind <= 2) (foot ? g_page.foot_not_indexed : g_page.not_indexed).push_back(static_cast<size_t>(p.line));
    std::string text = p.label + element_text(kind);
    if (kind == 6) {
      std::vector<std::string> parts = wrapped(text, static_cast<size_t>(g_page.width));
      for (size_t k = 0; k < parts.size(); ++k) place(lines, static_cast<size_t>(p.line) + k, p.column, parts[k], at);
    } else {
      place(lines, static_cast<size_t>(p.line), p.column, text, at);
    }
    if (kind == 3) page_number_into(lines, static_cast<size_t>(p.line), at, p.label);
    place_heading_records(lines, kind, p.line, at);
  }
  for (std::string& l : g_page.heading) l = trimmed(l);
  for (std::string& l : g_page.footer) l = trimmed(l);
  if (!g_heading_over) return true;
  T().failure = "table " + std::to_string(T().table) + ": heading text > " + std::to_string(kHeadingLines) + " lines";
  tab_say(kPanelPrintHeadingLines, {T().table, static_cast<int>(kHeadingLines)});
  return false;
}

// ---- The column heading block ----

// A group of the column question's codes, printed under one spanner: its
// first and last code and its text.
struct ColumnGroup {
  int low = 0, high = 0;
  std::string text;
};

// The groups of the column question: its subgroups, else (unless option
// 43) one group of all its codes under the question's title.
std::vector<ColumnGroup> column_groups(int question) {
  std::vector<ColumnGroup> out;
  if (is_total(question)) return out;
  if (int k = tab_subgroups_register(question); k > 0) {
    const TabSubgroups& g = tab_spec().subgroups[static_cast<size_t>(k - 1)];
    for (size_t i = 0; i < g.ranges.size(); ++i)
      out.push_back({g.ranges[i].first, g.ranges[i].second, i < g.labels.size() ? g.labels[i] : std::string()});
  } else if (!print_option(43)) {
    out.push_back({1, T().across_codes, question_title(question)});
  }
  return out;
}

// The screen, and the text file under side files, take the box characters
// of the double frame (its table: top left, horizontal, top right, bottom
// left, bottom right, vertical, cross, bottom tee, top tee, right tee,
// left tee), not the printer's.
bool builtin_box() {
  const TablePrintState& s = T();
  return (g_page.out != nullptr && g_page.out->on_screen()) || (s.side_mode != 0 && s.destination == 3);
}

int builtin_box_code(int role) {
  // By role (1 vertical, 2 and 3 horizontal, 4 to 7 the corners, 8 bottom
  // tee, 9 top tee, 10 cross, 11 left tee, 12 right tee): its place in the
  // frame's table; the spanner fill (13) has none.
  static constexpr int kPlace[14] = {-1, 5, 1, 1, 0, 2, 3, 4, 7, 8, 6, 10, 9, -1};
  if (role < 1 || role > 13 || kPlace[role] < 0) return 0;
  return box_chars(kWinDouble)[kPlace[role]];
}

// Character role of the printer's box characters (13 codes separated by
// anything that is not a digit) as the printer gives it: 0 where it gives
// none; above 255 a two-byte character (lead byte * 256 + trail byte).
int box_code(int role) {
  if (builtin_box()) return builtin_box_code(role);
  const std::string& t = startup_state().printer.box_text;
  int n = 0;
  for (size_t at = 0; at < t.size();) {
    if (t[at] < '0' || t[at] > '9') {
      ++at;
      continue;
    }
    long v = std::strtol(t.c_str() + at, nullptr, 10);
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    if (++n == role) return v > 0 && v < 65536 ? static_cast<int>(v) : 0;
  }
  return 0;
}

// The same as a single-byte character: 0 where there is none.
int box_char(int role) {
  int c = box_code(role);
  return c < 256 ? c : 0;
}

// ---- The table box (option 18) ----

// A box character in use by its role: 1 the vertical line, 2 and 3 the
// heading's and the body's horizontal lines, 4 to 7 the corners (top left,
// top right, bottom left, bottom right), 8 the bottom tee, 9 the top tee,
// 10 the cross, 11 the left tee, 12 the right tee; where the printer gives
// none, '|', '-' and '+'.
char box_role(int role) {
  int c = box_char(role);
  if (c != 0) return static_cast<char>(c);
  return role == 1 ? '|' : role <= 3 ? '-' : '+';
}

// The two-byte box sets 1 to 3 (H 99 88): the trail bytes, behind the lead
// byte 0x84, of the box roles 1 to 12 in the Japanese code page (932):
// heavy lines, light lines, and heavy lines with light tees and crosses.
constexpr unsigned char kTwoByteLead = 0x84;
constexpr unsigned char kTwoByteSets[3][12] = {
    {0xAB, 0xAA, 0xAA, 0xAC, 0xAD, 0xAF, 0xAE, 0xB3, 0xB1, 0xB4, 0xB0, 0xB2},
    {0xA0, 0x9F, 0x9F, 0xA1, 0xA2, 0xA4, 0xA3, 0xA8, 0xA6, 0xA9, 0xA5, 0xA7},
    {0xAB, 0xAA, 0xAA, 0xAC, 0xAD, 0xAF, 0xAE, 0xBD, 0xBB, 0xBE, 0xBA, 0xBC},
};

// The positions a box character takes.
size_t glyph_width() { return g_page.two_byte ? 2 : 1; }

// A box character in use by its role, as the bytes printed: one, or in the
// two-byte mode the two of a character of the chosen set, else the
// printer's two-byte character (its single-byte one doubled on a
// horizontal line, followed by a blank elsewhere).
std::string box_glyph(int role) {
  if (!g_page.two_byte) return std::string(1, box_role(role));
  int set = T().two_byte_set;
  if (set >= 1 && set <= 3 && role >= 1 && role <= 12)
    return {static_cast<char>(kTwoByteLead), static_cast<char>(kTwoByteSets[set - 1][role - 1])};
  if (int c = box_code(role); c > 255) return {static_cast<char>(c >> 8), static_cast<char>(c & 255)};
  char one = box_role(role);
  return {one, role == 2 || role == 3 ? one : ' '};
}

// A box character repeated over n positions.
std::string glyph_run(const std::string& glyph, size_t n) {
  std::string out;
  for (size_t at = 0; at + glyph.size() <= n; at += glyph.size()) out += glyph;
  return out;
}

// A rule of the box from its first boundary to its last: kind 0 its top,
// 1 a rule inside it, 2 its bottom, with the corners, tees and crosses at
// the boundaries.
std::string box_rule(int kind, int horizontal) {
  const std::vector<size_t>& b = g_page.bounds;
  size_t g = glyph_width();
  std::string l = std::string(b.front(), ' ') + glyph_run(box_glyph(horizontal), b.back() + g - b.front());
  const int left[] = {4, 11, 6}, inner[] = {9, 10, 8}, right[] = {5, 12, 7};
  for (size_t k = 0; k < b.size(); ++k)
    l.replace(b[k], g, box_glyph(k == 0 ? left[kind] : k + 1 == b.size() ? right[kind] : inner[kind]));
  return l;
}

// A line of the box: the vertical line at each boundary where the line has
// blanks (at the last boundary in any case).
std::string box_in(std::string text) {
  const std::vector<size_t>& b = g_page.bounds;
  if (b.empty()) return text;
  size_t g = glyph_width();
  if (text.size() < b.back() + g) text.resize(b.back() + g, ' ');
  std::string vertical = box_glyph(1);
  for (size_t k = 0; k < b.size(); ++k)
    if (k + 1 == b.size() || text.compare(b[k], g, std::string(g, ' ')) == 0) text.replace(b[k], g, vertical);
  return text;
}

// The panel's boundaries: the stub's edge, the edges of the column groups'
// spanners (every column's edge with option 76) and the right edge.
void box_bounds(const std::vector<std::pair<size_t, size_t>>& runs, size_t columns) {
  size_t w = static_cast<size_t>(column_width()), stub = static_cast<size_t>(stub_width());
  std::vector<size_t>& b = g_page.bounds;
  b = {stub, stub + columns * w};
  for (const auto& [first, end] : runs) b.insert(b.end(), {stub + first * w, stub + end * w});
  if (print_option(76))
    for (size_t k = 1; k < columns; ++k) b.push_back(stub + k * w);
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
}

// A spanner's corners and fill: with box characters on (option 18) the
// heading's horizontal line; otherwise the marker character and the
// spanner fill (else that line again); '-' where the printer has none.
std::pair<std::string, std::string> spanner_chars() {
  if (g_page.two_byte) return {box_glyph(2), box_glyph(2)};
  int line = box_char(2);
  int corner = line;
  if (!print_option(18)) {
    int32_t marker = T().marker ? static_cast<unsigned char>(T().marker) : setting_number(kSettingMarker);
    corner = marker > 0 && marker < 256 ? static_cast<int>(marker) : '*';
  }
  int fill = !print_option(18) && box_char(13) != 0 ? box_char(13) : line;
  auto ch = [](int c) { return std::string(1, static_cast<char>(c != 0 ? c : '-')); };
  return {ch(corner), ch(fill)};
}

// The lines above the column texts, listed from the bottom up, and for the
// side file each text line's cells (a group's text in its first column).
struct SpannerLines {
  std::vector<std::string> lines;
  std::vector<std::vector<std::string>> cells;
  std::vector<std::pair<size_t, size_t>> runs;  // each group's first column and the one after its last
};

// Draws a group over the s positions from left, its first column the
// panel's column: its rule (line 0) and its text, wrapped into s - 2 and
// centred, on the lines above.
void draw_group(SpannerLines& top, size_t width, size_t columns, size_t column, size_t left, size_t s,
                const std::string& text) {
  auto [corner, fill] = spanner_chars();
  std::vector<std::string> parts;
  if (!text.empty()) parts = wrapped(text, s > 2 ? s - 2 : 1);
  while (top.lines.size() < parts.size() + 1) {
    top.lines.emplace_back(width, ' ');
    top.cells.emplace_back(columns);
  }
  size_t g = glyph_width();
  std::string rule = s >= 2 * g ? corner + glyph_run(fill, s - 2 * g) + corner : glyph_run(fill, s);
  top.lines[0].replace(left, rule.size(), rule);
  for (size_t j = 0; j < parts.size(); ++j) {
    const std::string& piece = parts[parts.size() - 1 - j];
    size_t at = left + (s > piece.size() ? (s - piece.size()) / 2 : 0);
    top.lines[j + 1].replace(at, std::min(piece.size(), width - at), piece.substr(0, width - at));
    top.cells[j + 1][column] = piece;
  }
}

// The group (its place among the groups) whose codes hold a column's code,
// the first such; -1 for none.
int group_of(const std::vector<ColumnGroup>& groups, const Column& c) {
  for (size_t g = 0; g < groups.size(); ++g)
    if (c.code > 0 && c.code >= groups[g].low && c.code <= groups[g].high) return static_cast<int>(g);
  return -1;
}

// The spanners over the panel's columns: each run of columns whose codes
// lie in one group.
SpannerLines spanners(const std::vector<Column>& cols, size_t width) {
  std::vector<ColumnGroup> groups = column_groups(T().across);
  auto group_of = [&](const Column& c) { return zq::group_of(groups, c); };
  SpannerLines top;
  size_t w = static_cast<size_t>(column_width()), stub = static_cast<size_t>(stub_width()), gw = glyph_width();
  for (size_t k = 0; k < cols.size();) {
    int g = group_of(cols[k]);
    size_t end = k + 1;
    while (g >= 0 && end < cols.size() && group_of(cols[end]) == g) ++end;
    if (g >= 0) top.runs.emplace_back(k, end);
    if (g >= 0)
      draw_group(top, width, cols.size(), k, stub + k * w + gw, (end - k) * w - gw, groups[static_cast<size_t>(g)].text);
    k = end;
  }
  return top;
}

// With the box: the block under the box's top rule, its lines between the
// vertical lines, and the rule under the column texts joined to them.
void box_block(const std::vector<std::pair<size_t, size_t>>& runs, size_t columns) {
  box_bounds(runs, columns);
  for (size_t k = 0; k < g_page.block.size(); ++k)
    g_page.block[k] = k + 1 == g_page.block.size() ? box_rule(1, 2) : box_in(g_page.block[k]);
  g_page.block.insert(g_page.block.begin(), box_rule(0, 2));
  g_page.block_rules.insert(g_page.block_rules.begin(), true);
  g_page.block_cells.insert(g_page.block_cells.begin(), std::vector<std::string>());
}

// The data files' view of the panel's columns: code, label and groups.
void side_columns(const std::vector<Column>& cols) {
  std::vector<ColumnGroup> groups = column_groups(T().across);
  std::vector<SideColumn> out;
  for (const Column& c : cols) {
    SideColumn sc{c.code, trimmed(c.text), {}};
    for (const ColumnGroup& g : groups)
      if (c.code > 0 && c.code >= g.low && c.code <= g.high) sc.groups.push_back(g.text);
    out.push_back(sc);
  }
  print_side_columns(out, element_text(6), is_total(T().across) ? std::string() : question_title(T().across));
}

// A line of a column's text in its column: flush right, or with option 36
// centred in the positions a text line may take (the right of the column).
std::string column_piece(const std::string& piece, size_t w, size_t room) {
  size_t n = std::min(piece.size(), w);
  if (!print_option(36) || n >= room) return std::string(w - n, ' ') + piece.substr(0, n);
  size_t left = w - room + (room - n) / 2;
  return std::string(left, ' ') + piece + std::string(w - left - n, ' ');
}

void build_block(const std::vector<Column>& cols) {
  if (T().side_mode >= 4) side_columns(cols);
  int w = column_width(), stub = stub_width();
  std::vector<std::vector<std::string>> texts;
  size_t height = 1;
  ColumnTextRules rules;
  rules.width = w - 1 - (g_page.two_byte ? 1 : 0);
  rules.separator = T().column_separator;
  rules.drop_colons = print_option(82);
  rules.all_vertical = print_option(79);
  rules.hyphen_ends = print_option(53);
  rules.vertical_columns = T().vertical_columns;
  rules.vertical_lines = T().vertical_lines;
  for (const Column& c : cols) {
    texts.push_back(print_column_lines(c.text, rules));
    height = std::max(height, texts.back().size());
  }
  size_t width = static_cast<size_t>(stub) + cols.size() * static_cast<size_t>(w);
  SpannerLines top = spanners(cols, width);
  g_page.block.assign(top.lines.rbegin(), top.lines.rend());
  g_page.block_cells.assign(top.cells.rbegin(), top.cells.rend());
  g_page.block_rules.assign(g_page.block.size(), false);
  if (!top.lines.empty()) g_page.block_rules.back() = true;
  for (size_t r = 0; r < height; ++r) {
    std::string l(static_cast<size_t>(stub), ' ');
    for (size_t k = 0; k < cols.size(); ++k) {
      size_t skip = height - texts[k].size();
      std::string piece = r < skip ? std::string() : texts[k][r - skip];
      l += column_piece(piece, static_cast<size_t>(w), static_cast<size_t>(rules.width));
    }
    g_page.block.push_back(l);
    g_page.block_rules.push_back(false);
  }
  g_page.block.push_back(std::string(static_cast<size_t>(stub), ' ') + std::string(cols.size() * static_cast<size_t>(w), '-'));
  g_page.block_rules.push_back(true);
  g_page.block_cells.resize(g_page.block.size());
  for (std::string& l : g_page.block) l = trimmed(l);
  g_page.bounds.clear();
  if (print_option(18)) box_block(top.runs, cols.size());
}

// ---- Lines and pages ----

// What the lines printed now are for the side file.
SideLine g_side_kind = SideLine::kCells;

bool line(const std::string& text, bool rule = false) {
  ++g_page.used;
  if (!g_page.out->line(g_page.box_open && !rule ? box_in(text) : text)) return false;
  // Rules are not copied to the side file.
  if (!rule && (text.empty() || text.find_first_not_of(" -") != std::string::npos))
    print_side_line(text, g_side_kind, stub_width(), column_width());
  return true;
}

// Closes the box of the panel with its bottom rule.
bool box_close() {
  if (!g_page.box_open) return true;
  g_page.box_open = false;
  return line(box_rule(2, 3), true);
}

// On the printer, a table's first page gives the index of printed tables
// its heading lines (but those of the job's name and the date).
void index_entry() {
  if (g_page.out->device() != ReportDevice::kPrinter || T().side_mode != 0 || g_page.indexed == T().table) return;
  // A table's later panels, printed after other tables (side by side),
  // are not indexed again.
  if (g_table.first > 0) return;
  g_page.indexed = T().table;
  auto take = [](const std::vector<std::string>& lines, const std::vector<size_t>& skip) {
    for (size_t k = 0; k < lines.size(); ++k)
      if (std::find(skip.begin(), skip.end(), k + 1) == skip.end() && !lines[k].empty()) g_page.index.push_back(lines[k]);
  };
  take(g_page.heading, g_page.not_indexed);
  take(g_page.footer, g_page.foot_not_indexed);
}

// A bottom line (an H 98 2 record's text) on the page's width: one that
// begins with '/' flush left and one that begins with a backslash flush right,
// without that character; any other centred.
std::string bottom_line(const std::string& text) {
  if (text.empty()) return text;
  size_t width = static_cast<size_t>(g_page.width);
  if (text[0] == '/') return text.substr(1);
  if (text[0] == '\\') return std::string(width > text.size() - 1 ? width - (text.size() - 1) : 0, ' ') + text.substr(1);
  return std::string(width > text.size() ? (width - text.size()) / 2 : 0, ' ') + text;
}

// The foot of a page on the printer or in the text file: with bottom lines
// or footer lines, empty lines down to ten lines above the page's end, then
// the bottom lines and the footer lines of the table printed on the page
// (copied to the side file too). The screen and the data files have no
// foot.
bool page_foot(const std::vector<std::string>& footer) {
  const TablePrintState& s = T();
  if ((s.footers.empty() && footer.empty()) || g_page.out->on_screen() || s.destination == 4) return true;
  for (; g_page.used < g_page.length - 10; ++g_page.used)
    if (!g_page.out->line("")) return false;
  g_side_kind = SideLine::kText;
  bool ok = true;
  for (const std::string& f : s.footers) ok = ok && line(trimmed(bottom_line(f)));
  for (const std::string& f : footer) ok = ok && line(f);
  g_side_kind = SideLine::kCells;
  return ok;
}

// The printer's page-eject text: a form feed, or the one character of an
// H 99 85 setting.
std::string eject_text() {
  int c = T().eject_char;
  return c >= 0 && c < 256 ? std::string(1, static_cast<char>(c)) : std::string("\f");
}

// Between two pages: the page-eject text, then the page-start text of an
// H 99 0 setting; no eject before a page that counts as a first page (after
// an H 99 85 setting of a negative value). After an H 98 0 record the
// printing ends there and begins again: the pages after it are a print job
// of their own.
bool page_eject() {
  TablePrintState& s = T();
  if (g_page.out->on_screen()) return g_page.out->new_page();
  bool first = s.next_first_page;
  s.next_first_page = false;
  if (!first && !g_page.out->new_page(eject_text())) return false;
  if (s.page_end_reopen) {
    s.page_end_reopen = false;
    g_page.out->restart_printing();
  }
  return first || g_page.out->raw(s.page_start);
}

// The page's (or the shared page's) heading lines and the column heading
// block; the box opens again when it was open.
bool page_top(bool boxed) {
  index_entry();
  g_side_kind = SideLine::kText;
  for (const std::string& l : g_page.heading)
    if (!line(l)) return false;
  if (!line("")) return false;
  g_side_kind = SideLine::kHeading;
  // A spanner's text goes to the side file in its group's first column.
  for (size_t k = 0; k < g_page.block.size(); ++k) {
    bool cells = !g_page.block_cells[k].empty();
    if (!line(g_page.block[k], g_page.block_rules[k] || cells)) return false;
    if (cells && !g_page.block_rules[k]) print_side_heading(g_page.block_cells[k]);
  }
  g_side_kind = SideLine::kCells;
  g_page.box_open = boxed;
  return true;
}

bool print_top_bases();

bool start_page() {
  bool boxed = g_page.box_open;
  // The heading first: a table whose heading cannot be built prints
  // nothing, and the page before it stays whole.
  std::vector<std::string> footer = g_page.footer;
  ++g_page.number;
  bool built = build_heading();
  --g_page.number;
  if (!built || !box_close()) return false;
  if (g_page.started && (!page_foot(footer) || !page_eject())) return false;
  g_page.started = true;
  ++g_page.number;
  g_page.used = 0;
  print_side_page();
  if (!page_top(boxed)) return false;
  // A further page of a panel begins with its base rows too, as the top
  // of the table does, except on the screen.
  return !g_table.bases_on_pages || g_page.out->on_screen() || print_top_bases();
}

// Room for n more lines, a new page when there is none.
bool room_for(int n) {
  if (g_page.used + n < g_page.length - g_page.reserve || g_table.in_bases) return true;
  return start_page();
}

// The top of a table or of its next panel: a page of its own, or with
// option 15, on the printer and in the text file, after three empty lines
// on the page in progress, when the heading, the column heading block and
// 11 lines of the table (20 of a further panel) still fit below them.
bool table_top(bool new_table) {
  const TablePrintState& s = T();
  bool shares = print_option(15) && g_page.started && !g_page.out->on_screen() && s.destination != 4;
  if (shares) {
    if (!build_heading()) return false;
    int need = 3 + static_cast<int>(g_page.heading.size() + 1 + g_page.block.size()) + (new_table ? 11 : 20);
    shares = g_page.used + need <= g_page.length - g_page.reserve;
  }
  if (!shares) return start_page();
  if (!box_close()) return false;
  for (int k = 0; k < 3; ++k)
    if (!line("")) return false;
  return page_top(false);
}

std::string percent_char() {
  if (print_option(17)) return " ";
  int32_t c = setting_number(kSettingPercent);
  return std::string(1, c > 0 && c < 256 ? static_cast<char>(c) : '%');
}

std::string zero_cell(int w) {
  // A data file holds a zero as the number.
  if (T().destination == 4) return std::string(static_cast<size_t>(w - 1), ' ') + '0';
  int32_t c = setting_number(kSettingZero);
  return std::string(static_cast<size_t>(w - 1), ' ') + (c > 0 && c < 256 ? static_cast<char>(c) : '*');
}

// The part of a stub text that fits the stub (after the row groups'
// indent), and in rest what is left for its continuation lines.
std::string stub_piece(const std::string& text, std::string& rest) {
  size_t width = static_cast<size_t>(stub_width());
  size_t indent = std::min(g_table.indent, width > 2 ? width - 2 : 0);
  std::vector<std::string> parts = wrapped(text, width - 1 - indent);
  rest.clear();
  for (size_t k = 1; k < parts.size(); ++k) rest += (rest.empty() ? "" : " ") + parts[k];
  std::string p = std::string(indent, ' ') + (parts.empty() ? std::string() : parts[0]);
  p.resize(width, ' ');
  return p;
}

// The positions that the number of the panel's column k (of the width
// given) may take: the column's width; with two-byte box characters one
// less, and one less again where the column begins at a boundary, whose
// character takes two positions.
int cell_room(size_t k, int w) {
  if (!g_page.two_byte) return w;
  size_t left = static_cast<size_t>(stub_width()) + k * static_cast<size_t>(w);
  bool bound = std::find(g_page.bounds.begin(), g_page.bounds.end(), left) != g_page.bounds.end();
  return std::max(1, w - 1 - (bound ? 1 : 0));
}

// A cell's text right-aligned in its column, added to the line.
void add_in_column(std::string& out, const std::string& text, int width) {
  size_t w = static_cast<size_t>(width);
  if (text.size() < w) out.append(w - text.size(), ' ');
  out += text;
}

// The text a value-text list (H 98 3 or 4) gives a value: its items are
// a marker, a number x, a comma and a text, each after a comma; '=' takes
// the text for a value below x, '|' for a value equal to x; the first
// item that matches. Null when none does.
std::optional<std::string> value_text(const std::string& list, double v) {
  for (size_t at = 0; at < list.size();) {
    char marker = list[at];
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) break;
    size_t end = std::min(list.find(',', comma + 1), list.size());
    if (marker == '=' || marker == '|') {
      char* stop = nullptr;
      std::string number = list.substr(at + 1, comma - at - 1);
      double x = std::strtod(number.c_str(), &stop);
      bool read = stop != number.c_str();
      if (read && (marker == '=' ? v < x : v == x)) return list.substr(comma + 1, end - comma - 1);
    }
    at = end + 1;
  }
  return std::nullopt;
}

// A value text cut to its column's room.
void add_value_text(std::string& out, const std::string& text, size_t k, int w) {
  add_in_column(out, text.substr(0, static_cast<size_t>(cell_room(k, w))), w);
}

// The frequency line of a row: its cells through the frequency mask; in a
// code row a frequency value-text list may give a cell its text instead,
// except in an empty column.
bool is_code_row(int index) { return index >= 1 && index <= T().down_codes + 1; }

// The running sum of column k of a cumulative line, with this row's cell.
double running_sum(const PrintRowItem* line, size_t k, size_t columns, double v) {
  std::vector<double>& sums = g_table.running[line];
  sums.resize(columns, 0.0);
  return sums[k] += v;
}

std::vector<int> base_kinds();
int base_row_index(int j);

// The cell of a cumulative frequency line (the row's first item with p3
// -6 or -5): the column's running sum, and once that has reached the
// column's first base row (-6) or second (-5), 0 for each later count.
double cumulative_count(const std::vector<Column>& cols, size_t k, double v, int p3) {
  if (v == 0) return 0;
  g_table.reached.resize(cols.size(), false);
  if (g_table.reached[k]) return 0;
  double sum = running_sum(nullptr, k, cols.size(), v);
  int rows = 0;
  for (int kind : base_kinds()) rows += kind >= 1 && kind <= 8;
  int j = p3 == -6 ? 0 : 1;
  if (j < rows && sum >= print_cell(cols[k].array, base_row_index(j))) g_table.reached[k] = true;
  return sum;
}

std::string row_counts(const std::vector<Column>& cols, int index, int decimals, int p3) {
  int w = column_width();
  const std::string& texts = T().value_texts_freq;
  bool code_row = is_code_row(index) && !texts.empty();
  bool cumulative = is_code_row(index) && (p3 == -6 || p3 == -5);
  std::string out;
  for (size_t k = 0; k < cols.size(); ++k) {
    double v = print_cell(cols[k].array, index);
    if (cumulative && v != 0) {
      add_in_column(out, print_number(cumulative_count(cols, k, v, p3), cell_room(k, w), decimals), w);
      continue;
    }
    if (code_row && (v != 0 || column_total(cols[k].array) != 0)) {
      if (std::optional<std::string> t = value_text(texts, v)) {
        add_value_text(out, *t, k, w);
        continue;
      }
    }
    if (v == 0) out += zero_cell(w);
    else add_in_column(out, print_number(v, cell_room(k, w), decimals), w);
  }
  return out;
}

// An array of the matrix named by an item's number: the column of that
// code of the column question, the total column after the last code; -1
// (no array) outside them.
int item_array(int n) { return n >= 0 && n <= T().across_codes + 1 ? n : -1; }
double cell_or_zero(int array, int index) { return array < 0 ? 0 : print_cell(array, index); }

// The kind (0 to 16) of a letter of a table's statistics list: 1 to 8 its
// base rows, 9 to 16 its base columns, 0 none.
int print_column_kind(unsigned char c) {
  static const char* const kKinds[17] = {"",   "1A", "2B", "3C", "M<", "4D", "5E", "F",  "N=",
                                         "6G@", "7H", "8I", "O>", "9J", "K:", "L;", "P?"};
  if (c < '1') return 0;
  for (int k = 1; k <= 16; ++k)
    if (std::strchr(kKinds[k], c) != nullptr) return k;
  // The letters Q to Z and every character after Z are base columns.
  return c >= 'Q' ? 9 : 0;
}

// The base kinds of the loaded table, one by letter of its statistics list
// (a lower-case letter or 'Z' behind a letter modifies it, and '=' behind
// a letter begins its label, to the comma).
std::vector<int> base_kinds() {
  std::vector<int> kinds;
  for (char c : tab_stat_letters(table_entry_of(T().table_text, true).stats))
    kinds.push_back(print_column_kind(static_cast<unsigned char>(c)));
  return kinds;
}

// Where base j (from 0) of its class lies: a base row's index in every
// array, a base column's array; each stands in front of its copies for the
// other axis's subgroups.
int base_row_index(int j) {
  const TablePrintState& s = T();
  int groups = tab_subgroups_register(s.down) ? tab_subgroup_count(s.down) : 0;
  return s.down_codes + 3 + j * (groups + 1);
}
int base_column_array(int j) {
  const TablePrintState& s = T();
  int groups = tab_subgroups_register(s.across) ? tab_subgroup_count(s.across) : 0;
  return s.across_codes + 2 + j * (groups + 1);
}

// The number within its class (base rows or base columns) of the first
// base of kind g, -1 when the table has none.
int base_number(const std::vector<int>& kinds, int g) {
  int j = 0;
  for (int k : kinds) {
    if (k == g) return j;
    if (k != 0 && (k < 9) == (g < 9)) ++j;
  }
  return -1;
}

// The base of an item of type 11 or 12, chosen by the table's base kind at
// position type - 11: for a base row, that row of the current column (p2
// -2 the base column of the matching kind, -1 the first data column, from
// 0 the column of that code); for a base column, that column in the
// current row (p2 -1 the row after the total row, -2 the base row of the
// matching kind, from 0 that row). 0, an empty cell, without one.
double lookup_base(const PrintRowItem& it, const Column& c, int index) {
  std::vector<int> kinds = base_kinds();
  size_t at = static_cast<size_t>(it.type - 11);
  if (at >= kinds.size() || kinds[at] == 0) return 0;
  int g = kinds[at];
  int j = base_number(kinds, g);
  if (g < 9) {
    int other = base_number(kinds, g + 8);
    int array = it.p2 == -3 ? c.array : it.p2 == -2 ? (other < 0 ? -1 : base_column_array(other)) : it.p2 == -1 ? 1 : item_array(it.p2);
    return cell_or_zero(array, base_row_index(j));
  }
  int other = base_number(kinds, g - 8);
  int row = it.p2 == -3 ? index : it.p2 == -1 ? T().down_codes + 3 : it.p2 == -2 ? (other < 0 ? -1 : base_row_index(other)) : it.p2 + 2;
  return row < 0 ? 0 : print_cell(base_column_array(j), row);
}

// The row that an item line reads the bases of: the first printed column
// whose count is not 0 on the row, moved right by the reference offset
// less 1 (-1 when there is none).
int reference_column(const std::vector<Column>& cols, int index) {
  for (size_t k = 0; k < cols.size(); ++k) {
    if (print_cell(cols[k].array, index) == 0) continue;
    int offset = T().index_offset > 0 ? T().index_offset - 1 : 0;
    size_t r = k + static_cast<size_t>(offset);
    return r < cols.size() ? static_cast<int>(r) : -1;
  }
  return -1;
}

// The base S that an item of the row prints its cells against, for the
// printed column k of the panel (position at over the table's columns):
// each cell prints as v * 100 / S, empty when S is 0. Rows are counted as
// the matrix holds them: row r at index r + 2 (row -1 is code 0, row n
// the total row).
double item_base(const PrintRowItem& it, const std::vector<Column>& cols, size_t k, int index, int reference) {
  const TablePrintState& s = T();
  const Column& c = cols[k];
  int total_row = s.down_codes + 2;
  switch (it.type) {
    case 11:
    case 12: return lookup_base(it, c, index);
    case 13: return column_total(it.p2 == -3 ? c.array : item_array(it.p2));
    case 14: {
      // The current row in the total column, the first data column or
      // column p2.
      int array = it.p2 == -3 || it.p2 == -2 ? s.across_codes + 1 : it.p2 == -1 ? 1 : item_array(it.p2);
      return cell_or_zero(array, index);
    }
    case 15: {
      // Row p2 of the column; without p2 the row after a row behind the
      // total row, else the total row.
      if (it.p2 == -3) return print_cell(c.array, index > total_row ? index + 1 : total_row);
      return it.p2 < -2 ? 0 : print_cell(c.array, it.p2 + 2);
    }
    case 16: return it.p2 < -1 ? 0 : cell_or_zero(item_array(it.p3), it.p2 + 1);
    case 18: {
      // An index: the row's share of the column's base against the
      // reference column's share of its own.
      if (reference < 0) return 0;
      const Column& ref = cols[static_cast<size_t>(reference)];
      double ref_base = column_total(ref.array);
      return ref_base == 0 ? 0 : print_cell(ref.array, index) * column_total(c.array) / ref_base;
    }
    case 19: {
      // The row's cell in the column at offset p2 of the block of p3
      // columns that this column lies in.
      if (it.p3 <= 0 || it.p2 < 0 || it.p2 >= it.p3) return 0;
      size_t at = k < g_table.shown.size() ? g_table.shown[k] : g_table.first + k;
      size_t base = at - at % static_cast<size_t>(it.p3) + static_cast<size_t>(it.p2);
      // The block's column may lie in another panel: it is read from the
      // table.
      return base < g_table.cols.size() ? print_cell(g_table.cols[base].array, index) : 0;
    }
    default: return 0;  // 17: the line prints empty
  }
}

// An item line of a row: each cell as a percentage of the item's base.
std::string row_items(const std::vector<Column>& cols, int index, const PrintRowItem& it) {
  int w = column_width();
  int reference = it.type == 18 ? reference_column(cols, index) : -1;
  const std::string percent = percent_char();
  std::string out;
  // p3 of -6, -5 or -4: in the code rows, the column's running sum.
  bool cumulative = is_code_row(index) && (it.p3 == -6 || it.p3 == -5 || it.p3 == -4);
  for (size_t k = 0; k < cols.size(); ++k) {
    double v = print_cell(cols[k].array, index);
    double base = item_base(it, cols, k, index, reference);
    if (cumulative) v = running_sum(&it, k, cols.size(), v);
    if (base == 0 || (v == 0 && !print_option(11))) {
      out.append(static_cast<size_t>(w), ' ');
      continue;
    }
    // The percentage value-text list may give the cell a text.
    if (std::optional<std::string> t = value_text(T().value_texts_percent, v * 100 / base)) {
      add_value_text(out, *t, k, w);
      continue;
    }
    add_in_column(out, print_number(v * 100 / base, cell_room(k, w) - 1, T().decimals_second) + percent, w);
  }
  return out;
}

// The item lines of a row: the print record's items of types 11 to 19.
std::vector<PrintRowItem> line_items(const std::vector<PrintRowItem>& items) {
  std::vector<PrintRowItem> lines;
  for (const PrintRowItem& it : items)
    if (it.type >= 11 && it.type <= 19) lines.push_back(it);
  return lines;
}

// A row's computed result, null for a row that is not computed.
const ComputedResult* computed_row(int index) {
  auto computed = g_table.computed_rows.find(index - 1);
  bool is_computed = index >= 1 && index <= T().down_codes + 1 && computed != g_table.computed_rows.end();
  return is_computed ? &computed->second : nullptr;
}

// Whether the row at index prints: a computed row also when its total is
// 0, except in mode S; the subtotal and total rows always; another row when
// its total is not 0.
bool row_prints(int index) {
  if (const ComputedResult* r = computed_row(index)) return r->mode != 1;
  return index == 0 || index == T().down_codes + 2 || print_cell(T().across_codes + 1, index) != 0;
}

// ---- Base rows ----

// The kinds (1 to 8) of the table's base rows, in the order of the
// letters of its statistics list.
std::vector<int> base_row_kinds() {
  std::vector<int> out;
  for (int k : base_kinds())
    if (k >= 1 && k <= 8) out.push_back(k);
  return out;
}

// The place among the base rows of the row at index, -1 for another row.
int base_row_place(int index) {
  if (index <= T().down_codes + 2) return -1;
  size_t rows = base_row_kinds().size();
  for (size_t j = 0; j < rows; ++j)
    if (base_row_index(static_cast<int>(j)) == index) return static_cast<int>(j);
  return -1;
}

// The stub text of a base row of kind k: the label behind its letter in
// the statistics list ("1=Those asked,"; the label runs to a comma that a
// non-blank follows), else line k of the control file's base labels, for
// kinds 5 to 8 line k - 4 after the words of message 6926.
std::string base_row_label(int kind) {
  const std::string list = table_entry_of(T().table_text, true).stats;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == ' ') continue;
    size_t letter = i;
    while (i + 1 < list.size() && (static_cast<unsigned char>(list[i + 1]) > '_' || list[i + 1] == 'Z')) ++i;
    if (i + 1 >= list.size() || list[i + 1] != '=') continue;
    size_t from = i + 2, end = from;
    while ((end = list.find(',', end)) != std::string::npos && end + 1 < list.size() && list[end + 1] == ' ') ++end;
    if (end == std::string::npos) end = list.size();
    if (print_column_kind(static_cast<unsigned char>(list[letter])) == kind) return trimmed(list.substr(from, end - from));
    i = end;
  }
  const std::vector<std::string>& labels = T().control.bases;
  size_t line = static_cast<size_t>(kind > 4 ? kind - 5 : kind - 1);
  std::string text = line < labels.size() ? trimmed(labels[line]) : std::string();
  if (text.empty()) text = msg_line(kMsgBaseWords, 1) + std::to_string(line + 1);
  return kind > 4 ? msg_line(kMsgBaseWords, 0) + text : text;
}

// An item line given up for an empty line that carries the box's vertical
// rules (option 83).
constexpr int kRuleLine = -1;

// The item lines that a base row prints: none with option 34; an item of
// type 11 or 12 only in the base row that it takes as its base (its
// letter's place among the base rows' letters), and none when its letter
// names no base row; never one of type 15; with option 33 none of types
// 13, 14 and 16 to 19. With option 83 the next item of a type above 12
// after one of types 11, 12 and 15 left out gives its place to an empty
// line in the box's rules, or with option 84 to nothing.
std::vector<PrintRowItem> base_row_items(const std::vector<PrintRowItem>& items, int place) {
  std::vector<PrintRowItem> out;
  if (print_option(34)) return out;
  std::vector<int> kinds = base_kinds();
  bool left_out = false;
  for (const PrintRowItem& it : items) {
    if (left_out && it.type > 12) {
      left_out = false;
      if (!print_option(84)) out.push_back(PrintRowItem{.type = kRuleLine, .p2 = -3, .p3 = -3, .label = {}});
      continue;
    }
    if (print_option(33) && (it.type == 13 || it.type == 14 || (it.type >= 16 && it.type <= 19))) continue;
    if (it.type == 11 || it.type == 12 || it.type == 15) {
      bool own = false;
      if (size_t at = static_cast<size_t>(it.type - 11); it.type != 15 && at < kinds.size() && kinds[at] >= 1 && kinds[at] <= 8) {
        int before = 0;
        for (size_t k = 0; k < at; ++k) before += kinds[k] >= 1 && kinds[k] <= 8;
        own = before == place;
      }
      if (!own) {
        left_out = print_option(83);
        continue;
      }
    }
    out.push_back(it);
  }
  return out;
}

// Whether the code of the row question carries attribute bit 2 (the
// letter L of its code line): with option 56 such a row prints past the
// row limit.
bool code_flagged(int code) { return load_qrec(T().down) && (qrec_item(code) & 0x02) != 0; }

bool print_row(const std::vector<Column>& cols, int index, const std::string& stub, const std::vector<PrintRowItem>& row_items_in) {
  // A computed row in mode E begins a new page.
  if (!row_prints(index)) return true;
  const ComputedResult* computed = computed_row(index);
  bool is_computed = computed != nullptr;
  if (is_computed && computed->mode == 3 && !start_page()) return false;
  int decimals = is_computed && computed->decimals >= 0 ? computed->decimals : T().decimals_first;
  // A base row: with option 84 only the base row whose place matches the
  // row's first item (type 11 the first, 12 the second, ...); its counts
  // not with option 2 (unless option 63) nor with option 33, and as whole
  // numbers for the kinds whose (kind - 1) mod 4 is 0 or 1.
  // Option 2 leaves out the counts of the code rows and the total row,
  // and for data files those of every row, though not of a computed row.
  bool counts = !(print_option(2) && !is_computed && (T().destination == 4 || (index >= 1 && index <= T().down_codes + 2)));
  std::vector<PrintRowItem> base_items;
  const std::vector<PrintRowItem>* shown = &row_items_in;
  int place = base_row_place(index);
  if (place >= 0) {
    if (print_option(84) && (row_items_in.empty() || row_items_in.front().type != 11 + place)) return true;
    counts = counts && !(print_option(2) && !print_option(63)) && !print_option(33);
    int kind = base_row_kinds()[static_cast<size_t>(place)];
    if ((kind - 1) % 4 <= 1) decimals = 0;
    base_items = base_row_items(row_items_in, place);
    shown = &base_items;
    if (!counts && base_items.empty()) return true;
  }
  const std::vector<PrintRowItem>& items = *shown;
  // With option 8 a code row is followed by its significance line, and
  // with option 66 too a base row whose counts print.
  bool marks = print_option(8) && ((index >= 1 && index <= T().down_codes + 1) || (print_option(66) && place >= 0 && counts));
  // A row left with no line to print prints not even its stub.
  if (!counts && items.empty() && !marks) return true;
  if (!room_for(counts + static_cast<int>(items.size()) + marks)) return false;
  std::string rest = stub;
  int p3 = row_items_in.empty() ? -3 : row_items_in.front().p3;
  if (counts) {
    std::string head = stub_piece(rest, rest);
    if (!line(trimmed(head + row_counts(cols, index, decimals, p3)))) return false;
  }
  for (const PrintRowItem& it : items) {
    if (it.type == kRuleLine) {
      if (!line("")) return false;
      continue;
    }
    std::string piece = stub_piece(rest, rest);
    if (!line(trimmed(piece + row_items(cols, index, it)))) return false;
  }
  if (marks) {
    std::string piece = stub_piece(rest, rest);
    if (!line(trimmed(piece + print_significance_cells(g_table.cols, g_table.shown, index)))) return false;
  }
  while (!rest.empty()) {
    if (!room_for(1) || !line(trimmed(stub_piece(rest, rest)))) return false;
  }
  return true;
}

// A label as rows are sorted by it: the text behind its last '|', without
// regard to case.
std::string sort_label(int code) {
  std::string t = code_text(T().down, code);
  size_t bar = t.rfind('|');
  if (bar != std::string::npos) t.erase(0, bar + 1);
  for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return t;
}

// The order of the code rows: code order (code 0 first with option 9), or
// with a sort item (kind 4) by their cells in the sort column, larger
// first (with option 86 by label), within each subgroup of the row
// question (sort kind 0 and 1) or over the whole stub (2).
std::vector<int> row_order() {
  const TablePrintState& s = T();
  std::vector<int> order;
  for (int c = print_option(9) ? 0 : 1; c <= s.down_codes; ++c) order.push_back(c);
  if (s.sort_column == -3) return order;
  int array = s.sort_column < 0 || s.sort_column > s.across_codes ? s.across_codes + 1 : s.sort_column;
  auto before = [&](int a, int b) {
    if (print_option(86)) return sort_label(a) < sort_label(b);
    return print_cell(array, a + 1) > print_cell(array, b + 1);
  };
  // Option 70: a row whose share of the base in the first printed column
  // is below the threshold of H 98 11 is not sorted; such rows follow the
  // sorted ones of their range in code order.
  int first = g_table.shown.empty() ? s.across_codes + 1 : g_table.cols[g_table.shown.front()].array;
  auto sorted = [&](int c) {
    if (!print_option(70) || c == 0) return true;
    double v = print_cell(first, c + 1), base = print_cell(first, s.down_codes + 2);
    return v == 0 || base == 0 || v * 100 / base >= s.row_mark_threshold;
  };
  auto sort_codes = [&](std::vector<int>& codes) {
    auto end = std::stable_partition(codes.begin(), codes.end(), sorted);
    std::stable_sort(codes.begin(), end, before);
  };
  std::vector<std::pair<int, int>> ranges;
  if (int k = s.sort_kind < 2 ? tab_subgroups_register(s.down) : 0; k > 0) ranges = tab_spec().subgroups[static_cast<size_t>(k - 1)].ranges;
  if (ranges.empty()) {
    sort_codes(order);
    return order;
  }
  // Each subgroup's rows sorted among the places they hold.
  for (const auto& [low, high] : ranges) {
    std::vector<size_t> places;
    std::vector<int> codes;
    for (size_t k = 0; k < order.size(); ++k)
      if (order[k] >= low && order[k] <= high) places.push_back(k), codes.push_back(order[k]);
    sort_codes(codes);
    for (size_t k = 0; k < places.size(); ++k) order[places[k]] = codes[k];
  }
  return order;
}

// ---- Row groups and their subtotals ----

// The row groups of the row question: its subgroups, each a range of
// places in the row order (of codes with option 86).
std::vector<ColumnGroup> row_groups(int question) {
  std::vector<ColumnGroup> out;
  if (int k = tab_subgroups_register(question); k > 0) {
    const TabSubgroups& g = tab_spec().subgroups[static_cast<size_t>(k - 1)];
    for (size_t i = 0; i < g.ranges.size(); ++i)
      out.push_back({g.ranges[i].first, g.ranges[i].second, i < g.labels.size() ? g.labels[i] : std::string()});
  }
  return out;
}

void set_group_indent() {
  g_table.indent = print_option(59) ? g_table.open.size() * static_cast<size_t>(std::max(T().subtotal_indent, 0)) : 0;
}

// What stands between row groups: a rule with option 41, else a blank line.
bool group_separator(const std::vector<Column>& cols) {
  if (!print_option(41)) return line("");
  if (g_page.box_open) return line(box_rule(1, 3), true);
  size_t width = static_cast<size_t>(stub_width()) + cols.size() * static_cast<size_t>(column_width());
  return line(std::string(width, '-'), true);
}

// The place of each row of the row order as its groups count it: its code
// with option 86, else its place numbered from the first code.
std::vector<int> group_keys(const std::vector<int>& order) {
  std::vector<int> keys;
  int first_place = print_option(9) ? 0 : 1;
  for (size_t k = 0; k < order.size(); ++k) keys.push_back(print_option(86) ? order[k] : static_cast<int>(k) + first_place);
  return keys;
}

// Whether the row groups stay within nine levels: the most groups open at
// once (with option 67 every group entered stays open); more ends the
// print before the table prints (said, naming the table).
bool group_levels_fit() {
  if (is_total(T().down)) return true;
  std::vector<ColumnGroup> groups = row_groups(T().down);
  std::vector<bool> entered(groups.size(), false);
  size_t most = 0;
  for (int key : group_keys(row_order())) {
    size_t open = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
      bool in = key >= groups[g].low && key <= groups[g].high;
      if (in) entered[g] = true;
      if (print_option(67) ? static_cast<bool>(entered[g]) : in) ++open;
    }
    most = std::max(most, open);
  }
  if (most <= kSubtotalLevels) return true;
  T().failure = "table " + std::to_string(T().table) + ": more than 9 subtotal levels";
  tab_say(kPanelPrintSubtotalLevels, {T().table});
  return false;
}

// Opens the groups that begin at the row of key, the widest first: each
// after a separator, with its text on a line of its own.
bool subtotals_enter(const std::vector<Column>& cols, const std::vector<ColumnGroup>& groups, int key) {
  std::vector<size_t> entering;
  for (size_t g = 0; g < groups.size(); ++g) {
    bool open = std::any_of(g_table.open.begin(), g_table.open.end(), [&](const OpenGroup& o) { return o.group == g; });
    if (!open && key >= groups[g].low && key <= groups[g].high) entering.push_back(g);
  }
  std::stable_sort(entering.begin(), entering.end(), [&](size_t a, size_t b) {
    return groups[a].high - groups[a].low > groups[b].high - groups[b].low;
  });
  for (size_t g : entering) {
    if (!room_for(3) || !group_separator(cols)) return false;
    const std::string& text = groups[g].text;
    if (!text.empty()) {
      std::string rest;
      std::string piece = stub_piece(text, rest);
      if (!line(trimmed(piece))) return false;
      while (!rest.empty())
        if (!room_for(1) || !line(trimmed(stub_piece(rest, rest)))) return false;
    }
    g_table.open.push_back({g, std::vector<double>(static_cast<size_t>(T().matrix.arrays), 0.0)});
    set_group_indent();
  }
  return true;
}

// A printed row's cells added into the sums of every open group.
void subtotals_add(int index) {
  for (OpenGroup& o : g_table.open)
    for (size_t a = 0; a < o.sums.size(); ++a) o.sums[a] += print_cell(static_cast<int>(a), index);
}

// Closes the innermost open group: its sums become the subtotal row, which
// option 1 prints (after an empty line, unless option 32); a separator
// follows.
bool subtotal_close(const std::vector<Column>& cols, const std::vector<PrintRowItem>& items) {
  OpenGroup o = std::move(g_table.open.back());
  for (size_t a = 0; a < o.sums.size(); ++a) T().matrix.array(static_cast<int32_t>(a))[0] = o.sums[a];
  if (print_option(1)) {
    if (!room_for(2) || (!print_option(32) && !line(""))) return false;
    if (!print_row(cols, 0, msg_line(kMsgSubtotal, 0), items)) return false;
  }
  g_table.open.pop_back();
  set_group_indent();
  return room_for(1) && group_separator(cols);
}

// Closes the open groups that the row of key lies outside (all of them
// with every set), the innermost first.
bool subtotals_leave(const std::vector<Column>& cols, const std::vector<PrintRowItem>& items,
                     const std::vector<ColumnGroup>& groups, int key, bool every = false) {
  size_t keep = 0;
  while (keep < g_table.open.size() && !every) {
    const ColumnGroup& g = groups[g_table.open[keep].group];
    if (key < g.low || key > g.high) break;
    ++keep;
  }
  while (g_table.open.size() > keep)
    if (!subtotal_close(cols, items)) return false;
  return true;
}

// The table's base rows at the top of a panel or of its further page,
// below the column heading block (not with option 13), in the box; a rule
// of the box then parts them from the body.
bool print_top_bases() {
  std::vector<int> kinds = base_row_kinds();
  if (kinds.empty() || print_option(13) || is_total(T().down)) return true;
  // The row groups' indent is not theirs: it is put back after them.
  bool boxed = g_page.box_open, was = g_table.in_bases;
  size_t indent = g_table.indent;
  g_table.indent = 0;
  g_page.box_open = !g_page.bounds.empty();
  // Already on a further page, they are one block with its top.
  g_table.in_bases = g_table.bases_on_pages;
  bool ok = true;
  for (size_t j = 0; ok && j < kinds.size(); ++j)
    ok = print_row(g_table.panel, base_row_index(static_cast<int>(j)), base_row_label(kinds[j]), g_table.panel_items);
  if (ok && g_page.box_open) ok = line(box_rule(1, 3), true);
  g_table.in_bases = was;
  g_table.indent = indent;
  g_page.box_open = boxed;
  return ok;
}

bool print_panel(const std::vector<Column>& cols, const std::vector<PrintRowItem>& items) {
  const TablePrintState& s = T();
  build_block(cols);
  g_table.panel = cols;
  g_table.panel_items = items;
  g_table.bases_on_pages = false;
  if (!table_top(g_table.first == 0)) return false;
  if (!print_top_bases()) return false;
  g_table.bases_on_pages = true;
  if (!is_total(s.down) && !print_option(7)) {
    for (const std::string& l : question_text_lines(s.down))
      if (!room_for(1) || !line(trimmed(l))) return false;
  }
  // The rows stand in the box, which the panel's end closes.
  g_page.box_open = !g_page.bounds.empty();
  if (!is_total(s.down)) {
    std::vector<ColumnGroup> groups = row_groups(s.down);
    std::vector<int> order = row_order();
    std::vector<int> keys = group_keys(order);
    g_table.open.clear();
    g_table.running.clear();
    g_table.reached.clear();
    // An H 98 1 record: the rows of the order before its first row are
    // passed over, and past its limit no more are printed.
    bool reached = s.first_row < 0;
    int counted = 0;
    for (size_t k = 0; k < order.size(); ++k) {
      int c = order[k], key = keys[k];
      if (!reached && c != s.first_row) continue;
      reached = true;
      // Past the limit, option 56 still prints the rows of flagged codes.
      if (s.row_limit > 0 && ++counted > s.row_limit && !(print_option(56) && !computed_row(c + 1) && code_flagged(c))) continue;
      if (!print_option(67) && !subtotals_leave(cols, items, groups, key)) return false;
      if (!subtotals_enter(cols, groups, key)) return false;
      if (!print_row(cols, c + 1, code_text(s.down, c), items)) return false;
      if (!computed_row(c + 1) && row_prints(c + 1)) subtotals_add(c + 1);
    }
    if (!subtotals_leave(cols, items, groups, -1, true)) return false;
  }
  return print_row(cols, s.down_codes + 2, msg_line(kMsgTotal, 0), items);
}

}  // namespace

PrintPage& print_page() { return g_page; }

std::string print_number(double v, int width, int decimals) {
  width = std::max(width, 1);
  // The common case straight through std::to_chars: the same digits as the
  // picture below gives, without building and reading a picture per cell.
  int places = decimals > 0 && decimals < width - 1 ? decimals : 0;
  char buf[64];
  std::to_chars_result r{buf, std::errc::value_too_large};
  if (std::isfinite(v)) r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
  if (r.ec == std::errc()) {
    size_t n = static_cast<size_t>(r.ptr - buf);
    if (n > static_cast<size_t>(width)) return std::string(static_cast<size_t>(width), '*');
    std::string out(static_cast<size_t>(width) - n, ' ');
    return out.append(buf, n);
  }
  std::string mask(static_cast<size_t>(width), '#');
  if (decimals > 0 && decimals < width - 1) mask[static_cast<size_t>(width - decimals - 1)] = '.';
  mask += ';';
  bool no_newline = false;
  std::string text = using_text(mask, {v}, no_newline);
  if (text.size() > static_cast<size_t>(width)) text = std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

namespace {

// A page of the index: the date line of the layout (unless option 21) and
// an empty line.
bool index_page() {
  if (!page_eject()) return false;
  ++g_page.number;
  g_page.used = 0;
  for (const PrintElement& e : T().control.layout) {
    if (std::abs(e.kind) != 2 || print_option(21)) continue;
    std::vector<std::string> lines;
    size_t after = 0;
    Placed p = element_place(e.value);
    place(lines, 1, p.column, p.label + element_text(2), after);
    if (!line(trimmed(lines[0]))) return false;
  }
  return line("");
}

bool index_pages() {
  if (!index_page()) return false;
  for (const std::string& l : g_page.index) {
    if (g_page.used > g_page.length - 5 && !index_page()) return false;
    if (!line(l)) return false;
  }
  return true;
}

}  // namespace

bool print_page_setup(ReportOut& out) {
  g_page = PrintPage{};
  g_codes.clear();
  g_page.out = &out;
  const PrinterTable& p = startup_state().printer;
  if (out.device() == ReportDevice::kScreen) {
    g_page.width = 79;
    g_page.length = 24;
    return true;
  }
  int width = T().page_width > 0 ? T().page_width : p.page_width > 0 ? p.page_width : 80;
  if (width < 20 || width > 10000) {
    T().failure = "page width " + std::to_string(width);
    tab_say(kPanelPrintPageWidth, {width, 20, 10000});
    return false;
  }
  g_page.width = width;
  g_page.length = (T().page_length > 0 ? T().page_length : p.page_length > 0 ? p.page_length : 66) + 1;
  g_page.reserve = std::min(kBottomReserve, g_page.length / 3);
  if (T().destination == 4) {
    // A data file has no pages: every column fits, and a table is one page.
    g_page.width = 10000;
    g_page.length = 9999;
    g_page.reserve = 0;
  }
  return true;
}

// Evaluates the computed columns, then the computed rows, of the loaded
// table into its cells: false (said, naming the table) when an expression
// is faulty.
bool compute_axis(int question, bool rows) {
  if (is_total(question)) return true;
  for (const QuestionCode& c : question_codes(question)) {
    std::string e = computed_expression(trimmed(c.text));
    if (e.empty()) continue;
    ComputedResult r = print_computed(e, c.code, rows);
    if (!r.fault.empty()) {
      T().failure = "table " + std::to_string(T().table) + ": " + r.fault;
      tab_say(kPanelPrintComputedFault, {T().table, c.code, question, r.fault});
      return false;
    }
    (rows ? g_table.computed_rows : g_table.computed_cols)[c.code] = r;
  }
  return true;
}

bool compute_table() {
  if (!compute_axis(T().across, false)) return false;
  return print_option(50) || compute_axis(T().down, true);
}

// Two-byte box characters: with the box (option 18) on the printer or in
// the text file, when the print records choose a two-byte set (H 99 88) or
// the printer's vertical line is a two-byte character. The screen and the
// data files keep single bytes.
bool two_byte_box() {
  const TablePrintState& s = T();
  if (!print_option(18) || g_page.out->device() == ReportDevice::kScreen || s.destination == 4) return false;
  if (s.side_mode != 0 && s.destination == 3) return false;
  return (s.two_byte_set >= 1 && s.two_byte_set <= 3) || box_code(1) > 255;
}

// Whether the print record's decimals fit the columns: a count needs one
// position before its point, a percentage two (a digit and its percent
// character); more ends the print before the table prints (said, naming
// the table).
bool decimals_fit() {
  TablePrintState& s = T();
  int w = column_width() - (g_page.two_byte ? 1 : 0);
  bool counts = s.decimals_first < 1 || w - 1 >= s.decimals_first;
  bool percents = s.decimals_second < 1 || w - 2 >= s.decimals_second;
  if (counts && percents) return true;
  int d = counts ? s.decimals_second : s.decimals_first;
  s.failure = "table " + std::to_string(s.table) + ": " + std::to_string(d) + " decimals in columns of " + std::to_string(w);
  tab_say(kPanelPrintDecimals, {s.table, d, w});
  return false;
}

// The columns of the panel that begins at the table's column first: as
// many as there is room for; when that would split a column group that begins at the
// panel's third column or later, the panel ends before the group, so that
// the group stands whole on the next one.
size_t panel_count(size_t first, size_t room) {
  const std::vector<Column>& cols = g_table.cols;
  size_t n = std::min(room, cols.size() - first);
  if (first + n >= cols.size()) return n;
  std::vector<ColumnGroup> groups = column_groups(T().across);
  int g = group_of(groups, cols[first + n - 1]);
  if (g < 0 || group_of(groups, cols[first + n]) != g) return n;
  size_t start = first + n - 1;
  while (start > first && group_of(groups, cols[start - 1]) == g) --start;
  return start - first >= 2 ? start - first : n;
}

bool has_statistics(const std::vector<PrintRowItem>& items) {
  for (const PrintRowItem& it : items)
    if (it.type >= 20) return true;
  return false;
}

// After a panel of a table whose P record carries B: the reader goes back
// to that record, so that the table is loaded and its items read again for
// the next panel (its page number among them). Tables combined into one go
// on from the first of them; tables side by side have panels of their own.
// After a panel of a table of a P record marked S: the record's tables are
// printed side by side, one panel of each in turn. The tables before the
// last go on to the next one; the last one decides: when columns remain,
// the whole range is printed again from the next panel, else the record
// is done.
bool side_by_side_next() {
  TablePrintState& s = T();
  if (s.combine != 'S') return false;
  if (s.current_table < s.last_table) return true;
  s.panel_from = g_table.first;
  s.current_table = s.first_table - 1;
  return true;
}

bool read_again() {
  TablePrintState& s = T();
  if (!s.rewind || s.rewind_at < 1 || s.combine == 'S') return false;
  bool combined = s.combine == '*' || s.combine == '/' || s.combine == '+' || s.combine == '-';
  s.panel_from = g_table.first;
  s.resume_table = combined ? s.first_table : s.current_table;
  s.spec_at = static_cast<size_t>(s.rewind_at - 1);
  s.rewind_at = -2;
  s.current_table = s.last_table;
  return true;
}

int print_table_out(bool resume) {
  if (!resume) {
    // The print records' page width and length (H 99 80 and 83) take over
    // from the printer's, except on the screen.
    if (g_page.out->device() != ReportDevice::kScreen && T().destination != 4) {
      if (T().page_width >= 20 && T().page_width <= 10000) g_page.width = T().page_width;
      if (T().page_length > 1) g_page.length = T().page_length;
    }
    g_table = TableRun{};
    g_page.two_byte = two_byte_box();
    if (!decimals_fit() || !compute_table() || !group_levels_fit()) return -1;
    g_table.cols = table_columns();
    // The last boundary's two-byte character takes one more position.
    int fit = (g_page.width - stub_width() - (g_page.two_byte ? 1 : 0)) / column_width();
    if (fit < 1) {
      tab_say(kPanelPrintNoColumnFits, {g_page.width, stub_width(), column_width()});
      return -1;
    }
    g_table.fit = static_cast<size_t>(fit);
    g_table.items = print_row_items();
    // A table whose B record was read again goes on from its next panel.
    g_table.first = std::min(T().panel_from, g_table.cols.size());
    g_table.started_at = g_table.first;
    if (T().page_next > 0) g_page.number = T().page_next - 1;
    T().page_next = 0;
  } else {
    g_table.first += g_table.count;
  }
  // A table wider than the page is printed in panels of the columns that
  // fit, each with the stub again; the statistics rows end each panel.
  std::vector<PrintRowItem> lines = line_items(g_table.items);
  for (; g_table.first < g_table.cols.size(); g_table.first += g_table.count) {
    if (g_table.first > g_table.started_at && (side_by_side_next() || read_again())) return 2;
    // Option 37 repeats the table's first column, option 38 its second, at
    // the start of each further panel.
    g_table.shown.clear();
    if (print_option(37) && g_table.first > 0) g_table.shown.push_back(0);
    if (print_option(38) && g_table.first > 1) g_table.shown.push_back(1);
    size_t room = g_table.fit > g_table.shown.size() ? g_table.fit - g_table.shown.size() : 1;
    g_table.count = panel_count(g_table.first, room);
    for (size_t k = 0; k < g_table.count; ++k) g_table.shown.push_back(g_table.first + k);
    std::vector<Column> panel;
    for (size_t c : g_table.shown) panel.push_back(g_table.cols[c]);
    if (!print_panel(panel, lines)) return -1;
    if (has_statistics(g_table.items)) return 1;
    g_table.bases_on_pages = false;
    if (!box_close()) return -1;
  }
  // Side by side, a table before the last that has printed its columns
  // waits for the last one's.
  if (T().combine == 'S' && T().current_table < T().last_table) return 2;
  T().panel_from = 0;
  return 0;
}

bool print_table_statistics() {
  bool ok = print_statistics(g_table.cols, g_table.shown, g_table.items);
  g_table.bases_on_pages = false;
  return ok && box_close();
}

std::vector<PrintRowItem> print_row_items() {
  std::vector<PrintRowItem> out;
  print_item_text();
  PrintItem item;
  TablePrintState& s = T();
  while (print_item_parse(item)) {
    if (item.kind <= 10) continue;
    // A row item: type, '/' p2, '/' p3, '=' and its label up to the comma.
    PrintRowItem it;
    it.type = item.kind;
    size_t comma = s.item_text.find(',', s.item_at);
    std::string text = s.item_text.substr(s.item_at, comma == std::string::npos ? std::string::npos : comma - s.item_at);
    s.item_at = comma == std::string::npos ? s.item_text.size() : comma;
    size_t eq = text.find('=');
    if (eq != std::string::npos) it.label = text.substr(eq + 1), text.erase(eq);
    std::vector<long> numbers;
    for (size_t at = 0; at <= text.size();) {
      size_t slash = std::min(text.find('/', at), text.size());
      std::string piece = text.substr(at, slash - at);
      numbers.push_back(piece.find_first_of("0123456789") == std::string::npos ? -3 : std::strtol(piece.c_str(), nullptr, 10));
      at = slash + 1;
    }
    if (numbers.size() > 1) it.p2 = static_cast<int>(numbers[1]);
    if (numbers.size() > 2) it.p3 = static_cast<int>(numbers[2]);
    out.push_back(it);
  }
  return out;
}

int print_column_width() { return column_width(); }
int print_cell_room(size_t k, int width) { return cell_room(k, width); }
int print_stub_width() { return stub_width(); }
bool print_line(const std::string& text) { return room_for(1) && line(text); }
std::string print_stub_cell(const std::string& text) {
  std::string s = trimmed(text).substr(0, static_cast<size_t>(stub_width()));
  s.resize(static_cast<size_t>(stub_width()), ' ');
  return s;
}
std::string print_code_text(int question, int code) { return code_text(question, code); }

// The index of printed tables at the end of a printer run: its file
// (<job><letter>.IND beside the text file) written, its lines printed on
// pages of their own (unless option 30) under the date line (unless
// option 21), and the file removed unless setting 22 keeps it.
bool print_index_list(const std::string& path) {
  if (g_page.out == nullptr || g_page.index.empty()) return true;
  std::string text;
  for (const std::string& l : g_page.index) text += l + "\n";
  if (int err = replace_output_file(path, text); err != 0) return false;
  bool ok = true;
  if (!print_option(30)) ok = index_pages();
  if (!setting_flag(kSettingKeepIndex)) std::remove(path.c_str());
  return ok;
}

bool print_page_foot() {
  if (g_page.out == nullptr || !g_page.started || g_page.used > g_page.length - 10) return true;
  return page_foot(g_page.footer);
}

void print_page_close() { g_page.out = nullptr; }

}  // namespace zq
