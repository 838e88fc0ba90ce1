// The one writer of text to a channel, a printer or the screen. On a file
// channel it keeps the channel's column, expands tabs, translates the shift
// codes of double-byte systems and turns the system's two-byte marks (byte
// 127 and a code) into the codes of the current printer definition. Channel
// 0 is the screen: the text goes to the current window's writer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/files/channels.h"
#include "runtime/strings/vstore.h"

namespace zq {

constexpr int kPrinterAttributes = 12;

// One printer definition: start and end codes, and per attribute its on and
// off codes; attribute 0's codes also serve the marks (bold).
struct PrinterCodes {
  StringVector start = 0;
  StringVector end = 0;
  StringVector on[kPrinterAttributes] = {};
  StringVector off[kPrinterAttributes] = {};
};

struct TextOutState {
  bool tabs_unexpanded = false;  // set by the print set-up and table printing: tabs written as 9
  bool marks_unchanged = false;  // set by the print set-up: 127 and its code written as they are
  // The printer definitions (the settings layer fills them and owns the vectors).
  std::vector<PrinterCodes> printers;
  int default_printer = -1;
  int current_printer = -1;
  int current_attribute = -1;
  // The screen: the current window's writer and its cursor column (from 1);
  // null until the window layer installs them, then the standard output.
  void (*screen_write)(std::string_view text) = nullptr;
  int (*screen_column)() = nullptr;
  int stdout_column = 1;  // the column on the standard output while no window writer is set
};
TextOutState& textout_state();
void textout_reset();

// Writes s to the channel of the entry (s is released when a temporary); 1.
// A piece that cannot be written is run-time error 91.
int text_out(FCB& entry, StringVector s);
int text_out_text(FCB& entry, std::string_view text);
// The same with the double-byte switch off for the call.
int text_out_plain(FCB& entry, StringVector s);
// Writes the text to the stream: 0, or 1 after "unable to write".
int text_write(std::string_view text, Stream& stream);

// The screen's column: the window's cursor column, or the one counted on
// the standard output.
int screen_column();

// Printer switches; the strings returned are new temporaries that the caller
// writes through text_out.
StringVector prn_attr_select(int n);
StringVector prn_attr_off();
StringVector prn_def_select(int n);
void prn_def_reset();

}  // namespace zq
