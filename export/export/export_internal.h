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

// A question's export format: its letter ("N", "U", "T", "D", "d", "A",
// "a", "S"; 0 for a coded question without one), its label, the number of
// fields (mentions or characters; 0: one position per code), the codes and
// the decimal format.
struct ExportFormat {
  char letter = 0;
  std::string label;
  int count = 1;
  int codes = 0;
  int whole = 0, decimals = 0;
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
};

// The text of a variable's field in the case, as kinds 3 and 12 write it:
// a code padded to its digits with "0", "1" or "0" for a code position, a
// number (with a decimal format padded to it), a text between double
// quotes; the fill character "0" when there is no answer.
std::string export_field(const ExportVar& v, const ExportCase& c);
// The part of a question's answer for the loop iterations of a variable
// (the whole answer outside loops), without end marks; empty when the
// iteration was not taken.
std::string export_answer_part(const ExportVar& v, const ExportCase& c);

// The decimal digits of a number.
int export_digits(long n);
// The mentions of one question and iteration that begin at vars[i] (1
// for a variable that is no first mention).
size_t export_mentions(const std::vector<ExportVar>& vars, size_t i);

// The numbers of an answer's items; its text without marks, line feeds as
// blanks; its number in the variable's decimal format (empty: none).
std::vector<long> export_numbers(std::string_view field);
std::string export_plain_text(std::string_view a);
std::string export_number_text(std::string_view a, const ExportVar& v);

// Card images (kind 4): each variable's card and column, from the case
// identifier's width; the cards of a case; the column map (the heading and
// one line per variable, its mentions together).
void cards_layout(ExportState& s, long last_identifier);
void cards_case(ExportState& s, ExportFile& data, const ExportCase& c);
void cards_setup(ExportState& s, ExportFile& map);

// Appends a line to the job's .LXT log in the data directory.
void export_log(const std::string& line);

// The setup files of kinds 3 and 12; kind 3's data file when it has one of
// its own (the output itself otherwise). False when a file cannot be made
// (said).
bool export_setup(ExportState& s, ExportFile& out, ExportFile& data, long last_identifier);
// The data lines of one case.
void export_case_lines(ExportState& s, ExportFile& data, const ExportCase& c);
// What ends the data (kind 3 inline: the end of the data block).
void export_close_data(ExportState& s, ExportFile& data);

}  // namespace zq
