// The job list: case ranges and job list files.
#include "tab/engine/joblist.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "casedata/filter/filter.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/panels/panel_calls.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Strips leading blanks, then trailing blanks and carriage returns, so files with CR LF line ends
// read the same. A text of blanks alone becomes empty, since npos + 1 is 0.
std::string trim(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(" \r") + 1);
  return s;
}

// Moves i past the whole run of digits but stops adding to the value at nine digits, so it cannot
// overflow: 12345678901 gives 123456789.
long number_at(const std::string& t, size_t& i) {
  long v = 0;
  while (i < t.size() && is_digit(t[i])) {
    if (v < 100000000) v = v * 10 + (t[i] - '0');
    ++i;
  }
  return v;
}

}  // namespace

int job_filter_fault(const std::string& filter, int max_question) {
  if (filter.empty()) return 0;
  return filter_check(filter, max_question);
}

bool tab_ranges(const std::string& text, long case_count, bool ascending, std::vector<std::pair<long, long>>& out) {
  out.clear();
  std::string t = trim(text);
  if (t.empty()) {
    if (case_count > 0) out.emplace_back(1, case_count);
    return true;
  }
  size_t i = 0;
  long previous = 0;
  // Shows up to 20 characters of the text from the place of the fault; ranges already put in out
  // stay there.
  auto bad = [&](const PanelCall& call, size_t at) {
    tab_say(call, {t.substr(at, 20)});
    return false;
  };
  while (i < t.size()) {
    size_t start = i;
    if (!is_digit(t[i])) return bad(kPanelTabRangeCharacter, i > 0 ? i - 1 : 0);
    long a = number_at(t, i), b = a;
    if (i < t.size() && t[i] == '/') {
      ++i;
      if (i >= t.size() || !is_digit(t[i])) return bad(kPanelTabRangeCharacter, i - 1);
      b = number_at(t, i);
    }
    if (i < t.size() && t[i] != ',') return bad(kPanelTabRangeCharacter, i > 0 ? i - 1 : 0);
    if (b < a || a < 1) return bad(kPanelTabRangeBackwards, start);
    if (b > case_count) return bad(kPanelTabRangeBeyond, start);
    // With 1/5,5/9 the second start 5 is not above the previous end 5, so it is refused.
    if (ascending && a <= previous) return bad(kPanelTabRangeOverlap, start);
    previous = b;
    out.emplace_back(a, b);
    // Steps over the ','. One at the very end is accepted, as the loop then simply stops.
    if (i < t.size()) ++i;
  }
  return true;
}

bool tab_job_list_read(const std::string& path, int max_question, bool ascending, DataFileCheck check,
                       std::vector<JobListEntry>& out) {
  out.clear();
  std::ifstream in(path, std::ios::binary);
  std::string line, filter, name;
  int fault = 0, number = 0;
  while (fault == 0 && std::getline(in, line)) {
    ++number;
    line = trim(line);
    // Skipped lines have already been counted, so the number in the fault panel is the line's
    // place in the file.
    if (line.empty() || line[0] == '*') continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) {
      fault = 3;
      break;
    }
    std::string value = trim(line.substr(colon + 1));
    // Only the first character decides the kind. The cast to unsigned char is needed because
    // toupper is undefined for negative values.
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    std::vector<std::pair<long, long>> r;
    if (kind == 'G') {
      if (job_filter_fault(value, max_question)) fault = 1;
      else filter = value;
    } else if (kind == 'J') {
      if (static_cast<int64_t>(out.size()) + 1 >= setting_number(kSettingJobListLimit)) fault = 2;
      else if (check && !check(value)) fault = 5;
      // Set even when this line is at fault, so that the panel names the file concerned.
      name = value;
      out.push_back({value, "", filter});
      filter.clear();
    } else if (kind == 'C') {
      // Ranges ahead of the first J line need an entry to stand in; the empty name means the job's
      // own data file.
      if (out.empty()) out.push_back({"", "", filter});
      out.back().ranges = value;
      // Checks the form only: the case count is not looked up here, r is dropped and the entry
      // keeps the text. A bad range brings up the panel from tab_ranges first, then the one below.
      if (!tab_ranges(value, kNoCaseCount, ascending, r)) fault = 6;
    } else {
      fault = 4;
    }
  }
  if (fault == 0 && out.empty()) out.push_back({"", "", filter});
  if (fault) tab_say(kPanelTabJobListFault, {fault, name.empty() ? job_state().data_name : name, number});
  return fault == 0;
}

int job_list_source() {
  int source = static_cast<int>(setting_number(kSettingJobListSource));
  if (source != 2) return source == 1 ? 1 : 0;
  // The dialog starts from 0, and an answer other than 1 counts as 0.
  std::vector<std::string> v = {"0"};
  if (!tab_dialog(kPanelTabSourceChoice, v)) return -1;
  return std::atoi(v[0].c_str()) == 1 ? 1 : 0;
}

}  // namespace zq
