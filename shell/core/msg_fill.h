// A message's first line with its numbered places filled: "%1" to "%9" take
// the values given, in order; a place with no value given is left empty.
// The reports (STATS, FIX) build their lines this way from message texts.
#pragma once

#include <initializer_list>
#include <string>

namespace zq {

std::string msg_fill(int msg, std::initializer_list<std::string> args);

}  // namespace zq
