// IMPORT: answers read from a text file written into the job's case data
// file case by case, so that an imported case looks like an interviewed
// one. The first word of the module argument is the mode (a line of
// message 75), the second the format (a line of message 76):
//
//   mode 1  writes the cases by their case numbers (the file's plus the
//           first case number). A case that exists already is written over
//           only when the user chose to; otherwise it is kept aside, in a
//           text case file beside the input (its name with ".KEP"), and
//           reported, so that two field computers' case 1 never overwrite
//           each other unseen.
//   mode 2  updates cases that exist: the imported answers over the stored
//           ones (an empty imported answer keeps the stored one); a case
//           that does not exist is reported and passed over.
//   mode 3  updates the cases whose answer to a key question equals the
//           imported one (the first, or every one with that option); the
//           keys of the data file are found through a hash table.
//
// Format 1 is the text case file (casedata/seq/seqfile.h): the question
// list, then per case its case line ("+", the number, "," the status to
// store) and one line per listed question. Format 2 is card images, in
// fixed columns (each question its width) or delimited fields; format 3
// fields a definition file describes. Lines of any length are read.
#pragma once

#include <string>
#include <vector>

namespace zq {

struct ModuleCall;

struct ImportChoice {
  int mode = 1;
  int format = 1;
  std::string file;         // the input; a plain name is taken in the job's data directory
  long first = 0;           // added to the case numbers read
  bool replace = false;     // mode 1: write over existing cases
  std::string kept_name;    // mode 1: the file of the cases kept aside (empty: the input's name, ".KEP")
  int key = 0;              // mode 3: the key question
  bool every = false;       // mode 3: every case with the key, not only the first
  // Format 2: lines a case (0 one, 1 as many as follow with the case's
  // number and a card number other than 1), the case number's column and
  // width (0: cases counted from the first case number), the card number's
  // column (0: none), fields delimited by blanks or commas.
  int cards = 0;
  int case_column = 0, case_width = 1;
  int card_column = 0;
  bool delimited = false;
  // Format 3: the definition file, the questions its fields go to (empty:
  // all), the field of the case number (0: counted) and whether it is
  // also an answer.
  std::string definition;
  std::string questions;
  int case_field = 0;
  bool keep_case_field = false;
};

struct ImportResult {
  long written = 0;
  long kept_aside = 0;      // mode 1: cases that existed, kept in the .KEP file
  long not_found = 0;       // mode 2: cases that do not exist; mode 3: keys that match no case
  long refused = 0;         // cases the data file would not take
  std::string kept_path;
};

int IMPORT(ModuleCall& call);
// An import into the job's open data file: false (said) when it could not
// begin; the cases written before a fault of the input stay.
bool import_run(const ImportChoice& c, ImportResult& r);
int import_mode_of(const std::string& word);
int import_format_of(const std::string& word);

}  // namespace zq
