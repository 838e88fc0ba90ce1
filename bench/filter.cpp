// A filter of ten terms evaluated over 10,000, 100,000 and 1,000,000 sets
// of answers, against the same condition written directly in C++ over the
// same answers (the numbers read out of each answer string as the
// evaluator reads them, no text read at all). The two take turns, five
// rounds of each at every N, and the best round of each is kept, so that
// a busy machine's pauses fall on neither side alone. Prints nanoseconds
// per evaluation for both; the ratio is at the largest N.
//   bench_filter [largest N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "casedata/filter/filter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSets = 1000;       // distinct answer sets, taken in turn
constexpr int kQuestions = 10;

std::vector<std::vector<std::string>> g_sets;
const std::vector<std::string>* g_current = nullptr;

std::string_view answer(int qn) {
  return qn >= 1 && qn <= kQuestions ? std::string_view((*g_current)[static_cast<size_t>(qn - 1)]) : std::string_view{};
}

// Ten terms: multiple answers, ranges, comparisons, counts, a text, NOT and
// a group, with AND and OR.
const char* kFilter = "1(3,5)&2(1~4)&!3(9),(4(>6)&5A(>=2))&6(\"yes\")&(7(2),8(<3))&9S(>1),10(7)";

bool has(std::string_view f, int32_t lo, int32_t hi) {
  zq::AnswerCursor c{f};
  zq::AnswerNumber n;
  while (zq::answer_next_number(c, n))
    if (n.value >= lo && n.value <= hi) return true;
  return false;
}
bool has_above(std::string_view f, int32_t v) {
  zq::AnswerCursor c{f};
  zq::AnswerNumber n;
  while (zq::answer_next_number(c, n))
    if (n.value > v) return true;
  return false;
}
bool has_below(std::string_view f, int32_t v) {
  zq::AnswerCursor c{f};
  zq::AnswerNumber n;
  while (zq::answer_next_number(c, n))
    if (n.value < v) return true;
  return false;
}
// The same condition by hand.
bool direct() {
  auto a = [](int q) { return answer(q); };
  bool t1 = (has(a(1), 3, 3) || has(a(1), 5, 5)) && has(a(2), 1, 4) && !has(a(3), 9, 9);
  if (t1) return true;
  bool t2 = has_above(a(4), 6) && zq::answer_item_count(a(5)) >= 2 &&
            zq::answer_text_test(a(6), {zq::TextTestKind::Pattern, 0, "yes", false}) &&
            (has(a(7), 2, 2) || has_below(a(8), 3)) && a(9).size() > 1;
  return t2 || has(a(10), 7, 7);
}

void make_sets() {
  std::mt19937 random(99);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int s = 0; s < kSets; ++s) {
    std::vector<std::string> set;
    for (int q = 1; q <= kQuestions; ++q) {
      std::string a;
      int items = 1 + pick(3);
      for (int i = 0; i < items; ++i) a += (i ? "," : "") + std::to_string(1 + pick(9));
      if (q == 6 && pick(2)) a += "\"yes\"";
      set.push_back(a);
    }
    g_sets.push_back(set);
  }
}

double ns_per(long n, bool ours, long& hits) {
  auto t0 = Clock::now();
  for (long i = 0; i < n; ++i) {
    g_current = &g_sets[static_cast<size_t>(i % kSets)];
    hits += ours ? zq::filter_true(kFilter) : direct();
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / static_cast<double>(n);
}

}  // namespace

int main(int argc, char** argv) {
  long largest = argc > 1 ? std::atol(argv[1]) : 1000000;
  zq::FilterOps ops;
  const char chars[] = ",&~!@$>=<%;#`_";
  for (int n = zq::kFilterOpFirst; n <= zq::kFilterOpLast; ++n) zq::filter_op_set(ops, n, chars[n - zq::kFilterOpFirst]);
  zq::filter_ops_use(ops);
  zq::answers_state().source.answer = answer;
  make_sets();
  // Both must agree on every set.
  for (const auto& s : g_sets) {
    g_current = &s;
    if (zq::filter_true(kFilter) != direct()) {
      std::fprintf(stderr, "the filter and the direct code disagree\n");
      return 1;
    }
  }
  std::printf("filter: %s\n%12s %12s %12s\n", kFilter, "evaluations", "ours ns", "direct ns");
  double ours = 0, base = 0;
  long hits = 0;
  for (long n = 10000; n <= largest; n *= 10) {
    for (int round = 0; round < 5; ++round) {
      double o = ns_per(n, true, hits), b = ns_per(n, false, hits);
      ours = round == 0 ? o : std::min(ours, o);
      base = round == 0 ? b : std::min(base, b);
    }
    std::printf("%12ld %12.1f %12.1f\n", n, ours, base);
  }
  std::printf("(%ld held)\n", hits);
  std::printf("ns per evaluation: %.1f\n", ours);
  std::printf("ratio: %.2f (ours / baseline)\n", ours / base);
  return 0;
}
