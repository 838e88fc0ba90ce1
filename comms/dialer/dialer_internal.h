// Shared between the parts of the dialer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kDialTraceLevel = 21;

// A dialer trace line (trace level 21).
void dial_trace(const std::string& line);
// Tells the interviewer (when someone is there) and logs it.
void dial_tell(const std::string& text);
// True when automatic dialing was abandoned with Escape (the key is taken
// once; later calls keep answering true until the next call).
bool dial_escape();
// The port's device went away (hang-up, EIO): said once, the port closed.
void dial_gone();

// Shows a message of the dialer's (1881, 1963) to the interviewer.
void show_dialer_message(int n);
// The script the dial setting names (after its "=", "%" or ":"); empty
// for the other ways.
std::string dial_setting_script();
// Makes the job's voice directory (one that is there is no error).
void vox_directory_make();

// ---- Dial scripts ----
struct ScriptCommand {
  int line = 0;       // the line of the file it begins on
  int command = 0;    // 1 to 14; 0 a word that is no command
  std::string word;
  std::vector<std::string> args;
};
struct ScriptSection {
  bool present = false;
  std::vector<ScriptCommand> commands;
};
struct Script {
  std::string name;
  ScriptSection sections[8];   // 0 the whole file, 1 to 7 the sections
  std::vector<std::string> faults;  // "<name> line <n>: <what>"
};
// Reads a script's text. job is what \j stands for in quoted arguments.
// The words are looked up in commands (message 1967's lines) and the
// section names in sections (message 1974's lines).
Script script_read(std::string_view name, std::string_view text, std::string_view job,
                   const std::vector<std::string>& commands, const std::vector<std::string>& sections);
// The script file of the installation's configuration directory: false,
// with the reason, when its name is no plain file name or it cannot be
// read.
bool script_load(std::string_view name, Script& script, std::string& why);

// The lines of a message, up to its first empty one.
std::vector<std::string> dial_msg_lines(int n);

// A name from a setting, a script or an answer, inside the job's data path
// 2: empty when it is absolute or climbs out with "..".
std::string dial_data_file(std::string_view name);

// The voice commands.
void voice_play(const std::vector<std::string>& args);
int voice_record(const std::vector<std::string>& args);

}  // namespace zq
