// The interview files ENTRY reads at set-up: ZQHOTKEY.TXT (the hot-key
// texts), the job's .TBL file (texts for the 40-entry table and the quota
// tables) and the interviewer work-station file (.IWS, or DEFAULT.IWS).
//
// .TBL, a text file of lines (at most 128 characters are read of each):
//   E                 the lines up to "Q" are texts: "n=text" puts the text
//   n=text ...        into entry n of the 40-entry table, after the texts
//   Q                 message 3 gave (more than 40 is run-time error 128)
//   Q r c [=name]     a cross table of the row and column questions (the
//                     larger number the row), or
//   k q n [=name]     a table of another kind k over question q
//   (r..)(c..)        the code ranges of the table's cells: "a/b" ranges and
//                     "," lists in parentheses, row codes then column codes
//   q "text" a b      an open question's cell (its text and code range)
// Any other line is run-time error 146 with the line.
//
// .IWS, text lines trimmed on the right: blank lines are skipped; a line
// ending in ";" is dropped, and so is every line before the first line that
// ends in "/"; each line ending in "/" starts a group. More lines than
// setting 284 allows is run-time error 225 with the file's name. A file of
// exactly six groups gets a seventh from the lines of message 1873, up to
// the first that ends in "/".
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "interview/engine/state.h"
#include "interview/entry/entry.h"
#include "runtime/core/errors.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/modules/winset.h"

namespace zq {

namespace {

EntryFiles g_files;

constexpr size_t kTblRecord = 128;

std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

bool read_lines(const std::string& path, std::vector<std::string>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return true;
}

// The codes of a "(a/b,c)" group: each code in it.
std::vector<int> codes_of(const std::string& group) {
  std::vector<int> out;
  size_t from = 0;
  while (from < group.size()) {
    size_t comma = group.find(',', from);
    std::string part = group.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    size_t slash = part.find('/');
    int a = std::atoi(part.c_str()), b = slash == std::string::npos ? a : std::atoi(part.c_str() + slash + 1);
    for (int c = std::min(a, b); c <= std::max(a, b) && out.size() < 10000; ++c) out.push_back(c);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return out;
}

// The parenthesised groups of a line; false when it holds text outside them.
bool groups_of(const std::string& line, std::vector<std::string>& groups) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    if (line[i] != '(') return false;
    size_t close = line.find(')', i);
    if (close == std::string::npos) return false;
    groups.push_back(line.substr(i + 1, close - i - 1));
    i = close + 1;
  }
  return !groups.empty();
}

// A line of the file as a fault report shows it: its first 60 characters,
// control bytes as dots (a damaged file's bytes reach the terminal).
std::string shown_line(const std::string& line) {
  std::string s = line.substr(0, 60);
  for (char& ch : s)
    if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = '.';
  return s;
}

void set_cells(const std::string& path, TblQuotaTable& t, const std::vector<int>& rows, const std::vector<int>& cols) {
  const EngineState& e = engine_state();
  int width = e.q_maxcode.get(t.col_q) + 1;
  for (int r : rows)
    for (int c : cols) {
      long cell = r + static_cast<long>(c) * width;
      size_t word = static_cast<size_t>(cell / 15);
      if (word >= 4096) fatal_error(kErrQuotaTableLine, path, "a cell past the table's end, " + std::to_string(cell));
      if (word >= t.bits.size()) t.bits.resize(word + 1, 0);
      t.bits[word] = static_cast<uint16_t>(t.bits[word] | (1u << (cell % 15)));
    }
}

// A table's first line: its kind and questions, and a name.
bool table_head(const std::string& line, TblQuotaTable& t) {
  std::istringstream in(line);
  std::string kind;
  if (!(in >> kind) || kind.empty()) return false;
  t.kind = kind[0];
  bool cross = kind == "Q" || kind == "q";
  if (!cross && kind.find_first_not_of("0123456789") != std::string::npos) return false;
  int a = 0, b = 0;
  if (!(in >> a >> b)) return false;
  if (cross) {
    t.row_q = std::max(a, b);
    t.col_q = std::min(a, b);
  } else {
    t.row_q = a;
    t.second = b;
  }
  std::string rest;
  std::getline(in, rest);
  size_t eq = rest.find('=');
  rest = eq == std::string::npos ? rest : rest.substr(eq + 1);
  size_t b0 = rest.find_first_not_of(' ');
  t.name = b0 == std::string::npos ? std::string() : trim_right(rest.substr(b0));
  return true;
}

}  // namespace

