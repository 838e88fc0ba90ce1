// The compiled table specification (<job><letter>.VT, job file kind 8) and
// its loader. VALTAB (valtab.h) writes the file; the tabulation drivers
// load it pass by pass into the tables below; TABWEIGHT reads and rewrites
// its factor records; PRINT reads its print records and headings.
//
// A random file of 80-byte records, blank-padded, numbered from 1 and read
// in file order. Field 0
// is the type letter in column 1; odd field 2j+1 is a right-aligned number
// of w characters at offset (w+1)j+1; even field 2j (j >= 1) one character
// at (w+1)j; the free text begins at field 11. w is 3 while the question
// limit (setting 260) is below 1000, else 4.
//
//   T  one table: 1 across question, 2 kind letter, 3 down question, 5 and
//      7 weight questions (a question list of w+1 characters, or "L" and a
//      label number), 8 extreme-value letter, 9 statistics list, 11.. the
//      table's filter ("L0+" and the table's own filter when the
//      specification has a global filter: the filter then holds both)
//   /  continuation of the T, L or H record before it (text from column 2)
//   W  a factor definition: 1 first question, 3 last question (0: the first
//      alone), 11 the default factor (10 characters)
//   blank  factors of the W question's codes: 1 first code, 2 '/' when a
//      range follows, 3 last code, 11 the factor (15 characters), which
//      TABWEIGHT writes followed by 'T' and the target
//   L  a label: 1 its number, the text from field 11 (a long label goes on
//      in "/" records; every record but the last ends in a line feed)
//   H  a heading for PRINT (skipped by the loader with its continuations)
//   P  a print record for PRINT
//   E  the end; a failed compilation leaves an E as the first record
//
// Number Q + 1 (Q the questions of the compiled questionnaire) stands for
// the total in the across and down fields. In a loaded table the two
// question numbers stand as 16-bit little-endian words at bytes 1-2 and at
// the offset of field 3, so that every reader takes them with a word read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kVtRecord = 80;
constexpr int kTableTextMax = 255;
constexpr int kLabels = 100;          // label numbers 0 .. 99; 90 .. 99 the special labels
constexpr int kBitmapCellLimit = 250000;

// One table of the pass.
struct TableEntry {
  int number = 0;              // over the whole run, from 1
  std::string text;            // the T record(s) with the binary question numbers
  int across = 0, down = 0;
  char kind = ' ';
  char extreme = ' ';
  std::string stats;           // the statistics list
  std::string filter;
  std::string weight5, weight7;
  std::vector<int> weights5, weights7;   // their questions (a label's list taken)
  int32_t rows = 0, cols = 0;
  std::vector<double> cells;   // rows x cols, row r at r * cols
  std::vector<uint8_t> bitmap; // bitmap kinds: a bit per cell
  // Derived variables: (question, loop) pairs, the base pair first.
  std::vector<std::pair<int, int>> derived;
  // A table set (kind 'T'): the tables it spreads over (0 when it counts
  // as an ordinary table, -1 not yet known), the questions of its matched
  // part, and that part.
  int set_size = -1;
  std::vector<int> set_questions;
  std::string set_filter;
  // The statistics cells counted for the case (each once per case).
  std::vector<uint8_t> key_marks;
  std::vector<int32_t> keys_counted;
};

struct FactorDef {
  int first = 0, last = 0;     // the question range
  int position = 0;            // of its first code in the factor table
  int width = 0;               // its code positions less one
};

struct TabSubgroups {
  int question = 0;
  std::vector<std::pair<int, int>> ranges;  // first and last code of each
  std::vector<std::string> labels;           // each one's text ('^' removed)
};

