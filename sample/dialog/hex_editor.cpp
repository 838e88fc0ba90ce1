/*
 * Turns each key press into an edit or a cursor move on a byte string. The cursor counts nibbles,
 * so cursor / 2 is the byte and an odd cursor its low half; hex digits are tried before the other
 * keys.
 */
#include "sample/dialog/hex_editor.h"

#include "shell/input/keys.h"

namespace zq {

namespace {

int nibble_of(int key) {
  if (key >= '0' && key <= '9') return key - '0';
  if (key >= 'A' && key <= 'F') return key - 'A' + 10;
  if (key >= 'a' && key <= 'f') return key - 'a' + 10;
  return -1;
}

void overwrite(HexEditor& e, int nibble) {
  size_t at = e.cursor / 2;
  // At the place after the last byte a zero byte is added first: typing 4 then 1 there gives 0x40,
  // then 0x41.
  if (at >= e.bytes.size()) e.bytes.push_back('\0');
  auto b = static_cast<unsigned char>(e.bytes[at]);
  b = e.cursor % 2 ? static_cast<unsigned char>((b & 0xF0) | nibble) : static_cast<unsigned char>((b & 0x0F) | (nibble << 4));
  e.bytes[at] = static_cast<char>(b);
  ++e.cursor;
}

}  // namespace

int hex_editor_key(HexEditor& e, int key) {
  size_t end = e.bytes.size() * 2;
  if (e.cursor > end) e.cursor = end;
  int nibble = nibble_of(key);
  if (nibble >= 0) {
    overwrite(e, nibble);
    return 0;
  }
  switch (key) {
    case kKeyEnter: return kHexAccept;
    case kKeyEsc: return kHexAbandon;
    case kKeyLeft: if (e.cursor > 0) --e.cursor; return 0;
    case kKeyRight: if (e.cursor < end) ++e.cursor; return 0;
    case kKeyUp: if (e.cursor >= 32) e.cursor -= 32; return 0;
    case kKeyDown: if (e.cursor + 32 <= end) e.cursor += 32; return 0;
    case kKeyHome: e.cursor = 0; return 0;
    case kKeyEnd: e.cursor = end; return 0;
    // The cursor drops to the high nibble, so the next digit starts the new byte.
    case kKeyIns: e.bytes.insert(e.cursor / 2, 1, '\0'); e.cursor -= e.cursor % 2; return 0;
    case kKeyDel:
      if (e.cursor / 2 < e.bytes.size()) e.bytes.erase(e.cursor / 2, 1);
      e.cursor -= e.cursor % 2;
      return 0;
    default: return kHexAlarm;
  }
}

}  // namespace zq
