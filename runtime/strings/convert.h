// Numbers to texts and texts to numbers, driven by a type letter in the
// manner of printf and scanf formats. The formatter knows "CXOUILFDE", the
// reader "XOUILFD"; VAL and STR$ of the run time are thin wrappers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/strings/vstore.h"

namespace zq {

// A value for the formatter: the integer letters read i, the real letters d.
// Made from an integer or a real, it carries the value in both forms.
struct NumberArg {
  int32_t i = 0;
  double d = 0.0;
  NumberArg() = default;
  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  NumberArg(T v) : i(static_cast<int32_t>(v)), d(static_cast<double>(v)) {}
  NumberArg(double v);
  NumberArg(float v) : NumberArg(static_cast<double>(v)) {}
};

// What the reader gives: the integer letters fill i, the real letters d
// (F with the precision of a 4-byte real).
struct NumberResult {
  int32_t i = 0;
  double d = 0.0;
};

// The text of value by letter into out (sign position included for I, as
// below); returns the letter's index + 1 in "CXOUILFDE", 0 for an unknown letter.
int number_formatter(char letter, NumberArg value, std::string& out);

// A new temporary (near heap): the text of the value, with one blank in front
// of a non-negative value. An unknown letter is run-time error 71.
StringVector vstr_of_number(char letter, NumberArg value);

// The text vstr_of_number makes, as plumbing for the print engines; false
// for an unknown letter.
bool number_display(char letter, NumberArg value, std::string& out);

// Reads the number at the start of s by letter; returns the letter's index + 1
// in "XOUILFD" (0 after run-time error 72 for an unknown one); releases s.
int number_reader(char letter, StringVector s, NumberResult& result);
// The same over characters (nothing released).
int number_read_text(char letter, std::string_view text, NumberResult& result);

// VAL by type: a text that does not begin with a number gives 0.
int16_t vstr_to_int(StringVector s);
int32_t val_long(StringVector s);
float vstr_to_float(StringVector s);
double vstr_to_double(StringVector s);

}  // namespace zq
