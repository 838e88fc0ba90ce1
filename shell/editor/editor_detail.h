// What the parts of the text editor share among themselves (not for
// callers outside the editor folder): the screen, the line editor, the
// movement, the block commands, the search, the undo ring and the saves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/editor/editor.h"
#include "shell/input/keys.h"
#include "shell/input/listbox.h"
#include "shell/panels/panel.h"
#include "shell/screen/window.h"

namespace zq::editor_detail {

// The diagnostic display's physical key (Alt 0), beside its logical one.
constexpr int kKeyAltZero = kKeyAlt9 + 1;

// A value set for a scope and put back when it ends.
template <class T>
class ScopedValue {
 public:
  ScopedValue(T& value, T now) : value_(value), was_(value) { value = now; }
  ~ScopedValue() { value_ = was_; }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& value_;
  T was_;
};

// A window made current for a scope, the one before put back at its end.
class CurrentWindow {
 public:
  explicit CurrentWindow(int w) : before_(windows_state().current) {
    if (w >= 0) windows_state().current = w;
  }
  ~CurrentWindow() { windows_state().current = before_; }
  CurrentWindow(const CurrentWindow&) = delete;
  CurrentWindow& operator=(const CurrentWindow&) = delete;

 private:
  int before_;
};

EditBuffer& buf();
bool specification(const EditBuffer& b);   // file types 0 to 2
bool at_end_line(const EditBuffer& b);
bool block_marked();
// Record r's link word at `at` (kLinkPrev, kLinkNext) as the buffer's copy
// holds it; 0 for a record the copy does not hold.
uint16_t record_link(const EditBuffer& b, uint32_t r, int at);

// ---- Screen ----
int text_height();                   // the rows of the text window
void open_screen();
void close_screen();
// The keys' line on the screen's last row: the editor's own keys, or the
// line its running dialog pushed.
void draw_keys_line();
// A dialog's line of keys (line n of the key-help message) shown in place
// of the editor's keys while the dialog runs; when it ends the line under
// it shows again. The stack holds at most kKeyHelpMost lines.
constexpr size_t kKeyHelpMost = 20;
class KeyHelp {
 public:
  explicit KeyHelp(int line);
  ~KeyHelp();
  KeyHelp(const KeyHelp&) = delete;
  KeyHelp& operator=(const KeyHelp&) = delete;

 private:
  bool pushed_ = false;
};
void draw_title();
void draw_line(EditBuffer& b);       // the current line on its row
// The current line with columns from..to (display columns) in colour 4.
void draw_line_marked(EditBuffer& b, int from_col, int to_col);
// Another text (a line of an included file) drawn on the current line's row, marked so.
void draw_text_marked(EditBuffer& b, std::string_view text, int from_col, int to_col);
void redraw_window();
int move_down(int n, bool draw);
int move_up(int n, bool draw);
// A row opened at the cursor's row (the rows below move down), or closed.
void open_row();
void close_row();
void ruler_setup(int mode);
void ruler_draw();
// The rows of a pane (0 the whole text area, 1 its lower half, 2 its upper
// half) and the row of the ruler with it (-1 none).
void pane_rows(int pane, int& top, int& bottom, int& ruler_row);
// The text window set to a pane's rows, the ruler placed and drawn with it.
void pane_place(int pane);
void highlight_block();
// Draws the status line, shows the field's prompt and reads a key.
int status_key();
// The cursor put where the line editor has it.
void place_cursor();

// A panel in the current one-row window (ask: its fields and buttons run).
int row_panel(const PanelCall& call, PanelVars vars, bool ask);
// A question in a one-row window on row 0: the panel's answer.
int ask_row0(const PanelCall& call, PanelVars vars = {});
// Progress in a one-row window on row 0, closed when it goes.
class RowProgress {
 public:
  RowProgress() = default;
  ~RowProgress();
  RowProgress(const RowProgress&) = delete;
  RowProgress& operator=(const RowProgress&) = delete;
  void show(const PanelCall& call, PanelVars vars);

