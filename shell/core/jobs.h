// Jobs: the current job and its names, the ten data paths, and the job's
// open files by kind. A job is one survey whose files are all named after
// it; its configuration file <name>.CFG lies in data path 9.
//
// Job configuration file (random, 128-byte records, blank-filled):
//   record 1       the job's line: characters 1-17 the alternate name
//                  (blank-padded), 18-128 the description
//   records 2-38   the descriptions of the job's table specifications, one
//                  per letter: 2-27 "A".."Z", 28-37 "0".."9", 38 "_"; a blank
//                  record is a letter not in use
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/files/open_channel.h"
#include "runtime/strings/vstore.h"

namespace zq {

constexpr int kJobKinds = 19;     // kinds 1 .. 18; kind 0 holds no file
constexpr int kDataPaths = 10;
constexpr int kJobNameMax = 8;
constexpr int kCfgRecord = 128;
constexpr int kCfgAltName = 17;   // characters of the alternate name in record 1
constexpr int kCfgDescription = kCfgRecord - kCfgAltName;
constexpr int kCfgRecords = 38;

enum JobKind : int {
  kKindVSMHere = 1, kKindDOC = 2, kKindVSM = 3, kKindQIN = 4, kKindQDT = 5, kKindINV = 6,
  kKindVQ = 7, kKindVT = 8, kKindY = 9, kKindSI = 10, kKindSP = 11, kKindSPC = 12,
  kKindBTR = 13, kKindBTI = 14, kKindNBR = 15, kKindSTA = 16, kKindQUE = 17, kKindPRE = 18,
};

struct JobFile {
  std::string name;        // the full name of the file last opened
  int channel = 0;         // 0 when closed
  StringVector field = 0;  // the record buffer, bound by FIELD
  bool case_data = false;  // opened through the case-data layer (object 0 or 1)
};

struct JobState {
  // The current names.
  std::string job_name;           // upper case, at most 8 characters
  std::string alt_name;           // between "?" and ":" of kSettingJob
  std::string description;        // after the first ":" of kSettingJob
  std::string alt_questionnaire;  // after the last "|" of the description, else the job name
  std::string data_name;          // kSettingTestDataName in test mode, else the job name
  char table_letter = ' ';        // a letter or digit, ' ' none, '%' the sample specification
  std::string table_name = " ";   // the letter as text (the "G" token)
  std::string table_description;
  bool test_mode = false;         // set by TESTMODE
  // The data paths (full paths ending in "/") and what each kind uses.
  std::string data_path[kDataPaths];
  std::string kind_dir[kJobKinds];
  int record_length[kJobKinds] = {0, 80, 0, 80, 256, 256, 256, 80, 80, 256, 80, 80, 128, 512, 512, 256, 0, 256, 0};
  JobFile files[kJobKinds];
  uint16_t open_mask = 0;         // bit k - 2 for each kind module_prereq opened
  int case_record_length = 0;
};

JobState& job_state();
void job_state_reset();

// ---- Names ----
// The job names from kSettingJob and kSettingTableSpec and the data name.
void job_names_derive();
// The table-specification name and description from kSettingTableSpec (the
// dispatcher puts them back so after every module: what the chooser set
// for the module's kind lasts for its run).
void job_table_spec_derive();
void job_data_name_derive();
// The alternate questionnaire name from the description.
void job_alt_questionnaire_derive();
// True when a job name holds only "A"-"Z", "0"-"9", "$", "-", "_" and
// characters from 128 up, and is 1 to 8 characters long.
bool job_name_valid(std::string_view name);
// Makes a job current: kSettingJob and kSettingTableSpec in the station or user layer, the
// job counters, the settings reloaded with the job's layer. Text longer than
// a setting holds is said so.
void job_make_current(std::string_view name, std::string_view alt, std::string_view description);
// The table-specification name and description into kSettingTableSpec.
void table_spec_set(char letter, std::string_view description);

// The current names as panels show them: 'J' the data name, 'G' the
// table-specification name (a new temporary; empty for any other letter).
StringVector job_current_name(char which);

// The table-specification picker: 1 when a table specification is current
// afterwards, else 0.
int file_set_pick();

// ---- Paths ----
// The per-kind directories and record lengths from the data paths and
// kSettingCaseRecordLength, kSettingNbrRecordLength and kSettingQuestionnaireRecordLength.
void job_kinds_derive();
// A directory as written, the separator of a directory added unless it ends
// in one ("/", "\" or a drive's ":"); empty stays empty.
std::string as_directory(std::string dir);
// The full host path of a directory, ending in "/".
std::string full_directory(std::string_view dir);
struct PathBlock {
  std::string saved[3];  // data paths 1, 2 and 4
  bool used = false;
};
PathBlock path_push(std::string_view path);
void path_pop(PathBlock& block);

// ---- Files ----
int job_file_open(int kind, int length, int create, std::string_view name);
void job_file_close(int kind);
void job_files_close();
// The configuration file of the first word of name, created with 37 blank
// records when missing; record 1 read into the buffer. Returns the channel.
OpenChannel cfg_open(std::string_view name);
// The path of that file.
std::string cfg_path(std::string_view name);
// True when that file is there but no configuration file: its length is no
// whole number of its records (or more than it has), or it holds bytes that
// are no text (control characters), as random or cut-short files do.
bool cfg_damaged(std::string_view name);
// Creates the configuration file of a new job with its 37 blank records,
// only when there is none (exclusively, so that of two stations making the
// same job at once one creates it): false when the file was there.
bool cfg_create(std::string_view name);
// Says that the job's configuration file is damaged (naming it); false.
bool job_file_refused(std::string_view name);
// True when a job is current whose configuration file is gone (removed
// since it was made current): it is no job of the installation any more.
bool job_cfg_gone();
// Says so, naming the job and its file; false.
bool job_gone_refused();
// The full host name of a file of the job layer: directory and name, found
// whatever its case, formed upper case when new.
std::string job_host_path(std::string_view dir, std::string_view name);

}  // namespace zq
