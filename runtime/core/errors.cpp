// Interim reporter: prints the number and the arguments and ends the program.
// The full close-down, log and texts replace it.
#include "runtime/core/errors.h"

#include <cstdarg>
#include <cstdlib>

#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/trace.h"

namespace zq {

namespace {
ErrorsState g_errors;
}

ErrorsState& errors_state() { return g_errors; }
void errors_reset() { g_errors = ErrorsState{}; }

std::string error_text(int) { return {}; }

std::string format_checked(std::string_view format, const std::vector<ErrArg>& args) {
  std::string out(format);
  for (const ErrArg& a : args) {
    out += ' ';
    out += a.kind == ErrArg::Kind::Text ? a.text : std::to_string(a.i);
  }
  return out;
}

std::FILE* station_line() { return nullptr; }

void fatal_error_args(int number, std::vector<ErrArg> args) {
  std::string text = format_checked(error_text(number), args);
  if (g_errors.throw_for_tests) throw RunTimeError(number, std::move(args), text);
  out_printf("\nError %d Station %d\n%s", number, rt_config().station, text.c_str());
  out_flush();
  std::exit(1);
}

int trace_printf(int level, const char* format, ...) {
  if (level != rt_config().trace_level) return rt_config().trace_level;
  bool pause = format[0] == '%' && format[1] == 'w';
  va_list ap;
  va_start(ap, format);
  out_vprintf(pause ? format + 2 : format, ap);
  va_end(ap);
  return pause ? trace_pause() : rt_config().trace_level;
}

}  // namespace zq
