// Numbered run-time errors and the one reporter.
//
// A run-time error is a number and the arguments that belong to it; the
// errors are named in one catalogue (error_numbers.h). Its wording lives in
// ZQERR.DOC, where each number has a text used as a format for those
// arguments. fatal_error shuts the station down in order, logs the error in
// ZQ$ERR.LOG, shows it and ends the program; it never returns.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/core/error_numbers.h"

namespace zq {

// One argument of a run-time error: an integer, a text or a pointer.
struct ErrArg {
  enum class Kind : uint8_t { Int, Text, Pointer };
  Kind kind = Kind::Int;
  int64_t i = 0;
  std::string text;
  const void* p = nullptr;

  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  ErrArg(T v) : kind(Kind::Int), i(static_cast<int64_t>(v)) {}
  ErrArg(const char* s) : kind(Kind::Text), text(s ? s : "") {}
  ErrArg(std::string_view s) : kind(Kind::Text), text(s) {}
  ErrArg(const std::string& s) : kind(Kind::Text), text(s) {}
  static ErrArg pointer(const void* q) {
    ErrArg a(0);
    a.kind = Kind::Pointer;
    a.p = q;
    return a;
  }
};

// What the tests catch instead of the program ending (errors_state().throw_for_tests).
struct RunTimeError : std::exception {
  int number = 0;
  std::vector<ErrArg> args;
  std::string message;  // the formatted text, when one was found
  RunTimeError(int n, std::vector<ErrArg> a, std::string m)
      : number(n), args(std::move(a)), message(std::move(m)) {}
  const char* what() const noexcept override { return "run-time error"; }
};

// Higher layers register what the reporter must close down; a null entry is skipped.
struct ErrorHooks {
  bool (*job_files_open)() = nullptr;
  void (*close_job_files)() = nullptr;
  void (*network_closedown)() = nullptr;  // semaphores and station semaphores
  void (*close_channels)() = nullptr;     // every file channel
  void (*end_of_job)() = nullptr;         // releases the station's remaining locks
  // Copy of one screen row (80 characters); false when no screen is shown.
  bool (*screen_row)(int row, char out[80]) = nullptr;
  void (*show_cursor)() = nullptr;
  void (*print_call_stack)() = nullptr;  // when that diagnostic is on
  // Puts the terminal back as it was, for the way out that skips the exit
  // handlers (a close-down step was abandoned); must be safe to call at any time.
  void (*restore_terminal)() = nullptr;
  // While a screen is shown: keeps a text to print once the terminal is
  // given back (the screen's end clears what it showed).
  void (*note_after_screen)(const std::string& text) = nullptr;
};

struct ErrorsState {
  int16_t in_progress = 0;       // number of the first error reported, 0 until then
  bool any_in_progress = false;
  bool throw_for_tests = false;  // throw RunTimeError instead of ending the program
  // Nobody is there to press a key (an unattended server): the report is
  // written and logged, and the program ends without waiting.
  bool unattended = false;
  ErrorHooks hooks;
  // Replaces the key references "{^name}" of an error text; null leaves the text as is.
  std::string (*expand_key_refs)(std::string_view text) = nullptr;
  // A close-down step that has not returned after this many seconds is given
  // up, so that the report is written even when a step waits for ever.
  int closedown_step_seconds = 5;
  std::string report_again;  // the report as it is printed after the screen
  // The faults log_limited has seen: when each was last written, how many
  // were left out since and the last one's text.
  struct Repeat {
    uint32_t written_at = 0;
    long left_out = 0;
    std::string text;  // the last one's text
  };
  std::map<std::string, Repeat> repeats;
};

ErrorsState& errors_state();
void errors_reset();

// The reporter itself, for any number (the tests of the reporter use it);
// code raises the catalogue's names through fatal_error.
[[noreturn]] void fatal_error_args(int number, std::vector<ErrArg> args);

// Whether an argument of type A can be passed where an error's kinds want
// the kind c.
template <char C, class A>
constexpr bool error_argument_fits() {
  using T = std::remove_cvref_t<A>;
  if constexpr (C == 'i') return std::is_integral_v<T> || std::is_enum_v<T>;
  else if constexpr (C == 's') return std::is_convertible_v<A, std::string_view>;
  else if constexpr (C == 'p') return std::is_same_v<T, ErrArg>;
  else return false;
}

template <ErrKinds K, class... A, size_t... I>
constexpr bool error_arguments_fit(std::index_sequence<I...>) {
  return (error_argument_fits<K.kind[I], A>() && ...);
}

// Raises a named error of the catalogue (error_numbers.h) with its
// arguments, which must be as many, and of the kinds, as its line gives.
template <ErrKinds K, class... A>
[[noreturn]] void fatal_error(ErrorNumber<K> error, A&&... args) {
  static_assert(sizeof...(A) == K.size(), "the error takes another number of arguments (see its catalogue line)");
  static_assert(error_arguments_fit<K, A...>(std::index_sequence_for<A...>{}),
                "an argument is of another kind than the error's catalogue line gives");
  fatal_error_args(error.number, std::vector<ErrArg>{ErrArg(std::forward<A>(args))...});
}

// The text of the entry for |number| in ZQERR.DOC; empty when there is none.
std::string error_text(int number);

// Formats an error text with the error's arguments. Only conversions that
// match the argument kinds are taken (%d %i %u %x %X %ld %lu %lx %lX %c for
// integers, %s %Fs for texts, %p %Fp for pointers, with flags and widths and
// precisions of at most three digits; never '*'); "%%" prints '%'; any other
// conversion, one without an argument left, or one whose argument is of
// another kind prints literally. Conversions take the arguments in order.
std::string format_checked(std::string_view format, const std::vector<ErrArg>& args);

// One argument-taking conversion of a format, in order: the kind of argument
// it wants, and whether its flags, width, precision and size are accepted.
struct FormatSlot {
  ErrArg::Kind kind = ErrArg::Kind::Int;
  bool valid = true;
};
std::vector<FormatSlot> format_slots(std::string_view format);

// True when a line of ZQERR.DOC begins with "ERR"; number is the signed
// decimal that follows (leading blanks and a sign allowed; 0 when none).
// Only a non-zero number starts an entry.
bool error_doc_line(std::string_view line, int32_t* number);

// ZQ$ERR.LOG opened for appending after a new entry header (rule and station
// line); null when it cannot be opened. The caller writes and closes it. A
// log past its size limit (rt_config().error_log_limit) is set aside first.
std::FILE* station_line();

// The error log is bounded: a fault that repeats at one place (the caller
// names the fault and the place in one text) is written once a minute.
// log_limited writes the text as an entry of its own when it may, with the
// count of those left out since the last one written; false when it was
// left out.
bool log_limited(const std::string& fault_and_place, const std::string& text);
// Writes the counts of faults left out since their last entry (the end of
// the station; the reporter calls it).
void log_limited_flush();
// The error log's name when it has been set aside.
std::string error_log_old_path();

// Prints the format when level equals the trace level. A format that begins
// with "%w" is printed without those two characters and followed by the trace
// pause, whose key is returned; otherwise the trace level is returned.
// (No printf format attribute: "%w" is not a printf conversion.)
int trace_printf(int level, const char* format, ...);

}  // namespace zq
