// EXPORT: the answers of a job's cases, with a description of the
// variables, written for statistics packages. The first word of the module
// argument names the kind (a line of message 957), the second the mode (a
// line of message 966). Built kinds:
//
//   1  text case file (.SEQ): the question list, then per case a case line
//      and one line per question (casedata/seq/seqfile.h)
//   3  a syntax file (.SPS) that reads its data with GET DATA (delimited,
//      texts between double quotes, a quote inside doubled), the data inline
//      or in a .CRD file of their own, with labels and value labels
//   12 comma text: a header file (.TXT) of one line per variable (name,
//      type, width, decimals) and the data (the same name with "_" before
//      the extension), one line per case, fields as in kind 3
//   11 a SAS program (.SAS): value formats, the INPUT statement with each
//      variable's column, labels, formats, and the data after CARDS as one
//      fixed-column record per case (with loops on records of their own, a
//      card number after the identifier, and a data set for the case and
//      one for each loop)
//   4  card images (.CRD) of the record width: each card begins with the
//      case identifier and the card number, then the fields in columns; a
//      field that does not fit the rest of a card begins the next one. The
//      column map (.MAP, or at the head of the .CRD) gives each variable's
//      card, first column, field width, number of fields and total width.
//      A value wider than its field fills it with "?" and is reported, in
//      the .LXT file and on the screen, with its case and question.
//   2  a command file (.CMD): a title, the variable list, then per case
//      "+" and the identifier and the fields joined by ","
//   6  a description (.DES: the column map's lines without cards), a label
//      file (.LAB) and one record per case (.CRD), each field after ","
//   7  the same description and labels beside cards of punched columns,
//      two bytes a column (.CRD, no line ends)
//   8  a dictionary (.OSI) of T records (columns over the cards of a
//      case) and L and K records of code labels, beside card images; a
//      loop on cards of its own has a dictionary and cards of its own
//      (the name, "_Q" and its first question)
//   9  a definition file (.DEF) of item and value lines beside one record
//      per case (.DAT)
//   10 an edit specification (.E): a table per variable with value
//      conditions on card columns, beside the cards (.C)
//
// A variable is one field of a case: a question outside loops, or one of
// each iteration of the loops that hold it (the iteration of a loop is a
// code of its first question); a multi-coded question written one position
// per code gives one variable per code (1 the code is given, 0 not), one
// with several mentions one variable per mention. Names are the question
// number in letters (A = 1 .. Z = 26, AA = 27 ...) and "#" (setting 82:
// "Q" and the number), loop and code parts appended in letters ("_" and
// the number with setting 82).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tab/engine/joblist.h"

