// The text case file (<name>.SEQ): the cases of a data file as lines of
// text, written by the extraction and field-collection modules and read by
// TABSEQ, the import and the field transfer.
//
//   line 1        the question list: numbers and ranges "first/last" joined
//                 by ','; "1/" and the highest question for all of them
//   per case      a case line: '+' and the case number, then further numbers
//                 each after a ',' (the writer's own: an extraction number,
//                 a value of the case reader)
//                 then one line per question of the list: its answer text,
//                 line feeds (and carriage returns) as blanks, without the
//                 answer-end marks at its end
//
// Lines may be of any length; a line may end in CR LF. Answers are bytes in
// the job's code characters, as the case data file holds them; a reader
// gives each back with its answer-end mark. A file that ends inside a case
// (fewer answer lines than the list has questions), or a case line that is
// not '+' and a number, is damaged: the reader says where (file and line)
// and reads nothing further.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// The question list: the numbers of a list text in order (ranges
// expanded); false when the text is not a list of positive numbers.
bool seq_list_parse(std::string_view text, std::vector<int>& out);
// The list text of question numbers: runs of consecutive numbers as
// "first/last", joined by ','.
std::string seq_list_text(const std::vector<int>& questions);

// The lines of one case: the case line and the answers of the listed
// questions (answers[q] of each listed q, with or without its end marks).
std::string seq_case_lines(long number, const std::vector<long>& values, const std::vector<std::string>& answers,
                           const std::vector<int>& questions);

// What is wrong with a damaged file.
constexpr int kSeqNoFile = 1;       // it cannot be opened
constexpr int kSeqNoList = 2;       // its first line is no question list
constexpr int kSeqBadCaseLine = 3;  // a case line is not '+' and a number
constexpr int kSeqCutInCase = 4;    // it ends before a case's last answer line

// Results of qdt_scan_cases.
constexpr int kSeqCase = 0;     // a case of the range is in the answers
constexpr int kSeqSkip = 4;     // a case outside the range was passed over
constexpr int kSeqEnd = -1;     // no case is left (the position is (-1, -1))
constexpr int kSeqDamaged = -2; // the file is damaged: SeqReader::fault says how

// An open text case file, read case by case.
struct SeqReader {
  std::string path;
  std::FILE* file = nullptr;
  std::string list_text;       // line 1 as written
  std::string first_word;      // its first blank-delimited word
  std::vector<int> questions;
  long line = 0;               // the number of the line last read
  // The position of the case last read: its case line's number and byte
  // offset; (-1, -1) after the end of the file.
  long position_line = 0;
  long position_offset = 0;
  long case_number = 0;
  std::vector<long> values;    // the case line's further numbers
  // A damaged file: what is wrong (kSeqNoList, kSeqBadCaseLine,
  // kSeqCutInCase) and the line.
  int fault = 0;
  long fault_line = 0;
  SeqReader() = default;
  SeqReader(const SeqReader&) = delete;
  SeqReader& operator=(const SeqReader&) = delete;
  ~SeqReader();
};

// Opens a text case file and reads its question list: false when it
// cannot be opened or its first line is no question list (fault says
// which).
bool seq_open(SeqReader& r, const std::string& path);
void seq_close(SeqReader& r);
// Back to the first case.
bool seq_rewind(SeqReader& r);
// The next case of the file within first .. last (last 0: no upper end).
// A case inside the range fills answers[0 .. count] (answers[q] for each
// listed question q, the others empty, each with its end mark; answers[0]
// the case number) and gives kSeqCase; a case outside it is passed over
// and gives kSeqSkip; the end of the file kSeqEnd; a damaged file
// kSeqDamaged.
int qdt_scan_cases(SeqReader& r, long first, long last, int count, std::vector<std::string>& answers);

}  // namespace zq
