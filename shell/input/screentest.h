// A developer's screen test, started with the keyword :SCREENTEST on the
// command line: a framed window with a title over a screen of text, and the
// name and code of every key typed, until Esc.
#pragma once

namespace zq {

// Runs the test when the keyword is among the arguments and returns the exit
// status; -1 when it is not there.
int screen_test_main(int argc, char** argv);

}  // namespace zq
