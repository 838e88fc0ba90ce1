// The codes of value-coded constructed questions (construct.h): read from
// the code labels of the compiled questionnaire, looked up by a computed
// value, mask or text, and the code entries that ANALYSE rewrites.
#pragma once

#include <string>
#include <vector>

#include "tab/construct/construct.h"

namespace zq {

// One code entry of a question: where it is in the compiled questionnaire
// and its columns as a code line ("C", the number, fields 2 .. 10, the
// label from field 11).
struct CodeEntry {
  int code = 0;
  uint32_t record = 0;   // the record of its code block
  int field = 0;         // its place among the record's entries
  std::string line;
};
// The code entries of the question in the question buffer, in code order.
std::vector<CodeEntry> code_entries();

// The question's value codes from its labels (load_qrec of it first; the
// source question's value texts give a pattern template).
void value_codes_read(ConstructedQuestion& c);

// The value texts ('V' items) of question q, joined.
std::string value_texts(int q);

}  // namespace zq
