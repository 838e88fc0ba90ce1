// The compiled questionnaire (<job>.VQ): the one file through which a
// questionnaire reaches interviewing, printing, tabulation and export. The
// compiler (VALQUES, spec/compiler) writes it; readers load it with
// questionnaire_load (loader.h) and read questions with load_qrec (qrec.h).
//
// A random file of fixed-length records of L bytes (setting 76, 80 by
// default), numbered from 1, in data path 1 (job file kind 7). Its name is
// the job's (or, with flag setting 97, the alternate questionnaire name),
// optionally "_" and a sub-questionnaire character, then ".VQ", then an
// optional version letter. Numbers are 16-bit little-endian words.
//
// Record 1, the header; the record is blank apart from the fields:
//    0  6  version tag "V 7.01"
//    6  2  ques: highest question number + 2; the end question is ques - 1;
//          the per-question tables have entries 1 .. ques
//    8  2  index: most items in one question record (head included) + 1
//   10  2  record length L
//   12  2  loop: loop records + 1       14  2  jump: jump records + 1
//   16  2  subg: most sub-group lines of one question + 1
//   18  2  cspecs: computation records + 1
//   20  2  gspecs: group strings + 1
//   22  2  clines: most computation records of one question + 1
//   24  2  index2: the largest last code of a question with group lines + 1
//          when above the largest item count, else that count
//   26  2  cques: questions with computation lines + 1
//   28  2  uques: questions with the letter R and computation lines + 1
//   30  2  first record of the per-question tables
//   34  1  version letter: in a base file the newest version file's letter;
//          blank in a version file and in a base file that is current
//   36  2  first record of the directive section
//   38  2  number width w, 3 or 4
//   40  2  the compiler's maximum question number M + 8 (two blanks, 0x2020,
//          in files of an older layout: readers keep their own M)
//   42  2  the loop code letter (setting 135's first character) widened
//   44  2  first record readers may hold in memory (two blanks: 2)
// The header is written last; a failed compilation leaves record 1 blank,
// so a file whose record 1 does not begin with the tag is not usable.
//
// Records 2 on, the body, in the order of the specification: each stored
// line blank-padded (longer lines go on in "/" continuation records), each
// question-text piece as "/" + piece, code records (entries of one code
// block packed: the code line's columns from field 2 to field 11 without
// trailing blanks, '|', the code text, a zero byte; an entry never crosses
// a record), and each question's record (its item bytes, cut into
// record-length pieces) after the question's lines.
//
// Question record: 7-byte items, then at least one blank byte:
//    0  1  kind: a line type letter, 'F', 'E', or blank for the end
//    1  2  first number    3  2  record number    5  2  count
//   'Q' head: question number, record of the question line, text pieces
//   'E' head of the end question: ques - 1, record holding "|" and a zero
//   'C' code block: first code, record of its first entry, low byte codes
//       - 1, high byte entries to pass over first; 0xFFFF an open list held
//       in the case data file
//   'F' code attributes: code, attribute bits, 0
//   '=' 'G' 'S' 'V' 'A': field 1 of the first line, its record, further
//       records
//
// Then the per-question tables, rows of ques words for questions 1 .. ques
// packed L / 2 words a record: qindex (first record of the question record,
// 0 none), T2 highest code, T3 mark mask (bit k for letter k of
// "MUFCRSELPXKTGQVB"), T4 field 7 of the question line, T5 group base; and
// straight after them in the same byte stream, zero-terminated strings: the
// gspecs - 1 group strings and the ques - 1 question summaries ('#', the
// number, the summary separator, the label, '(' T2 ')', the letters, a tab
// and text per variable line). The stream's last record is zero-filled.
//
// Then the directive section: label records "L" (labels 10 to 98, then the
// ask sequence of label 0), jump records "J", loop records "R", each with
// "/" continuations, and one record "E".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

inline constexpr char kVqTag[] = "V 7.01";
constexpr int kVqTagLength = 6;
constexpr int kVqHeaderBytes = 46;      // the fields of the header; L is at least this
constexpr int kVqRecordMax = 4096;      // the longest record length a reader accepts
constexpr int kItemBytes = 7;
constexpr uint16_t kOpenList = 0xFFFF;  // the count of an open-list code block
constexpr uint16_t kBlankWord = 0x2020; // two blanks where an older file has no field
constexpr int kMaxQnumBias = 8;         // the header holds M + 8
// The question letters: letter k sets bit k of the mark mask.
inline constexpr char kQuestionLetters[] = "MUFCRSELPXKTGQVB";

// Header field offsets.
enum VqHeaderAt : int {
  kVqAtQues = 6, kVqAtIndex = 8, kVqAtRecordLength = 10, kVqAtLoop = 12, kVqAtJump = 14, kVqAtSubg = 16,
  kVqAtCspecs = 18, kVqAtGspecs = 20, kVqAtClines = 22, kVqAtIndex2 = 24, kVqAtCques = 26, kVqAtUques = 28,
  kVqAtTables = 30, kVqAtLetter = 34, kVqAtDirectives = 36, kVqAtWidth = 38, kVqAtMaxQnum = 40,
  kVqAtCodeLetter = 42, kVqAtFirstCached = 44,
};

// The header's values (as stored, before the "+ 1" counts are undone).
struct VqHeader {
  uint16_t ques = 0, index = 0, record_length = 0, loop = 1, jump = 1, subg = 1, cspecs = 1, gspecs = 1,
           clines = 1, index2 = 0, cques = 1, uques = 1, tables_start = 0, directives_start = 0, width = 3;
  char letter = ' ';
  uint16_t max_qnum = kBlankWord;     // M + 8, or two blanks
  int16_t code_letter = 'D';
  uint16_t first_cached = kBlankWord; // or two blanks
};

// True when the record begins with the version tag (case ignored).
bool vq_has_tag(std::string_view record);
// The record of a header: blank, the tag, the fields.
std::string vq_header_record(const VqHeader& h, int record_length);
// The fields of a header record (the caller checks the tag first).
VqHeader vq_header_read(std::string_view record);
// M from the header's word at 40, or `own` when it holds two blanks; the
// first cached record, 2 when it holds two blanks.
int vq_max_question(const VqHeader& h, int own);
int vq_first_cached(const VqHeader& h);

// One item of a question record.
struct QItem {
  char kind = ' ';
  uint16_t first = 0, record = 0, count = 0;
};
// Item k (from 0) of an item string; a blank item past its end.
QItem qitem_at(std::string_view items, int k);
void qitem_append(std::string& items, const QItem& item);
// The number of items before the first blank kind (or the string's end).
int qitem_count(std::string_view items);

// The mark mask of a question line's letters, and the letters of a mask.
uint16_t mark_mask_of(std::string_view letters);
std::string mask_letters(uint16_t mask);

}  // namespace zq
