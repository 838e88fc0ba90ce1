// Free-text editors that work in the current window at the cursor: a
// one-line field and a wrapped multi-line text area. Both show the job's
// code characters highlighted, know double-byte characters, and read their
// keys with get_key_menu.
#pragma once

#include <cstddef>

#include <string_view>

#include "runtime/strings/vstore.h"

namespace zq {

struct InputFieldsState {
  // The job's working answer-code base character and the number of code
  // characters of its character set: c is a code character when c - base lies
  // from 64 to the code count. The dispatcher and the interview set them;
  // with the count 0 there are none.
  int code_base = 0;
  int code_count = 0;
  char quote = '"';         // the text delimiter of the character set
  bool lf_ends = false;     // kSettingLineFeedEndsText: the text area ends with a second line feed
  // The interview's key filter: true when it takes the key (null: none).
  bool (*key_filter)(int key) = nullptr;
};

InputFieldsState& input_fields_state();
void input_fields_reset();

// Prints the text at the cursor; code characters and line feeds (shown as
// character 254) in the highlight colours.
void print_code_text(std::string_view text);

// Edits the variable on the current row from the cursor. Returns kKeyEnter
// when the text is accepted with Enter (an odd number of quote characters is
// refused), kKeyCancel when the cancel key cancels (the variable keeps its
// old value).
int line_input_field(StrVar& text);

// Edits the variable in the current window's interior. Returns 13 when the
// text is ended, kKeyCancel when the cancel key leaves an empty text where
// a second line feed ends it, kKeyEndInput when the input ends (its key, or
// no more keys), or the key that the key filter took (with filtered set). A
// limit (bytes, 0 none) refuses what would make the text longer; a text
// given longer can still be shortened.
int text_area_input(StrVar& text, bool editable, bool filtered, size_t limit = 0);

// Moves the cursor: 1 up, 2 down, 3 left, 4 right by count; left and right
// wrap between the rows of the window.
void cursor_step(int direction, int count);

}  // namespace zq
