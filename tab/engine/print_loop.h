// PRINT's table loop: the table printer's steps around one shared flag word.
#pragma once

#include <cstdint>

namespace zq {

// The steps of PRINT and the flag word they share: after print_begin and
// print_next_spec it means stop; after PrintTableSetup, a table is ready.
struct PrintSteps {
  void (*print_begin)();
  void (*print_next_spec)();
  void (*print_body_counter_clear)();  // the counter the table-body step keeps
  void (*PrintTableSetup)();
  void (*PrintTableBody)();
  void (*print_end)();
  int16_t* stop;
};

// Runs print_begin; unless it raised the flag, for each table specification
// until print_next_spec raises it: the body counter cleared, then
// PrintTableSetup and, while it says a table is ready, PrintTableBody and
// PrintTableSetup again; then print_end.
void print_run(const PrintSteps& steps);

}  // namespace zq
