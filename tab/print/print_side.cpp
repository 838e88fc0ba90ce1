#include "tab/print/print_side.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/panels/panel_calls.h"
#include "tab/print/print_control.h"
#include "tab/print/print_state.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

TablePrintState& T() { return table_print(); }

// The words of the chart text (mode 6), from the message file.
constexpr int kMsgChartRows = 1202, kMsgChartKind = 1203, kMsgChartWide = 1204, kMsgChartSeries = 1205;
constexpr int kMsgChartSeriesItem = 1206, kMsgChartEnd = 1207, kMsgChartQuote = 1208, kMsgChartColumns = 1210;
constexpr int kMsgChartColumnsEnd = 1211, kMsgChartStubHead = 1212, kMsgChartTitleEnd = 1224, kMsgChartTitle = 1236;
constexpr int kChartColumns = 8;    // columns a chart shows
constexpr size_t kChartLabel = 12;  // characters of a label a chart shows

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The job's directory under data path 2, made when it is missing; data
// path 2 itself (said, with the system's reason) when it cannot be made.
std::string side_directory() {
  const JobState& j = job_state();
  std::string base = job_host_path(j.data_path[2], "");
  std::string dir = job_host_path(j.data_path[2], j.job_name);
  struct stat st{};
  if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return dir + "/";
  if (mkdir(dir.c_str(), 0777) == 0) return dir + "/";
  tab_say(kPanelPrintSideDirectory, {dir, std::string(std::strerror(errno))});
  if (!base.empty() && base.back() != '/') base += '/';
  return base;
}

// A number as the printed text shows it: its value and decimals; false for
// a text that is no number ("12.5%" is 12.5 with one decimal).
bool printed_number(const std::string& text, std::string& number) {
  std::string t = text;
  if (!t.empty() && t.back() == '%') t.pop_back();
  if (t.empty()) return false;
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  if (*end != '\0' || t.find_first_not_of("0123456789.-") != std::string::npos) return false;
  number = t;
  return true;
}

// A text in double quotes, a double quote inside it doubled.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The data interchange form of a page's lines (mode 3): its header names
// the file and counts its columns (vectors) and lines (tuples); each line
// is a tuple of its cells, a number as 0,value and V, a text as 1,0 and
// the text in double quotes (one inside it doubled).
std::string dif_file(const std::string& name) {
  const TablePrintState& s = T();
  std::string head = "TABLE\n0,1\n\"" + name + "\"\nVECTORS\n0," + std::to_string(s.dif_columns) + "\n\"\"\nTUPLES\n0," +
                     std::to_string(s.dif_rows) + "\n\"\"\nDATA\n0,0\n\"\"\n";
  return head + s.side_text + "-1,0\nEOD\n";
}

void dif_line(const std::vector<std::pair<bool, std::string>>& cells) {
  TablePrintState& s = T();
  s.side_text += "-1,0\nBOT\n";
  for (const auto& [number, text] : cells) {
    if (number) {
      s.side_text += "0," + text + "\nV\n";
      continue;
    }
    s.side_text += "1,0\n" + quoted(text) + "\n";
  }
  ++s.dif_rows;
  s.dif_columns = std::max(s.dif_columns, static_cast<int>(cells.size()));
}

std::string right_trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A label of the chart text: a blank, then its first characters between
// the chart's quotes (a quote inside it doubled).
std::string chart_label(const std::string& label) {
  std::string quote = msg_line(kMsgChartQuote, 0), out = " " + quote;
  for (char c : label.substr(0, std::min(label.size(), kChartLabel)))
    out += !quote.empty() && c == quote[0] ? quote + quote : std::string(1, c);
  return out + quote;
}

// The end of a table in the chart text: its rows' labels, the chart's kind
// (with a note when it has more columns than a chart shows) and its series,
// one a row.
std::string chart_end() {
  const TablePrintState& s = T();
  std::string rows = msg_line(kMsgChartRows, 0);
  for (const std::string& stub : s.chart_stubs) rows += chart_label(stub);
  std::string out = right_trimmed(rows) + "\n" + msg_line(kMsgChartKind, 0) + "\n";
  if (s.chart_columns > kChartColumns) out += msg_line(kMsgChartWide, 0) + "\n";
  std::string series = msg_line(kMsgChartSeries, 0);
  for (size_t i = 1; i <= s.chart_stubs.size(); ++i) series += msg_line(kMsgChartSeriesItem, 0) + std::to_string(i);
  return out + right_trimmed(series + msg_line(kMsgChartEnd, 0)) + "\n";
}