namespace zq {

struct ModuleCall;
struct ExportFile;

constexpr int kExportKinds = 12;
// The modes (the lines of message 966) of the card kinds: ITERATIONS
// writes each question of a loop with all its iterations in turn; ALL
// writes the loop iteration by iteration, every iteration in its own
// columns, one the loop head did not take with empty fields; GIVEN the
// same, an iteration not taken left blank; TAKEN writes each outermost
// loop on cards of its own, one set of cards for each iteration taken,
// the iteration's code (its key) after the card number; CARDS does so for
// the loops at every level, each card carrying the codes of its loop and
// of the loops around it.
constexpr int kExportModeIterations = 1, kExportModeTaken = 2, kExportModeCards = 3, kExportModeAll = 4,
              kExportModeGiven = 5;

struct ExportParams {
  int kind = 0;
  int mode = 0;
  bool export_order = false;
  std::string questions;      // the question list; empty: every question
  std::string records;        // record numbers and "first/last" ranges; empty: all
  std::string types;          // answer-type classes 1 to 6; empty: all
  std::string excluded;       // questions, ranges and attribute letters
  long offset = 0;            // added to the record number to form the case identifier
  bool sequential = false;    // the identifier counts the exported cases from the offset
  std::string filter;         // a condition the case must meet
  std::string output;         // the output's name (no extension); empty: the data file's
  long sample = 0;            // kind 1: cases drawn at random (0: all)
  unsigned long seed = 0;     // the random draw's seed (0: from the clock)
  bool labelled_only = false; // only loop iterations whose code has a label
  bool separate_data = false; // kind 3: the data in a .CRD file of their own
  int record_width = 80;
  char fill = '0';            // the character of an empty coded field (none: 0)
  int card_width = 2;         // card kinds: digits of the card number
  int map_mode = 2;           // kind 4: 0 the column map ahead of the data, 2 in a .MAP file
  int id_adjust = 0;          // added to the identifier's digits, less 1 (0 counts as 1)
  bool no_id = false;         // card kinds: no case identifier in the records
  bool card_first = false;    // the card number goes ahead of the identifier
  int first_card = 1;         // the number of a case's first card
  int codes_per_column = 12;  // kind 7: codes punched in one column
  // Kind 5: the setup not written; the data's first column; references
  // by column alone; the question texts in the setup and their width; the
  // first table number (0: variables named); loop codes kept in the setup
  // instead of include files.
  bool data_only = false;
  int start_column = 0;
  bool columns_only = false;
  bool question_texts = false;
  int text_width = 60;
  int table_start = 0;
  bool no_includes = false;
  // Kinds 4 and 11: a table specification of the exported variables
  // written beside them (the job name and "_", in the specification
  // directory).
  bool tables = false;
  // The data files of a job list (empty: the job's own), from the last to
  // the first.
  std::vector<JobListEntry> jobs;
};

// Coded: one code (a mention); Flag: 1 or 0 for one code; Positions: a
// column per code of the question (kind 4); Number; Text.
enum class ExportType { Coded, Flag, Positions, Number, Text };

struct ExportVar {
  int question = 0;
  std::vector<int> heads;      // the loops' first questions, outermost first
  std::vector<int> iteration;  // the code of each loop head
  int mention = 0;             // 1.. for one mention of several
  int code = 0;                // the code of a one-position-per-code variable
  int flag_index = 0, flags = 0;  // and its place among its question's codes, their number
  ExportType type = ExportType::Coded;
  int width = 1;               // digits of the code range, or the text's length
  int whole = 0, decimals = 0; // a number's decimal format (0 0: none)
  std::string name, label;
  std::vector<std::pair<int, std::string>> values;  // value labels
  int card = 1, column = 0;    // card kinds: where the field begins (card from 1, column from 1)
  int columns = 1;             // card kinds: the columns of the field
  int digit = 0;               // a not-coded question's missing-value digit (0: none)
  // Card images: each code punched in its own row, twelve rows a column
  // (rows "1234567890-&"); width is then the field's columns.
  bool punch = false;
  // Modes TAKEN and CARDS: the block of cards the variable is on (0: the
  // case's own cards, else 1 + its index in ExportState::blocks), the
  // outer loop levels whose iteration the cards' keys give (the variable
  // stands for that field of every iteration), and whether it is the
  // column of a key itself.
  int block = 0;
  int keys = 0;
  bool key = false;
  // The mode its loop is written in: the mode word's, or its item's
  // option letter in the question list.
  int mode = 0;
  // Its item's iteration condition ("M" in the question list; 1 + its
  // index in ExportState::conditions, 0 none): the variable stands for
  // the question's answer in the loop iteration the condition chooses.
  int condition = 0;
};

// An iteration condition over the loops of a question: its text, the
// loops' first questions (outermost first), their iterations in order,
// and the questions (with the number of loop levels they share with
// them) whose answers the condition reads within an iteration. Outside
// loops it holds or not for the whole case.
struct ExportCondition {
  std::string text;
  std::vector<int> heads;
  std::vector<std::vector<int>> iterations;
  std::vector<std::pair<int, int>> within;
};

// Modes TAKEN and CARDS: a loop on cards of its own. Its cards are written
// once for each combination of its loops' codes that the case took, each
// card beginning with the case identifier, the card number and the codes.
struct ExportBlock {
  std::vector<int> heads;                    // the loops' first questions, outermost first
  std::vector<std::vector<int>> iterations;  // every combination of their codes
  std::vector<int> key_widths;               // digits of each code
  int first_card = 1, cards = 0;
  int key_columns() const {
    int w = 0;
    for (int k : key_widths) w += k;
    return w;
  }
};

// A line of the recode file: the answer character it replaces and the
// replacement text.
struct ExportRecode {
  char code = 0;
  std::string text;
};

// What one export run built: the parameters, the variables of the
// question list and the counts.
struct ExportState {
  ExportParams params;
  std::vector<int> questions;   // the questions exported, in export order
  // Kind 1: each question's label style (the letter after its item in the
  // question list: 1 "C", 2 "c", 3 "X"; 0 the answer as it stands).
  std::vector<int> styles;
  std::vector<int> question_conditions;  // each question's condition (as ExportVar::condition)
  std::vector<ExportCondition> conditions;
  std::vector<ExportVar> vars;
  long exported = 0;
  long entries = 0;             // kind 2: the variables its list describes
  long held = 0;                // passed over: another station held them
  long unreadable = 0;
  std::vector<std::string> files;  // the files written, host paths
  int id_width = 0;             // card kinds: digits of the case identifier
  int start = 1;                // card kinds: the first column after the identifier and card number
  int cards = 1;                // card kinds: cards per case
  std::vector<int> card_depth;  // card kinds: the loop depth of each card's first field
  std::vector<ExportBlock> blocks;  // modes TAKEN and CARDS: the loops on cards of their own
  // Kind 8: the card file of each block (its dictionary's); none: the
  // blocks' cards go to the data file with the case's own.
  std::vector<ExportFile*> block_data;
  std::string line;             // the line being built, kept for its room
  int line_width = 0;           // kind 11: the columns of its one record
  // Values wider than their fields: the case identifier and the question.
  std::vector<std::pair<long, int>> overflows;
  // The export section's labels: the extra codes every coded question
  // takes above its own (numbered lines 90 to 95, the text between "="
  // and ";"), and the code labels that mark missing data (line 88, joined
  // by ","; `missing_line` when the line is there).
  std::vector<std::string> extra_codes;
  bool missing_line = false;
  std::vector<std::string> missing_labels;
  // The recode file: each answer character it replaces and its text, the
  // highest code a "+" replacement adds above a question's own, and, when
  // it cannot be used, the file and the faulty line (0: unreadable, with
  // the reason).
  std::vector<ExportRecode> recodes;
  int recode_shift = 0;
  std::string recode_path, recode_reason;
  int recode_fault = -1;
};
ExportState& export_state();
void export_reset();

int EXPORT(ModuleCall& call);

// The kind and mode of a module argument's first two words (0 when a word
// is not a line of its message).
int export_kind_of(const std::string& word);
int export_mode_of(const std::string& word);

// The name of question (or part) n: letters (A = 1, Z = 26, AA = 27 ...)
// followed by the suffix ("#", "_" in kind 11) for a question's own name;
// "Q" and n, or "_" and n for a part, with numbered names.
std::string export_name(int n, bool own, bool numbered, char suffix = '#');

// Builds the questions and variables of the parameters over the loaded
// questionnaire: empty, or why the list cannot be used (the message
// number in `message`).
std::string export_build(ExportState& s, int& message);

// Runs an export with the parameters (the job's files open): the number of
// cases exported, or -1 when nothing was written (said).
long export_run(const ExportParams& p);

// Texts quoted for the targets: between apostrophes with an apostrophe
// doubled (syntax labels); between double quotes with a double quote
// doubled (data fields).
std::string export_apostrophes(const std::string& text);
std::string export_quotes(const std::string& text);

}  // namespace zq
