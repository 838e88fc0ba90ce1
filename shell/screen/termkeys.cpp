#include "shell/screen/termkeys.h"

#include <cctype>
#include <cstring>

#include "runtime/strings/cp437.h"

namespace zq {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxSequence = 40;  // longer "sequences" are garbage

constexpr uint16_t word(int scan, int ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// The four rows of a US keyboard from scan code 02, 10, 1E and 2B, unshifted and shifted.
struct KeyRow {
  uint8_t first_scan;
  const char* plain;
  const char* shifted;
};
constexpr KeyRow kRows[] = {{0x02, "1234567890-=", "!@#$%^&*()_+"},
                            {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
                            {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
                            {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"}};

// A key of the cursor block: its scan code alone, with Ctrl and with Alt.
struct CursorKey {
  uint8_t plain, ctrl, alt;
};
constexpr CursorKey kHome{0x47, 0x77, 0x97}, kUp{0x48, 0x8D, 0x98}, kPgUp{0x49, 0x84, 0x99},
    kLeft{0x4B, 0x73, 0x9B}, kCentre{0x4C, 0x8F, 0}, kRight{0x4D, 0x74, 0x9D},
    kEnd{0x4F, 0x75, 0x9F}, kDown{0x50, 0x91, 0xA0}, kPgDn{0x51, 0x76, 0xA1},
    kIns{0x52, 0x92, 0xA2}, kDel{0x53, 0x93, 0xA3};

// Modifier bits as terminals number them (parameter - 1): 1 Shift, 2 Alt, 4 Ctrl.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

uint16_t cursor_key(const CursorKey& k, int mods) {
  if ((mods & kCtrl) && k.ctrl) return word(k.ctrl, 0);
  if ((mods & kAlt) && k.alt) return word(k.alt, 0);
  return word(k.plain, 0xE0);  // the grey keys of the enhanced keyboard
}

// F1 to F12 with Shift, Ctrl or Alt (Alt first, then Ctrl, then Shift).
uint16_t function_key(int n, int mods) {
  static constexpr uint8_t low[4] = {0x3B, 0x54, 0x5E, 0x68};   // F1..F10
  static constexpr uint8_t high[4] = {0x85, 0x87, 0x89, 0x8B};  // F11, F12
  int kind = (mods & kAlt) ? 3 : (mods & kCtrl) ? 2 : (mods & kShift) ? 1 : 0;
  if (n <= 10) return word(low[kind] + n - 1, 0);
  return word(high[kind] + n - 11, 0);
}

// The cursor key of a final letter of CSI or SS3 (A..D, H, F, E, G); null otherwise.
const CursorKey* cursor_of_final(char f) {
  switch (f) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'H': return &kHome;
    case 'F': return &kEnd;
    case 'E': case 'G': return &kCentre;
    default: return nullptr;
  }
}

// "CSI n ~": the cursor keys and the function keys (Linux and rxvt number
// Shift+F3..F10 as 25..34). 0 when the number is none of them.
uint16_t tilde_key(int n, int mods) {
  switch (n) {
    case 1: case 7: return cursor_key(kHome, mods);
    case 2: return cursor_key(kIns, mods);
    case 3: return cursor_key(kDel, mods);
    case 4: case 8: return cursor_key(kEnd, mods);
    case 5: return cursor_key(kPgUp, mods);
    case 6: return cursor_key(kPgDn, mods);
    default: break;
  }
  static constexpr int fkeys[][2] = {{11, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}, {17, 6},
                                     {18, 7}, {19, 8}, {20, 9}, {21, 10}, {23, 11}, {24, 12}};
  for (const auto& f : fkeys)
    if (f[0] == n) return function_key(f[1], mods);
  static constexpr int shifted[][2] = {{25, 3}, {26, 4}, {28, 5}, {29, 6},
                                       {31, 7}, {32, 8}, {33, 9}, {34, 10}};
  for (const auto& f : shifted)
    if (f[0] == n) return function_key(f[1], mods | kShift);
  return 0;
}

// The keypad in application mode: "SS3 p".."SS3 y" are the digits, and the operators.
uint16_t keypad_key(char f) {
  static constexpr uint8_t digit_scan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                             0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (f >= 'p' && f <= 'y') return word(digit_scan[f - 'p'], '0' + (f - 'p'));
  switch (f) {
    case 'j': return word(0x37, '*');
    case 'k': return word(0x4E, '+');
    case 'm': return word(0x4A, '-');
    case 'n': return word(0x53, '.');
    case 'l': return word(0x53, ',');
    case 'o': return word(0xE0, '/');
    case 'M': return word(0xE0, 0x0D);
    default: return 0;
  }
}

uint16_t control_key(uint8_t c) {
  switch (c) {
    case 0x00: return word(0x03, 0);
    case 0x08: return word(0x0E, 0x08);
    case 0x09: return word(0x0F, 0x09);
    case 0x0A: return word(0x1C, 0x0A);
    case 0x0D: return word(0x1C, 0x0D);
    case 0x1C: return word(0x2B, 0x1C);
    case 0x1D: return word(0x1B, 0x1D);
    case 0x1E: return word(0x07, 0x1E);
    case 0x1F: return word(0x0C, 0x1F);
    default: break;
  }
  return word(keyboard_word_for_char(static_cast<uint8_t>('a' + c - 1)) >> 8, c);
}

// Alt with the key of a byte that followed ESC; 0 when it is no Alt key.
uint16_t alt_key(uint8_t c) {
  static constexpr char digits[] = "1234567890-=";
  if (std::isalpha(c)) return word(keyboard_word_for_char(static_cast<uint8_t>(std::tolower(c))) >> 8, 0);
  if (const char* p = c ? std::strchr(digits, c) : nullptr) return word(0x78 + (p - digits), 0);
  if (c == 0x09) return word(0x0F, 0);               // ESC Tab: Shift+Tab on the Linux console
  if (c == 0x7F || c == 0x08) return word(0x0E, 0);  // Alt+Backspace
  if (c == 0x0D) return word(0x1C, 0);               // Alt+Enter
  return 0;
}

struct Parse {
  enum Result { Complete, Incomplete, Invalid } result;
  size_t used;
};

struct Emitter {
  std::vector<InputEvent>& out;
  uint16_t& buttons;

  void key(uint16_t w) {
    if (w == 0) return;
    InputEvent e;
    e.word = w;
    out.push_back(e);
  }
  void brk() {
    InputEvent e;
    e.kind = InputEvent::Kind::Break;
    e.word = word(0x2E, 0x03);
    out.push_back(e);
  }
  // One mouse report: button 0 left, 1 middle, 2 right, 3 release (of all).
  void mouse(int b, int col, int row, bool release) {
    if (b & 64) return;  // the wheel: no event of the driver's
    InputEvent e;
    e.kind = InputEvent::Kind::Mouse;
    e.col = col < 0 ? 0 : col;
    e.row = row < 0 ? 0 : row;
    static constexpr uint16_t press_bit[3] = {2, 32, 8}, release_bit[3] = {4, 64, 16},
                              down_bit[3] = {1, 4, 2};
    int btn = b & 3;
    if (b & 32) {
      e.mask = 1;  // movement
    } else if (btn == 3) {
      for (int i = 0; i < 3; ++i)
        if (buttons & down_bit[i]) e.mask |= release_bit[i];
      buttons = 0;
      if (!e.mask) return;
    } else if (release) {
      e.mask = release_bit[btn];
      buttons &= static_cast<uint16_t>(~down_bit[btn]);
    } else {
      e.mask = press_bit[btn];
      buttons |= down_bit[btn];
    }
    e.buttons = buttons;
    out.push_back(e);
  }
};

// Numbers of a parameter string "1;5" (missing ones are 0).
void parameters(std::string_view s, int* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = 0;
  int k = 0;
  for (char c : s) {
    if (c == ';') {
      if (++k >= n) return;
    } else if (c >= '0' && c <= '9' && v[k] < 10000) {
      v[k] = v[k] * 10 + (c - '0');
    }
  }
}

int modifiers(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

Parse parse_csi(std::string_view p, Emitter& em) {
  if (p.size() < 3) return {Parse::Incomplete, 0};
  if (p[2] == '[') {  // Linux console F1..F5: CSI [ A..E
    if (p.size() < 4) return {Parse::Incomplete, 0};
    if (p[3] >= 'A' && p[3] <= 'E') em.key(function_key(p[3] - 'A' + 1, 0));
    return {Parse::Complete, 4};
  }
  if (p[2] == 'M') {  // mouse report: CSI M b x y, each + 32
    if (p.size() < 6) return {Parse::Incomplete, 0};
    em.mouse(static_cast<uint8_t>(p[3]) - 32, static_cast<uint8_t>(p[4]) - 33,
             static_cast<uint8_t>(p[5]) - 33, false);
    return {Parse::Complete, 6};
  }
  size_t i = 2;
  while (i < p.size() && static_cast<uint8_t>(p[i]) >= 0x30 && static_cast<uint8_t>(p[i]) <= 0x3F) ++i;
  if (i == p.size()) return {Parse::Incomplete, 0};
  uint8_t f = static_cast<uint8_t>(p[i]);
  if (f == '$' && i > 2) f = '~';  // rxvt's Shift form of "CSI n ~"
  else if (f < 0x40 || f > 0x7E) return {Parse::Invalid, i};  // intermediates and garbage
  std::string_view params = p.substr(2, i - 2);
  int v[3];
  parameters(params, v, 3);
  if (!params.empty() && params[0] == '<') {  // SGR mouse report: CSI < b ; x ; y M|m
    parameters(params.substr(1), v, 3);
    if (f == 'M' || f == 'm') em.mouse(v[0], v[1] - 1, v[2] - 1, f == 'm');
    return {Parse::Complete, i + 1};
  }
  int mods = modifiers(v[1]) | (p[i] == '$' ? kShift : 0);
  if (const CursorKey* k = cursor_of_final(static_cast<char>(f))) em.key(cursor_key(*k, mods));
  else if (f >= 'P' && f <= 'S') em.key(function_key(f - 'P' + 1, mods));
  else if (f == '~') em.key(tilde_key(v[0], mods));
  else if (f == 'Z') em.key(word(0x0F, 0));  // Shift+Tab
  return {Parse::Complete, i + 1};              // anything else is dropped whole
}

Parse parse_ss3(std::string_view p, Emitter& em) {
  if (p.size() < 3) return {Parse::Incomplete, 0};
  size_t i = 2;
  int mods = 0;
  if (p[2] >= '1' && p[2] <= '9') {  // "SS3 2 P" of some terminals
    if (p.size() < 4) return {Parse::Incomplete, 0};
    mods = p[2] - '1';
    i = 3;
  }
  char f = p[i];
  if (const CursorKey* k = cursor_of_final(f)) em.key(cursor_key(*k, mods));
  else if (f >= 'P' && f <= 'S') em.key(function_key(f - 'P' + 1, mods));
  else em.key(keypad_key(f));
  return {Parse::Complete, i + 1};
}

Parse parse_utf8(std::string_view p, Emitter& em) {
  uint8_t c = static_cast<uint8_t>(p[0]);
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
  if (n == 0) return {Parse::Invalid, 1};
  char32_t ch = c & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if (i >= p.size()) return {Parse::Incomplete, 0};
    uint8_t b = static_cast<uint8_t>(p[i]);
    if ((b & 0xC0) != 0x80) return {Parse::Invalid, i};
    ch = (ch << 6) | (b & 0x3F);
  }
  int byte = unicode_to_cp437(ch);
  if (byte > 0) em.key(word(0, byte));
  return {Parse::Complete, n};
}

Parse parse_one(std::string_view p, bool utf8, Emitter& em) {
  uint8_t c = static_cast<uint8_t>(p[0]);
  if (c == kEsc) {
    if (p.size() < 2) return {Parse::Incomplete, 0};
    if (p[1] == '[') return parse_csi(p, em);
    if (p[1] == 'O') return parse_ss3(p, em);
    uint16_t alt = alt_key(static_cast<uint8_t>(p[1]));
    if (!alt) {  // ESC before something that is no Alt key: the Esc key, then that
      em.key(word(0x01, kEsc));
      return {Parse::Complete, 1};
    }
    em.key(alt);
    return {Parse::Complete, 2};
  }
  if (c == 0x03) em.brk();
  else if (c == 0x7F) em.key(word(0x0E, 0x08));  // Backspace as most terminals send it
  else if (c < 0x20) em.key(control_key(c));
  else if (c < 0x80) em.key(keyboard_word_for_char(c));
  else if (utf8) return parse_utf8(p, em);
  else em.key(word(0, c));
  return {Parse::Complete, 1};
}

}  // namespace

uint16_t keyboard_word_for_char(uint8_t c) {
  if (c == ' ') return word(0x39, ' ');
  for (const KeyRow& row : kRows) {
    if (const char* p = std::strchr(row.plain, c); p && c) return word(row.first_scan + (p - row.plain), c);
    if (const char* p = std::strchr(row.shifted, c); p && c) return word(row.first_scan + (p - row.shifted), c);
  }
  return word(0, c);
}

void TermDecoder::feed(std::string_view bytes, std::vector<InputEvent>& out) {
  Emitter em{out, buttons};
  pending.append(bytes);
  while (!pending.empty()) {
    Parse r = parse_one(pending, utf8, em);
    if (r.result == Parse::Incomplete) {
      if (pending.size() > kMaxSequence) pending.clear();
      return;
    }
    pending.erase(0, r.used ? r.used : 1);
  }
}

void TermDecoder::timeout(std::vector<InputEvent>& out) {
  Emitter em{out, buttons};
  if (pending == "\x1b") em.key(word(0x01, kEsc));
  else if (pending == "\x1b[") em.key(word(0x1A, 0));  // Alt+[
  else if (pending == "\x1bO") em.key(word(0x18, 0));  // Alt+O
  pending.clear();
}

}  // namespace zq
