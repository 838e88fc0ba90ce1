/*
 * Reads the print control file into the shared print state and keeps the print options held there
 * as bits. print_control_read finds a path and hands the file's lines to the parser, which drops
 * comment lines, changes section at a heading and gives the other lines to section_line to be
 * stored. The option functions work on the same state but do not depend on the control file; a
 * list of option numbers is split by print_numbers, and the valid ones go through PrintOption.
 */
#include "tab/print/print_control.h"

#include <cstdlib>

#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/panels/panel_calls.h"
#include "spec/tools/report_out.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

constexpr int kMsgSections = 1234, kMsgKeys = 1235;
enum Section : int { kNone = 0, kLayout = 1, kBases = 2, kStats = 3, kOptions = 4, kIndex = 5 };

std::string section_name(int section) { return msg_line(kMsgSections, section - 1); }

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

// Where a line goes in its section: false when the section is full.
bool section_line(const std::string& path, int section, const std::string& line, int number, int& option_slot) {
  TablePrintState& s = table_print();
  PrintControl& c = s.control;
  switch (section) {
    case kLayout:
    case kIndex: {
      size_t eq = line.find('=');
      if (eq == std::string::npos) return true;  // no key: passed over, not counted
      std::vector<PrintElement>& t = section == kLayout ? c.layout : c.index;
      if (t.size() >= static_cast<size_t>(kPrintSectionLines)) return false;
      // The first '=' splits the line, so the value keeps its leading blanks and may hold further
      // ones: "A= b=c" gives key "A" and value " b=c".
      std::string key = trimmed(line.substr(0, eq));
      int kind = msg_choice_index(key, kMsgKeys);
      if (kind == 0) tab_say(kPanelPrintUnknownKey, {path, number, key});
      t.push_back({kind, line.substr(eq + 1)});
      return true;
    }
    case kBases:
    case kStats: {
      std::vector<std::string>& t = section == kBases ? c.bases : c.stats;
      if (t.size() >= static_cast<size_t>(kPrintSectionLines)) return false;
      // A blank line is stored like any other and takes one of the section's places.
      t.push_back(line);
      return true;
    }
    case kOptions:
      if (option_slot >= kPrintSectionLines) return false;
      // The slot is the parser's running count, so a second heading of this section goes on after
      // the labels already stored.
      s.labels[option_slot++] = line;
      return true;
    default: return true;
  }
}

}  // namespace

std::string print_control_parse(const std::string& path, const std::vector<std::string>& lines) {
  TablePrintState& s = table_print();
  s.control = PrintControl{};
  s.control.path = path;
  for (int k = 0; k < kPrintSectionLines; ++k) s.labels[k].clear();
  int section = kNone, option_slot = 0, number = 0;
  for (const std::string& raw : lines) {
    // Comments and headings are counted too, so that messages give the line's place in the file.
    ++number;
    std::string line = trimmed(raw);
    if (!line.empty() && line[0] == '*') continue;
    if (!line.empty() && line[0] == ':') {
      // A heading the message does not list gives kNone, and the lines under it are dropped until
      // the next heading.
      section = msg_choice_index(line, kMsgSections);
      continue;
    }
    if (!section_line(path, section, line, number, option_slot)) {
      tab_say(kPanelPrintSectionFull, {path, section_name(section), number});
      return path + ": " + section_name(section) + " has more than 10 lines (line " + std::to_string(number) + ")";
    }
  }
  return {};
}

std::string print_control_path() {
  const JobState& j = job_state();
  std::string own = job_host_path(j.data_path[0], j.job_name + j.table_name + ".PCF");
  if (file_exists_text(own)) return own;
  std::string standard = full_path_text(rt_config().config_dir + "DEFAULT.PCF");
  return file_exists_text(standard) ? standard : std::string();
}

std::string print_control_read() {
  std::string path = print_control_path();
  std::vector<std::string> lines;
  if (path.empty() || !read_text_lines(path, lines)) {
    table_print().control = PrintControl{};
    return {};
  }
  return print_control_parse(path, lines);
}

int PrintOption(int n, int op) {
  if (n < 1 || n > kPrintOptions) return 0;
  uint16_t& word = table_print().options[(n - 1) / 16];
  // Option n is bit (n - 1) % 16 of word (n - 1) / 16: option 20 is bit 3 of word 1.
  uint16_t bit = static_cast<uint16_t>(1u << ((n - 1) % 16));
  switch (op) {
    case kOptionClear: word = static_cast<uint16_t>(word & ~bit); break;
    case kOptionSet: word = static_cast<uint16_t>(word | bit); break;
    case kOptionToggle: word = static_cast<uint16_t>(word ^ bit); break;
    default: break;
  }
  return (word & bit) ? 1 : 0;
}

void print_options_clear() {
  for (uint16_t& w : table_print().options) w = 0;
}

std::vector<long> print_numbers(const std::string& text) {
  std::vector<long> out;
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    long n = std::strtol(p, &end, 10);
    // No number starts here, so the character is stepped over; otherwise the loop would not end. A
    // '-' directly before a digit is read as its sign: "4-7" gives 4 and -7, not a range.
    if (end == p) {
      ++p;
      continue;
    }
    out.push_back(n);
    p = end;
  }
  return out;
}

// A number listed twice toggles its option back.
void print_options_toggle(const std::string& list) {
  for (long n : print_numbers(list))
    if (n >= 1 && n <= kPrintOptions) PrintOption(static_cast<int>(n), kOptionToggle);
}

}  // namespace zq
