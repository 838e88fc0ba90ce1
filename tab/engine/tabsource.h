// Where the tabulation drivers take their cases from: the case data file
// (TAB), a text case file (TABSEQ: the data file's name with ".SEQ") or
// the inverted response file (TABINV: the data file's name with ".INV").
// One data file of the job list at a time is open; its cases are read
// range by range into the run's answer strings.
//
// A case of the case data file is read only when no other station holds
// it: the case lock is tried, never waited for, and let go as soon as the
// case is read, so that an interviewer never waits for a tabulation. A
// case another station holds (an interview in progress, a write) is passed
// over and counted; so is a case that cannot be read. A text case file
// that is damaged ends the run, with its file and line.
#pragma once

#include <string>

#include "casedata/inv/invfile.h"
#include "casedata/qdt/qdt.h"
#include "casedata/seq/seqfile.h"

namespace zq {

constexpr int kTabFromQdt = 0;
constexpr int kTabFromSeq = 1;
constexpr int kTabFromInv = 2;

struct TabSource {
  int mode = kTabFromQdt;
  std::string name;           // the data file's name, as the user knows it
  QdtHandle other;            // a data file other than the job's own
  QdtHandle* qdt = nullptr;   // the open case data (or inverted) file
  SeqReader seq;
  InvFile inv;
  long case_count = 0;        // 0 for a text case file (not known)
  TabSource() = default;
  TabSource(const TabSource&) = delete;
  TabSource& operator=(const TabSource&) = delete;
  ~TabSource() { qdt_close(other); }
};

// Opens a data file of the job list (its name; "" the job's own) in the
// mode: false (said) when it cannot be opened or holds no cases.
bool tab_source_open(TabSource& s, const std::string& name);
// The inverted file's readers begin again at its first case, reading the
// questions of the pass.
void tab_source_rewind(TabSource& s);

// Reads the cases of one range (last 0: to the end) and tabulates each:
// 1 done, 0 stopped by the user, -1 the run must end (said).
int tab_source_range(TabSource& s, long first, long last);

}  // namespace zq