 private:
  int window_ = -1;
};
// A notice in a one-row window on row 0, until the next key.
void notice_row0(const PanelCall& call, PanelVars vars = {});
// A display-form text (marked_display) on a row of a window from its first
// column, attribute marks changing the colour; the rest of the row blank.
void paint_row(int window, int row, std::string_view display);
// The alarm of a refused key.
void alarm();
// The field prompt's row: the shown entry's line at the prompt's page,
// with its marks (and the field's upper-case rule taken from it).
std::string_view field_prompt_row();
// 585 and 586: the prompt's next and previous line.
void prompt_page(int key);
// The meaning of the value under the cursor below the line, when its
// field's prompt lists values (closed by the next key).
void value_popup();
// The screen row below the cursor's line, or above it near the bottom.
int popup_row(const EditBuffer& b);
// Help entry n of the layout table in the prompt window (until the next key's prompt).
void show_help_entry(int n);
// A command of the specification aids that is not there yet.
void not_available(int code);
// Line n (from 1) of the one-line prompts' labels.
std::string prompt_label(int line);

// ---- Line editor ----
int line_edit(int key);
// One key given to the line editor on the current line: the command it
// leaves with, or kKeyStayed when the key stayed on the line.
constexpr int kKeyStayed = -2;
int line_edit_key(int key);
// A scratch buffer that edits one plain text line (the current buffer's
// number width), for the prompts and the editor of "/" lines.
EditBuffer scratch_line(const std::string& text);
// Edits text on a one-row prompt behind the label (line k of message 28):
// true when accepted (text is the edited text).
bool prompt_line(std::string& text, int label_line, bool replace, int row = 0);
// The insert group commands and the numbered text typed at the cursor:
// true when key is one of them (it has run).
bool group_command(int key);
// A text with its marks (the mark byte and the byte after it) left out.
std::string without_marks(std::string_view text, char mark);
// A list box over the whole of the current framed window (its items by
// text(index, items), item current chosen first, the window height rows
// high), set up and drawn.
void list_in_window(ListWindow& l, StringVector (*text)(int, const void*), const void* items, int count, int current,
                    int height);
// A pick list of items in a framed window from row 1 to row bottom, at
// column left to the screen's right edge, item current chosen first: the
// item picked (Enter or accept), or -1 (Esc or cancel). The text is drawn
// again afterwards.
int pick_in_list(const std::vector<std::string>& items, int current, int left, int bottom);
// The numbered texts' pick list, the text whose number is `number` chosen
// first: part 1 gives the picked text's number (up to its first blank),
// part 2 the rest; "" when none is picked (the alarm when there are none).
std::string text_pick(const std::string& number, int part);
// 613: the text of a picked numbered text typed at the cursor.
void insert_text_command();
// Puts the cursor at the wanted column of the current line (without drawing).
void cursor_to_wanted();
// The cursor at a byte offset of the current line, by the layout's moves
// where it can stop; false when it cannot stop there.
bool cursor_to_offset(size_t offset);
// Re-synchronises a specification line's field strings (a walk through it
// without drawing) and takes off its trailing blanks.
void resync_line();
// The current line's trailing blanks taken off.
void trim_line_end();
// Stores a line through the edit buffers (a new one before the current
// line, or the current one's new text): false when the work file could not
// take it (the line is then held as typed and the user told).
bool store_line(const std::string& text, bool is_new);

// ---- Movement ----
// The main loop's movement commands (true when the code is one of them).
bool movement(int code);
void go_first_line();
void go_end_line();
// Positions the buffer on line n (or its end line), by the nearest question.
void go_to_line(int n);
// The number of lines after the current one up to the end line, counted up to at most `most`.
int lines_below(int most);

// ---- Blocks ----
void mark_toggle();
void block_follow();
int block_command(int code);
void paste();
void block_clear();
// The clipboard's records, in clipboard order.
std::vector<uint16_t> clip_records();

// ---- The editor of "/" lines ----
// Edits a multi-part text in screen rows top..bottom (the parts scroll when
// there are more): true when accepted (text is the edited text).
bool text_parts_edit(std::string& text, int top, int bottom);
// 589 on a "/" line, and "/" typed at a questionnaire line's start: the
// line's text after the "/" edited as parts.
void conditional_text_command();

// ---- Renumbering ----
// 631: the block's (or the file's) question numbers, codes or a range of numbers.
void renumber_command();

// ---- Printing ----
// 582 on a block: the block's lines (from the first line's record to the
// last's) on the printer, the filter of line types asked first.
void print_block(EditBuffer& b, uint16_t first_line, uint16_t first_record, uint16_t last_record);
// 626: the window's lines with their insert groups written out.
void show_groups_command();

// ---- The sequence preview ----
// 609: the lines that the current line's sequence groups stand for.
void sequence_preview();

// ---- The question list ----
// 612: the buffer's questions listed; the cursor goes to the one chosen.
// 610 (browse): Enter shows the question selected in the question viewer
// and the list stays; the cursor goes back where it was.
void question_list_command(bool browse);
// A table specification's questionnaire (its name without the character
// before the extension), opened read-only as the buffer's linked buffer;
// null (said) when there is none.
EditBuffer* linked_questionnaire(EditBuffer& t);
// The question list as a pick list for a question group: the item text of
// the question picked ("" none), the one whose item text is `old` chosen
// first, else the current question.
std::string question_pick(const std::string& old);

// ---- Search ----
bool find_next(const std::string& text, bool mark);
void find_command(int code);

// ---- Undo and the update buffer ----
void undo();
void update_command();
// Links that undo and the block commands change.
void link_next(uint32_t p, uint32_t to);   // p 0: the header's first line
void link_prev(uint32_t x, uint32_t to);

// ---- Panes and the run's files ----
// A pane's buffer (the current one when it has none yet) shown in it, made
// current and drawn.
void pane_show(int pane);
// 661, 660, 588, 587.
void split_command();
void other_pane_command();
void next_buffer_command();
void open_other_command();
// The buffer after b in the ring of open buffers (the update buffer and
// `skip` passed over); null when there is none but b.
EditBuffer* ring_next(EditBuffer* b, EditBuffer* skip = nullptr);
// A buffer closed: the panes that showed it show `next` (null: none).
void panes_forget(EditBuffer* closed, EditBuffer* next);
// The open flags of the editor's files (a copy, with its progress bar,
// when autosave is on).
int editor_open_flags();
// The clipboard turned into the update buffer, so that it outlives the
// buffer it was copied from: false when no slot is free.
bool clip_to_update_buffer(EditBuffer& edited);

// ---- Object blocks ----
// 632: the blocks of the file listed, opened again or made anew: 1 when
// the list was left by 513, 0 by Esc.
int object_block_command();
// The object dialog for a template and an object name (reopen: the block
// at the cursor is read back and made again): the change in the line count.
int object_dialog(const std::string& tpl, const std::string& object, bool reopen);

// ---- The main loop ----
// Reads and runs commands until the buffer is left (with the update
// buffer current: until 513 ends its editing).
void run_loop(bool update_buffer);

// ---- Saves ----
// The explicit and the timed save; false when the file could not be written.
bool save_now(EditBuffer& b);
void autosave(void* buffer);
// The lines of a buffer as they would be saved (the held line in its place).
LineViews lines_to_save(EditBuffer& b);

}  // namespace zq::editor_detail
