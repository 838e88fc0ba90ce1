// PRINT's state: the print control file, the print options, the results
// set being read and the cell matrix of the table being printed. One state
// for the module run, behind table_print(); table_print_reset() clears it.
//
// The print control file (<job><letter>.PCF in data path 0, else
// DEFAULT.PCF in the configuration directory) is a text file of sections:
//   * ...          a comment
//   :LAYOUT        up to 10 lines key=value: the page heading's elements
//                  (the key a line of message 1235, its position the
//                  element's kind, 0 when not listed)
//   :BASES         up to 10 texts, the base rows' and columns' labels
//   :STATS         up to 10 texts, the statistics rows' labels
//   :OPTIONS       up to 10 texts, label slots 0 to 9 (slot 2 is every
//                  print record's default option list)
//   :INDEX         up to 10 lines key=value, as :LAYOUT
// (the headings are the lines of message 1234). Lines before the first
// heading, and under a heading that is not listed, are passed over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

constexpr int kPrintSectionLines = 10;
constexpr int kPrintOptions = 96;
constexpr int kPrintLabels = 100;

struct PrintElement {
  int kind = 0;        // position of the key in message 1235; 0 not listed
  std::string value;   // the text behind the '='
};

struct PrintControl {
  std::string path;                    // the file read ("" none)
  std::vector<PrintElement> layout, index;
  std::vector<std::string> bases, stats;  // line 1 at index 0
};

// The cell matrix of a printed table: arrays by across position, each of
// cells() reals (index 0 the subtotal row, down code c at c + 1, the down
// total at codes + 2, the down statistics behind it); one block, allocated
// once per print specification step.
struct PrintMatrix {
  int32_t arrays = 0;        // A + 1: the across positions and the row sums
  int32_t cells = 0;         // D + 1
  std::vector<double> block;
  double* array(int32_t a) { return block.data() + static_cast<size_t>(a) * static_cast<size_t>(cells); }
  const double* array(int32_t a) const { return block.data() + static_cast<size_t>(a) * static_cast<size_t>(cells); }
  bool empty() const { return block.empty(); }
};

// The open results file: its bytes and header.
struct PrintResultsFile {
  int number = -1;                   // 0-based, -1 none open
  std::string path, bytes;
  int tables = 0;
  std::vector<int32_t> offsets;      // tables + 1: the cell offset of each, then the count
  size_t first_text = 0;             // the record (0-based) of the first table text
};

