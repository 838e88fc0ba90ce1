// SPGEN: a flat copy of the job's questionnaire specification, <data
// name>.TG in data path 0: every line as the specification reader delivers
// it (includes read in place, insert groups resolved, sequence lines
// expanded), optionally re-laid from number width 4 to 3, in 80-byte
// records written one after another from record 1. Nothing is compiled.
//
//   - a text line ("/") gives one record "/" + piece for each of its pieces;
//   - a code line with attributes (';' after field 11's first column): an
//     '=' after the ';' is taken out and the rest stays; otherwise the
//     letters before a 'J' are moved: 'L' puts '/' into field 2 (when field
//     2 holds '=', the first blank from column 4 on becomes '\' instead),
//     'S' and 's' go into field 2, and each is taken out of the letters;
//     with no letter left and no 'J' or '=' the ';' goes too;
//   - a question line's 'A' in field 6 moves to field 8;
//   - a line longer than 80 characters goes on in records "/" + the next 79.
// The file is written beside and replaced whole at the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/core/modules.h"

namespace zq {

// One line of the specification as SPGEN writes it: its records' texts
// (before they are cut into 80-byte records), for the number width w.
std::vector<std::string> spgen_lines(const std::string& line, int width, char separator);
// The 80-byte records of one such text.
std::vector<std::string> spgen_records(const std::string& text);

// The whole run on the job's specification: 0 written, 1 nothing to do
// (cancelled), -1 failed (said so).
int spgen_run(int relayout_answer = -1);

int SPGEN(ModuleCall& call);

}  // namespace zq
