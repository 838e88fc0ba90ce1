// The chooser's line loop: the lines that are the chooser's own, the "~"
// loops and the macro blocks.
#pragma once

#include <string_view>
#include <vector>

namespace zq {

enum LineOutcome { kLinesModule, kLinesRestart, kLinesQuit };
// Runs lines until one names a module (kept as the chooser's current line),
// the main loop must start again, or the program ends.
LineOutcome run_lines();

enum LoopStep { kLoopDone, kLoopValue, kLoopQuit };
// The next value of the "~" loop, with its lines set up again.
LoopStep loop_next_value();

// Before a menu entry runs: true when every module its lines name is
// available; otherwise the first that is not is said so.
bool entry_modules_available(std::string_view text);
// The modules a menu entry's lines name, in their order (none after a "^"
// line or a macro's start, whose lines are another file's or the recorder's).
std::vector<int> entry_modules(std::string_view text);
// The first module of an entry that the signed-on user may not run; 0 when
// the user may run them all.
int entry_module_refused(std::string_view text);
// Before a chosen menu entry runs: true when the user may run every module
// it names; otherwise the refusal names the entry (chosen) and the module
// whose right is missing, and nothing of the entry runs.
bool entry_modules_allowed(std::string_view text, std::string_view chosen);

void chooser_close_file();
bool caret_switch(std::string_view name);

}  // namespace zq
