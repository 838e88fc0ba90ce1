// Damage made to a sample file from a short text description, for the
// tests of the repairs: one change a line, applied to the file's bytes
// (no locks, no record layer), so that a test can make any damage.
//
//   link <record> <level> <to>     a node's forward link at a level
//   chain <record> <to>            a physical record's link at +2
//   type <record> <type>           a physical record's type word
//   key <record> <key>             a node's key
//   list <record> <list>           a node's list byte
//   depth <record> <depth>         a node's depth
//   word <record> <offset> <v>     a word at a physical record's offset
//   long <record> <offset> <v>     a long there
//   head <sub-sample record> <list> <record>   a list head
//   random <record> <seed>         the record filled with random bytes
//   records <n>                    the file cut to n records
// Lines beginning with '#' and empty lines are skipped.
#pragma once

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "runtime/core/bytes.h"
#include "sample/files/smsfile.h"
#include "sample/files/subsample.h"
#include "tests/support/temp_dir.h"

namespace zq::test {

// The description applied to the file: empty, or the line that is wrong.
inline std::string sms_damage(const std::string& path, const std::string& description, size_t length = 256) {
  std::string bytes = read_file(path);
  std::istringstream lines(description);
  std::string line;
  auto put = [&](uint32_t r, size_t off, int width, uint32_t v) {
    size_t at = static_cast<size_t>(r - 1) * length + off;
    if (at + static_cast<size_t>(width) > bytes.size()) bytes.resize(at + static_cast<size_t>(width), '\0');
    le_put_uint(bytes.data(), at, width, v);
  };
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    uint32_t a = 0, b = 0, c = 0;
    in >> a >> b >> c;
    if (in.fail() && !in.eof()) return line;
    size_t node = kSmsHead;
    if (word == "link") put(a, node + kRecLinks + 4 * b, 4, c);
    else if (word == "chain") put(a, 2, 4, b);
    else if (word == "type") put(a, 0, 2, b);
    else if (word == "key") put(a, node + kRecKey, 4, b);
    else if (word == "list") put(a, node + kRecList, 1, b);
    else if (word == "depth") put(a, node + kRecDepth, 2, b);
    else if (word == "word") put(a, b, 2, c);
    else if (word == "long") put(a, b, 4, c);
    else if (word == "head") put(a, static_cast<size_t>(kSubHeads + 4 * static_cast<int>(b)), 4, c);
    else if (word == "records") bytes.resize(static_cast<size_t>(a) * length);
    else if (word == "random") {
      std::mt19937 gen(b);
      for (size_t k = 0; k < length; ++k) put(a, k, 1, gen() & 0xFF);
    } else {
      return line;
    }
  }
  write_file(path, bytes);
  return {};
}

}  // namespace zq::test
