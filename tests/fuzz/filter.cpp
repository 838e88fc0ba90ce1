// Fuzzes the filter language: the input's first bytes are the answers of
// questions 1 to 9 (each ended by a zero byte), the rest a filter. The
// filter is checked, printed in words and evaluated twice, through its
// compiled form and by the walker alone: the two must agree in everything
// an evaluation leaves. The one run-time error a filter may raise is that
// of a value list that is not closed (182); no other error and no
// exception may leave it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "casedata/filter/filter.h"
#include "runtime/core/error_numbers.h"
#include "runtime/core/errors.h"

namespace {

std::vector<std::string> g_answers;

std::string_view answer(int qn) {
  return qn >= 1 && static_cast<size_t>(qn) <= g_answers.size() ? std::string_view(g_answers[static_cast<size_t>(qn - 1)])
                                                               : std::string_view{};
}

struct Outcome {
  int returned = 0, error = 0, result = 0, u_count = 0, facility_from = 0, facility_to = 0;
  std::vector<int> matches;
  bool operator==(const Outcome&) const = default;
};

Outcome evaluate(std::string_view filter, bool walker) {
  zq::FilterState& s = zq::filter_state();
  s.walker_only = walker;
  s.facility_from = s.facility_to = 0;
  Outcome o;
  try {
    o.returned = zq::filter_eval(filter);
  } catch (const zq::RunTimeError& e) {
    if (e.number != zq::kErrValueListNotClosed) __builtin_trap();
    o.error = e.number;
  }
  o.result = s.global_result;
  o.u_count = s.u_count;
  o.facility_from = s.facility_from;
  o.facility_to = s.facility_to;
  o.matches = s.matches;
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zq::errors_state().throw_for_tests = true;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  g_answers.clear();
  while (g_answers.size() < 9) {
    size_t zero = in.find('\0');
    if (zero == std::string_view::npos) break;
    g_answers.emplace_back(in.substr(0, zero));
    in.remove_prefix(zero + 1);
  }
  if (in.size() > 4000) in = in.substr(0, 4000);
  zq::FilterOps ops;
  const char chars[] = ",&~!@$>=<%;#`_";
  for (int n = zq::kFilterOpFirst; n <= zq::kFilterOpLast; ++n) zq::filter_op_set(ops, n, chars[n - zq::kFilterOpFirst]);
  zq::filter_ops_use(ops);
  zq::answers_state().source.answer = answer;
  zq::filter_check(in, 0);
  zq::filter_check(in, 5);
  zq::filter_words(in);
  Outcome walker = evaluate(in, true);
  Outcome compiled = evaluate(in, false);
  Outcome kept = evaluate(in, false);
  if (!(walker == compiled) || !(walker == kept)) __builtin_trap();
  zq::filter_reset();
  zq::answers_reset();
  zq::code_chars_reset();
  return 0;
}
