// The message texts of the sources in data/messages, read as the message
// compiler reads them: "MSG n" entries (default texts only), "##" comments,
// trailing blank lines dropped, \xHH escapes, UTF-8 turned into code page 437.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "runtime/strings/cp437.h"

namespace zq {

// Builds a map from message number to text out of a directory's .txt files. message_sources
// decides line by line which entry is open, and message_source_line turns each kept line into code
// page 437 bytes. A directory that does not exist gives an empty map.
inline std::string message_source_line(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // An escape gives its byte as it stands, past the code page conversion; one cut short by the
    // end of the line is plain text.
    if (c == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 4;
      continue;
    }
    // The lead byte tells how many bytes follow, and the mask strips its length bits: C3 A9 gives
    // 3, then 3 << 6 | 0x29 = 0xE9.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra ? c & (0x3F >> extra) : c;
    for (int k = 1; k <= extra && i + static_cast<size_t>(k) < s.size(); ++k) cp = cp << 6 | (s[i + static_cast<size_t>(k)] & 0x3F);
    int b = unicode_to_cp437(cp);
    out += static_cast<char>(b < 0 ? '?' : b);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

inline std::map<int, std::string> message_sources(const std::filesystem::path& dir) {
  std::map<int, std::string> texts;
  if (!std::filesystem::exists(dir)) return texts;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".txt") continue;
    std::ifstream in(e.path());
    std::string line, *text = nullptr;
    auto close = [&] {
      while (text && !text->empty() && text->back() == '\n') text->pop_back();
    };
    while (std::getline(in, line)) {
      if (line.rfind("##", 0) == 0) continue;
      if (line.rfind("MSG ", 0) == 0 || line.rfind("VARIANTS", 0) == 0) {
        close();
        text = nullptr;
        // "MSG 12" opens an entry; "MSG 12 x" has a second space and leaves text null, so its
        // lines are skipped.
        if (line.rfind("MSG ", 0) == 0 && line.find(' ', 4) == std::string::npos) text = &texts[std::stoi(line.substr(4))];
        continue;
      }
      if (!text) continue;
      // Blank lines before the text are dropped; later ones stay unless close() finds them at the
      // end.
      if (!text->empty() || !line.empty()) *text += message_source_line(line) + "\n";
    }
    // No header follows the last entry of a file, so it is trimmed here.
    close();
  }
  return texts;
}

}  // namespace zq
