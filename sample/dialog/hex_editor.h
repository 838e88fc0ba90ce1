// The hexadecimal editor of binary PARM_ items: 16 bytes to a row, the
// cursor on a nibble. Keys move it by nibble (Left, Right) and row (Up,
// Down), to the start and end (Home, End); Ins inserts a zero byte and Del
// removes the byte under it; 0-9 and A-F (a-f too) overwrite the nibble and
// move on; Enter accepts and Esc abandons; any other key sounds the alarm.
#pragma once

#include <cstddef>
#include <string>

namespace zq {

constexpr int kMsgHexWindow = 6503;
constexpr int kHexAccept = 1, kHexAbandon = -1, kHexAlarm = 2;

struct HexEditor {
  std::string bytes;
  size_t cursor = 0;  // nibble index, 0 to 2 * size (the place after the last byte)
};

// 0 go on, kHexAccept, kHexAbandon, or kHexAlarm for a key it refuses.
int hex_editor_key(HexEditor& e, int key);

}  // namespace zq
