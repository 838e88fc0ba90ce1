// ANALYSE: the code lists of value-coded constructed questions (letter R)
// from the data. The construction lines of each are evaluated for every
// case of the job's data file (or of a job list's data files); the distinct
// values are collected with their counts, then written as the codes of the
// question's labels in the compiled questionnaire, each label marked 'U'
// (updated): for a numeric question each code the upper bound of a group
// of values (with the letter F "low TO high"; the group size is field 9 of
// the first code's label, 0 to spread the values over the codes), for a
// mask question (letter S) the codes of one mask, for a pattern question
// one key in alphabetic order. Codes beyond the values take the last
// group's label, so that no old code is left standing. With the update
// flag the labels go into the questionnaire's text too (through its edit
// buffer); an output specification lists each code's mean value.
//
// With printing on (setting 145) a listing gives each question's values
// with their counts and, for numeric questions, the mean, the standard
// deviation and the standard error. Counts are 32-bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tab/construct/construct.h"

namespace zq {

struct ModuleCall;

struct AnalysedQuestion {
  ConstructedQuestion c;
  double low = 0, high = 1e10;      // the values allowed (first and last label)
  std::vector<double> values;       // distinct values, in order of first occurrence
  std::vector<uint64_t> masks;
  std::vector<std::string> keys;
  std::vector<int32_t> counts;
  int32_t value_count = 0;
  // What was written: the statistics of a numeric question, the labels.
  int32_t n = 0;
  double mean = 0, sd = 0, se = 0;
  std::vector<std::string> labels;
};

struct AnalyseState {
  std::vector<AnalysedQuestion> questions;
  long cases = 0;
  bool update = false;
  std::string output;               // the output specification's name
  std::string listing;              // what was printed
};
AnalyseState& analyse_state();
void analyse_reset();

// The set-up step (dialog, job list, the questions): false when nothing
// is to be done; then the main step (after a set-up that succeeded); the
// module runs both.
bool analyse_prepare();
int ANALYSE(ModuleCall& call);
int analyse_module(ModuleCall& call);

// One value of a question collected (the tolerance of the line's field 5,
// else a ratio within 7e-7).
void analyse_value_store(AnalysedQuestion& a, const ConstructionLine& line, double v);

}  // namespace zq
