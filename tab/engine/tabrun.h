// TAB, TABSEQ and TABINV: tabulate the tables of the current table
// specification over the cases of the job's data (or of the data files of
// a job list, joblist.h), pass by pass, and write the results files and
// their directory (results.h). TAB reads the case data file, TABSEQ the
// text case file of each data file (its name with ".SEQ"), TABINV the
// inverted response file (its name with ".INV"), which gives only the
// questions the pass's tables need (tabsource.h).
//
// Data files are tabulated from the last of the list to the first. Ranges
// that overlap count their common cases twice: TAB and TABSEQ say so and
// ask first (without a person they go on and the log says it); TABINV,
// whose cases come in order, refuses them.
//
// Question 0 holds the case counter of the range being read (it starts at
// 1 in each range), except in TABINV.
//
// A key pressed (or the break hook) stops the run: the pass being counted
// writes no results and the directory is not written, and the run says
// so. Cases that cannot be read, and cases another station holds, are
// counted and reported. The directory is removed when a run starts, so
// that a run that does not end leaves no set of results that looks
// complete.
#pragma once

#include <string>
#include <vector>

#include "tab/engine/joblist.h"

namespace zq {

struct ModuleCall;

struct TabRunState {
  int mode = 0;             // kTabFromQdt, kTabFromSeq, kTabFromInv (tabsource.h)
  std::vector<JobListEntry> entries;
  long cases_read = 0;
  long unreadable = 0;
  long held = 0;            // passed over: another station held them
  bool stopped = false;
  int passes = 0;
};
TabRunState& tab_run_state();
void tab_run_reset();

int TAB(ModuleCall& call);
int TABSEQ(ModuleCall& call);
int TABINV(ModuleCall& call);
// A run in a mode (the module's result: 0 written, -1 not).
int tab_run(int mode = 0);

}  // namespace zq
