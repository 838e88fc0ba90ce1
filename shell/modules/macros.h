// Keystroke files: key codes fed back into the key reader as if typed.
// The user records them by hot key (the record keys start and stop
// recording into the file of a letter or digit, or of a name; the replay
// keys replay one); a menu's macro block (lines between two [K_MACRO_DEF]
// lines, or "{" and "}") is written into the station's menu macro file and
// replayed when the menu line runs.
//
// A keystroke file is a run of 2-byte records, each a 16-bit key code, low
// byte first. Record 0 ends the keys; 658 and one more record is a question
// reference, 674 or 675 and records of text bytes up to one whose second
// byte is 0 a time or loop reference (the replay skips these, which are the
// interview's). A record 636, 637 or 638 met during replay hands the keys
// to the user (a replay hold) until the panel's field loop ends, the
// chooser chooses the next module, or the panel ends; the rest of the
// record's line (up to an Enter) is dropped.
//
// File names, all in data path 6: job name + letter + ".MAC" (a letter file
// not there is looked for without the job name), name + ".MAC" (a name of
// letters, digits, "_" and "-", at most 8), station number + "$$$.MAC"
// (the menu macro file).
//
// What is typed while the key reader's unseen flag is set (a personal
// code) is never recorded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/fd.h"

namespace zq {

struct ReplayChannel {
  bool open = false;
  std::string name;
  std::vector<uint16_t> keys;
  size_t at = 0;
};

struct MacroState {
  Fd recording;                  // the hot-key recording channel
  std::string recording_name;
  ReplayChannel replay;          // the hot-key replay channel
  ReplayChannel menu;            // the menu macro file, replayed
  Fd menu_writing;               // the menu macro file while its block is read
  bool menu_first_line = false;
  bool in_command = false;       // the re-entry guard of record_command
};

MacroState& macro_state();
void macro_reset();
// The recording and replay channels in the key reader, and the menu's
// macro-block hooks in the shell core.
void macros_install();

// 0 when key was a record or replay key and has been acted on, else 1.
int record_command(int key);
// The next key of a channel: -1 when it has none (at its end it closes;
// during a replay hold it keeps its place).
int replay_read(ReplayChannel& channel);
// A line of the menu's open macro block (null: the block's lines are
// done): 1 while the block goes on, 0 when it has ended.
int menu_macro_line(const std::string* line);
// Closes and deletes the menu macro file.
void macro_temp_close();

// The host paths of the keystroke files.
std::string macro_letter_path(char letter, bool with_job);
std::string macro_named_path(std::string_view name);
std::string macro_menu_path();
// True for a name a keystroke file may have.
bool macro_name_valid(std::string_view name);

// Reads a keystroke file: "" when read, else why not (an odd length is a
// damaged file).
std::string keystroke_file_read(const std::string& path, std::vector<uint16_t>& keys);

}  // namespace zq
