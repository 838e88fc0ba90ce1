// The chooser's line loop: the lines that are the chooser's own, the "~"
// loops and the macro blocks.
#pragma once

#include <string_view>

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

void chooser_close_file();
bool caret_switch(std::string_view name);

}  // namespace zq
