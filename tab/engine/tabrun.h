// TAB: tabulates the tables of the current table specification over the
// cases of the job's case data file (or of the data files of a job list),
// pass by pass, and writes the results files and their directory
// (results.h).
//
// The cases come from a dialog (case ranges, a filter of the cases) or a
// job list file <name>.INC in data path 2 (setting 86: 0 the dialog, 1 the
// job list, 2 ask), whose lines are
//   * a comment          C: case ranges of the current data file
//   G: the filter of the next data file        J: the next data file
// Data files are tabulated from the last of the list to the first. A case
// range text is empty (every case) or ranges "first/last" or single
// numbers joined by ','. Ranges that overlap count their common cases
// twice: the run says so and asks first (without a person it goes on and
// the log says it).
//
// Question 0 holds the case counter of the range being read (it starts at
// 1 in each range).
//
// A key pressed (or the break hook) stops the run: the pass being counted
// writes no results and the directory is not written, and the run says
// so. Cases that cannot be read are counted and reported. The directory is
// removed when a run starts, so that a run that does not end leaves no set
// of results that looks complete.
#pragma once

#include <string>
#include <vector>

namespace zq {

struct ModuleCall;

struct JobListEntry {
  std::string file;     // the data file's name ("" the job's own)
  std::string ranges;
  std::string filter;
};

struct TabRunState {
  std::vector<JobListEntry> entries;
  long cases_read = 0;
  long unreadable = 0;
  bool stopped = false;
  int passes = 0;
};
TabRunState& tab_run_state();
void tab_run_reset();

int TAB(ModuleCall& call);
// The run (the module's result: 0 written, -1 not).
int tab_run();

// The ranges of a text: pairs (first, last); false (said) when it is bad:
// 112 a character out of place, 113 an end below its start, 114 past the
// case count, 115 a start not above the previous end (with `ascending`).
bool tab_ranges(const std::string& text, long case_count, bool ascending, std::vector<std::pair<long, long>>& out);
// Reads a job list file: false (said, with the line's fault) when it is bad.
bool tab_job_list_read(const std::string& path, std::vector<JobListEntry>& out);

}  // namespace zq
