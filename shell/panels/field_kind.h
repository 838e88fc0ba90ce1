// Field kinds: each kind letter of a panel directive is one entry of the
// kind table, with the operations the engine calls while the text is drawn,
// while the run loop is on a field of the kind and when the results are
// stored. A letter without an entry leaves a record that shows nothing and
// takes no variable.
//
// This header is also the toolbox of the kinds: the records of the running
// panel, their directives, values and variables, the placement of items and
// the shared services of the run loop (the key wait, colouring, the hit
// test; the alarm is the input layer's alarm_beep). Field indexes count
// from 0 within the running panel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/panels/panel_state.h"

namespace zq {

// What storing gives a kind: its record, its variable (null when none is
// bound), and the panel's result, which buttons and fixed results change.
struct PanelStore {
  int field = 0;
  const PanelVar* var = nullptr;
  int stopped = -1;     // the field the panel stopped on, -1 when it ended otherwise
  int result = 0;       // the panel's result so far
  bool fixed = false;   // a button or a fixed result has set it
};

struct FieldKind {
  // The variable one record of the kind takes (None: none). A kind that
  // takes several gives their kind letters for a directive instead.
  VarKind var = VarKind::None;
  std::string (*vars)(std::string_view directive) = nullptr;
  // The engine drops the record once drawn ("discarded" kinds).
  bool discarded = false;

  // Drawing: called once the record exists (group bits, V value and label
  // applied) and its variable is bound. Null: nothing is drawn.
  void (*draw)(int field) = nullptr;
  // The text an item shows when placed; null: its label.
  std::string (*shown)(int field, int item, std::string_view label) = nullptr;
  // Placement: only item 0 is placed, as wide as modifier L.
  bool first_item_only = false;

  // Run loop: the first colouring (null: item 0 in the field colour, unless
  // plain); the handler (null: none, the loop's code stays as it was); a
  // click on the field enters it (clickable); the hit test (null: field_hit).
  bool plain = false;
  void (*paint)(int field) = nullptr;
  int (*run)(int field, bool by_mouse) = nullptr;
  bool clickable = false;
  int (*hit)(int field) = nullptr;
  // The find-field command gives a value (null: it becomes the record's value).
  void (*find_set)(int field, std::string_view value) = nullptr;
  // Items appended by a "/" directive (null: nothing more to do).
  void (*more_items)(int field, int first_new_item) = nullptr;
  // Leaving the field: true when it may not keep the value typed, said to
  // the user when say is set; the field is then not left (null: every
  // value is taken).
  bool (*refused)(int field, std::string_view value, bool say) = nullptr;

  // Storing (null: nothing is stored), and what the kind does once after
  // all records when one of its records was stored (null: nothing).
  void (*store)(PanelStore& s) = nullptr;
  void (*stored)() = nullptr;
};

// The kind table. The built-in kinds are there from the start; a kind of
// another part registers its letter once at start-up (a null kind removes it).
const FieldKind* field_kind(char letter);
void field_kind_register(char letter, const FieldKind* kind);
void field_kinds_reset();

// ---- Records of the running panel ----
FieldRecord& panel_record(int field);
int panel_record_count();
std::string_view record_directive(int field);
// The record that gives a reference its kind, modifiers and items: itself
// unless the directive is a reference "=" n; -1 for a reference to nothing.
int record_definition(int field);
std::string_view definition_directive(int field);
// The kind letter of the record's definition (0 for a reference to nothing).
char record_kind(int field);
const FieldKind* record_field_kind(int field);
// True when the record's own directive has the modifier "=".
bool record_is_definition(int field);
std::string_view record_value(int field);
void record_set_value(int field, std::string_view value);
void record_set_directive(int field, std::string_view directive);
int record_group(int field);
bool record_is_input(int field);

// ---- Variables ----
// The variable bound to the record (null when none).
const PanelVar* record_var(int field);
// Takes the next variable of the list for the record, of the kind given
// (kinds that take several call it once for each; None takes any kind).
// Null when the list has none left or the next is of another kind; the problem is reported once
// the text is drawn.
const PanelVar* panel_take_var(int field, VarKind kind);
// The variable's value as text (numbers in decimal), and stores.
std::string var_text(const PanelVar* v);
// The variable's value as a number, whatever its kind (a text: its number;
// form mode's values are texts).
double var_real(const PanelVar* v);
void var_store_text(const PanelVar* v, std::string_view text);
void var_store_number(const PanelVar* v, std::string_view text);

// ---- Drawing ----
// Text on the panel's output channel (the screen, a channel or both).
void panel_print(std::string_view text);
// The panel's own text, the same, but on the screen a word that would run
// past the window's right edge starts the next row instead of being cut
// (a word wider than the window is cut as before).
void panel_print_words(std::string_view text);
// Text on the screen whatever the channel (field items, symbols).
void panel_screen(std::string_view text);
void panel_line_break();
void panel_reverse(bool on);
// Places the items of the record's definition at the cursor and shows them.
void place_items(int field);
// Gives the record one position entry (a box drawn by the kind itself).
void place_box(int field, int row, int col, int width);
// Processes one more directive as if it stood in the text (after the record
// being drawn); returns its record index, -1 when it left none.
int panel_directive(std::string_view directive);
// True while the panel draws again after the language switch.
bool panel_redisplay();
// Evaluates and shows every computed field ("@") of the running panel.
void computed_fields_update();

// ---- Positions ----
struct ItemPos {
  int row = 0, col = 0, width = 0;  // window-relative
};
// False when the record has no such item placed.
bool item_position(int field, int item, ItemPos* out);

// ---- Run loop services ----
// Run-loop codes of the field handlers.
enum RunCode : int {
  kRunStop = 0, kRunNext = 1, kRunPrev = 2, kRunCancel = 3, kRunFinish = 4, kRunAccept = 6,
  kRunNothing = 7, kRunFirst = 8, kRunLast = 9, kRunDown = 10, kRunUp = 11, kRunClick = 12,
  kRunFind = 13, kRunLanguage = 14
};
constexpr int kLanguageSwitch = 1024;

int panel_key(int wait_mode);
int field_exit_code(int key);
// Colour indexes: 0 normal, 2 field, 4 current, 5 current blinking.
void field_colour(int field, int colour_index, int item);
void field_mark(int field, int item, uint8_t ch);
void colour_span(int row1, int col, int width, int colour_index);
// Puts a cell at a window-relative position of the current window; a cell
// outside its inner area (a field that scrolled off, say) is left alone.
void panel_cell(int row, int col, uint8_t ch, uint8_t attr);
// Recolours such a cell, keeping its character.
void panel_cell_colour(int row, int col, uint8_t attr);
int field_next(int field);
int field_prev(int field);
int field_hit(int field);
void exit_button_feedback(int field, int code);
// The hint of a kind while one of its fields is current: the first line of
// message msg (its key references shown as the keys the map binds) with
// extra after it, at the top right of the screen without a frame; the
// panel's window stays the current one. The window, -1 for none. In form
// mode (the interview's screens, which say what their keys do on their
// status line) only a hint given in_forms is shown.
int kind_hint_open(int msg, std::string_view extra = {}, bool in_forms = false);
// The first character of an item's label that is not a blank (0 for none),
// what type-ahead compares.
char label_initial(std::string_view label);
// The attribute of a pair of the panel's working colours (0, 2, 4, 5).
uint8_t panel_colour_attr(int colour_index);

}  // namespace zq
