// What IMPORT's readers of card images and defined fields share with the
// module: a field's text made into an answer, the definition file's
// fields, a case's values and the delimited fields of a line.
#pragma once

#include <functional>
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
// Adds an answer to a question's answer in a case's answers, with its end
// mark; level above 0 puts that loop level's separator before it (a pass
// after the first of that loop).
void import_add(std::vector<std::string>& answers, int q, const std::string& answer, int level);

// The walk of formats 2 and 3 over questions in order: the questions of a
// loop are taken once for each code of its first question, iteration
// after iteration, loops inside it the same way in each. `take` gets each
// question with its iteration path (passes from 0, outermost first) and
// returns false to stop the walk.
struct ImportWalk {
  std::vector<int> order;
  std::vector<std::vector<int>> loops;  // the loops that hold each question, outermost first
};
ImportWalk import_walk_of(const std::vector<int>& order);
bool import_walk(const ImportWalk& w, const std::function<bool(int, const std::vector<int>&)>& take);
// The loop level whose separator goes before an answer of a path: its
// last pass that is not the first (0: none).
int import_level(const std::vector<int>& path);
// A question's answer from a field in the walk: a loop's counter question
// (attribute S) takes the number of its pass.
std::string import_walk_answer(int q, const std::string& text, bool replace, const std::vector<int>& path);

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
