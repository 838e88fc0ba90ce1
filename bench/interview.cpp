// The interview engine answered by script: a generated questionnaire of N
// coded questions (three codes each) with a jump every ten questions and a
// loop of two questions repeated three times, interviewed case after case
// with the same answers, at N from 100 to 4,000. It prints the engine's
// time per question answered at each N; the baseline is that time at 100
// questions and ours the time at 4,000, so that the ratio says how much a
// step grows with the questionnaire (1.00: not at all). The conditions of
// the jumps evaluated through the filter language alone, once per question
// answered, are printed beside each for scale. The sizes take turns, three
// rounds of each, the best of each kept.
//   bench_interview [questions answered per round]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/demo_installation.h"
#include "casedata/filter/filter.h"
#include "casedata/install.h"
#include "interview/engine/script.h"
#include "interview/engine/state.h"
#include "runtime/core/rtconfig.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "tests/support/vq_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace zq::test;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// n questions; at every tenth a jump over the next one when it was answered
// 3; questions 5 and 6 a loop that repeats while question 6 is 1. Question
// numbers take four columns from 1,000 questions on.
int width_of(int n) { return n >= 1000 ? 4 : 3; }
std::vector<std::string> questionnaire(int n) {
  int w = width_of(n);
  std::vector<std::string> lines;
  for (int k = 1; k <= n; ++k) {
    lines.push_back(q(k, {}, {}, w));
    for (int code = 1; code <= 3; ++code) lines.push_back(c(code, "code", w));
  }
  for (int k = 10; k + 2 <= n; k += 10) lines.push_back(j(k + 1, k + 2, 0, std::to_string(k) + "(3)", ' ', ' ', w));
  lines.push_back(r(5, 6, "6(1)", w));
  return lines;
}

// The answers: 3 at every tenth question (its jump taken), 1 for the
// loop's question 6 twice (three iterations), 2 elsewhere.
std::vector<std::string> answers(int n) {
  std::vector<std::string> out;
  for (int k = 1; k <= n; ++k) {
    if (k == 5) {
      for (int it = 0; it < 3; ++it) out.push_back("2"), out.push_back(it < 2 ? "1" : "2");
      ++k;
      continue;
    }
    out.push_back(k % 10 == 0 ? "3" : "2");
    if (k % 10 == 0 && k + 2 <= n) ++k;  // the next one is jumped over
  }
  return out;
}

void write_vq(const std::string& dir, int n) {
  zq::job_file_close(zq::kKindVQ);
  zq::VqImage img = vq_from_lines(questionnaire(n), 80, width_of(n));
  FILE* f = std::fopen((dir + "DEMO.VQ").c_str(), "wb");
  std::fwrite(img.bytes().data(), 1, img.bytes().size(), f);
  std::fclose(f);
  zq::job_file_open(zq::kKindVQ, 0, 0, "DEMO");
}

struct Result {
  double engine = 0, filter = 0;
  size_t answered = 0;
};

Result round(const std::string& dir, int n, int cases) {
  Result r;
  write_vq(dir, n);
  zq::ScriptInput in;
  in.answers = answers(n);
  in.cases = cases;
  auto t0 = Clock::now();
  zq::ScriptRun out = zq::interview_script_run(in);
  r.engine = seconds_since(t0);
  if (!out.loaded || !out.ended) {
    std::fprintf(stderr, "the interview of %d questions did not end\n", n);
    std::exit(1);
  }
  r.answered = out.path.size() * static_cast<size_t>(cases);
  // The baseline: the jump conditions alone, once per question answered.
  t0 = Clock::now();
  int held = 0;
  for (int c = 0; c < cases; ++c)
    for (size_t k = 0; k < out.path.size(); ++k) held += zq::filter_true(std::to_string(10 + 10 * (k % 10)) + "(3)");
  r.filter = seconds_since(t0);
  if (held < 0) std::exit(1);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  long answered = argc > 1 ? std::atol(argv[1]) : 400000;
  std::string dir = zq::bench::demo_installation("interview");
  zq::casedata_install();

  const int sizes[] = {100, 250, 500, 1000, 2000, 4000};
  constexpr int kSizes = sizeof sizes / sizeof sizes[0];
  double engine[kSizes] = {}, conditions[kSizes] = {};  // the best seconds per question answered
  size_t answered_at[kSizes] = {};
  for (int k = 0; k < 3; ++k)
    for (int s = 0; s < kSizes; ++s) {
      // About the same number of questions answered at every size.
      int cases = static_cast<int>(std::max(1L, answered / sizes[s]));
      Result r = round(dir, sizes[s], cases);
      double e = r.engine / static_cast<double>(r.answered), f = r.filter / static_cast<double>(r.answered);
      if (k == 0 || e < engine[s]) engine[s] = e;
      if (k == 0 || f < conditions[s]) conditions[s] = f;
      answered_at[s] = r.answered;
    }
  for (int s = 0; s < kSizes; ++s)
    std::printf("%5d questions: %.3f us per question answered (%zu answered), the conditions alone %.3f us\n", sizes[s],
                engine[s] * 1e6, answered_at[s], conditions[s] * 1e6);
  std::printf("baseline: the step at 100 questions; ours: the step at 4,000\n");
  std::printf("ratio: %.2f (ours / baseline)\n", engine[kSizes - 1] / engine[0]);
  zq::job_files_close();
  fs::remove_all(dir);
  return 0;
}
