// The job's code characters: the special characters of answer strings and
// of the answer data of the case data file. Three sets exist; the set is
// chosen per job (setting 89) and recorded per case in the case data file.
//
//   row  set 0  sets 1, 2  role
//   0    0xC0   0x10       first of the 9 code characters (loop field characters)
//   1    0xDE   0x06       blank mark (a field that holds no answer); loop separator
//   2    '"'    '"'        quote: opens and closes a text inside an answer
//   3    '^'    0x0F       answer-end mark: ends every answer (the item separator)
//   4    ','    ','        list separator between the numbers of a multiple answer
//   5    '|'    0x1D       field mark (character-class patterns of filters)
//   6    '~'    0x0B       loop mark (loop heads in the path stack)
//   7    0x03   0x19       first of 4 consecutive marker characters
//
// The code base is row 0 - 64: a loop field character is base + code with
// codes 64 up to the highest loop field code (setting 135: 'A' to 'H' give
// 65 to 72, anything else 'D'). The special codes 1 to 9 of a question are
// stored as n + special base - 1; the special base is 0xD0 in set 0 and the
// blank mark - 5 in the others.
#pragma once

#include <cstdint>

namespace zq {

constexpr int kCodeSets = 3;
constexpr int kCodeChars = 9;
constexpr int kMarkers = 4;

struct CodeChars {
  int set = 0;
  uint8_t codes[kCodeChars] = {};      // row 0 + 0 .. 8
  uint8_t codes_low[kCodeChars] = {};  // the same less 128 (set 0's copy for code base 0)
  uint8_t blank = 0;                   // row 1
  uint8_t quote = 0;                   // row 2
  uint8_t end = 0;                     // row 3
  uint8_t list = 0;                    // row 4
  uint8_t field = 0;                   // row 5
  uint8_t loop = 0;                    // row 6
  uint8_t markers[kMarkers] = {};      // row 7 + 0 .. 3
  uint8_t code_base = 0;               // row 0 - 64
  uint8_t special_base = 0;            // 0xD0 in set 0, blank - 5 in the others
  int highest_loop_code = 68;          // 64 + (setting 135's letter - 'A' + 1)
};
// The current set, read in place (the answer scanners read it at every
// answer).
namespace code_chars_detail {
extern CodeChars current;
}
inline CodeChars& code_chars() { return code_chars_detail::current; }
// Set 0 again, with the highest loop field code of 'D' (tests).
void code_chars_reset();

// Makes set s (0 to 2; anything else is 0) current, with the highest loop
// field code from setting 135, and gives the number scanner and the date
// texts the characters they treat specially.
void job_code_chars(int set);

// One character of a set by its row (0 to 7), for readers of stored cases
// written with another set.
uint8_t code_char_of(int set, int row);

// The highest loop field code that a setting-135 text stands for.
int highest_loop_code_of(const char* letter);

// True when b is a loop field character of the current set; its code in
// code (64 and up).
bool is_loop_field_char(uint8_t b, int* code = nullptr);

}  // namespace zq
