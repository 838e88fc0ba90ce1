// Until a key map is loaded, a few physical keys stand for the logical keys
// that every screen acts on, so that forms can be finished and cancelled
// (the panels install them while they run):
// Esc the cancel key, F10 the accept key, Tab the next field, Shift-Tab the
// previous field, F4 the lookup key (a field's list, file selection,
// calendar or notes editor). A key map replaces all of it.
#pragma once

#include "runtime/strings/vstore.h"

namespace zq {

// The raw key read with those keys turned into their logical keys.
int interim_keymap_get_key(int show_cursor);
// The display text of the key that produces a code (a new temporary).
StringVector interim_keymap_key_text(int code);
// Installs both in the key layers unless a key map has set its own; true
// when it did.
bool interim_keymap_install();
// Takes them out again (only when they are the ones installed).
void interim_keymap_remove();

}  // namespace zq
