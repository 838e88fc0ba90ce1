// Renumbering the lines of a specification: question numbers mapped through
// every field and text that refers to a question (the fixed number fields,
// display texts, filters, number lists and sequence groups), the codes of
// each question numbered again, and the numbers of a range shifted. These
// work on one line's text; the editor's command (editor_renumber.cpp)
// walks the lines, asks and stores.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq {

// What renumbering asks of the layers above it.
struct RenumberHooks {
  // The question numbers a filter refers to: the offset (from 0) of each
  // number's first digit in the text. Filled by the case data subsystem's
  // install (its filter scanner); null: the numbers of filters stay.
  std::vector<size_t> (*filter_refs)(std::string_view filter) = nullptr;
};
RenumberHooks& renumber_hooks();

// Question numbers old to new.
struct RenumberMap {
  std::vector<std::pair<int, int>> pairs;
  int find(int old) const;  // -1 when not mapped
};

// What renumbering a line needs beside the mapping.
struct RenumberForm {
  int width = 3;            // the number width of the lines
  char terminator = ';';    // the end of a filter inside a field
  char separator = '\xFE';  // between the parts of "/" lines
};

// Modes 1 and 4: the line with its question references mapped; with own,
// a question line's own number (fields 1) is mapped too.
std::string renumber_references(std::string_view line, const RenumberMap& m, const RenumberForm& f, bool own);

// ---- Number sequences ----
// The values of a sequence ("1/5,7,10/20/5/2": start, end, step, repeats);
// empty when the text does not read as one.
std::vector<int> sequence_values(std::string_view text);
// Values written as a sequence: runs with one step joined as start/end,
// with "/" and the step when it is not 1.
std::string sequence_text(const std::vector<int>& values);

// ---- Mode 2: the codes of each question numbered again ----
struct CodeCounter {
  int first = 1;       // the first code of every question after the first
  int next = 1;        // the next code
  bool coded = false;  // a code line was met since the last question line
};
// The line with its code renumbered (the counter moves on).
std::string renumber_codes(std::string_view line, CodeCounter& c, int width);

// ---- Mode 3: the numbers of a range shifted ----
struct ShiftRange {
  int low = 0, high = 0, offset = 0;
  // Line types and their fields, "" for every one: "Q1/3J5A7" names fields
  // 1 to 3 of Q lines, 5 of J lines and field 7 of every type.
  std::string fields;
};
// Parses the list of line types and fields: false when it does not read.
bool shift_fields_valid(std::string_view list);
// A number of a line in the range: where it stands and its field.
struct ShiftHit {
  size_t at = 0, length = 0;  // bytes of its digits (of its group's content for a sequence group)
  int field = 0;
  bool group = false;         // a sequence group
  bool in_place = false;      // written in place within the span of fields first..last
  int first = 0, last = 0;
};
// The line's numbers in the range, in order.
std::vector<ShiftHit> shift_hits(std::string_view line, const ShiftRange& r, int width);
// The line with one hit shifted by the range's offset.
std::string shift_apply(std::string_view line, const ShiftHit& h, const ShiftRange& r, int width);

}  // namespace zq
