// What IMPORT's readers of card images and defined fields share with the
// module: a field's text made into an answer, the definition file's
// fields, a case's values and the delimited fields of a line.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace zq {

// The columns a question takes on a card: its text's width, or its codes'
// digits (times its mentions; one column per code when it has none).
int import_width(int q);
// The answer a question takes from a field's text (without its end mark):
// an empty text is a blank, or with `replace` the no-answer code.
std::string import_answer(int q, const std::string& text, bool replace);
// Adds an answer (pass 0 the first of a loop's passes) to a question's
// answer in a case's answers, with its end mark.
void import_add(std::vector<std::string>& answers, int q, const std::string& answer, int pass);

// A field of a definition file: its line of the case (from 1), start
// column and width, or a constant.
struct DefinedField {
  int line = 1, start = 1, width = 1;
  std::string constant;
  bool is_constant = false;
};
struct Definition {
  int lines = 1;  // input lines a case
  std::vector<DefinedField> fields;
};
// Reads a definition file: false when it cannot be read (fault_line 0)
// or holds more than `most` fields (fault_line: the line of the one too
// many).
bool definition_read(const std::string& path, int most, Definition& d, int& fault_line);
// The values of the next case's fields: 1 read, 0 the end of the input,
// -1 the input ends inside the case.
int defined_case(std::istream& in, const Definition& d, std::vector<std::string>& values);

// A line's delimited fields: separated by blanks or a comma (blanks
// around a comma, and runs of blanks, are one separator; two commas with
// only blanks between them give an empty field); a field in double quotes
// may hold both. `unclosed` when a quote has no partner.
std::vector<std::string> delimited_fields(const std::string& line, bool& unclosed);

}  // namespace zq
