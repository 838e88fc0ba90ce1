// TABWEIGHT: factors for the codes of weight variables, fitted so that the
// weighted cases of each weighting table meet their targets (iterative
// proportional fitting, raking), written into the compiled table
// specification (where the tabulation reads a code's factor) and, when
// asked, into the table specification's text; and, when a weighting table
// names a weight question, each case's weight written as that question's
// answer.
//
// The definitions stand in the compiled table specification before its
// first table:
//   W  a weight variable: field 1 its question, field 2 its target kind
//      ('%' per cent of the table's cases, 'T' counts), field 3 a second
//      question (0: the same)
//   blank  a code's target: field 1 the code, from column 5W+2 the factor
//      (written by TABWEIGHT) then 'T' and the target
//   L with 'T' in field 2  a weighting table: field 7 the weight question
//      (0 none), field 9 the base-weight question (0 none), from column
//      5W+2 its variables joined by ',' (a "/" record goes on with them)
// Every pass multiplies the cells by the ratios it finds, the last one too,
// so that n passes and then k further passes fit exactly as n + k passes
// at once. Cells are counted in 64 bits and a table too large for the
// memory budget (setting 310) is refused with message 810.
//
// In pass two only the weight answer of a case changes; a case another
// station holds is passed over and reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct ModuleCall;

struct WeightVariable {
  int question = 0, second = 0;
  char kind = 'T';
  int first = 0;            // its first code position
  int range = 0;            // its highest code (code 0 included below it)
  double total = 0;         // the sum of its targets
};

struct CodePosition {
  double target = 0;
  std::string target_text;  // the target as written (20 characters at most)
  uint32_t record = 0;      // its record in the compiled table specification (0 none)
  double count = 0;         // the cases of pass one
  double factor = 1;
  double ratio = 0;
};

struct WeightTable {
  int weight_question = 0, base_question = 0;
  std::vector<int> variables;      // indexes of the variables
  std::vector<int64_t> strides;
  double total = 0;
  std::vector<double> cells;
};

struct TabweightState {
  std::vector<WeightVariable> variables;
  std::vector<CodePosition> positions;
  std::vector<WeightTable> tables;
  std::vector<std::string> records;  // the compiled table specification
  bool update = false;
  bool write_weights = false;
  long cases = 0, weighted = 0, held = 0;
  int passes = 0;                    // the passes run so far
  std::string path;
};
TabweightState& tabweight_state();
void tabweight_reset();

int TABWEIGHT(ModuleCall& call);

// The steps, for the tests: the definitions read from the records (false,
// said, when they are bad); a case counted into the tables; `passes` more
// passes of the fit (the listing and the factor records with the last);
// the checks of the targets before the fit (false, said, when it cannot go
// on).
bool tabweight_defs_read();
void tabweight_case_add(const std::vector<std::string>& answers);
bool tabweight_targets_check();
void tabweight_passes(int passes, bool last);
// The weight answer of a case (pass two).
std::string tabweight_case_weight(const WeightTable& t, const std::vector<std::string>& answers);

}  // namespace zq
