// Import of old card-image specifications into the current buffer.
//
// An old specification is a card file (.SP, a sample specification's .SP_)
// of 80-byte cards, put in order by an optional run index (.SI or .SI_):
// record 1 holds the number of runs at byte 2, records 2 on hold 20 runs of
// (first card, last card) each, all 16-bit. Without an index the cards are
// read in file order. A logical line is a card and the continuation cards
// after it (cards that begin with '/' but not with "/INCLUDE"). Each line is
// converted to the current line form, re-laid to the buffer's number width
// and inserted before the current line; the whole import is one undoable
// step (undo entries 6 and 7 around it).
//
// The old end line ('E') ended the import; here it is taken in as a comment
// line ("*" and the line), because an 'E' line would end the compiler's main
// pass there. Reading stops after it all the same.
#pragma once

#include <string_view>

namespace zq {

// Asks for the name (a one-row prompt) and imports it; nothing happens for
// an empty name.
void import_old_spec();
// Imports the named specification at the cursor: the number of lines
// imported, -1 (and the alarm) when the card file does not exist.
int import_old_spec_file(std::string_view name);

}  // namespace zq
