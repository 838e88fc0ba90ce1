// The table results files: one per tabulation pass, and a directory of
// them for the run. PRINT reads only these and the compiled table
// specification. Both are files of 256-byte records numbered from 1
// (byte 255 of a record is never used); numbers little-endian: words
// 16-bit, longs 32-bit signed, cells 8-byte IEEE reals.
//
// Names: the job's results name (job file kind Y#) cut after its last
// '.', then for pass p (from 0) "Y" and p + 1 (Y1 .. Y99), from p = 99 on
// "@" and p - 99 in base 36 with the digits 0-9a-z (@0 .. @z, @10, ...);
// the directory "Y0".
//
// Results file of a pass:
//   record 1 and further header records:
//     record 1  0 word  T, the tables in the file
//               4 long  C, the cells of all its tables
//               8 long  per table t = 1 .. T: the cells of the tables before t
//     a long never stands at byte 252: record 1 holds 61 longs, each
//     further header record 63 from byte 0
//   then T records: each table's text as loaded (the across and down
//     question numbers as words at bytes 1-2 and at field 3's offset),
//     blank-filled
//   then the cells of all tables one after another, table by table, row
//     by row (row = across position), in each row its columns: 31 cells to
//     a record in bytes 0-247
// Directory:
//   record 1    0 word  F, the results files    2 word Q, the questions
//               4 word  N, the highest label number
//               6       per file f = 1 .. F two words: the tables in the
//                       files before f, the tables in f; 62 pairs in record
//                       1, 63 in each further record from byte 0
//   then one word per question q = 1 .. Q, its axis width (question_width),
//     127 words to a record
//   then N records, labels 1 .. N, each its text blank-filled
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

constexpr int kResultsRecord = 256;
constexpr int kCellsPerRecord = 31;

// The extension of the results file of pass p (from 0), and the path.
std::string results_extension(int pass);
std::string results_path(const std::string& base, int pass);
std::string results_directory_path(const std::string& base);
// The job's results base: its Y# name cut after the last '.'.
std::string results_base();

// The bytes of a results file and of a directory.
struct ResultsTable {
  std::string text;
  int32_t rows = 0, cols = 0;
  const double* cells = nullptr;
};
std::string results_file_bytes(const std::vector<ResultsTable>& tables);
std::string results_directory_bytes(const std::vector<std::pair<int, int>>& passes, const std::vector<uint16_t>& widths,
                                    const std::vector<std::string>& labels);

// The pass's tables into its results file; false (the reason in errno)
// when it could not be written.
bool tab_results_write_pass();
// The directory of the run.
bool tab_results_write_directory();

// A results set read back (PRINT, the tests' dump).
struct ResultsSet {
  int questions = 0, highest_label = 0;
  std::vector<std::pair<int, int>> files;    // tables before, tables in it
  std::vector<uint16_t> widths;              // by question, from 1 (index 0 unused)
  std::vector<std::string> labels;           // 1 .. N (index 0 unused)
  struct Table {
    std::string text;
    std::vector<double> cells;
  };
  std::vector<std::vector<Table>> tables;    // per file
};
// Reads a directory (its tables left empty); empty text when read, else
// what is wrong (the file and the fault).
std::string results_directory_read(const std::string& base, ResultsSet& out);
// Reads a directory and its files; empty text when read, else what is
// wrong (the file and the fault).
std::string results_read(const std::string& base, int width, ResultsSet& out);

}  // namespace zq
