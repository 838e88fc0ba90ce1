/*
 * Keeps the current set of code characters and switches it as a whole. A table gives one character
 * per role and set, and the runs of codes, the markers and the bases are derived from it. Set 0 is
 * in place from the start, so readers have characters before a job chooses its own. Choosing a set
 * for a job also hands copies to the scanner and the date state, while a reset changes the current
 * set alone.
 */
#include "casedata/answers/codechars.h"

#include <string_view>

#include "runtime/platform/dates.h"
#include "runtime/strings/scan.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"

namespace zq {

namespace {

// The table of sets, by rows.
constexpr uint8_t kTable[8][kCodeSets] = {
    {0xC0, 0x10, 0x10}, {0xDE, 0x06, 0x06}, {'"', '"', '"'},    {'^', 0x0F, 0x0F},
    {',', ',', ','},    {0x7C, 0x1D, 0x1D}, {'~', 0x0B, 0x0B}, {0x03, 0x19, 0x19},
};

// The set must already be in range, as it indexes the table unchecked. The highest loop field code
// is left as it was and is the caller's to set.
void fill(CodeChars& c, int set) {
  c.set = set;
  for (int i = 0; i < kCodeChars; ++i) {
    c.codes[i] = static_cast<uint8_t>(kTable[0][set] + i);
    c.codes_low[i] = static_cast<uint8_t>(c.codes[i] - 128);
  }
  c.blank = kTable[1][set];
  c.quote = kTable[2][set];
  c.end = kTable[3][set];
  c.list = kTable[4][set];
  c.field = kTable[5][set];
  c.loop = kTable[6][set];
  for (int i = 0; i < kMarkers; ++i) c.markers[i] = static_cast<uint8_t>(kTable[7][set] + i);
  c.code_base = static_cast<uint8_t>(kTable[0][set] - 64);
  c.special_base = set == 0 ? 0xD0 : static_cast<uint8_t>(c.blank - 5);
}

CodeChars set_zero() {
  CodeChars c;
  fill(c, 0);
  return c;
}

}  // namespace

CodeChars code_chars_detail::current = set_zero();

void code_chars_reset() { code_chars_detail::current = set_zero(); }

int highest_loop_code_of(const char* letter) {
  char c = letter ? letter[0] : 0;
  // 'C' gives 67; a null or empty text, a small letter or any letter past 'H' gives 68.
  return c >= 'A' && c <= 'H' ? 64 + (c - 'A' + 1) : 68;
}

uint8_t code_char_of(int set, int row) {
  if (set < 0 || set >= kCodeSets || row < 0 || row > 7) return 0;
  return kTable[row][set];
}

void job_code_chars(int set) {
  if (set < 0 || set >= kCodeSets) set = 0;
  fill(code_chars_detail::current, set);
  // The setting is copied because a view need not end in a zero byte, which the const char*
  // parameter calls for.
  std::string letter(setting_text_view(kSettingLoopCodeLetter));
  code_chars_detail::current.highest_loop_code = highest_loop_code_of(letter.c_str());
  // The scanner reads the special codes up to the blank mark as code
  // characters; a date text may begin with the blank mark.
  ScanState& s = scan_state();
  s.code_low = code_chars_detail::current.special_base;
  s.code_high = code_chars_detail::current.blank;
  s.code_base = code_chars_detail::current.code_base;
  dates_state().special_code = code_chars_detail::current.blank;
}

bool is_loop_field_char(uint8_t b, int* code) {
  int v = b - code_chars_detail::current.code_base;
  if (v < 64 || v > code_chars_detail::current.highest_loop_code) return false;
  if (code) *code = v;
  return true;
}

}  // namespace zq
