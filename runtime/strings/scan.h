// The number scanner: reads the decimal number at a cursor in a text,
// reports the character that ended it and moves the cursor past that
// character, so that lists of numbers with any delimiter are read by
// repeated calls. Also the two small routines that write 16-bit integers as
// decimal text.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/strings/vstore.h"

namespace zq {

// The cursor of a scan, in the caller's memory.
struct ScanCursor {
  uint16_t position = 1;    // 1-based position of the next character to read
  uint16_t terminator = 0;  // the character that ended the last number (0: the text ended)
  uint16_t limit = 0;       // limited forms: the most characters to read; gets back those not used
};

// What the scanner reads of the job, the filter language and the question
// walker. Those layers set these fields; the defaults hold until a job does.
struct ScanState {
  // Answer-code characters: lowest and highest code character. The
  // conversions skip a leading one; the scanner reads one as the digit 0.
  uint8_t code_low = 208;
  uint8_t code_high = 222;
  // The job's answer-code base; code letters run from base + 64 to code_high.
  uint8_t code_base = 144;
  // Filter scanning mode: 0 off; 1 or 2 while the filter language scans
  // (quoted text is skipped); 2 also puts the scanner into its skip mode.
  uint16_t filter_mode = 0;
  uint8_t quote = '"';            // the specification language's quote character
  uint8_t filter_terminator = 0;  // the filter language's terminator (skip mode)
  // The text the question walker and the filter language are scanning;
  // handle 0 in the calls below means this vector.
  StringVector input_vector = 0;
};
ScanState& scan_state();
void scan_reset();

// One scanning step over text: the value, the terminator and how many
// characters were used (the terminator included).
struct ScanStep {
  uint32_t value = 0;
  uint16_t terminator = 0;
  uint32_t used = 0;
};
ScanStep scan_number(std::string_view text);

// Reads the number at the cursor in s (0: the current input vector) and moves
// the cursor just after its terminator; s is released when it is a temporary.
uint32_t vec_scan_number(StringVector s, ScanCursor& cursor);
// The same, reading at most cursor.limit characters; the limit is lowered to
// what is left in s and gets back how many were not used.
uint32_t vec_scan_number_n(StringVector s, ScanCursor& cursor);
// The limited form over a descriptor's characters.
uint32_t buf_scan_number(const VectorDescriptor& descriptor, ScanCursor& cursor);
// Copies the descriptor of s (0: the current input vector) for buf_scan_number.
void vec_descriptor(StringVector s, VectorDescriptor& out);

// v right-aligned in buffer[0..9] with a NUL at buffer[10]; in front of the
// digits '-' for a negative value or a blank. Returns the sign position.
char* int_to_dec10(char buffer[11], int16_t v);
// The same for an unsigned value without a sign position; returns the first digit.
char* uint_to_dec10(char buffer[11], uint16_t v);

}  // namespace zq
