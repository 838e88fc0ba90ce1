// The fields of a sample record's CATI_ section: the telephone number
// first, then the other texts, separated by ';'.
#pragma once

#include <string>
#include <string_view>

namespace zq {

constexpr char kCatiDelimiter = ';';

// Field n (from 1) of the text; empty when it has fewer fields.
std::string cati_field(std::string_view cati, int n);

}  // namespace zq
