// The lines of an old card-image specification in the current line form
// (the import's reader; import.h is the import itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class ImportReader {
 public:
  // The cards in order; the buffer's number width and the separator of the
  // parts of "/" lines.
  ImportReader(std::vector<std::string> cards, int width, uint8_t separator)
      : cards_(std::move(cards)), width_(width), separator_(static_cast<char>(separator)) {}

  // The next line, converted and re-laid (empty lines are lines too: the
  // caller skips them); false when the cards are exhausted or the end line
  // has been taken.
  bool next(std::string& line);

  // One logical line: a card and its continuation cards joined; false at the end.
  bool logical_line(std::string& line);
  // The conversion of a logical line by its first character; relay is
  // cleared for lines that keep their columns.
  std::string convert(std::string line, bool& relay, bool& last);
  // '<' references to inline number lists become insert groups.
  std::string inline_references(const std::string& line);

 private:
  std::vector<std::string> cards_;
  size_t next_card_ = 0;
  int width_ = 3;
  char separator_ = '\xFE';
  bool ended_ = false;
};

}  // namespace zq
