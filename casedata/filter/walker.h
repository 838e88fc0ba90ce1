// The one walker over the filter grammar (filter.h) that the evaluator, the
// syntax check and the compiler share: evaluating, it reads the answers and
// decides each part that the short-circuit leaves to it; checking, it
// reports the first fault, hands each question to the reference routine and
// each element to the printer, and, compiling, each part it reads to the
// builder (program.h). Code outside the filter folder uses filter.h only.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "casedata/filter/filter.h"

namespace zq::filter_detail {

struct Builder;

struct Walker {
  std::string_view text;
  const FilterOps& ops;
  bool checking = false;  // the syntax check (else evaluation)
  // The check's reference routine and printer.
  int max_question = 0;
  FilterRefRoutine routine = nullptr;
  int ref_value = 0;
  // The check's code routine, and minus the position of the first code it
  // refused (0 none).
  FilterCodeRoutine codes = nullptr;
  int code_refused = 0;
  const FilterPrinter* printer = nullptr;

  size_t pos = 0;     // 0-based
  int depth = 0;
  int error = 0;      // 1-based position of the first fault; negative: a question too high
  const char* why = "";
  // Matched parts in progress: the iteration of each level.
  int levels = 0;
  int iteration[kMatchLevels];  // set before it is read
  // What the evaluation leaves.
  int u_count = 0;
  std::vector<int> top_matches;
  int match_count[kMatchLevels];  // set, all of it, once a matched part is evaluated
  bool matched = false;           // a matched part was evaluated
  int facility_from = 0, facility_to = 0;
  // Questions met while collecting a matched part's group.
  std::vector<int>* collect = nullptr;
  // The sample record that 'T' terms and question 0 read, when there is one,
  // and the value of it that the term being evaluated reads.
  const SmsRecordFacts* sms = nullptr;
  std::string record_value;
  // Checking a text to compile it: what it reads goes here (program.h).
  Builder* build = nullptr;

  Walker(std::string_view t, const FilterOps& o, bool check) : text(t), ops(o), checking(check) {}

  // A matched part at `level` found `count` matches.
  void counted(int level, int count) {
    if (!matched) std::fill(std::begin(match_count), std::end(match_count), 0);
    matched = true;
    match_count[level] = count;
  }

  // The whole text: its value; false (with error set) when it is not well
  // formed or cannot be evaluated.
  bool run(bool& value);
};

// The field of question qn as the terms read it (mapped, and cut to the
// iteration of each matched part in progress).
std::string_view term_field(const Walker& w, int qn);

// The value of a sample record that stands for question qn in a 'T' term
// (or for question 0).
bool sms_record_value(const SmsRecordFacts& record, int qn, std::string& out);

}  // namespace zq::filter_detail
