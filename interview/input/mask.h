// Masks of the answer field: what an answer may be typed as. A mask is
// written "/" + its letter + its picture, the picture's placeholders being
// the fill character ('_') and its other characters fixed ("/D__/__/____"
// a date with day, "/U___" a code number of three places). The letters, in
// the order they are tested:
//   N  a number          U  a code number (coded questions)
//   T  a time            D  a date with day      d  a date without day
//   A  free characters   a  free characters      S  the short date-and-time form
// A question's mask comes from the letters of its label (the summary's
// part after its first tab); the typed characters are fitted into the
// placeholders by code_match, which the field shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr char kMaskFill = '_';
constexpr std::string_view kMaskLetters = "NUTDdAaS";

// What a question's label says of its answer field.
struct AnswerMask {
  std::string text;           // "/" + letter + picture
  std::string allowed;        // the characters a free-character mask takes (empty: any)
  bool upper = false;         // letters typed are made upper case
  bool lower = false;         // ... lower case
  bool ampersand = false;     // the label holds '&'
  int code_limit = 0;         // coded: the highest code the label's 'N' allows (0: none of its own)
  char letter() const { return text.size() > 1 ? text[1] : 'A'; }
  std::string_view picture() const { return text.size() > 2 ? std::string_view(text).substr(2) : std::string_view{}; }
};

// The inputs of a mask besides the label.
struct MaskFacts {
  bool coded = false;     // a coded question (not flag 0x2)
  bool rerun = false;     // a re-run of the question ('N' and '(' digits make it numeric)
  int code_width = 1;     // the width of the code-number field
  int label_width = 0;    // the field width a label without letters gives (0: 10)
  int date_order = 0;     // 2: year first
};

// The mask of a question from the format part of its label (the text
// after the first tab, empty when none).
AnswerMask question_mask(std::string_view format, const MaskFacts& facts);

// The width of the code-number field: at least `least` (setting 149) and
// at least the number of digits of the highest code.
int code_field_width(int highest_code, int least);

// The matching of typed characters.
struct MaskMatch {
  char letter = 'A';          // the mask's letter
  std::string allowed;        // characters mask 'A' accepts (empty: any)
  std::string key_list;       // the question's special keys, which always pass
  int date_order = 0;
};
// True when the character may stand in a placeholder.
bool mask_char_ok(const MaskMatch& m, int ch);
// The same at a position of the field: the date masks also take the
// letters "HhTtSsMm" after the first position when the date order is 2.
bool mask_pos_ok(const MaskMatch& m, int ch, int pos);
// The first position from pos (1-based) whose character does not pass, 0
// when all do.
int mask_first_bad(const MaskMatch& m, int pos, std::string_view text);

// Fits the typed characters into the picture's placeholders: a character
// that is a fixed character of the picture ends a run, which is set right-
// justified into the placeholders before that fixed character; the last run
// fills the placeholders from its group on, left to right, passing over the
// fixed characters. `shown` is the picture with the characters in place;
// `cursor` the picture position after the last one filled. -1 when the
// characters do not fit (a run longer than its group, a character that is
// neither a placeholder's nor one of the picture's, more characters than
// placeholders); 1 when placeholders are left after the last one filled,
// 0 when none is.
int code_match(const MaskMatch& m, std::string_view typed, std::string_view picture, std::string& shown, int& cursor);

// The answer a filled picture gives: the picture's characters with the
// placeholders of partly filled groups as '0' and those of empty groups
// dropped (a number or code: the typed digits).
std::string mask_answer(std::string_view shown, char letter);

}  // namespace zq
