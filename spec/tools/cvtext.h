// CVTEXT: a questionnaire written as free text made into specification
// lines of the buffer open in the editor, with a .MAP of the questions made
// beside the job's files. It runs from the editor (its command 657 with no
// block marked, through the editor's hook, shell/editor/spec_hooks.h).
//
// The text: words separated by blanks, the keywords being the lines of
// message 334 (the line's place is the keyword's role; their words and an
// example are in the help topic of CVTEXT); a line that begins with a blank
// goes on the statement before it. Lines that begin with '#' and a word of
// message 335 are directives: macros (#DEFINE name text, #IDEFINE for a
// name of any case), includes (#INCLUDE file, read in place, the name in
// the job's directories), conditional parts (#IFDEF, #IFNDEF, #ELSE,
// #ENDIF), the line count (#LINE n) and the switches #PAUSE and #DISPLAY.
// Macros are replaced where their name stands as a whole word; a label
// between two '~' is replaced by its question's number once it is made.
//
// Two modes: insert (the lines go before the cursor as one undoable step,
// the cursor on the first of them) and update (2: each question named is
// found in the buffer, or made, and its text and codes replaced).
//
// Faults are said with the file and the line and the conversion goes on:
// an unknown word, a jump to a label no question has (its target 0), an
// include outside the job's directories, one that includes itself or is
// nested too deep, a line grown too long by its macros, more loops inside
// each other than the loop stack holds, and tables that are full (the item
// that does not fit is left out; a jump left out is never written).
#pragma once

#include <string>
#include <vector>

#include "shell/core/modules.h"

namespace zq {

struct EditBuffer;

constexpr int kCvtextInsert = -1;
constexpr int kCvtextUpdate = 2;

struct CvtextResult {
  int lines = 0;                       // lines produced
  std::vector<std::string> map;        // the .MAP's lines
  int first_record = 0;                // the first line produced (insert mode)
};

// Converts the text file (a host path) into the current buffer at its
// cursor, in the mode given.
CvtextResult cvtext_convert(const std::string& path, int mode);

// The editor's command: asks the file and the mode, converts, writes the
// .MAP into the job's directory; the lines made.
int cvtext_command(EditBuffer& buffer);

int CVTEXT(ModuleCall& call);

}  // namespace zq
