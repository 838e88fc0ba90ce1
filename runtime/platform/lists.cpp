/*
 * Plain scans over texts and a counted word array, none of which keeps state between calls.
 */
#include "runtime/platform/lists.h"

namespace zq {

int marker_find_text(std::string_view text, char c) {
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '|' && text[i + 1] == c) return static_cast<int>(i + 1);
  return 0;
}

std::vector<std::string> split_at(std::string_view text, char separator) {
  std::vector<std::string> out;
  size_t i = 0;
  // Using <= lets a separator at the end yield a last empty piece: "a," gives "a" and "".
  while (i <= text.size()) {
    size_t j = text.find(separator, i);
    if (j == std::string_view::npos) j = text.size();
    out.emplace_back(text.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

int16_t word_list_find_or_add(int16_t* list) {
  int16_t value = list[1];
  for (int16_t i = 0; i < list[2]; ++i) {
    if (list[3 + i] == value) {
      list[0] = static_cast<int16_t>(i + 1);
      return value;
    }
  }
  // Appending with no room left (list[0] at 1 or below) would write past
  // the list's end.
  int16_t room = list[0]--;
  // With room 1, list[0] drops to 0 and nothing is stored.
  if (room > 1) list[3 + list[2]++] = value;
  return value;
}

}  // namespace zq