EntryFiles& entry_files() { return g_files; }
void entry_files_reset() { g_files = EntryFiles{}; }

void hotkeys_read() {
  EngineState& e = engine_state();
  std::vector<std::string> lines;
  if (!read_lines(job_host_path(job_state().data_path[2], "ZQHOTKEY.TXT"), lines)) return;
  for (const std::string& raw : lines) {
    std::string line = trim_right(raw);
    size_t digits = line.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos) continue;
    int n = std::atoi(line.c_str());
    if (n < 1 || n > kHotkeyTexts || static_cast<size_t>(n) >= e.hotkey_texts.size()) continue;
    e.hotkey_texts[static_cast<size_t>(n)] = line.substr(line[digits] == ' ' ? digits + 1 : digits);
  }
}

int tbl_file_read() {
  EngineState& e = engine_state();
  std::vector<std::string> lines;
  std::string path = job_host_path(job_state().data_path[2], job_state().data_name + ".TBL");
  if (!read_lines(path, lines)) return 0;
  int base = e.text_list_count;
  bool texts = false;
  TblQuotaTable* table = nullptr;
  for (const std::string& raw : lines) {
    std::string line = trim_right(raw.substr(0, kTblRecord));
    if (line.empty()) continue;
    if (line == "E") {
      texts = true;
      continue;
    }
    if (texts) {
      if (line == "Q") {
        texts = false;
        continue;
      }
      int n = std::atoi(line.c_str());
      size_t eq = line.find('=');
      if (n < 1 || eq == std::string::npos) fatal_error(kErrQuotaTableLine, path, shown_line(line));
      if (base + n > kTextList) fatal_error(kErrQuotaTexts, kTextList, path);
      e.text_list[static_cast<size_t>(base + n - 1)] = line.substr(eq + 1);
      e.text_list_count = std::max(e.text_list_count, base + n);
      continue;
    }
    std::vector<std::string> groups;
    if (line[0] == '(' && table && groups_of(line, groups)) {
      std::vector<int> rows = codes_of(groups[0]);
      std::vector<int> cols = groups.size() > 1 ? codes_of(groups[1]) : std::vector<int>{0};
      set_cells(path, *table, rows, cols);
      continue;
    }
    TblQuotaTable t;
    if (!table_head(line, t)) fatal_error(kErrQuotaTableLine, path, shown_line(line));
    g_files.quota.push_back(t);
    table = &g_files.quota.back();
  }
  return static_cast<int>(g_files.quota.size());
}

void interview_files_open(const std::string& job) {
  EngineState& e = engine_state();
  std::string path = iws_job_path(job);  // where WINSET writes them
  std::vector<std::string> raw;
  if (!read_lines(path, raw)) {
    path = iws_default_path();
    if (!read_lines(path, raw)) return;
  }
  e.iws_lines.clear();
  e.iws_groups.clear();
  int most = setting_number(kSettingWorkStationLines);
  bool started = false;
  for (const std::string& r : raw) {
    std::string line = trim_right(r);
    if (line.empty() || line.back() == ';') continue;
    bool starts_group = line.back() == '/';
    if (!started && !starts_group) continue;
    started = true;
    if (most > 0 && static_cast<int>(e.iws_lines.size()) >= most) fatal_error(kErrFileLines, path);
    if (starts_group) e.iws_groups.push_back(static_cast<int>(e.iws_lines.size()));
    e.iws_lines.push_back(line);
  }
  if (e.iws_groups.size() != 6) return;
  e.iws_groups.push_back(static_cast<int>(e.iws_lines.size()));
  for (int k = 0;; ++k) {
    std::string l = msg_line(1873, k);
    if (l.empty()) break;
    if (k > 0 && l.back() == '/') break;
    e.iws_lines.push_back(l);
  }
}

}  // namespace zq
