// Field transfer: the files a field computer returns (case data files,
// interview input files, text case files, sample records, journal records
// and command files) taken into the current job. REVAVAR runs the routine
// with argument 0 (every kind), RADEVOR with argument 1 (command files
// only).
//
// The module argument: an optional "#" (rename each file taken in whole:
// the third character from the end of its name becomes "@", so that X.QDT
// becomes X.@DT and a later run passes it over), then the file pattern.
// Without a pattern, dialog 1084 asks for it, the case numbers to leave
// out, the case kinds to leave out and the first case number.
//
// The pattern is upper-cased; "<D>" becomes today's date as digits
// (MMDDYYYY as the date text has it, without separators), "<J>" the
// current job's name, "<*...>" a "*"; a group of another letter, or a "<"
// without its ">", ends the run. "?" and "*" match, case-insensitively,
// in any part of the name (names beginning with "." are passed over). A
// pattern that names no drive and does not begin at the root lies in the
// job's data directory. Only files inside the installation are taken (one
// the pattern reaches outside it, through ".." or a link, is passed over
// and said); the job's own data file is never taken in.
//
// The kind of a file is its extension (the lines of message 1174):
//   .QDT  case data file: its cases added to the job's data file
//   .QIN  interview input file (with the .QDT of the same name)
//   .SEQ  text case file ("+" lines; casedata/seq/seqfile.h)
//   .SMX  sample records, merged into the job's sample file: a record
//         found by its identity (system number and serial) is replaced,
//         another added; each goes into its list again and its keys into
//         the sample's indexes
//   .TRX  journal records, appended to the job's journal
//   .TCF  command file (below)
//
// A case is added under the number the file gives it, or numbered on from
// the first case number when one is given. A case whose number the job
// holds already (or a station has locked) is never written over: it is
// kept aside in a text case file beside the job's data (<file>.KEP in the
// data directory, the name of the file taken in) and said, and the file it
// came from is then not renamed, so that nothing of it is lost.
//
// Command file: lines of at most 128 characters; empty lines and lines
// beginning with "*" are passed over; "$" runs the rest of the line as an
// outside command, but only from a command file that lies in the
// installation's directory itself (one that arrived in a transfer area is
// data) and for a user with the right to outside commands; any other line
// is a command word of message 1190 and its arguments:
//   MOVE src dst        copies src to dst (a new file: an existing one is
//                       never replaced) and removes src once the copy is
//                       whole; both inside the installation
//   JOB name text       selects the job (creating its .CFG line with the
//                       text, and its slot in the active-job table), for
//                       the JOB and JOBACT rights
//   REMOVE name         removes the job's .CFG and its slot (JOBACT right;
//                       never the current job)
//   INDEX n field flags text  hashed index n of the sample on a field of
//                       its CATI_ section ("M" flag 2, "A" 4; CONFIG right)
//   MERGE file          merging sample files is not available: said in the
//                       log
//   SET Xn value        setting n of the selected job: X is B (a flag,
//                       on when the value begins with "t"), L (a number)
//                       or S (a text) and must be the setting's type
//                       (ZQREF right)
//   SIZE                not part of the program yet: said in the log
//   FLAG word ON|OFF|date  a sample header flag (message 1194), or CLOSE
//                       the sample's end time on the date (CONFIG right)
// The commands after MOVE, JOB and REMOVE need a job selected in the same
// file; JOB selects it for them without making it the current job. A line
// not obeyed is said and logged, and the file is then not renamed. The
// transfer log is the job's .CMT file in the data directory.
#pragma once

#include <string>
#include <vector>

namespace zq {

struct ModuleCall;

// File kinds.
constexpr int kTransferNone = 0;
constexpr int kTransferCases = 1;    // .QDT
constexpr int kTransferQin = 2;      // .QIN
constexpr int kTransferSeq = 3;      // text case file
constexpr int kTransferSample = 4;   // sample records
constexpr int kTransferJournal = 5;  // journal records
constexpr int kTransferCommands = 6; // command file

struct TransferChoice {
  std::string pattern;
  bool rename = false;
  std::vector<int> leave_out;  // case numbers in the files (case data and interview input files)
  int kind_mask = 0;           // bit 1: leave out cases of kind 1, bit 2: of kind 2
  long first = 0;              // 0: each case keeps its own number
  bool commands_only = false;  // RADEVOR
};

struct TransferResult {
  long files = 0;
  long cases = 0;
  long kept_aside = 0;
  long samples = 0;
  long journal = 0;
  long commands = 0;
  long refused = 0;                     // command lines not obeyed
  std::vector<std::string> processed;  // the files taken in, in order
};

// The extension of a kind (the lines of message 1174; 0: the collection
// marker's).
std::string transfer_extension(int kind);
// The kind of a file by its name's last four characters; kTransferNone
// for any other.
int transfer_kind_of(const std::string& name);

// The files a pattern names, sorted (host paths of files that exist);
// false when the pattern cannot be used (a group of another letter, or a
// "<" without ">"). Files outside the installation are left out and, with
// `outside`, listed there.
bool transfer_expand(const std::string& pattern, std::vector<std::string>& files,
                     std::vector<std::string>* outside = nullptr);

// A run over the job's open data file; false (said) when nothing could be
// taken in.
bool transfer_run(const TransferChoice& c, TransferResult& r);

// The routine of both modules: argument 0 REVAVAR, 1 RADEVOR.
int field_transfer(ModuleCall& call, int argument);
int REVAVAR(ModuleCall& call);
int RADEVOR(ModuleCall& call);

}  // namespace zq
