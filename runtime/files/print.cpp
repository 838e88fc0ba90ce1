// PRINT: format letters for typed arguments and layout actions.
#include "runtime/files/print.h"

#include <cctype>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/files/channels.h"
#include "runtime/files/textout.h"
#include "runtime/strings/convert.h"

namespace zq {

namespace {

PrintState g_print;

// A real is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
int64_t arg_int(const PrintArg& a) { return a.kind == PrintArg::Kind::Real ? static_cast<int64_t>(a.d) : a.i; }
double arg_real(const PrintArg& a) { return a.kind == PrintArg::Kind::Int ? static_cast<double>(a.i) : a.d; }

// The state of one print call: next moves through args as format letters use them up. Arguments
// left over when the format ends are ignored.
struct PrintRun {
  FCB& entry;
  bool screen;
  const char* routine;
  const char* format;
  PrintArgs args;
  const PrintArg* next;

  // With consume false the argument stays in place for the following letter. Running out of
  // arguments is a run-time error that names the letter as written.
  const PrintArg& take(char letter, bool consume = true) {
    if (next == args.end()) fatal_error(kErrFormatLetter, routine, format, letter);
    const PrintArg& a = *next;
    if (consume) ++next;
    return a;
  }
  int column() const { return screen ? screen_column() : entry.column; }
  void out(std::string_view text) { text_out_text(entry, text); }
  void blanks(int64_t n) {
    // A zero or negative count writes nothing; without the test the cast would turn it into a huge
    // length.
    if (n > 0) out(std::string(static_cast<size_t>(n), ' '));
  }
};

void print_string(PrintRun& run, const PrintArg& a) {
  // Text arguments carry their characters directly; for other kinds the integer field is taken as
  // a string vector.
  if (a.kind == PrintArg::Kind::Text) run.out(a.text);
  else text_out(run.entry, static_cast<StringVector>(a.i));
}

void print_number(PrintRun& run, char letter, const PrintArg& a) {
  NumberArg v;
  switch (letter) {
    case 'C': case 'I': v = NumberArg(static_cast<int16_t>(arg_int(a))); break;
    case 'O': case 'U': case 'X': v = NumberArg(static_cast<uint16_t>(arg_int(a))); break;
    case 'L': v = NumberArg(static_cast<int32_t>(arg_int(a))); break;
    default: v = NumberArg(arg_real(a)); break;
  }
  std::string text;
  number_display(letter, v, text);
  run.out(text + ' ');
}

// Moves to column n, on a new line if the output is already past it. For n = 20, column 12 gets 8
// blanks; column 30 gets a line end and 19 blanks. At column n nothing is written.
void print_tab(PrintRun& run, int64_t n) {
  int col = run.column();
  if (col > n) {
    run.out("\n");
    run.blanks(n - 1);
  } else {
    run.blanks(n - col);
  }
}

void toggle_bold(PrintRun& run, bool printer_codes) {
  // The flag outlives the call, so bold started by one PRINT stays on until a later B or b flips
  // it.
  g_print.highlight = !g_print.highlight;
  if (g_print.set_highlight) g_print.set_highlight(g_print.highlight);
  if (!printer_codes || run.screen) return;
  StringVector codes = g_print.highlight ? prn_attr_select(0) : prn_attr_off();
  text_out_plain(run.entry, codes);
}

// One format item; true when it sets the no-new-line flag.
bool print_item(PrintRun& run, char f) {
  // Only b keeps its case, because b also sends printer codes and B does not; other letters work
  // in either case.
  char letter = f == 'b' ? 'b' : static_cast<char>(std::toupper(static_cast<unsigned char>(f)));
  switch (letter) {
    case 'S': print_string(run, run.take(f)); return false;
    case 'C': case 'I': case 'O': case 'U': case 'X': case 'L': case 'D': case 'E': case 'F':
      print_number(run, letter, run.take(f));
      return false;
    case 'N': run.out("\n"); return true;
    case ';': return true;
    // The count is read but not used up: ",I" with the single argument 5 writes 5 blanks and then
    // the number 5.
    case ',': run.blanks(arg_int(run.take(f, false))); return true;
    case ' ': run.blanks(arg_int(run.take(f))); return true;
    case 'T': print_tab(run, arg_int(run.take(f))); return true;
    case 'B': toggle_bold(run, false); return false;
    case 'b': toggle_bold(run, true); return false;
    case 'R':
      g_print.reverse = !g_print.reverse;
      if (g_print.set_reverse) g_print.set_reverse(g_print.reverse);
      return false;
  }
  fatal_error(kErrFormatLetter, run.routine, run.format, f);
}

void print_engine(FCB& entry, const char* routine, const char* format, PrintArgs args) {
  // The screen is recognised by address: it is the entry of channel 0.
  bool screen = &entry == &channels_state().fcb[0];
  if (screen && g_print.mouse_hide) g_print.mouse_hide();
  PrintRun run{entry, screen, routine, format, args, args.begin()};
  bool no_newline = false;
  // Each item overwrites the flag, so only the last one decides: "I;" stays on the line, ";I" ends
  // it. An empty format writes just a line end.
  for (const char* p = format; *p; ++p) no_newline = print_item(run, *p);
  if (!no_newline) run.out("\n");
  if (screen && g_print.mouse_show) g_print.mouse_show();
}

int open_printer(int& channel, const std::string& name) {
  // A channel already opened is reused, whatever name is passed now.
  if (channel) return channel;
  // A leading '?' asks for appending: "?LOG" opens LOG with letter 'A', while "LOG" is opened with
  // 'O'.
  bool append = !name.empty() && name[0] == '?';
  std::string file = append ? name.substr(1) : name;
  channel = OPEN(vec_copy(file), append ? 'A' : 'O', 256);
  return channel;
}

}  // namespace

PrintState& print_state() { return g_print; }
// Hooks and remembered channel numbers are dropped too; no channel is closed here.
void print_reset() { g_print = PrintState{}; }

void PRINT(const char* format, PrintArgs args) { print_engine(channels_state().fcb[0], "PRINT", format, args); }

void FPRINT(int channel, const char* format, PrintArgs args) {
  print_engine(fcb_lookup(channel, "FPRINT"), "FPRINT", format, args);
}

int printer_channel() { return open_printer(g_print.printer_channel, g_print.printer_name); }

// Asking for destination 1 opens the printer if needed. 0 means the screen, while -1 means there
// is nowhere to print.
int print_destination_channel(int destination) {
  switch (destination) {
    case 1: return printer_channel();
    case 2: return 0;
    case 3: case 4: return g_print.report_channel ? g_print.report_channel : -1;
    case 6: return g_print.output_channel ? g_print.output_channel : -1;
    default: return -1;
  }
}

void LPRINT(const char* format, PrintArgs args) {
  print_engine(fcb_lookup(printer_channel(), "LPRINT"), "LPRINT", format, args);
}

// A negative destination prints on the screen as well: -3 goes to the screen and the report. -2
// prints once, since the screen is already served.
void print_to(int destination, const char* format, PrintArgs args) {
  if (destination < 0 || destination == 2) PRINT(format, args);
  int d = destination < 0 ? -destination : destination;
  if (d == 2) return;
  if (d == 1) return LPRINT(format, args);
  int ch = print_destination_channel(d);
  // Output for an unknown or unopened destination is dropped without an error.
  if (ch > 0) FPRINT(ch, format, args);
}

void prn_printf(const char* picture, PrintArgs values) {
  bool no_newline = false;
  std::string text = using_text(picture, values, no_newline);
  // This channel is kept apart from printer_channel, so a configured printer name has no effect
  // here.
  int ch = open_printer(g_print.prn_channel, "PRN");
  text_out_text(fcb_lookup(ch, "prn_printf"), no_newline ? text : text + '\n');
}

void PRINT_USING(const char* picture, PrintArgs values) {
  bool no_newline = false;
  std::string text = using_text(picture, values, no_newline);
  text_out_text(channels_state().fcb[0], no_newline ? text : text + '\n');
}

void FPRINT_USING(int channel, const char* picture, PrintArgs values) {
  FCB& e = fcb_lookup(channel, "FPRINT_USING");
  bool no_newline = false;
  std::string text = using_text(picture, values, no_newline);
  text_out_text(e, no_newline ? text : text + '\n');
}

// Modes other than 1 to 4 print nothing, as do 3 and 4 while no report channel is set.
void print_two_longs(int mode, const char* picture, int32_t a, int32_t b) {
  switch (mode) {
    case 1: prn_printf(picture, {a, b}); break;
    case 2: PRINT_USING(picture, {a, b}); break;
    case 3: case 4:
      if (g_print.report_channel) FPRINT_USING(g_print.report_channel, picture, {a, b});
      break;
  }
}

}  // namespace zq