// The head of a table in the chart text: its title line (a percent sign
// behind it with option 2), the line that heads the stub, and the line of
// the labelled columns.
std::string chart_head(const std::vector<SideColumn>& columns, const std::string& title, int& labelled) {
  std::string out = msg_line(kMsgChartTitle, 0) + msg_line(kMsgChartEnd, 0) + title + msg_line(kMsgChartTitleEnd, 0);
  if (print_option(2)) out += " %";
  out = right_trimmed(out) + "\n" + right_trimmed(msg_line(kMsgChartQuote, 0) + msg_line(kMsgChartStubHead, 0)) + "\n";
  std::string line = msg_line(kMsgChartColumns, 0);
  labelled = 0;
  for (const SideColumn& c : columns) {
    if (c.label.empty()) continue;
    line += chart_label(c.label);
    ++labelled;
  }
  return out + right_trimmed(line + msg_line(kMsgChartColumnsEnd, 0)) + "\n";
}

const char* extension(int mode) {
  static const char* const kExtension[] = {"", ".CSV", ".WP", ".DIF", ".DAT", ".HG"};
  return mode >= 1 && mode <= 5 ? kExtension[mode] : "";
}

// Writes the file of a page: false (the failure kept) when it cannot be.
bool page_file(const std::string& path, const std::string& bytes) {
  TablePrintState& s = T();
  // Printed again by another run: replaced whole, without waiting for the disk.
  if (int err = replace_output_file(path, bytes); err != 0) {
    if (s.side_failure.empty()) s.side_failure = path + ": " + std::strerror(err);
    return false;
  }
  s.side_files.push_back(path);
  return true;
}

void write_page() {
  TablePrintState& s = T();
  if (!s.side_open) return;
  s.side_open = false;
  const JobState& j = job_state();
  char name[32];
  std::snprintf(name, sizeof name, "-%04d", s.side_pages);
  std::string path = s.side_dir + j.table_name + name;
  if (s.side_mode == 6) {
    s.chart_text += s.side_text + chart_end();
    return;
  }
  if (s.side_mode == 3) s.side_text = dif_file(j.table_name + name);
  if (s.side_mode == 5) s.side_text = s.side_head + s.side_text;
  if (page_file(path + extension(s.side_mode), s.side_text) && s.side_mode == 4) page_file(path + ".FMT", s.side_head);
}

// A text in the mode's form, without its lead: in mode 1 in double quotes,
// a double quote inside it doubled; in mode 2 with no tab inside it.
std::string side_text(const std::string& text, int mode) {
  std::string out = mode == 1 ? "\"" : "";
  for (char c : text) out += mode == 1 && c == '"' ? std::string("\"\"") : std::string(1, c == '\t' ? ' ' : c);
  return out + (mode == 1 ? "\"" : "");
}

// A printed line of a data file (mode 3): its page heading lines are left
// out; a heading line is its stub and a text a column, a table line its
// stub and a cell a column, numbers as numbers, a blank as 0, as in the
// comma-separated side file.
void dif_cells(const std::string& text, SideLine kind, const std::string& stub, int stub_width, int column_width) {
  if (kind == SideLine::kText) return;
  std::vector<std::pair<bool, std::string>> cells{{false, stub}};
  std::string rest = text.size() > static_cast<size_t>(stub_width) ? text.substr(static_cast<size_t>(stub_width)) : std::string();
  size_t w = static_cast<size_t>(column_width);
  for (size_t k = 0; k * w < rest.size(); ++k) {
    std::string cell = trim(rest.substr(k * w, w)), number;
    if (kind == SideLine::kCells && printed_number(cell, number)) cells.emplace_back(true, number);
    else if (kind == SideLine::kCells && (cell.empty() || cell == "0")) cells.emplace_back(true, "0");
    else cells.emplace_back(false, cell);
  }
  dif_line(cells);
}

// A table line of a .DAT or .HG file (mode 4 or 5): the stub in double
// quotes, then each cell behind a blank or a comma; heading lines are
// given by the columns instead.
void data_cells(const std::string& text, SideLine kind, const std::string& stub, int stub_width, int column_width) {
  if (kind != SideLine::kCells) return;
  TablePrintState& s = T();
  std::string out = quoted(stub), lead = s.side_mode == 5 ? "," : " ";
  if (s.side_mode == 6) s.chart_stubs.push_back(stub);
  std::string rest = text.size() > static_cast<size_t>(stub_width) ? text.substr(static_cast<size_t>(stub_width)) : std::string();
  size_t w = static_cast<size_t>(column_width);
  // Every line has a cell for each column, blank ones at its end too.
  size_t cells = std::max((rest.size() + w - 1) / w, static_cast<size_t>(s.data_columns));
  for (size_t k = 0; k < cells; ++k) {
    std::string cell = k * w < rest.size() ? trim(rest.substr(k * w, w)) : std::string(), number;
    if (printed_number(cell, number)) out += lead + number;
    else if (cell.empty()) out += lead + "0";
    else out += lead + quoted(cell);
  }
  s.side_text += out + "\n";
}

}  // namespace

