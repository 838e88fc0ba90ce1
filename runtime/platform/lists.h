// Small searches and splits that several layers share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/strings/vstore.h"

namespace zq {

// The 1-based position of the first '|' directly followed by c; 0 when none.
int marker_find_text(std::string_view text, char c);
int marker_find(StringVector text, char c);  // a temporary is released

// The pieces of a text between separators, empty ones included ("a,,b"
// gives "a", "" and "b"; "" gives one empty piece).
std::vector<std::string> split_at(std::string_view text, char separator);

// list[0] room (on return: the value's position), list[1] the value sought,
// list[2] the count, list[3..] the values. A value already counted sets
// list[0] to its 1-based position; otherwise list[0] goes down by 1 and the
// value is appended while room was left (list[0] above 1). Returns the value.
int16_t word_list_find_or_add(int16_t* list);

}  // namespace zq
