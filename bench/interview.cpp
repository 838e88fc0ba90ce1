// The interview engine answered by script: a generated questionnaire of N
// coded questions (three codes each) with a jump every ten questions and a
// loop of two questions repeated three times, interviewed case after case
// with the same answers. It prints the engine's time per question answered
// at 250 and 500 questions and how it grows with the path (1.00: the time
// per question stays the same however long the path; 2.00 would be a time
// that grows with the square of the path). The baseline evaluates the same
// jump conditions through the filter language alone, once per question
// answered, interleaved with the interviews; the ratio is the engine's time
// per question over that evaluation's at 500 questions.
//   bench_interview [cases]
#include <unistd.h>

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
// 3; questions 5 and 6 a loop that repeats while question 6 is 1.
std::vector<std::string> questionnaire(int n) {
  std::vector<std::string> lines;
  for (int k = 1; k <= n; ++k) {
    lines.push_back(q(k));
    for (int code = 1; code <= 3; ++code) lines.push_back(c(code));
  }
  for (int k = 10; k + 2 <= n; k += 10) lines.push_back(j(k + 1, k + 2, 0, std::to_string(k) + "(3)"));
  lines.push_back(r(5, 6, "6(1)"));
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
  zq::VqImage img = vq_from_lines(questionnaire(n));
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
  int cases = argc > 1 ? std::atoi(argv[1]) : 1000;
  std::string dir = zq::bench::demo_installation("interview");
  zq::casedata_install();

  const int sizes[] = {250, 500};
  Result best[2];
  for (int k = 0; k < 3; ++k)
    for (int s = 0; s < 2; ++s) {
      Result r = round(dir, sizes[s], cases / 3 + 1);
      Result& b = best[s];
      if (k == 0 || r.engine < b.engine) b.engine = r.engine, b.answered = r.answered;
      if (k == 0 || r.filter < b.filter) b.filter = r.filter;
    }
  double per[2];
  for (int s = 0; s < 2; ++s) {
    per[s] = best[s].engine / static_cast<double>(best[s].answered);
    std::printf("%d questions: %.2f us per question answered (%zu answered), the conditions alone %.2f us\n", sizes[s],
                per[s] * 1e6, best[s].answered, best[s].filter / static_cast<double>(best[s].answered) * 1e6);
  }
  std::printf("growth from 250 to 500 questions, per question answered: %.2f (1.00: flat, 2.00: the square of the path)\n",
              per[1] / per[0]);
  std::printf("ratio: %.2f (ours / baseline)\n", best[1].engine / best[1].filter);
  zq::job_files_close();
  fs::remove_all(dir);
  return 0;
}
