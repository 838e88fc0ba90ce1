/*
 * Turns key codes into printable names and names back into codes, and swaps "{^" references in
 * texts for the display text of a key. Both directions work from the same constant tables, where a
 * position is the distance from the first code of a range, so a table and its range must change
 * together. Names of logical keys come from a shared table that has to be filled before they can
 * be found. Expansion reads a reference with key_code_of, then takes the text from the key map's
 * hook, or from key_name_text while the hook is null.
 */
#include "shell/input/keycodes.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

#include "runtime/strings/nocase.h"

namespace zq {

namespace {

KeyNamesState g_names;

// Indexed by code - kKeyAltFirst. The blanks hold the places of the scan codes between the letter
// rows: A stands at index 14, so Alt A is 272 + 14 = 286.
constexpr const char* kAltLetters = "QWERTYUIOP    ASDFGHJKL     ZXCVBNM";
constexpr const char* kAltDigits = "1234567890-=";
// Serves the cursor block and the keypad alike, as both number their keys in this order; an empty
// entry keeps the later ones at their index.
constexpr const char* kCursorNames[13] = {"Home", "Up", "PgUp", "",    "Left", "5",  "Right",
                                          "",     "End", "Dn",  "PgDn", "Ins", "Del"};
constexpr const char* kCtrlCursorNames[5] = {"Left", "Right", "End", "PgDn", "Home"};
constexpr const char* kFunctionPrefixes[4] = {"F", "Shift F", "Ctrl F", "Alt F"};
// F11 and F12 came later than the other function keys: their scan codes
// follow each other by themselves, then with Shift, Ctrl and Alt.
constexpr int kKeyF11 = kKeyExtended + 0x85, kKeyAltF12 = kKeyExtended + 0x8C;
struct Special {
  const char* name;
  int code;
};
// Searched from the top, so code 13 prints as "Enter"; "Ret" is only a second spelling accepted by
// the lookup.
constexpr Special kSpecials[] = {
    {"Ctrl PrtScr", kKeyCtrlPrtScr}, {"Nul", kKeyNul},           {"Bs", kKeyBs},
    {"Tab", kKeyTab},                {"Enter", kKeyEnter},       {"Esc", kKeyEsc},
    {"Shift Tab", kKeyShiftTab},     {"Ctrl PgUp", kKeyCtrlPgUp}, {"Ctrl Bs", kKeyCtrlBs},
    {"Num -", kKeyNumMinus},         {"Num +", kKeyNumPlus},     {"Num *", kKeyNumStar},
    {"Num 5", kKeyNumCentre},        {"Num /", kKeyNumSlash},    {"Num Enter", kKeyNumEnter},
    {"Ret", kKeyEnter}};

// The decimal number of a text of digits; -1 when it is empty or not all digits.
int number_of(std::string_view s) {
  // Five digits at most keep the sum well inside an int; a longer number also gives -1.
  if (s.empty() || s.size() > 5) return -1;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The bracketed names: rules 2 to 12; none when no rule applies (a rule may
// give an empty name: the two unnamed cursor block keys).
std::optional<std::string> bracket_name(int code) {
  if (code >= kKeyAltFirst && code <= kKeyAltLast) return std::string("Alt ") + kAltLetters[code - kKeyAltFirst];
  if (code >= kKeyAlt1 && code <= kKeyAltEquals) return std::string("Alt ") + kAltDigits[code - kKeyAlt1];
  if (code >= kKeySpecFirst && code <= kKeySpecLast) return "K_SPEC_" + std::to_string(code - kKeySpecFirst + 1);
  if (code >= kKeyF1 && code <= kKeyF10) return "F" + std::to_string(code - kKeyF1 + 1);
  // Code 350 gives 10 / 10 + 1 = 2 and 10 % 10 + 1 = 1, so "Ctrl F1".
  if (code >= kKeyShiftF1 && code <= kKeyAltF10)
    return kFunctionPrefixes[(code - kKeyShiftF1) / 10 + 1] + std::to_string((code - kKeyShiftF1) % 10 + 1);
  // Two codes to a modifier: 392 lies 3 past F11 (389), 3 / 2 = 1 and 3 % 2 = 1, so "Shift F12".
  if (code >= kKeyF11 && code <= kKeyAltF12)
    return kFunctionPrefixes[(code - kKeyF11) / 2] + std::to_string(11 + (code - kKeyF11) % 2);
  if (code >= kKeyHome && code <= kKeyDel) return kCursorNames[code - kKeyHome];
  if (code >= kKeyCtrlLeft && code <= kKeyCtrlHome) return std::string("Ctrl ") + kCtrlCursorNames[code - kKeyCtrlLeft];
  // Must come before the keypad range below, where "Num -" and "Num +" would meet the empty
  // entries of kCursorNames.
  for (const Special& s : kSpecials)
    if (s.code == code) return s.name;
  if (code >= kKeyNumHome && code <= kKeyNumDel) return std::string("Num ") + kCursorNames[code - kKeyNumHome];
  if (code > kKeyMarkFirst && code <= kKeyMarkLast) return "K_COLR_" + std::to_string(code - kKeyMarkFirst);
  for (const auto& [name, c] : g_names.table)
    if (c == code) return "K_" + name;
  return std::nullopt;
}

int alt_code(char c) {
  // strchr would find a blank in the gaps and a zero at the end of the string, so both are kept
  // out. Letters match in upper case only.
  if (c != ' ' && c != 0)
    if (const char* p = std::strchr(kAltLetters, c)) return kKeyAltFirst + static_cast<int>(p - kAltLetters);
  if (c != 0)
    if (const char* p = std::strchr(kAltDigits, c)) return kKeyAlt1 + static_cast<int>(p - kAltDigits);
  return 0;
}

// Rules 5 to 13 of the name lookup.
int named_code(std::string_view name) {
  if (starts_nocase(name, "K_SPEC_")) {
    int n = number_of(name.substr(7));
    if (n >= 0) return n + kKeySpecFirst - 1;
  }
  // "Ctrl F3" gives 340 + 10 + 3 - 1 = 352. Once a prefix fits, the lookup ends here, with 0 for a
  // number outside 1 to 12.
  for (int i = 0; i < 4; ++i) {
    std::string_view p = kFunctionPrefixes[i];
    if (!starts_nocase(name, p)) continue;
    int n = number_of(name.substr(p.size()));
    if (n == 11 || n == 12) return kKeyF11 + 2 * i + n - 11;
    if (n < 1 || n > 10) return 0;
    return (i == 0 ? kKeyF1 : kKeyShiftF1 + 10 * (i - 1)) + n - 1;
  }
  for (int i = 0; i < 13; ++i)
    if (kCursorNames[i][0] && equal_nocase(name, kCursorNames[i])) return kKeyHome + i;
  if (starts_nocase(name, "Ctrl "))
    for (int i = 0; i < 5; ++i)
      if (equal_nocase(name.substr(5), kCtrlCursorNames[i])) return kKeyCtrlLeft + i;
  if (starts_nocase(name, "Num "))
    for (int i = 0; i < 13; ++i)
      if (kCursorNames[i][0] && equal_nocase(name.substr(4), kCursorNames[i])) return kKeyNumHome + i;
  for (const Special& s : kSpecials)
    if (equal_nocase(name, s.name)) return s.code;
  if (starts_nocase(name, "K_"))
    for (const auto& [n, c] : g_names.table)
      if (equal_nocase(name.substr(2), n)) return c;
  if (starts_nocase(name, "K_COLR_")) {
    int n = number_of(name.substr(7));
    if (n >= 0) return n + kKeyMarkFirst;
  }
  return 0;
}

}  // namespace

KeyNamesState& key_names_state() { return g_names; }
// This also sets the key map's hook back to null, so references show the keys' own names until
// keymap_install runs again.
void key_names_reset() { g_names = KeyNamesState{}; }

void key_names_from_catalogue() {
  g_names.table.clear();
  for (const LogicalKeyName& k : kLogicalKeyNames) g_names.table.emplace_back(k.name, k.code);
}

std::string key_name_text(int code) {
  if (code > kKeyTextDoubleByte) return {static_cast<char>(code & 0xFF), static_cast<char>((code >> 8) & 0xFF)};
  if (std::optional<std::string> name = bracket_name(code)) return "[" + *name + "]";
  char c = static_cast<char>(code & 0xFF);
  if ((code & 0xFF) < 32) return {'^', static_cast<char>((code & 0xFF) + 64)};
  if (c == '"' || c == '[' || c == '\\' || c == '^') return {'\\', c};
  return {c};
}

int key_code_of(std::string_view text) {
  std::string_view name = text;
  if (text.size() > 1 && text[0] == '[') {
    // Without a closing bracket the rest of the text is the name; "[]" gives an empty name and so
    // code 0.
    size_t end = text.find(']', 1);
    name = text.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
  }
  if (name.size() <= 1) return name.empty() ? 0 : static_cast<unsigned char>(name[0]);
  // "#" + a number: the key of that code, for the codes no name gives back.
  if (name[0] == '#') {
    int n = number_of(name.substr(1));
    return n > 0 && n <= 0xFFFF ? n : 0;
  }
  if (name.size() == 5 && starts_nocase(name, "Alt ")) {
    if (int c = alt_code(name[4])) return c;
  } else if (name.size() == 6 && starts_nocase(name, "Ctrl ") && name[5] >= 'A' && name[5] <= '_') {
    // 'A' to '_' become 1 to 31, so "Ctrl A" is 1.
    return name[5] - 64;
  }
  return named_code(name);
}

StringVector key_name(int code) { return vec_copy(key_name_text(code)); }
StringVector key_name_scan(int scan) { return key_name(kKeyExtended + scan); }
int key_code(StringVector text) { return key_code_of(vec_take(text)); }

std::string expand_key_refs_text(std::string_view text) {
  std::string s(text);
  // Each search starts again at the first character; the bound keeps a key
  // text that itself holds "{^" from going round for ever.
  int rounds = 0;
  // In "Press {^F1}" the reference starts at 6 and its brace is at 10: the name is the 2
  // characters from 8, and 5 characters are replaced.
  for (size_t at = s.find("{^"); at != std::string::npos && rounds++ < 256; at = s.find("{^")) {
    size_t end = s.find('}', at + 2);
    size_t length = end == std::string::npos ? std::string::npos : end - at - 2;
    int code = key_code_of(std::string_view(s).substr(at + 2, length));
    std::string shown = g_names.keymap_key_text ? vec_take(g_names.keymap_key_text(code)) : key_name_text(code);
    s.replace(at, end == std::string::npos ? std::string::npos : end - at + 1, shown);
  }
  return s;
}

void expand_key_refs(StringVector* text, int mode) {
  if (vec_view(*text).find("{^") == std::string_view::npos && mode == 0) return;
  // The result is a string of its own, so the old value can be released below before the new one
  // is made.
  std::string s = expand_key_refs_text(vec_view(*text));
  if (mode == 0) {
    cat_assign(text, {vec_copy(s)});
    return;
  }
  vec_free_temp(*text);
  *text = vec_copy(s);
}

}  // namespace zq
