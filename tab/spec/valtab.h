// VALTAB: checks the current job's table specification (<job><letter>.SPC,
// a work file or plain text) and compiles it into the compiled table
// specification (tabspec.h), listing every line.
//
//   VALTAB [NOLIST | SCREEN | PRINTER]     (a menu line or a command file)
//
// The word is a line of message 4 (no word: SCREEN); PRINTER prints a
// numbered listing ("NUMBERED TAB SPECS"), each table line under its table
// number. Lines read, by their type letter (field geometry as in
// tabspec.h):
//   *  a comment: listed only
//   F  the global filter: every table counts only cases that meet it (each
//      table's filter is written to hold both)
//   L  a label (number 0: the question-print list of P lines)
//   H  a heading: before the first P line it waits for the next table;
//      checked (numbers 1 to 16, 98 and 99 with their sub-numbers)
//   O  "ON" or "OFF": tables after OFF are left out of generated print
//      ranges; any other O line waits for a P line with 'G' in field 6
//   W  a factor definition (a question at most once); blank lines after
//      it are its code factors
//   T  a table: 'H' in field 1 or 3 is the total; field 5 may name only
//      questions with a W line
//   P  a print line over a range of tables, cut into runs at tables left
//      out and at waiting headings
//   E  the end ("/INCLUDE name" includes name.SPC; its E returns)
// Long lines go on in "/" records (T and L) or "H" records (H), losing no
// character. Every fault is a numbered message with the file and the line.
//
// The result is 0 when the specification compiled, else minus the error
// count (or -1 when nothing could be checked), so that the rest of a menu
// entry (VALTAB then TAB) stops. A compilation with errors writes a file
// whose first record is "E": it holds no table. The file is written beside
// the old one and renamed over it.
#pragma once

#include <string>
#include <vector>

namespace zq {

struct ModuleCall;

struct ValtabState {
  struct Table {
    int across = 0, down = 0;
    int print = 1;               // 2 kind S, else the listing state
  };
  std::vector<std::string> records;  // written, 80 bytes each
  std::vector<Table> tables;
  std::string w_list;                // the questions of the W lines, w characters each
  std::string labels[100];
  std::string global_filter;
  std::vector<std::string> question_print;  // L lines of number 0
  std::vector<std::pair<int, std::string>> headings;  // (table it precedes, line)
  std::vector<std::string> print_lines;     // O lines waiting for a P line
  bool seen_p = false;
  bool seen_t = false;
  int listing_state = 1;
  int width = 3;
  int total = 0;                     // the total's question number, Q + 1
  // The printed listing.
  bool printing = false;
  int page = 0, lines = 0;
  std::string listing;               // what went to the printer
};
ValtabState& valtab_state();
void valtab_reset();

int VALTAB(ModuleCall& call);
int valtab_check(ModuleCall& call);
// One run in a listing mode (1 none, 2 the screen, 3 the printer): the
// module's result.
int valtab_run(int mode);

}  // namespace zq
