// The one walker over the filter grammar (filter.h) that the evaluator and
// the syntax check share: evaluating, it reads the answers and decides each
// part that the short-circuit leaves to it; checking, it reports the first
// fault, hands each question to the reference routine and each element to
// the printer. Code outside the filter folder uses filter.h only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "casedata/filter/filter.h"

namespace zq::filter_detail {

struct Walker {
  std::string_view text;
  const FilterOps& ops;
  bool checking = false;  // the syntax check (else evaluation)
  // The check's reference routine and printer.
  int max_question = 0;
  FilterRefRoutine routine = nullptr;
  int ref_value = 0;
  const FilterPrinter* printer = nullptr;

  size_t pos = 0;     // 0-based
  int depth = 0;
  int error = 0;      // 1-based position of the first fault; negative: a question too high
  std::string why;
  // Matched parts in progress: the iteration of each level.
  int levels = 0;
  int iteration[kMatchLevels] = {};
  // What the evaluation leaves.
  int u_count = 0;
  std::vector<int> top_matches;
  int match_count[kMatchLevels] = {};
  int facility_from = 0, facility_to = 0;
  // Questions met while collecting a matched part's group.
  std::vector<int>* collect = nullptr;
  // The sample record that 'T' terms and question 0 read, when there is one.
  const SmsRecordFacts* sms = nullptr;

  Walker(std::string_view t, const FilterOps& o, bool check) : text(t), ops(o), checking(check) {}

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