void print_side_columns(const std::vector<SideColumn>& columns, const std::string& title, const std::string& question) {
  TablePrintState& s = T();
  std::string head;
  if (s.side_mode == 4) {
    head = quoted(title) + "\n";
    for (const SideColumn& c : columns) {
      if (c.label.empty()) continue;
      char name[16];
      std::snprintf(name, sizeof name, "V%04d     ", c.code < 0 ? 0 : c.code % 10000);
      std::string text = name;
      for (const std::string& g : c.groups) text += g + " - ";
      head += quoted(text + c.label) + "\n";
    }
  } else if (s.side_mode == 6) {
    head = chart_head(columns, title, s.chart_columns_next);
  } else if (s.side_mode == 5) {
    head = quoted(question.empty() ? title : question + " - " + title);
    for (const SideColumn& c : columns)
      if (!c.label.empty()) head += "," + quoted(c.label);
    head += "\n";
  }
  s.side_head_next = head;
  s.data_columns_next = static_cast<int>(columns.size());
}

std::string side_cell(const std::string& text, bool as_number, int mode) {
  std::string lead = mode == 1 ? "," : "\t";
  if (as_number) return lead + text;
  std::string t = trim(text);
  // In mode 1 a blank or a lone 0 is the number 0.
  if (mode == 1 && (t.empty() || t == "0")) return lead + "0";
  return lead + side_text(t, mode);
}

void print_side_start(int mode, const std::string& chart_path) {
  TablePrintState& s = T();
  s.chart_path = chart_path;
  s.chart_text.clear();
  s.side_files.clear();
  s.side_text.clear();
  s.side_pages = 0;
  s.side_open = false;
  s.side_failure.clear();
  s.side_dir = mode >= 1 && mode <= 5 ? side_directory() : std::string();
}

void print_side_page() {
  TablePrintState& s = T();
  if (!s.side_mode) return;
  write_page();
  ++s.side_pages;
  s.side_text.clear();
  s.side_head = s.side_head_next;
  s.data_columns = s.data_columns_next;
  // A table of the chart text begins with an at sign and its number from 0.
  if (s.side_mode == 6) {
    s.side_text = "@" + std::to_string(s.side_pages - 1) + "\n" + s.side_head;
    s.chart_stubs.clear();
    s.chart_columns = s.chart_columns_next;
  }
  s.dif_rows = s.dif_columns = 0;
  s.side_open = true;
}

void print_side_line(const std::string& text, SideLine kind, int stub_width, int column_width) {
  TablePrintState& s = T();
  if (!s.side_open) return;
  int mode = s.side_mode;
  std::string stub = trim(text.substr(0, std::min(text.size(), static_cast<size_t>(stub_width))));
  if (mode == 3) return dif_cells(text, kind, stub, stub_width, column_width);
  if (mode >= 4) return data_cells(text, kind, stub, stub_width, column_width);
  if (kind == SideLine::kText) {
    s.side_text += side_text(trim(text), mode) + "\n";
    return;
  }
  std::string out = side_text(stub, mode);
  std::string rest = text.size() > static_cast<size_t>(stub_width) ? text.substr(static_cast<size_t>(stub_width)) : std::string();
  size_t cells = (rest.size() + static_cast<size_t>(column_width) - 1) / static_cast<size_t>(column_width);
  for (size_t k = 0; k < cells; ++k) {
    std::string cell = trim(rest.substr(k * static_cast<size_t>(column_width), static_cast<size_t>(column_width)));
    std::string number;
    if (kind == SideLine::kHeading && cell.empty()) out += mode == 1 ? ",\"\"" : "\t";
    else if (kind == SideLine::kHeading) out += side_cell(cell, false, mode);
    else if (printed_number(cell, number)) out += side_cell(number, true, mode);
    else out += side_cell(cell, false, mode);
  }
  s.side_text += out + "\n";
}

void print_side_heading(const std::vector<std::string>& cells) {
  TablePrintState& s = T();
  if (!s.side_open || s.side_mode >= 4) return;
  int mode = s.side_mode;
  if (mode == 3) {
    std::vector<std::pair<bool, std::string>> line{{false, ""}};
    for (const std::string& cell : cells) line.emplace_back(false, cell);
    return dif_line(line);
  }
  std::string out = side_text("", mode);
  for (const std::string& cell : cells) out += cell.empty() ? (mode == 1 ? ",\"\"" : "\t") : side_cell(cell, false, mode);
  s.side_text += out + "\n";
}

std::string print_side_close() {
  write_page();
  TablePrintState& s = T();
  if (s.side_mode == 6 && !s.chart_text.empty()) page_file(s.chart_path, s.chart_text);
  return s.side_failure;
}

const std::vector<std::string>& print_side_files() { return T().side_files; }

}  // namespace zq
