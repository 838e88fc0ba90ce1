// Loading the compiled questionnaire (vqformat.h): every module that works
// with answers calls questionnaire_load(level) once, after the module's job
// files are open (the compiled questionnaire is job file kind 7), and then
// reads questions one at a time with load_qrec (qrec.h).
//
//   questionnaire_load(kLoadInterview);        // ENTRY, BEDIT, JUMPMAP ...
//   const LoadedQuestionnaire& q = loaded_questionnaire();
//   for (int qn = 1; qn < q.ques - 1; ++qn) {   // ques - 1 is the end question
//     if (q.qindex[qn] == 0) continue;          // no question of that number
//     load_qrec(qn);                            // qrec.h
//     ... q.t2[qn] (highest code), q.t3[qn] (mark mask), q.summaries[qn] ...
//   }
//
// The load checks the header (run-time error -50 when the file is not a
// usable compiled questionnaire: never compiled, left blank by a failed
// compilation, or empty), follows the version letter (below), takes the
// header's counts and reads the tables and strings the level asks for:
//
//   level  besides qindex                                       callers
//   0      nothing                                              RECOVER, IREDIT
//   1      T2 T3 T4 T5, group strings (padded to field 11's     ENTRY, BEDIT,
//          column), summaries whole, the record cache           JUMPMAP, HOLECOUNT
//   2, 7   T2 T3                                                TAB, RECODE, QUOTA ...
//   3      T2 T3 T4, summaries cut to their part after the      EXPORT
//          last tab (empty without a tab)
//   4, 8   T2 T3 T4                                             VALTAB, IMPORT
//   5      T2 T3 T4 T5, group strings (padded)                  QUESPRINT
//   6      nothing, and only ques, index and the record length  another questionnaire
//          are taken of the counts
//   9      T3                                                   PRINT
//
// Every table is indexed by question number 1 .. ques (entry 0 unused) and
// has E further entries for the questions the interview engine adds, E
// being setting 130 raised to at least 12; the strings likewise (group
// strings from slot 0, summaries from slot 1). A damaged file (a table or
// string beyond the file's end, counts that cannot be) is run-time error
// 300 naming the file and the fault: no reader goes on with half a
// questionnaire.
//
// Versions: while stations interview, a compilation writes a version file
// (the name with a letter appended) and sets the base file's byte 34 to
// that letter. A load starts from the base file the module opened; when its
// byte 34 is not blank (and is not the letter already current) the loader
// reopens job file kind 7 as the version file, and keeps it for the rest of
// the module (a version file's own byte 34 is blank). The next module opens
// the base file again and so follows a newer version.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

enum LoadLevel : int {
  kLoadIndexOnly = 0,
  kLoadInterview = 1,
  kLoadTables = 2,
  kLoadExport = 3,
  kLoadCheck = 4,
  kLoadPrint = 5,
  kLoadOther = 6,
  kLoadTransfer = 7,
  kLoadCheck8 = 8,
  kLoadMasks = 9,
};

struct LoadedQuestionnaire {
  // The header's counts as it holds them ("+ 1" included, vqformat.h).
  int ques = 0, index = 0, record_length = 0, loop = 0, jump = 0, subg = 0, cspecs = 0, gspecs = 0,
      clines = 0, index2 = 0, cques = 0, uques = 0;
  int tables_start = 0, directives_start = 0;
  int width = 3;
  int max_question = 1000;   // M: the header's, or the installation's for older files
  int first_cached = 2;
  int extra = 12;            // E
  int level = -1;            // the level of the last load, -1 none
  uint64_t generation = 0;   // counts the loads (readers' copies name the load they came from)
  // The current version letter (' ': the base file) and the selected
  // sub-questionnaire (0: the job's own; set by the interview).
  char letter = ' ';
  int sub_questionnaire = 0;
  std::string file_name;     // the file the load read
  // Tables by question number.
  std::vector<uint16_t> qindex, t2, t3, t4, t5;
  std::vector<std::string> group_strings, summaries;
  // The record cache: records cache_first .. cache_first + cache.size() - 1,
  // each without its trailing blanks.
  int cache_first = 0;
  std::vector<std::string> cache;
};
LoadedQuestionnaire& loaded_questionnaire();
void loaded_questionnaire_reset();

// The load; see above.
void questionnaire_load(int level);

// The load of a file that may be damaged: empty when loaded, else why it
// cannot be (no compiled questionnaire, or the damage the load found; the
// loaded questionnaire is then forgotten). The program goes on either way.
std::string questionnaire_load_checked(int level);

// 1 when the open compiled file (job file kind 7) is usable: its record 1
// begins with the tag, after following a version letter and reopening with
// the header's record length; 0 otherwise (also when kind 7 is not open).
int questionnaire_check();
// Makes the letter current and reopens job file kind 7 as the file it
// names (' ' or 0: the base file) with the record length.
void questionnaire_reopen(char letter, int record_length);
// The name the compiled questionnaire of the current job has with a
// version letter (' ' none): the job's (or alternate) name, '_' and the
// sub-questionnaire character, ".VQ" and the letter.
std::string questionnaire_file_name(char letter);

// The host path of the current job's compiled questionnaire with a version
// letter (' ' none), and the name of the semaphore that stations
// interviewing with it hold: "D/E: " and the file's name between stations
// without its extension and sub-questionnaire (de_title, qrec.h).
std::string questionnaire_path(char letter);
std::string questionnaire_semaphore_name();

// The prerequisite check of the shell (neighbours().questionnaire): 0 the
// job's compiled questionnaire is usable, 1 empty, 2 it begins with another
// version text, 3 it begins with a blank (not compiled, or a failed
// compilation), 4 it names a version whose file is not there (or its
// header is damaged). A base file that names a version is judged by the
// version.
int questionnaire_state();

// A record of the open compiled file, blank-padded to the record length
// (from the cache when it lies in it); false past the end of the file.
bool vq_record(uint32_t record, std::string& out);
// Writes a record of the open compiled file (the bytes cut or blank-padded
// to the record length), and the record cache's copy with it: for the
// analysis modules that rewrite code labels. False when it cannot be.
bool vq_record_put(uint32_t record, std::string_view bytes);

}  // namespace zq
