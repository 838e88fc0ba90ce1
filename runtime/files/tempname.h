// Unique temporary file names.
//
// A name is prefix + station number (3 digits) + "$" + counter (3 digits) +
// suffix. The name is claimed by creating the file (empty, O_EXCL, through
// install_open), so two stations or two programs can never be handed the
// same name; the caller works on the descriptor that claimed it.
#pragma once

#include <string>
#include <string_view>

#include "runtime/platform/fd.h"
#include "runtime/strings/vstore.h"

namespace zq {

struct TempNameState {
  int counter = 0;        // 0..999, moved on before each try
  std::string directory;  // where the run time puts its own temporary files
                          // (bit-set files, print spools); empty: the current directory
};

TempNameState& temp_name_state();
void temp_name_reset();

// The name of a fresh empty file; run-time error 229 with the prefix when no
// name can be had after 1000 tries.
std::string temp_name_text(std::string_view prefix, std::string_view suffix);
// The same, keeping the file open for reading and writing in claimed: the
// caller works through that descriptor and never opens the name again.
std::string temp_claim_text(std::string_view prefix, std::string_view suffix, Fd& claimed);

// A file channel (OPEN with the mode letter and record length) on a fresh
// temporary file.
int temp_open_text(std::string_view prefix, std::string_view suffix, char mode, int record_length);
// Closes the channel and deletes its file; a channel that is not open is left alone.
void temp_close(int channel);

StringVector temp_name(StringVector prefix, StringVector suffix);
int temp_open(StringVector prefix, StringVector suffix, char mode, int record_length);

}  // namespace zq