struct TablePrintState {
  // The run.
  int16_t stop = 0;                  // the module's stop flag (print_run's)
  int destination = 0;               // 1 printer, 2 screen, 3 text file, 4 data file
  int data_kind = 0;                 // destination 4: 0 chart text, 2 .DIF, 3 .DAT, 4 .HG
  int side_mode = 0;                 // 1 comma-, 2 tab-separated side files; data files 3 .DIF, 4 .DAT, 5 .HG, 6 chart text
  bool typed = false;                // print records typed one by one
  std::string failure;               // why the run ended early ("" it did not)
  // The print control file, the label slots and the options.
  PrintControl control;
  std::string labels[kPrintLabels];
  uint16_t options[kPrintOptions / 16] = {};
  // The results set: its base name and directory.
  std::string results_base;
  int questions = 0, label_count = 0;
  std::vector<std::pair<int, int>> files;   // per file: tables before it, tables in it
  std::vector<uint16_t> widths;             // by question from 1: the code count
  std::vector<std::string> directory_labels;  // 1 .. label_count
  PrintResultsFile open;
  // The print specification records: where the reader is in the compiled
  // table specification, and the current P record.
  size_t spec_at = 0;                // the next record (0-based)
  int continue_marker = 1;           // 0 ends the reading; 2 counts as 1
  std::string p_record;              // the current P record, padded to field 11
  int first_table = 0, last_table = 0, current_table = 0;
  char combine = ' ';                // field 4: ' ', 'S', '*', '/', '+', '-'
  int factor_group = 0;              // field 5
  int side_by_side_first = 0;        // field 4 'S': the first table
  bool rewind = false;               // field 6 'B'
  long rewind_at = -2;               // the remembered record (-2 none)
  std::string item_text;             // field 11 on (or a label slot's text)
  size_t item_at = 0;                // the position reached in it
  int item_table = -3, item_page = -3;   // item kind 1
  // Item kind 1 as the P record was read: the page number of the next page
  // (0 none), and the printed table number less the table's own.
  int page_next = 0, table_offset = 0;
  // A B record is read again for each further panel of its table: the
  // column its next reading starts from (0 at a table's start) and the
  // table it goes on with (0 none).
  size_t panel_from = 0;
  int resume_table = 0;
  int decimals_second = 0, decimals_first = 0;  // kinds 2 and 3
  int sort_column = -3, sort_kind = 0;          // kind 4
  int group_sort_column = -3, group_base_row = 0;  // kind 5
  int page_group = -2;               // -1 with option 5, -2 without
  bool heading_block = false;        // an H record since the P record
  std::vector<std::string> headings; // up to 40: kind,line,column=text
  std::vector<std::string> footers;  // H 98 2
  // H 98 commands and H 99 settings.
  bool page_end_reopen = false;      // H 98 0
  int row_limit = 0, first_row = -1; // H 98 1
  std::string value_texts_freq, value_texts_percent;  // H 98 3 and 4
  char column_separator = '/';       // H 98 5
  double z_threshold = 0;            // H 98 6: the letter form's z
  int significance_base = 0, index_offset = 0;
  double significance[3] = {3.29, 2.58, 1.96};
  int subtotal_indent = 1;           // H 98 7
  std::string second_results;        // H 98 8 2: its base ("" none)
  double t_threshold = 0;            // H 98 10
  double row_mark_threshold = 0;     // H 98 11
  std::string page_start;            // H 99 0 with value 1
  std::string code0_text;            // H 99 11 (else setting text 150)
  char marker = 0;                   // H 99 59 (0: setting 155's)
  int page_width = 0, stub_width = 0, column_min = 0, page_length = 0;  // H 99 80 to 83
  int eject_char = -1;               // H 99 85
  bool next_first_page = false;
  int vertical_columns = 0, vertical_lines = 0, two_byte_set = 0;  // H 99 86 to 88
  // Factors (W and blank records): by code position; 1e29 no factor for
  // the code, 1e32 between two W groups.
  std::vector<double> factors;
  std::vector<int> w_starts;         // by W group number
  int w_start = 0, w_high = -1;
  bool factors_stored = false;
  // Side files (side_mode): the directory, the page's text so far, the
  // pages counted and the files written.
  std::string side_dir, side_text;
  std::string side_head, side_head_next;  // modes 4 and 5: the page's .FMT text or .HG header, the next table's
  int data_columns = 0, data_columns_next = 0;  // and their columns
  int dif_rows = 0, dif_columns = 0;  // mode 3: the page's lines and most cells
  // Mode 6, the chart text: the run's text, its file, and the table's stub
  // labels and labelled columns.
  std::string chart_path, chart_text;
  std::vector<std::string> chart_stubs;
  int chart_columns = 0, chart_columns_next = 0;
  bool side_open = false;
  int side_pages = 0;
  std::vector<std::string> side_files;
  std::string side_failure;
  // The table loaded, and its matrix.
  int table = 0;                     // its number over the run
  std::string table_text;
  int across = 0, down = 0;          // its questions
  int32_t rows = 0, cols = 0;        // as the results file holds it: A x D
  int across_codes = 0, down_codes = 0;  // n_a (in cells once loaded) and n_d
  int cells_per_code = 1;
  bool table_missing = false;
  PrintMatrix matrix;
};

TablePrintState& table_print();
void table_print_reset();

}  // namespace zq
