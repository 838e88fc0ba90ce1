// A fixed set of answers for the filter language's tests, the two operator
// sets they run under, and the translation of a filter written with the
// installation's default characters into another set.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "casedata/filter/filter.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "tests/support/error_of.h"

namespace zq::test {

// The default characters (DEFAULT.SRF) and a second set that gives most of
// the same characters other roles.
inline FilterOps default_ops() {
  FilterOps o;
  const char chars[] = ",&~!@$>=<%;#`_";
  for (int n = kFilterOpFirst; n <= kFilterOpLast; ++n) filter_op_set(o, n, chars[n - kFilterOpFirst]);
  return o;
}
inline FilterOps other_ops() {
  FilterOps o;
  const char chars[] = "&,!~$@<%>=#;_+";
  for (int n = kFilterOpFirst; n <= kFilterOpLast; ++n) filter_op_set(o, n, chars[n - kFilterOpFirst]);
  return o;
}

// A filter written with the default characters, in the characters of ops
// (quoted texts are left as they are).
inline std::string in_ops(const std::string& filter, const FilterOps& ops) {
  FilterOps from = default_ops();
  std::string out;
  bool quoted = false;
  for (char c : filter) {
    if (c == '"') quoted = !quoted;
    char t = c;
    for (int n = kFilterOpFirst; !quoted && n <= kFilterOpLast; ++n)
      if (filter_op(from, n) == c) t = filter_op(ops, n);
    out += t;
  }
  return out;
}

// The answers by question number, and how often each was read.
struct AnswerTable {
  std::map<int, std::string> answers;
  std::map<int, int> reads;
};
inline AnswerTable& answer_table() {
  static AnswerTable t;
  return t;
}
inline std::string_view table_answer(int qn) {
  AnswerTable& t = answer_table();
  ++t.reads[qn];
  auto it = t.answers.find(qn);
  return it == t.answers.end() ? std::string_view{} : std::string_view(it->second);
}

class FilterFixture : public ::testing::Test, protected ErrorNumbers {
 protected:
  void SetUp() override {
    rt_config_reset();
    errors_reset();
    errors_state().throw_for_tests = true;
    code_chars_reset();
    answers_reset();
    filter_reset();
    filter_ops_use(default_ops());
    answer_table() = AnswerTable{};
    answers_state().source.answer = table_answer;
  }
  void TearDown() override {
    answers_reset();
    filter_reset();
    code_chars_reset();
    errors_reset();
    rt_config_reset();
  }
  static void answer(int qn, std::string text) { answer_table().answers[qn] = std::move(text); }
};

}  // namespace zq::test
