// The shell's small modules: DTYPE chooses the data source of the analysis
// modules (0 the case data file, 1 the inverted file; the module result
// word -1 when the question was cancelled); HELP shows the help topic its
// argument names, as the help key would.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/core/modules.h"
#include "shell/input/kbd.h"
#include "shell/panels/panel.h"

namespace zq {

// KEYS: asks for a key map's name and compiles its source or loads it.
int KEYS(ModuleCall& call);
// Compiles name + ".KBD" of the configuration directory into name + ".KMP"
// (written only when the source has no error, each error said with its
// line): the number of errors.
int keymap_compile(std::string_view name);

// Says the errors of a source in message windows, each with the file and
// its line (the panel error shows file, line and what is wrong), the first
// ten one by one and then how many more there are (the panel more).
void say_source_errors(const std::string& file, const std::vector<KbdError>& errors, const PanelCall& error,
                       const PanelCall& more);

// MACRO: turns a keystroke file into its text form, for a person to edit,
// and compiles the text back into the keystroke file, which it replaces
// whole (macro_text.h has the form).
int MACRO(ModuleCall& call);
// SCRIPT: the job's script file that its argument names, for the editor.
int SCRIPT(ModuleCall& call);
// The host path of the job's script that a word of SCRIPT names (data path
// 5, the job's name and the script's extension); "" for a word that names
// none.
std::string script_file_path(std::string_view word);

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
