// The shell's small modules: DTYPE chooses the data source of the analysis
// modules (0 the case data file, 1 the inverted file; the module result
// word -1 when the question was cancelled); HELP shows the help topic its
// argument names, as the help key would.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "shell/core/modules.h"

namespace zq {

// KEYS: asks for a key map's name and compiles its source or loads it.
int KEYS(ModuleCall& call);
// Compiles name + ".KBD" of the configuration directory into name + ".KMP"
// (written only when the source has no error, each error said with its
// line): the number of errors.
int keymap_compile(std::string_view name);

// CONTMENU: runs the control menu its argument names.
int CONTMENU(ModuleCall& call);

int DTYPE(ModuleCall& call);
int HELP(ModuleCall& call);

// True when something is at the host path.
inline bool file_present(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace zq
