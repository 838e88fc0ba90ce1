// Printer initialisation files: control codes written as bit patterns.
#include "runtime/core/errors.h"
#include "runtime/files/channels.h"
#include "runtime/files/paths.h"
#include "runtime/net/print.h"

namespace zq {

namespace {

// One quoted part: groups of eight '0' and '1', most significant bit first.
bool bit_groups(std::string_view part, std::string* out) {
  // An empty quoted part passes and adds nothing, while "0100000101000010" adds the two bytes 65
  // and 66. Groups before a bad one are already in out when this returns false, so the caller has
  // to give up the whole result.
  if (part.size() % 8 != 0) return false;
  for (size_t g = 0; g < part.size(); g += 8) {
    unsigned byte = 0;
    for (size_t i = g; i < g + 8; ++i) {
      if (part[i] != '0' && part[i] != '1') return false;
      byte = byte << 1 | static_cast<unsigned>(part[i] - '0');
    }
    *out += static_cast<char>(byte);
  }
  return true;
}

// Alternates between plain text, copied as it stands, and quoted bits: A"00001101"B gives A, byte
// 13, B. A quote that is never closed reaches to the end of the line.
bool decode_line(std::string_view line, std::string* out) {
  while (!line.empty()) {
    size_t q = line.find('"');
    out->append(line.substr(0, q));
    if (q == std::string_view::npos) return true;
    size_t end = line.find('"', q + 1);
    if (!bit_groups(line.substr(q + 1, end == std::string_view::npos ? end : end - q - 1), out)) return false;
    line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
  }
  return true;
}

}  // namespace

std::string init_file_bytes(std::string_view name) {
  if (!file_exists_text(name)) fatal_error(kErrPrinterInitMissing, name);
  int ch = OPEN(vec_copy(name), 'I', 0);
  std::string bytes;
  for (int number = 1;; ++number) {
    std::string line = vec_take(line_input(ch));
    // Both tests are needed: a blank line inside the file must not end the loop.
    if (line.empty() && AT_EOF(ch)) break;
    if (!decode_line(line, &bytes)) {
      // The loop is left through the error here, so the CLOSE below is not reached.
      CLOSE(ch);
      fatal_error(kErrPrinterInitLine, name, number);
    }
  }
  CLOSE(ch);
  return bytes;
}

}  // namespace zq
