// The print control file and the print options (print_state.h gives the
// file's form).
#pragma once

#include <string>
#include <vector>

#include "tab/print/print_state.h"

namespace zq {

// Reads the control file's lines into the control tables and label slots
// 0 to 9 of the state; path names the file in messages. Empty when read,
// else what is wrong (the file, the line and the section), and the tables
// then hold what came before the fault. A key that message 1235 does not
// list is kept with kind 0, and said.
std::string print_control_parse(const std::string& path, const std::vector<std::string>& lines);
// The job's control file, else DEFAULT.PCF of the configuration directory:
// its path ("" when neither is there).
std::string print_control_path();
// Finds and reads the control file; a missing one leaves the tables empty.
std::string print_control_read();

// Print option n (1 to 96): op 0 clears it, 1 sets it, 2 tests it (1 when
// set, else 0), 3 toggles it; the value after the operation (0 or 1).
enum PrintOptionOp : int { kOptionClear = 0, kOptionSet = 1, kOptionTest = 2, kOptionToggle = 3 };
int PrintOption(int n, int op = kOptionTest);
inline bool print_option(int n) { return PrintOption(n, kOptionTest) != 0; }
void print_options_clear();
// A print record's option list: each number from 1 to 96 in a comma list
// toggles that option, other numbers change nothing.
void print_options_toggle(const std::string& list);
// The numbers of a list of numbers between other characters.
std::vector<long> print_numbers(const std::string& text);

}  // namespace zq
