// What the editor asks of the specification tools above it. The editor lies
// below the specification subsystem, so it reaches these through one small
// service struct that the specification subsystem fills in its install call
// (spec_install). The editor tests each slot for null: without it the
// command says that it is not available.
#pragma once

namespace zq {

struct EditBuffer;

struct EditorSpecHooks {
  // Command 657 with no block marked: the free-text conversion (CVTEXT).
  // `buffer` is the current buffer (edbuf_current()), open in the editor.
  // The conversion asks for the text file and its mode itself (one-row
  // windows on row 0), then either inserts the lines it makes before the
  // cursor as one undoable step (undo entries 6 and 7 around them, undo
  // kept off in between) and leaves the cursor on the first line made, or
  // updates the questions already in the buffer (each change with its own
  // undo entry) and leaves the cursor on the first line of the buffer. It
  // never touches the screen outside its own windows: the editor redraws
  // its window afterwards. Returns the number of lines made (0 when nothing
  // was converted, also when the user cancelled).
  int (*convert_text)(EditBuffer& buffer) = nullptr;
};
EditorSpecHooks& editor_spec_hooks();

}  // namespace zq
