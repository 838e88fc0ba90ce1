// HOLECOUNT: table lines for a frequency count of the questionnaire's
// questions, written into the job's table specification (before its end
// line) through its edit buffer, from which VALTAB then compiles them. One
// T line per question chosen, across the total ("H"), or one per question
// and banner question, the banner across. A question inside loops gets a
// matched filter that walks the passes of its loops (so that its codes are
// paired with the loop's first question pass by pass), with a sequence
// group over the codes of each outer loop's first question, so that each
// of its codes gets a table of its own.
//
// The dialog: the ask-order flag (the numbers are ask positions), the
// questions (ranges and numbers; empty: all), the banner questions, the
// type classes (1 coded, 2 numbers N U n, 3 A, 4 a, 5 dates D d S, 6 T;
// empty: all) and the groups excluded (a range, a question, or flag
// letters of "MUFCRSELPXKTGQVB" that a question must all have; "S,ET"
// offered).
#pragma once

#include <string>
#include <vector>

namespace zq {

struct ModuleCall;

struct HolecountChoice {
  bool ask_order = false;
  std::string questions, banners, types, excluded = "S,ET";
};

int HOLECOUNT(ModuleCall& call);
// The T lines for a choice (the compiled questionnaire loaded).
std::vector<std::string> holecount_generate(const HolecountChoice& c);
bool holecount_type_ok(int question, const std::string& types);
bool holecount_selected(int question, const std::string& types, const std::string& excluded);

}  // namespace zq
