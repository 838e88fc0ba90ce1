// PRINT's reader of the print records of the compiled table specification
// (tab/spec/tabspec.h gives the records' fields):
//   P  the tables to print: 1 first, 3 last, 4 how they are combined (' ',
//      'S' side by side, '*', '/', '+', '-'), 5 the factor group, 6 'B'
//      (the records after it read again for each further panel), 7 to 10
//      the option list (or "L" and a label slot), 11 the items (or "L" and
//      a label slot)
//   L  a label slot: 1 its number, 11 the text
//   H  a heading (1 to 97), a command (98) or a print setting (99): 1 the
//      kind, 3 and 5 (or 7) its numbers, 11 the text
//   W, blank  factor groups and the factors of their codes
//   E  the end of the print records
#pragma once

#include <string>

#include "tab/print/print_state.h"

namespace zq {

// One item of a P record's item text.
struct PrintItem {
  int kind = -3, first = -3, second = -3;
  std::string text;
};

// Starts the reader at the first record of the compiled table
// specification, with the label slots of the control file kept.
void print_spec_start();
// Moves to the next table of the current P record, or reads the next P
// record: false at the end of the print records (the stop flag is set), or
// when the run must end (table_print().failure says why, and was said).
bool print_spec_advance();
// Reads records up to and including the next P record: false at E or at
// the end.
bool print_spec_read();
// Typed mode: the next print record typed by the user ("E" for Esc, or
// when the input has ended); an empty line is asked again.
std::string print_spec_type();
// Interprets one H record (its continuations joined).
void print_heading_record(const std::string& record);
// The items of the current P record from the start of its item text.
void print_item_text();
// The next item of the item text: false when it is used up.
bool print_item_parse(PrintItem& item);

}  // namespace zq
