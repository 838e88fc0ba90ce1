// PRINT and PRINT USING: the two formatted-print engines that write to a
// file channel, to the printer or to the screen (channel 0), all through the
// channel text writer.
//
// PRINT takes a format in which each letter stands for one argument of a
// type (S a string, I a 16-bit integer, L a 32-bit integer, D a real, ...) or
// for a layout action (N new line, T tab to a column, a blank for blanks).
// PRINT USING takes a picture with fields of '#', '.', '!', '&' and '^'.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/strings/vstore.h"

namespace zq {

// One argument: an integer (also a string handle for S), a real or a text.
// The format letter says how it is read.
struct PrintArg {
  enum class Kind : uint8_t { Int, Real, Text };
  Kind kind = Kind::Int;
  int64_t i = 0;
  double d = 0.0;
  std::string_view text;
  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  PrintArg(T v) : kind(Kind::Int), i(static_cast<int64_t>(v)), d(static_cast<double>(v)) {}
  PrintArg(double v) : kind(Kind::Real), i(0), d(v) {}
  PrintArg(float v) : PrintArg(static_cast<double>(v)) {}
  PrintArg(const char* s) : kind(Kind::Text), text(s ? s : "") {}
  PrintArg(std::string_view s) : kind(Kind::Text), text(s) {}
  PrintArg(const std::string& s) : kind(Kind::Text), text(s) {}
  PrintArg(const StrVar& v) : kind(Kind::Int), i(v.get()) {}
};
using PrintArgs = std::initializer_list<PrintArg>;

// Where the print engines write, besides the screen. The job layer sets the
// report and output channels; the printer channel is opened on first use.
struct PrintState {
  int printer_channel = 0;           // LPRINT's, opened on the printer name
  int prn_channel = 0;               // PRINT USING's printer, the device PRN
  std::string printer_name = "PRN";  // the printer name setting; '?' in front: append
  int report_channel = 0;            // destinations 3 and 4
  int output_channel = 0;            // destination 6
  bool highlight = false;            // B toggles it
  bool reverse = false;              // R toggles it
  // The window's colours for B and R, and hiding the mouse cursor around
  // screen output; null until the window and mouse layers exist.
  void (*set_highlight)(bool on) = nullptr;
  void (*set_reverse)(bool on) = nullptr;
  void (*mouse_hide)() = nullptr;
  void (*mouse_show)() = nullptr;
};
PrintState& print_state();
void print_reset();

void PRINT(const char* format, PrintArgs args = {});
void FPRINT(int channel, const char* format, PrintArgs args = {});
void LPRINT(const char* format, PrintArgs args = {});
void print_to(int destination, const char* format, PrintArgs args = {});

// The printer channel, opened on the printer name when it is not open yet.
int printer_channel();
// The channel of a print destination: 1 the printer (opened), 2 the screen
// (0), 3 and 4 the report channel, 6 the output channel; -1 when it has none.
int print_destination_channel(int destination);

// PRINT USING: one value per field; when the picture ends and values remain
// it starts again from its beginning.
void prn_printf(const char* picture, PrintArgs values = {});  // to "PRN"
void PRINT_USING(const char* picture, PrintArgs values = {});
void FPRINT_USING(int channel, const char* picture, PrintArgs values = {});
// Two 32-bit values through a PRINT USING picture to the printer "PRN"
// (mode 1), the screen (2) or the report channel (3 and 4, when open).
void print_two_longs(int mode, const char* picture, int32_t a, int32_t b);

// The text PRINT USING makes of a picture and its values (no line feed
// added), for the engines above and for tests.
std::string using_text(std::string_view picture, PrintArgs values, bool& no_newline);

}  // namespace zq
