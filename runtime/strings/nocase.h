// Equality of two texts ignoring the case of ASCII letters (names of
// devices, variants and the like).
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace zq {

inline bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// True when s begins with prefix, ignoring the case of ASCII letters.
inline bool starts_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equal_nocase(s.substr(0, prefix.size()), prefix);
}

// The text with its ASCII letters in upper case.
inline std::string upper_ascii(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace zq
