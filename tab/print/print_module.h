// PRINT: the module entry (its first argument word a line of message 10,
// the destination) and the run over the print records.
#pragma once

#include <string>

#include "shell/core/modules.h"

namespace zq {

int PRINT(ModuleCall& call);
// The run for a destination word's position in message 10: 1 when the
// tables were printed, -1 when the run ended early (said). With typed the
// print records are typed one by one instead of read from the compiled
// table specification.
int print_tables(int word, bool typed = false);
// The job's text file of printed tables.
std::string print_text_path();
// The index of the tables printed on the printer, beside it.
std::string print_index_path();

}  // namespace zq
