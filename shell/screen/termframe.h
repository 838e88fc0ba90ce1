// A frame for the terminal: the cells of the image that differ from what the
// terminal shows, encoded as one byte string (cursor addresses, attribute
// changes, characters) from the terminal's capabilities, which the backend
// reads once from terminfo. Kept apart from the backend so that the bytes of
// a frame can be checked without a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

struct VideoState;

// The bytes of one character, at most four.
struct Glyph {
  char bytes[4] = {};
  uint8_t length = 0;
  std::string_view view() const { return {bytes, length}; }
};

struct TermCaps {
  // Plain capability strings; an empty one is a capability the terminal lacks.
  std::string sgr0, bold, blink, rev;  // attributes off; bright; blinking; reverse video
  std::string op;                      // the terminal's default colours again
  std::string civis, cnorm, cvvis;     // cursor hidden, normal, very visible
  std::string clear;                   // clear the screen
  std::string setaf[16], setab[8];     // foreground and background colours, expanded
  int colours = 0;                     // 0 none, 8, or 16 (bright colours of their own)
  // Cursor addressing: empty, the ANSI form ESC [ row ; col H (one-based).
  std::function<void(std::string&, int row, int col)> cup;
  bool skip_last_cell = false;  // writing the bottom-right cell would scroll the screen
  Glyph glyph[256];             // what each cell character sends (UTF-8 or a plain stand-in)
  // From the glyphs (term_glyphs): the first byte of each glyph; the
  // characters from narrow_first to narrow_last all send one byte, their
  // own when narrow_same.
  uint8_t glyph_byte[256] = {};
  uint8_t narrow_first = 'A', narrow_last = 'A';
  bool narrow_same = false;
};

// The capabilities of an ANSI colour terminal (what xterm's description
// gives), with glyphs in UTF-8 or plain characters.
TermCaps ansi_caps(bool utf8);

// Fills caps.glyph from code page 437, in UTF-8 or as plain characters.
void term_glyphs(TermCaps& caps, bool utf8);

// Appends the cursor address of (row, col).
void term_move(const TermCaps& caps, std::string& out, int row, int col);

// What the terminal shows, as far as the frames sent so far tell.
struct FrameState {
  std::vector<uint8_t> shown;  // the cells last sent; empty: unknown, send every cell
  int pen = -1;                // the attribute byte in force; -1: unknown
  int row = -1, col = -1;      // the cursor; -1: unknown
  int cursor_mode = -1;        // 0 hidden, 1 normal, 2 very visible; -1: unknown
  void forget() { *this = FrameState{}; }
};

// Appends to out the bytes that bring a terminal of rows x cols lines from
// what st says it shows to the image and cursor of video, and updates st.
// A terminal smaller than the image gets a notice on its last line saying
// so, and every cell again in the next frame.
// A row of one attribute whose characters all have one-byte glyphs is sent
// from its changed cells by a table; any other row cell by cell, with the
// same bytes.
void encode_frame(const TermCaps& caps, const VideoState& video, int rows, int cols, FrameState& st,
                  std::string& out);
// The same frame encoded cell by cell whatever its rows hold (what the row
// path must equal, byte for byte).
void encode_frame_by_cells(const TermCaps& caps, const VideoState& video, int rows, int cols, FrameState& st,
                           std::string& out);

}  // namespace zq
