// What the parts of EXPORT share: a question's export format, the output
// files and the field texts of a case.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/export/export.h"
#include "runtime/files/paths.h"

namespace zq {

constexpr int kMsgExportBadRange = 1107;
constexpr int kMsgExportBadList = 7102;
constexpr int kMsgExportBadRecode = 7139;
constexpr int kMsgExportBadCondition = 1108;

// A question's export format: its letter ("N", "U", "T", "D", "d", "A",
// "a", "S"; 0 for a coded question without one), its label, the number of
// fields (mentions or characters; 0: one position per code), the codes,
// the decimal format, the digit that marks a not-coded question's
// missing values ("'" and 6 to 9; 0 none) and whether a coded question's
// codes are punched, twelve to a column ("Q").
struct ExportFormat {
  char letter = 0;
  std::string label;
  int count = 1;
  int codes = 0;
  int whole = 0, decimals = 0;
  int digit = 0;
  bool punch = false;
};
ExportFormat export_format(int q, int kind);

// An output file written whole: beside the old one until the export ends,
// then put in its place, so that an export that fails or is stopped
// leaves the old file as it was.
struct ExportFile {
  std::string path;
  std::unique_ptr<FileReplacement> file;
  std::string buffer;
  int error = 0;
  bool open(const std::string& host_path);
  void add(std::string_view text);
  void line(std::string_view text) {
    add(text);
    add("\r\n");
  }
  // Writes what is buffered: false after a failure (error says why).
  bool flush();
  bool commit();
};

// The case being exported: its answers (answers[q], end marks included)
// and identifier.
struct ExportCase {
  std::vector<std::string> answers;
  long identifier = 0;
  int status = 0;
  // The iteration each condition chose (ExportState::conditions): its
  // loops' codes, or not found.
  struct Choice {
    bool found = false;
    std::vector<int> heads, iteration;
  };
  std::vector<Choice> chosen;
};

// The text of a variable's field in the case, as kinds 3 and 12 write it:
// a code padded to its digits with "0", "1" or "0" for a code position, a
// number (with a decimal format padded to it), a text between double
// quotes; the fill character "0" when there is no answer.
std::string export_field(const ExportVar& v, const ExportCase& c);
// The same added to a text, with what the variables of one question and
// iteration share (its answer part and numbers) kept in the cache while
// the case's variables are walked in order.
struct ExportFieldCache {
  int question = -1, condition = 0;
  std::vector<int> iteration;
  std::string_view part;
  bool empty = true;
  bool counted = false;
  std::vector<long> numbers;
};
void export_field_append(std::string& out, const ExportVar& v, const ExportCase& c, ExportFieldCache& cache);
// The part of a question's answer for the loop iterations of a variable
// (the whole answer outside loops), without end marks; empty when the
// iteration was not taken. A view of the case's answer.
std::string_view export_answer_part(const ExportVar& v, const ExportCase& c);
// Whether the case took the loop iterations of a variable (every level's
// loop head holds its code, within the iteration around it).
bool export_iteration_taken(const ExportVar& v, const ExportCase& c);

// The decimal digits of a number; a number padded with zeros on the left
// to a width (a wider one whole).
int export_digits(long n);
std::string export_zeros(long n, size_t width);
// The mentions of one question and iteration that begin at vars[i] (1
// for a variable that is no first mention).
size_t export_mentions(const std::vector<ExportVar>& vars, size_t i);
// The stem that names the mentions beginning at vars[i] as one
// ("<stem>(1-m)"), empty when they are not named the stem and a number.
std::string export_group_stem(const std::vector<ExportVar>& vars, size_t i);

// The numbers of an answer's items; its text without marks, line feeds as
// blanks; its number in the variable's decimal format (empty: none).
std::vector<long> export_numbers(std::string_view field);
void export_numbers_into(std::string_view field, std::vector<long>& out);
std::string export_plain_text(std::string_view a);
// A text cut into lines of at most `width` at blanks.
std::vector<std::string> export_text_lines(const std::string& text, size_t width);
// The text of a question's line, without marks and the characters that
// separate fields.
std::string export_question_text(int q);
// A variable's question label without its loops' iteration labels, and
// those labels joined by " - ".
std::string export_own_label(const ExportVar& v);
std::string export_iteration_label(const ExportVar& v);
std::string export_number_text(std::string_view a, const ExportVar& v);

// Card images: each variable's card, column and columns, from the case
// identifier's width (false when the card numbers would not fit their
// width, or kind 6's record would pass 800 columns); the front of a card
// (identifier, card number, blanks to the start column); the cards of a
// case; the column map (the heading and one line per variable, its
// mentions together).
bool cards_layout(ExportState& s, long last_identifier);
std::string cards_front(const ExportState& s, long identifier, int card, int depth);
void cards_case(ExportState& s, ExportFile& data, const ExportCase& c);
void cards_setup(ExportState& s, ExportFile& map);

// Kind 7: a character's punched column (rows 12, 11, 0, 1, 2, 3 in bits 11
// to 6, rows 4 to 9 in bits 5 to 0; 0 for a character without one), and
// a case's records of two bytes per column.
uint16_t punch_code(char c);
void cards_binary_case(ExportState& s, ExportFile& data, const ExportCase& c);

// The recode file of the job (setting 78): read into the state; false
// when it is there and cannot be used (`recode_fault` says which line, 0
// unreadable). The label of the code a line maps to; an answer with the
// characters of the file replaced (a coded question's by its code, an
// open question's by its text cut to the width; `quoted`: a text that is
// no number goes between text marks).
bool export_recodes_read(ExportState& s);
std::string export_recode_label(const ExportRecode& r);
int export_recode_shift(const ExportRecode& r);
std::string export_recoded(const ExportState& s, std::string_view a, bool coded, int codes, int width, bool quoted);

// Appends a line to the job's .LXT log in the data directory.
void export_log(const std::string& line);

// The setup files of every kind; the label file of kinds 6 and 7 in
// `extra`. False when the layout cannot be made (said).
bool export_setup(ExportState& s, ExportFile& out, ExportFile& data, ExportFile& extra, long last_identifier);
// The data lines of one case.
void export_case_lines(ExportState& s, ExportFile& data, const ExportCase& c);
// What ends the data (kind 3 inline: the end of the data block) and the
// setup (kind 9: the number of cases).
void export_close_data(ExportState& s, ExportFile& out, ExportFile& data);

// Kind 2: the title and variable list, a case's lines, the data's end.
void command_setup(ExportState& s, ExportFile& out);
void command_case(ExportState& s, ExportFile& data, const ExportCase& c);
void command_close(ExportFile& data);
// Kinds 6 and 7: the label file. Kind 8: the dictionary.
void labels_setup(const ExportState& s, ExportFile& lab);
void dictionary_setup(const ExportState& s, ExportFile& out, int block = 0);
// Kind 9: the definition file and the number of cases at its end; kind
// 10: the edit specification.
void definition_setup(ExportState& s, ExportFile& out);
void definition_close(ExportState& s, ExportFile& out);
void edit_setup(ExportState& s, ExportFile& out);
// Kind 5: the axes (false, said by the caller, when an include file
// cannot be made) and the include files it wrote, to be put in place with
// the others.
bool axes_setup(ExportState& s, ExportFile& out);
std::vector<std::unique_ptr<ExportFile>>& export_includes();
// Kinds 4 and 11: the name of the table specification written beside
// them (the job name, then the current table specification's name with
// its first character "_"), and its lines: two headings of the whole, then
// for each question and iteration its headings and its table.
std::string export_tables_name();
std::vector<std::string> export_tables(const ExportState& s);

}  // namespace zq
