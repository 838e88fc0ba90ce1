// EXTRACT: the cases of the job not yet extracted (or those of one earlier
// extraction) written to a text case file (casedata/seq/seqfile.h), each
// case line "+", the case number, ",0", "," the extraction number and ","
// the case's serial number. The data file's extraction counter (header
// word 22) numbers the runs; each case written gets the run's number as
// its case mark (first record, word 32; 0: never extracted).
//
// The output is written and synced before any case is marked, and a case
// is marked only when it still holds the answers written (a case an
// interviewer changed meanwhile keeps its mark and goes with the next
// extraction). A cancelled dialog changes nothing; at the counter's end
// (65535) no new extraction is begun. Each run is logged in the job's
// .LXT file: the file, the extraction taken, the new number, the count and
// the case numbers as a range text.
#pragma once

#include <string>
#include <vector>

namespace zq {

struct ModuleCall;

struct ExtractChoice {
  std::string output;    // a plain name in the job's data directory (".SEQ" added without an extension)
  std::string questions; // empty: every question
  int take = 0;          // the extraction whose cases are taken (0: never extracted)
};

struct ExtractResult {
  int number = 0;             // the new extraction number (0: none begun)
  long written = 0;
  long held = 0;              // passed over: another station held them
  long changed = 0;           // written, but changed before they were marked: not marked
  std::vector<int> cases;     // the case numbers marked
  std::string path;           // the file written
};

int EXTRACT(ModuleCall& call);
// An extraction over the job's data file: false (said) when nothing was
// written.
bool extract_run(const ExtractChoice& c, ExtractResult& r);

}  // namespace zq
