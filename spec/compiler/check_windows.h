// The windows a specification check shows on the screen: its title row,
// the progress, the listing and the messages (rows above the screen's
// reserved bottom rows). The reader shows its messages and listing in
// them while they are open; without a screen nothing is opened.
#pragma once

#include <string_view>

#include "shell/screen/open_window.h"

namespace zq {

struct CheckWindows {
  OpenWindow title, progress, listing, message;
  // Opens them, the title row saying title.
  void open(std::string_view title_text);
  CheckWindows() = default;
  CheckWindows(const CheckWindows&) = delete;
  CheckWindows& operator=(const CheckWindows&) = delete;
  // The reader no longer shows anything in them.
  ~CheckWindows();
};

}  // namespace zq
