// The text editor: one full-screen editor over edit buffers (edbuf.h),
// line oriented. The current line is edited in place by the line editor;
// every command that leaves the line comes back to the main loop, which
// runs it by its code. Specification files (types 0 to 2) are typed in
// their fields (layout.h, linecursor.h); plain text (type 3) is free text
// with a reduced command set; settings files (type 4) are lines of the
// settings-file form.
//
// Screen (80 columns): row 0 the status row (the file's name, the mode,
// the search markers, the change mark, the line, the field and the
// column); rows 1 to 22 the text, with the ruler of setting 27 on row 1 or
// row 22; rows 23 and 24 the field's prompt and the keys' line. Questions
// are asked in one-row windows on row 0. The text area splits into two
// panes (rows 1 to 10 and 12 to 22, the ruler between them on row 11), each
// showing one of the run's open files; the run ends when the last of them
// is left.
//
// Commands are the key codes of the key map's context 25 (the logical keys
// kKey...; the physical cursor keys act as themselves). Every change goes
// into the buffer's work file when its key returns, and into its undo ring
// (99 changes kept; undo of every change since the file was opened clears
// the change mark). Saving (the command, the autosave of setting 21, the
// exit) writes the file beside, replaces it whole and keeps the old one as
// the backup, in the form the file had (text stays text, line ends kept).
//
// text_editor(type, name, action) is the one entry: EDIT passes 0, 1 or 2
// and a specification's name (completed with the job's directory and
// ".SPC"); KEYS, MACRO and SCRIPT pass 3 and a file's path; the reference
// tool passes 4 and a settings file. A nonzero action opens the object
// blocks instead of the editing screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/editor/edbuf.h"

namespace zq {

// The context of the key map while the editor runs.
constexpr int kEditorKeyContext = 25;
constexpr int kUndoKept = kUndoEntries - 1;

// One end of a block: the buffer, the line, its record, its window row.
struct BlockEnd {
  EditBuffer* buffer = nullptr;
  uint16_t line = 0, record = 0, row = 0;
};

// What lies above the shell that the editor asks for; each slot may be null.
struct EditorHooks {
  // The question-line scanner of data cleaning: for a question line pasted
  // from a file of the older layout into one of the current layout, the
  // line to insert below it (false: none).
  bool (*question_line_scan)(std::string_view line, std::string& extra) = nullptr;
};

// A layout entry's field prompt: its text without the markers in front, a
// line at a time; kept with the entry's kind and text it was made from, so
// that it is made again only when the cursor reaches another prompt.
struct FieldPrompt {
  int kind = -1;
  std::string source;
  std::string text;
  bool values = false;  // a list of "value=meaning" items
  bool upper = false;   // the field is upper case as it is typed
  std::vector<std::string> lines;
  // The prompt row last made from these lines (at most 80 characters, kept
  // here rather than on the heap), and its page (npos: none).
  char row[80] = {};
  size_t row_size = 0;
  size_t row_page = std::string::npos;
};

// The editor run's state (one run at a time).
struct EditorState {
  bool running = false;
  int type = 0, action = 0, result = 0;
  // Windows: the status row, the text, the prompt rows, the ruler (-1 none).
  int status_window = -1, text_window = -1, prompt_window = -1, ruler_window = -1;
  // The lines of keys the running dialogs pushed, the last one shown.
  std::vector<int> key_help;
  int ruler = 0;              // setting 27: 0 none, 1 at the top, 2 at the bottom
  bool overwrite = false;
  int pending = 0;            // the command the line editor left with
  uint16_t wanted = 0;        // the column the cursor goes back to on other lines
  bool forced_upper = false;
  std::string pending_keys;   // characters taken as keys before the keyboard
  std::string find, replace;  // the search's texts
  // The block: anchor.line 0 when none is being marked.
  BlockEnd anchor, start, end;
  // The clipboard: line records (two bytes each, the newest first) of the
  // source buffer's work file; the paste mode (0 plain, 1 joined, 2
  // numbered code lines) and its first number (-1: the lines' own).
  std::string clip;
  EditBuffer* clip_source = nullptr;
  int paste_mode = 0, paste_start = -1;
  EditBuffer* update = nullptr;   // the update buffer
  // A line the work file could not take, kept as typed for the save.
  bool held = false;
  bool held_new = false;          // it was to be a new line before the current one
  uint16_t held_record = 0;       // the line it replaces, or goes before
  std::string held_text;
  // The one-line prompt being edited (its scratch buffer and where its text starts).
  EditBuffer* prompt_buffer = nullptr;
  int prompt_line_window = -1;
  int prompt_col = 0;
  int transient = -1;         // a notice on row 0 that stays until the next key
  // The field prompt: the layout entry shown (-2 none yet) and its first line shown.
  int prompt_entry = -2;
  int prompt_page = 0;
  FieldPrompt prompt_made;
  bool input_ended = false;   // no more keys can come
  bool save_failed = false;   // the save at leaving failed: the next leaving may leave it unsaved
  bool highlighted = false;   // column 0 shows a block
  bool search_stopped = false;  // the last search was stopped by the user
  // The editor of "/" lines: its part clipboard, the column that a word
  // moved by the wrap is indented to (-1: from the tab width), and the help
  // entry its prompt window shows (0: the field prompt).
  std::vector<std::string> part_clip;
  int wrap_indent = -1;
  int parts_help = 0;
  // The panes: the buffer each shows (0 the whole text area, 1 its lower
  // half, 2 its upper half; null until first shown), the current one, and
  // the row the ruler stands on (-1 none).
  EditBuffer* pane_buffer[3] = {};
  int pane = 0;
  int ruler_row = -1;
  EditorHooks hooks;
};
EditorState& editor_state();

// The search's direction and mode live for the program run.
struct EditorSearchState {
  bool backward = false;
  bool line_start = false;   // lines that begin with the text
};
EditorSearchState& editor_search();
void editor_reset();

// Runs the editor; 1 when its own file was written during the run (a save,
// or the save at the end), else 0; with an action, what the object blocks
// gave.
int text_editor(int type, std::string_view name, int action);

// The case conversions of a text from a 1-based start (a negative start:
// up to the first ';'): 1 upper, 2 lower, 3 capitalised words, 4 sentences
// (upper_next in and out: the next letter starts a sentence). Insert groups
// and marks are passed over unchanged.
std::string case_convert(std::string_view text, int start, int kind, bool& upper_next);

}  // namespace zq
