// The panel engine's state: the field records of every open panel on one
// stack, the position tables, the frame of the running panel (what a nested
// panel saves and puts back), the run loop's globals and the shared work
// strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/strings/vstore.h"
#include "shell/panels/panel.h"
#include "shell/screen/mouse.h"

namespace zq {

struct FieldKind;

constexpr int kPanelRecords = 151;    // field records of all open panels together
constexpr int kPanelLastRecord = 150; // the highest record index
constexpr int kPanelPositions = 300;  // position entries of all open panels together
constexpr int kWorkStrings = 101;     // shared work strings 0..100

struct FieldRecord {
  StringVector directive = 0;  // the directive without braces, rewritten as drawn
  StringVector value = 0;      // the field's current value as text
  StringVector mask = 0;       // form mode: the input picture; empty otherwise
  StringVector mask_rest = 0;  // form mode: the picture after its class letter
  uint8_t flags = 0;           // bit 0 input field; bits 1-7 group number
  uint16_t first = 0;          // the first entry of the record in the position tables
  int16_t count = 0;           // items or cells; negative for a definition
  uint16_t placed = 0;         // the position entries the record holds from first on
  int16_t arg = -1;            // the caller's variable bound to the record, -1 none
  int16_t args = 0;            // the number of variables from arg on
  uint8_t kind_state = 0;      // the field kind's own use while the panel lives
};
constexpr uint8_t kFieldInput = 1;

// The first problem found with the caller's variables while drawing; it is
// raised once the text is drawn.
struct VarProblem {
  int error = 0;               // 0 none, else the number of kErrPanelVarKind or kErrPanelVarMissing
  int field = 0;
  VarKind wanted = VarKind::None;
  VarKind passed = VarKind::None;
};

// One running panel; a nested panel saves it and puts it back.
struct PanelFrame {
  int base = 0;             // the panel's first record in the stack
  int count = 0;            // its records
  int pos_base = 0;         // its first position entry
  int pos_count = 0;        // its position entries
  int first_input = -1;     // the first input field, -1 none
  int channel = 2;          // the output channel of the flags
  int number = 0;           // the message number (0: a text given directly)
  bool form_mode = false;
  bool status_line = false;
  bool read_only = false;
  bool raw = false;
  int non_interactive = 0;  // > 0: every key wait answers kKeyAccept
  const PanelVar* vars = nullptr;
  int nvars = 0;
  int arg = 0;              // the argument index while drawing
  VarProblem problem;
  int16_t colours[6] = {};  // the working colours: normal, field, current pairs
  uint8_t normal_attr = 7;  // the window attribute at entry
  int work_start = -1;      // shared work string naming the start field ("D" letter V)
  int work_end = -1;        // shared work string receiving the end field (V and v)
  bool tie_check = false;
  std::string label;        // a "?" label waiting for the directive after it
  int skip_depth = 0;       // > 0 inside a skipped conditional block
  bool redisplay = false;
  int entry_row = 0, entry_col = 0;  // the cursor at entry (window-relative)
  int end_row = 0, end_col = 0;      // the end of the panel
  bool reverse = false;     // reverse video of the panel's text is on
  // A directive that takes the text after it (a grid's row template and
  // table lines): the rest of its line and the lines after that line while
  // it is drawn; it says how much it took.
  std::string_view line_rest, lines_after;
  bool rest_taken = false;
  int lines_taken = 0;
  int variants = 0;         // message variants in force at entry
};

// Services of other layers that the engine uses; a null entry is a layer
// that is not there: the engine does without, as each entry says.
struct PanelHooks {
  // The text of message n as a new temporary; null: the message file's.
  StringVector (*message_text)(int n) = nullptr;
  // Writes text to an output channel (1 printer, 3 and 4 report, 6 second
  // output); null: the print engine's destinations.
  void (*channel_write)(int channel, std::string_view text) = nullptr;
  // The key-map context stack; null: no key map.
  void (*keymap_context_push)(int context) = nullptr;
  void (*keymap_context_pop)() = nullptr;
  // The number of preferred message variants in force, and setting it; null:
  // the message file's.
  int (*variants)() = nullptr;
  void (*set_variants)(int count) = nullptr;
  // The current names: 'G' the table specification, 'J' the data name (new
  // temporaries); null: empty.
  StringVector (*current_name)(char which) = nullptr;
  // The help key of the module that runs ("99." + its number + "."), which
  // a panel's help context starts from; null: none.
  std::string_view (*help_key)() = nullptr;
  // The rows kept for status lines at the bottom of the screen; null: none.
  int (*status_rows)() = nullptr;
  // Data path n (0 to 9) of the start-up settings, or with -1 the
  // configuration directory; null: the current directory.
  std::string (*data_path)(int n) = nullptr;
  // The editor of a definition file named in a file-name field ('D' card
  // definitions, 'I' include definitions), on the name in out; false when
  // there is none (null: none yet).
  bool (*definition_editor)(char which, std::string& name) = nullptr;
};

// The screen characters of the panels (the character settings give them;
// these are code page 437's).
struct PanelChars {
  uint8_t left_arrow = 0x1B, right_arrow = 0x1A, up_arrow = 0x18, down_arrow = 0x19;
  uint8_t check_mark = 0xFB;
  uint8_t bar_fill = 0xC4, scale_marker = 0xFE;  // the rating scale's bar and marker
};

struct PanelsState {
  FieldRecord records[kPanelRecords];
  FieldRecord outside;          // what a field index outside the running panel reads
  int16_t col[kPanelPositions] = {};    // window-relative cursor column of each entry
  int16_t row[kPanelPositions] = {};    // window-relative cursor row
  int16_t width[kPanelPositions] = {};  // display width
  PanelFrame frame;
  int depth = 0;                // panels open
  int current_field = -1;       // the field the run loop is on (others read it)
  int kept_field = 0;           // raw calls: where the next call starts (negative: minus a code)
  bool by_mouse = false;        // the next handler is entered by a click
  MouseEvent click;             // the left click the key wait kept for the hit test
  bool find_active = false;     // the find-field command is running
  bool text_changed = false;    // a text field's value was changed (others read it)
  bool last_ran = false;        // the last panel shown took input (a caller with only a text waits for a key)
  int entry_code = 1;           // the run-loop code that led to the field being entered
  StringVector work[kWorkStrings] = {};  // the shared work strings
  StringVector help_context = 0;         // the help context while a panel runs
  PanelChars chars;
  PanelHooks hooks;
  const FieldKind* kinds[128] = {};  // the kind table by letter (field_kind.h)
  bool kinds_ready = false;
};

PanelsState& panels_state();
// Releases every string and forgets everything but the hooks (tests).
void panels_reset();

// The shared work string n (0..100) as a view; empty outside the range.
std::string_view work_string(int n);
void work_string_set(int n, std::string_view text);

}  // namespace zq
