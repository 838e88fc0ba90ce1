// The questionnaire compiler and the loader on generated specifications of
// N questions with 20 codes each (a question line, a text line, the codes):
// seconds per 1,000 specification lines for the compilation and the
// loader's time per question (the load at the interview's level and every
// question's record read), at 200 and 2,000 questions, and how each grows
// with the specification (per line and per question: 1.00 is linear). The
// baseline reads the same file whole and splits it into its lines (a vector
// of strings), interleaved with the compilations; the ratio is the
// compilation's time over that time at 2,000 questions. Beside them the
// same lines read through the edit buffers alone, as the compiler's reader
// takes them. Neither side syncs: the compiler's output is timed as written.
//
// 20,000 questions do not fit: question numbers have at most four digits, a
// specification's work file holds at most 53,248 lines, and a compiled
// questionnaire's records are numbered by 16-bit words.
//   bench_compile [rounds]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/demo_installation.h"
#include "casedata/install.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "spec/compiler/valques.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A line of number width 4: the type, field 1 right-justified, the text
// from field 11's column.
std::string line(char type, int number, const std::string& text) {
  std::string n = number > 0 ? std::to_string(number) : "";
  std::string l = std::string(1, type) + std::string(4 - n.size(), ' ') + n;
  l.resize(26, ' ');
  return l + text;
}

// The specification of n questions, and its number of lines.
int write_spec(const std::string& path, int n) {
  std::string text;
  int lines = 0;
  for (int q = 1; q <= n; ++q) {
    text += line('Q', q, "Question " + std::to_string(q) + ". A generated question") + "\n";
    text += "/How would you rate item " + std::to_string(q) + "?\n";
    lines += 2;
    for (int c = 1; c <= 20; ++c, ++lines) text += line('C', c, "Answer " + std::to_string(c) + " of twenty") + "\n";
  }
  FILE* f = std::fopen(path.c_str(), "w");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return lines;
}

int quiet(int, const std::vector<zq::MsgArg>&) { return -1; }

void open_job_files() {
  zq::JobState& j = zq::job_state();
  zq::job_file_open(zq::kKindQDT, 0, 1, "DEMO");
  zq::job_file_open(zq::kKindVQ, 0, 1, "DEMO");
  j.open_mask = 0x0008 | 0x0020;
}

struct Result {
  double compile = 0, read = 0, split = 0, load = 0;
};

// The baseline: the file read whole and split into its lines.
size_t read_and_split(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::exit(1);
  std::string bytes;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    size_t eol = bytes.find('\n', at);
    if (eol == std::string::npos) eol = bytes.size();
    lines.emplace_back(bytes, at, eol - at);
    at = eol + 1;
  }
  return lines.size();
}

// One round at one size: the compilation, the reading alone, the load.
Result round(const std::string& dir, int n) {
  Result r;
  write_spec(dir + "DEMO.SPC", n);
  open_job_files();
  auto t0 = Clock::now();
  int result = zq::valques_compile(zq::kListNone);
  r.compile = seconds_since(t0);
  zq::job_files_close();
  if (result != 0) {
    std::fprintf(stderr, "the compilation of %d questions failed (%d)\n", n, result);
    std::exit(1);
  }
  t0 = Clock::now();
  zq::edbuf_open("DEMO", zq::kSlotReader, zq::kFileQuestionnaire, zq::kOpenNoIndex);
  size_t bytes = 0;
  for (;;) {
    bytes += zq::edbuf_text().size();
    if (zq::edbuf_line_next() == 0) break;
  }
  (void)zq::edbuf_close(false);
  r.read = seconds_since(t0);
  t0 = Clock::now();
  if (read_and_split(dir + "DEMO.SPC") == 0) std::exit(1);
  r.split = seconds_since(t0);
  zq::job_file_open(zq::kKindVQ, 0, 0, "DEMO");
  t0 = Clock::now();
  zq::questionnaire_load(zq::kLoadInterview);
  for (int q = 1; q <= n; ++q) zq::load_qrec(q);
  r.load = seconds_since(t0);
  zq::job_file_close(zq::kKindVQ);
  if (bytes == 0) std::exit(1);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  std::string dir = zq::bench::demo_installation("compile");
  zq::set_setting_number(zq::kLayerInstall, zq::kSettingQuestionLimit.n, 9999);
  zq::set_setting_flag(zq::kLayerInstall, zq::kSettingFourDigitNumbers.n, 1);
  zq::settings_apply(3);
  zq::casedata_install();
  zq::compile_hooks().answer = quiet;

  const int sizes[] = {200, 2000};
  Result best[2];
  for (int k = 0; k < rounds; ++k)
    for (int s = 0; s < 2; ++s) {
      Result r = round(dir, sizes[s]);
      Result& b = best[s];
      if (k == 0 || r.compile < b.compile) b.compile = r.compile;
      if (k == 0 || r.read < b.read) b.read = r.read;
      if (k == 0 || r.split < b.split) b.split = r.split;
      if (k == 0 || r.load < b.load) b.load = r.load;
    }
  for (int s = 0; s < 2; ++s) {
    double lines = sizes[s] * 22.0;
    std::printf("%5d questions: compile %.2f us a line, read and split %.3f us a line, read through the edit buffers %.3f us a line, load %.2f us per question\n",
                sizes[s], best[s].compile / lines * 1e6, best[s].split / lines * 1e6, best[s].read / lines * 1e6,
                best[s].load / sizes[s] * 1e6);
  }
  double line_growth = (best[1].compile / (sizes[1] * 22.0)) / (best[0].compile / (sizes[0] * 22.0));
  double load_growth = (best[1].load / sizes[1]) / (best[0].load / sizes[0]);
  std::printf("growth from 200 to 2,000 questions: per line %.2f, per question loaded %.2f (1.00: linear)\n",
              line_growth, load_growth);
  std::printf("20,000 questions: beyond four-digit question numbers, a work file's 53,248 lines and 16-bit records\n");
  std::printf("ratio: %.2f (ours / baseline)\n", best[1].compile / best[1].split);
  fs::remove_all(dir);
  return 0;
}
