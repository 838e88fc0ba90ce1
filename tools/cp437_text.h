// Source lines of the data tools in code page 437: the sources are UTF-8
// text; each character above ASCII is written as its byte of the code page,
// and \xHH writes the byte HH (a backslash that starts no \xHH is kept).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/strings/cp437.h"
#include "tools/source_text.h"

namespace zq::tools {

inline std::string encode_cp437(const std::string& s, const std::string& where) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (char byte = 0; hex_escape_at(s, i, byte)) {
      out.push_back(byte);
      ++i;
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) fail(where, "malformed UTF-8");
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) fail(where, "malformed UTF-8");
      cp = (cp << 6) | (cc & 0x3F);
    }
    int b = cp < 0x80 ? static_cast<int>(cp) : unicode_to_cp437(cp);
    if (b < 0) fail(where, "character U+" + std::to_string(cp) + " is not in code page 437");
    out.push_back(static_cast<char>(b));
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

}  // namespace zq::tools
