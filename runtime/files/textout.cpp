// The channel text writer and the printer switches.
#include "runtime/files/textout.h"

#include <cerrno>
#include <string>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/files/doserr.h"
#include "runtime/strings/vstr.h"

namespace zq {

namespace {

TextOutState g_textout;

constexpr unsigned char kMark = 127;

// Columns count from 1 and are kept here when no hook takes the text: after a line feed and one
// more character the column is 2.
void screen_out(std::string_view text) {
  if (g_textout.screen_write) {
    g_textout.screen_write(text);
    return;
  }
  out_write(text);
  for (char c : text) {
    if (c == '\n' || c == '\r') g_textout.stdout_column = 1;
    else ++g_textout.stdout_column;
  }
}

const PrinterCodes* current_printer() {
  int n = g_textout.current_printer;
  if (n < 0 || n >= static_cast<int>(g_textout.printers.size())) return nullptr;
  return &g_textout.printers[static_cast<size_t>(n)];
}

// Writes a piece and counts it in the channel's position.
void write_piece(FCB& e, std::string_view piece) {
  if (piece.empty()) return;
  if (!e.stream || text_write(piece, *e.stream) != 0) {
    int err = e.stream ? e.stream->error() : EBADF;
    fatal_error(kErrTextWrite, system_error_text(err ? err : EIO));
  }
  e.position += static_cast<uint32_t>(piece.size());
}

// The codes of attribute 0 that a mark stands for: 16 and 17 its off codes,
// 18 to 25 its on codes.
void write_mark(FCB& e, unsigned char code) {
  const PrinterCodes* p = current_printer();
  // An empty on string for attribute 0 silences its off codes as well.
  if (!p || vec_length(p->on[0]) == 0) return;
  if (code == 16 || code == 17) text_out_plain(e, p->off[0]);
  else if (code >= 18 && code <= 25) text_out_plain(e, p->on[0]);
}

// Blanks run to the next of columns 9, 17, 25 and so on, at least one: six from column 3, eight
// from column 9.
void tab_out(FCB& e) {
  std::string blanks;
  do {
    blanks.push_back(' ');
    ++e.column;
  } while ((e.column - 1) % 8 != 0);
  write_piece(e, blanks);
}

// Ordinary bytes are gathered and written as one piece. A special byte first sends what came
// before it, so the output keeps its order, and from then skips it.
void file_out(FCB& e, std::string_view t) {
  bool dbcs = string_functions_state().dbcs;
  size_t from = 0;  // start of the piece not yet written
  for (size_t i = 0; i < t.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    // A mark takes the next byte as its code, so a 127 at the very end is ordinary text. Under
    // dbcs the code must be 16 to 25; otherwise whatever follows is swallowed with the mark.
    bool mark = c == kMark && !g_textout.marks_unchanged && i + 1 < t.size() &&
                (!dbcs || (static_cast<unsigned char>(t[i + 1]) >= 16 && static_cast<unsigned char>(t[i + 1]) <= 25));
    bool special = c == 0 || (c == '\t' && !g_textout.tabs_unexpanded) || mark ||
                   (dbcs && (c == 14 || c == 15));
    if (!special) {
      e.column = (c == '\n' || c == '\r') ? 1 : static_cast<uint16_t>(e.column + 1);
      continue;
    }
    write_piece(e, t.substr(from, i - from));
    from = i + 1;
    if (c == 0) write_piece(e, std::string_view("\0", 1));
    else if (c == '\t') tab_out(e);
    else if (c == 14) write_piece(e, "\x06"), ++e.column;
    else if (c == 15) write_piece(e, "*"), ++e.column;
    else {
      write_mark(e, static_cast<unsigned char>(t[i + 1]));
      ++i;
      from = i + 1;
    }
  }
  write_piece(e, t.substr(from));
}

}  // namespace

TextOutState& textout_state() { return g_textout; }
void textout_reset() { g_textout = TextOutState{}; }

int screen_column() { return g_textout.screen_column ? g_textout.screen_column() : g_textout.stdout_column; }

int text_write(std::string_view text, Stream& stream) {
  if (stream.write(text.data(), text.size())) return 0;
  out_printf("\nunable to write %.*s", static_cast<int>(text.size()), text.data());
  return 1;
}

int text_out_text(FCB& e, std::string_view text) {
  // Channel 0 is recognised by address, so a copy of its FCB would be handled as a file.
  if (&e == &channels_state().fcb[0]) screen_out(text);
  else file_out(e, text);
  return 1;
}

int text_out(FCB& e, StringVector s) {
  // The characters are read in place; s goes only after they were written.
  text_out_text(e, vec_view(s));
  vec_free_temp(s);
  return 1;
}

int text_out_plain(FCB& e, StringVector s) {
  StringFunctionsState& sf = string_functions_state();
  bool saved = sf.dbcs;
  // With dbcs set, file_out would replace bytes 14 and 15 by 6 and '*'; here they go out
  // unchanged.
  sf.dbcs = false;
  text_out(e, s);
  sf.dbcs = saved;
  return 1;
}

StringVector prn_attr_off() {
  const PrinterCodes* p = current_printer();
  int a = g_textout.current_attribute;
  // Cleared even when no codes are returned, so a second call gives 0. Nothing is printed here:
  // the caller has to send the string.
  g_textout.current_attribute = -1;
  if (!p || a < 0 || a >= kPrinterAttributes) return 0;
  return cat_assign(nullptr, {p->off[a]});
}

StringVector prn_attr_select(int n) {
  StringVector off = prn_attr_off();
  const PrinterCodes* p = current_printer();
  // A bad n still turns the old attribute off and leaves none selected.
  if (!p || n < 0 || n >= kPrinterAttributes) return off;
  g_textout.current_attribute = n;
  return cat_assign(nullptr, {off, p->on[n]});
}

StringVector prn_def_select(int n) {
  if (n < 0 || n >= static_cast<int>(g_textout.printers.size())) return 0;
  // Fetched before current_printer changes, because these codes belong to the old printer. The
  // result is the old off codes, the old end, then the new start.
  StringVector off = prn_attr_off();
  const PrinterCodes* before = current_printer();
  StringVector end = before ? before->end : 0;
  g_textout.current_printer = n;
  return cat_assign(nullptr, {off, end, g_textout.printers[static_cast<size_t>(n)].start});
}

// Changes the state alone: no codes to end the current attribute or printer are produced.
void prn_def_reset() {
  g_textout.current_attribute = -1;
  g_textout.current_printer = g_textout.default_printer;
}

}  // namespace zq
