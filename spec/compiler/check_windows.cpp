#include "spec/compiler/check_windows.h"

#include <string>

#include "shell/core/forms.h"
#include "shell/core/startup.h"
#include "shell/screen/window.h"
#include "spec/compiler/reader.h"

namespace zq {

void CheckWindows::open(std::string_view title_text) {
  if (!ui_screen()) return;
  int r = startup_state().reserved_rows;
  title = OpenWindow(window_open(0, 0, 0, 79, kWinPlain, 1, 0));
  locate(0, 0);
  std::string text = " " + std::string(title_text);
  window_write(text.data(), static_cast<int>(text.size()));
  progress = OpenWindow(window_open(1, 0, 2, 79, kWinPlain, 0, 0));
  // The messages: the message, the line it was found in, where that is,
  // and a row for the line break after it (at the window's last row the
  // break would scroll the message away).
  listing = OpenWindow(window_open(3, 0, 20 - r, 79, kWinPlain, 0, 0));
  message = OpenWindow(window_open(21 - r, 0, 24 - r, 79, kWinPlain, 2, 0));
  SpecReaderState& s = spec_reader();
  s.progress_window = progress.get();
  s.listing_window = listing.get();
  s.message_window = message.get();
}

CheckWindows::~CheckWindows() {
  SpecReaderState& s = spec_reader();
  s.progress_window = s.listing_window = s.message_window = -1;
}

}  // namespace zq
