// String functions over string vectors (LEN, MID$, LEFT$, RIGHT$, INSTR,
// STRING$, SPACE$, CHR$ and the system's own). Every function releases the
// temporaries it is given, so calls nest; results are new temporaries or
// borrowed views of an argument. Positions are 1-based.
#pragma once

#include <cstdint>

#include "runtime/strings/vstore.h"

namespace zq {

// Switches and tables the string functions read.
struct StringFunctionsState {
  bool dbcs = false;              // the code page has lead bytes (set by the video layer)
  uint8_t lead_byte[256] = {};    // non-zero: the byte starts a double-byte character
  bool quote_transparent = false; // set while the checker and the filter language scan
  char one_char[16][2] = {};      // the CHR$ buffers; first byte 0 = free
};
StringFunctionsState& string_functions_state();
void string_functions_reset();

uint16_t vstr_len(StringVector s);
int vstr_display_len(StringVector s);
StringVector vstr_mid(StringVector s, int start, int count);
StringVector vstr_left(StringVector s, int n);
StringVector vstr_right(StringVector s, int n);
StringVector vstr_mid_from(StringVector s, int p);
StringVector vstr_drop_right(StringVector s, int n);
StringVector vstr_token(StringVector s, int p, char c);
int vstr_instr(int start, StringVector s, StringVector find);
int vstr_instr_char(int start, StringVector s, char c);
int vstr_rinstr_char(StringVector s, char c);
int vstr_instr_nocase(int start, StringVector s, StringVector find);
int vstr_instr_opt(int start, StringVector s, StringVector set);
int vstr_find(StringVector s, char c);
// ops 1 asks for equality, 6 for inequality.
int vstr_compare(StringVector a, int ops, StringVector b, int exact);
int vstr_cmp(StringVector a, int ops, StringVector b);
int vstr_cmp_nocase(StringVector a, int ops, StringVector b);
StringVector vstr_upper(StringVector s);
StringVector vstr_rtrim(StringVector s);
StringVector vstr_rtrim_char(StringVector s, char c);
StringVector vstr_ltrim_char(StringVector s, char c);
StringVector vstr_space(int n);
StringVector vstr_string(int n, char c);
StringVector vstr_chr(int c);
StringVector vstr_justify(StringVector s, int n, char mode);
StringVector vstr_left_display(StringVector s, int n);
StringVector vstr_strip_marks(StringVector s);
StringVector vstr_chop_quote(StringVector s);
void vstr_mid_assign(StringVector s, int p, int n, StringVector src);
StringVector vstr_drop_left_inplace(StringVector s, int n);
StringVector vstr_of_int(int16_t v);
StringVector vstr_of_uint(uint16_t v);
StringVector vstr_of_long(int32_t v);
StringVector vstr_time_now();
int digit_count(uint32_t v);
bool is_dbcs_lead_at(StringVector s, int i);
bool is_dbcs_at(StringVector s, int i);
bool is_dbcs_trail_at(StringVector s, int i);

// The code-page-437 upper case of one byte (a-z and the accented letters
// that have an upper-case form in the code page).
unsigned char cp437_upper(unsigned char c);

}  // namespace zq
