/*
 * Drives the table printer through supplied steps, steering by their shared flag word and reaching
 * print_end even after an early stop.
 */
#include "tab/engine/print_loop.h"

namespace zq {

void print_run(const PrintSteps& s) {
  const int16_t& flag = *s.stop;
  s.print_begin();
  if (!flag) {
    for (;;) {
      s.print_next_spec();
      if (flag) break;
      s.print_body_counter_clear();
      do {
        s.PrintTableSetup();
        if (flag) s.PrintTableBody();
      } while (flag);
    }
  }
  s.print_end();
}

}  // namespace zq
