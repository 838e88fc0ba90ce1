// VALQUES: checks the current job's questionnaire specification (<job>.SPC,
// a work file or plain text, in the job directory) and compiles it into the
// compiled questionnaire (spec/questionnaire/vqformat.h) in one pass over
// its lines and a closing pass over the questions, jumps and loops. Every
// fault is a numbered message with the file and the line; errors are
// counted, warnings are not.
//
//   VALQUES [NOLIST | SCREEN | PRINTER]     (a menu line or a command file)
//
// The word is a line of message 4 (no word: SCREEN); the listing of the
// specification goes to the screen (without a terminal: the standard
// output) or to the printer (whatever the printer definition names: a
// port, a queue, or a spool file). The result is 0 when the compiled
// questionnaire was written, and negative when the compilation failed: the
// error count negated, or -1 when nothing could be compiled (no
// specification, a listing word not in message 4, another station
// compiling, no version left), so that the rest of a menu entry or command
// file is not run.
//
// Nothing is written until the compilation is over. A compilation that
// succeeds writes the whole file beside the old one and renames it over, so
// that a station opening it meanwhile reads the old questionnaire or the new
// one; one that fails leaves the file unusable (record 1 blank) the same way.
// While other stations interview with the questionnaire (the "D/E: "
// semaphore, de_title), the compilation asks and writes a version file
// (the name with the next letter appended) instead, and only then points
// the base file at it: one write of its record 1.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "shell/editor/edmessages.h"

namespace zq {

struct ModuleCall;

// Listing modes, numbered as the lines of message 4 and as EDIT's result
// hands them to the checking step. Any other number compiles without a
// listing and without the compilation's windows.
enum ListingMode : int {
  kListNone = 1,
  kListScreen = 2,
  kListPrinter = 3,
};

// One value of a message: a text or a number (as the editor's messages).
using MsgArg = EditMsgArg;

// Tests (and tools) take the messages instead of the screen: each message
// number with its values; the answer is the panel's (-1 go on or yes, 0
// stop or no, a button's number).
struct CompileHooks {
  int (*answer)(int msg, const std::vector<MsgArg>& args) = nullptr;
};
CompileHooks& compile_hooks();

// The module (module 16) and its checking step after EDIT.
int VALQUES(ModuleCall& call);
int valques_check(ModuleCall& call);
// The checking step itself: the result as VALQUES gives it.
int valques_compile(int mode);

}  // namespace zq
