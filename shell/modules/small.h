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

// ZQREF: the settings file of one layer, which the first word of its
// argument chooses (a line of message 80), in the text editor; the settings
// loaded again and applied when the editor wrote it.
int ZQREF(ModuleCall& call);
// The files by the line of message 80 that chose them.
enum ZqrefChoice : int { kZqrefInstall = 1, kZqrefStation = 2, kZqrefUser = 3, kZqrefJob = 4 };
// The host path of the chosen file for the station number or name typed
// (nothing typed for the installation's); "" when what was typed names no
// such file: a station number is 0 to 9999 in digits, a user or job name a
// plain name of at most 8 characters.
std::string zqref_file_path(int choice, std::string_view typed);

// True when something is at the host path.
inline bool file_present(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace zq
