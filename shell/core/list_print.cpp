#include "shell/core/list_print.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/net/print.h"
#include "shell/core/forms.h"
#include "shell/core/startup.h"

namespace zq {

namespace {

constexpr int kHeadingLess = 5;    // lines a page keeps for its heading
constexpr int kTableNames = 117;   // line n names the table of limit setting 260 + n
constexpr int kFirstLimit = 260;

}  // namespace

int list_print(const ListWindow& list, const PanelCall& heading) {
  int per_page = std::max(startup_state().printer.page_length - kHeadingLess, 1);
  print_start();
  int printed = 0;
  for (int i = 0; i < list.count; ++i) {
    if (printed % per_page == 0) {
      int16_t page = static_cast<int16_t>(std::min(printed / per_page + 1, 32767));
      prompt(1, heading, {page});
    }
    print_raw_text(1, vec_take(list_item_text(i, list)) + "\n");
    ++printed;
  }
  print_end();
  return printed;
}

void error_message_box(int code) { fatal_error(kErrTableFull, msg_line(kTableNames, code - kFirstLimit), code); }

}  // namespace zq