struct TabSpecState {
  // The file.
  std::string path;
  std::vector<std::string> records;   // each 80 bytes
  size_t position = 0;                // the record the next pass begins at
  int width = 3;
  int questions = 0;                  // Q
  // Labels: 1 .. 99 from the specification, 90 .. 99 from the questionnaire.
  std::string labels[kLabels];
  int highest_label = 0;
  int special_labels = 0;
  // Factors.
  std::vector<double> factors;
  std::vector<FactorDef> factor_defs;
  int running = 0;
  // The pass: its tables, the passes so far (tables before, tables in it).
  std::vector<TableEntry> tables;
  std::vector<std::pair<int, int>> passes;
  int pass = 0;                       // from 0
  bool deferred = false;
  bool started = false;
  int tables_seen = 0;                // tables numbered so far over the run
  int64_t bytes = 0;                  // what the pass's tables hold
  // TABINV: the questions the pass needs.
  bool inverted = false;
  std::vector<int> stack;
  int temp_index = 0;
  // The highest question any table, filter or weight of the run's passes
  // so far names: a case is read only up to it.
  int highest_question = 0;
  // Derived variables of the table being loaded (-1 off).
  int derived_count = -1;
  std::vector<std::pair<int, int>> derived;
  std::vector<TabSubgroups> subgroups;
  // The job type letter ('_' gives numeric widths of their own).
  char job_type = ' ';
  // A fault that ends the run: the message shown, with the file and the
  // record it names (0 none).
  int fault = 0;
};
TabSpecState& tab_spec();
void tab_spec_reset();

// The current job's compiled table specification: the name its job file
// was opened with, else the job's name, its table letter and ".VT".
std::string tab_spec_path();
// Opens the compiled table specification of the path for a run: false (and
// the fault shown) when it cannot be read or holds no whole records.
bool tab_spec_open(const std::string& path);
// The special labels (90 to 99) of the compiled questionnaire's label
// section, and the highest label number there (the loader's first pass).
void tab_questionnaire_labels();
// Loads the next pass: 1 when tables were loaded, 0 when none is left, -1
// when the run must end (tab_spec().fault says why; it has been shown).
int tab_spec_load();

// A table from the text of its T record and continuations: the question
// numbers from the digits, or with binary set (a loaded text, as a results
// file holds it) from the words.
TableEntry table_entry_of(const std::string& text, bool binary = false);

// The field geometry of a record.
int vt_field_col(int k);
int vt_number(std::string_view rec, int k);       // a number field (0 when blank)
char vt_char(std::string_view rec, int k);        // a character field
std::string vt_text(std::string_view rec);        // field 11 on, trailing blanks cut

// The parts of a T line's text: the statistics list and where the filter
// begins.
struct TableParts {
  std::string stats;
  size_t filter_at = 0;
};
TableParts table_parts(std::string_view text, int width, const std::string* labels);

// The axes.
int question_width(int question);
int question_position(int question);
void tab_positions_reset();
struct StatCounts {
  int across = 0, down = 0;
};
StatCounts tab_stat_count(std::string_view list);
// The letters of a statistics list, one a statistic: the modifiers behind
// a letter (lower-case letters and 'Z') and its label ('=' to the comma)
// skipped.
std::string tab_stat_letters(std::string_view list);
int32_t tab_table_size(const TableEntry& t, int32_t& rows);
// A question's index in the sub-group registry (from 1), 0 when it has no
// sub-groups; a full registry shows its limit's box and sets the fault.
int tab_subgroups_register(int question);
int tab_subgroup_count(int question);

// The question stack (TABINV) and the noting of derived variables: a
// question in a loop that the table's first such question's loop holds, or
// that holds it, is noted with its loop (message 844 when the two loops
// are unrelated: the table then has no derived variables).
void pushtab(int question, int type);
void tab_derived_note(int question, int type);
// The questions of a weight field (a question list, or "L" and a label
// whose text is the list).
std::vector<int> tab_weight_questions(const std::string& field);
// Whether a weight field has one of its two forms: a question list (no
// letter in it), or "L" in its first column and a label number.
bool tab_weight_form_ok(const std::string& field);
void tab_push_questions(std::string_view text, int type);

}  // namespace zq
