// The questionnaire tools on a generated job: QUESPRINT into its file, the
// jump map's full report, SPGEN's flat copy and CVTEXT's conversion of a
// free text, each on 2,000 questions (ours) against ten runs of the same
// on the 200-question tenth (the baseline), interleaved round by round.
// Each question has a text and five codes, the third jumping two questions
// on, so that every tool has work of every kind; a tool that grows faster
// than its input shows a ratio above 1.
//   bench_spec_tools [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/demo_installation.h"
#include "casedata/install.h"
#include "interview/install.h"
#include "interview/jumpmap/jumpmap.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "spec/compiler/valques.h"
#include "spec/install.h"
#include "spec/questionnaire/loader.h"
#include "spec/tools/cvtext.h"
#include "spec/tools/quesprint.h"
#include "spec/tools/report_out.h"
#include "spec/tools/spgen.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void fail(const char* what, int n) {
  std::fprintf(stderr, "%s of %d questions failed\n", what, n);
  std::exit(1);
}

void write_text(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) std::exit(1);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A line of number width 4: the type, field 1 right-justified, the text
// from field 11's column.
std::string line(char type, int number, const std::string& text) {
  std::string n = number > 0 ? std::to_string(number) : "";
  std::string l = std::string(1, type) + std::string(4 - n.size(), ' ') + n;
  l.resize(26, ' ');
  return l + text;
}

std::string specification(int n) {
  std::string text;
  for (int q = 1; q <= n; ++q) {
    text += line('Q', q, "Item " + std::to_string(q) + ". A generated question") + "\n";
    text += "/How would you rate item " + std::to_string(q) + " on the whole?\n";
    for (int c = 1; c <= 5; ++c) {
      std::string code = "Answer " + std::to_string(c) + " of five";
      if (c == 3 && q + 2 <= n) code += ";J" + std::to_string(q + 2);
      text += line('C', c, code) + "\n";
    }
  }
  return text;
}

// The same questionnaire as CVTEXT's free text.
std::string free_text(int n) {
  std::string text;
  for (int q = 1; q <= n; ++q) {
    std::string name = "Q" + std::to_string(q);
    text += "QUESTION " + name + " Item " + std::to_string(q) + ". A generated question\n";
    text += "TEXT How would you rate item " + std::to_string(q) + " on the whole?\n";
    text += "1 Answer 1 of five\n";
    for (int c = 2; c <= 5; ++c) text += " Answer " + std::to_string(c) + " of five\n";
  }
  return text;
}

int quiet(int msg, const std::vector<zq::MsgArg>&) {
  if (std::getenv("ZQ_BENCH_SAY")) std::fprintf(stderr, "message %d\n", msg);
  return -1;
}

// The job's specification of n questions, compiled.
void prepare(const std::string& dir, int n) {
  write_text(dir + "DEMO.SPC", specification(n));
  write_text(dir + "FREE.TXT", free_text(n));
  zq::job_file_open(zq::kKindQDT, 0, 1, "DEMO");
  zq::job_file_open(zq::kKindVQ, 0, 1, "DEMO");
  zq::job_state().open_mask = static_cast<uint16_t>(zq::kFileQDT | zq::kFileVQ);
  int result = zq::valques_compile(zq::kListNone);
  zq::job_files_close();
  if (result != 0) fail("the compilation", n);
}

void quesprint(const std::string& dir, int n) {
  zq::job_file_open(zq::kKindVQ, 0, 0, "DEMO");
  zq::questionnaire_load(zq::kLoadPrint);
  zq::ReportOut out;
  out.open(zq::ReportDevice::kFile, dir + "DEMO.QR");
  zq::QuesprintChoices c;
  c.device = 3;
  if (!zq::quesprint_run(c, out) || out.close() != 0) fail("QUESPRINT", n);
  zq::job_file_close(zq::kKindVQ);
}

void jumpmap(const std::string& dir, int n) {
  zq::job_file_open(zq::kKindVQ, 0, 0, "DEMO");
  if (!zq::jumpmap_open().empty()) fail("opening the jump map", n);
  zq::ReportOut out;
  out.open(zq::ReportDevice::kFile, dir + "DEMO.JMP");
  zq::JumpmapChoices c;
  c.device = 4;
  bool done = zq::jumpmap_report(c, out);
  zq::jumpmap_close();
  if (!done || out.close() != 0) fail("JUMPMAP", n);
  zq::job_file_close(zq::kKindVQ);
}

void spgen(const std::string&, int n) {
  if (zq::spgen_run(2) != 0) fail("SPGEN", n);
}

void cvtext(const std::string& dir, int n) {
  write_text(dir + "WORK.SPC", "");
  if (!zq::edbuf_load(dir + "WORK.SPC", zq::kSlotEditor, zq::kFileQuestionnaire, 0)) fail("opening the buffer", n);
  zq::edbuf_top();
  zq::CvtextResult r = zq::cvtext_convert(dir + "FREE.TXT", zq::kCvtextInsert);
  zq::edbuf_close_all();
  if (r.lines < n * 7) fail("CVTEXT", n);
}

struct Tool {
  const char* name;
  void (*run)(const std::string&, int);
  double ours = 0, baseline = 0;
};

double timed(const std::function<void()>& f) {
  auto t0 = Clock::now();
  f();
  return seconds_since(t0);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  std::string dir = zq::bench::demo_installation("spec_tools");
  zq::set_setting_number(zq::kLayerInstall, zq::kSettingQuestionLimit.n, 9999);
  zq::set_setting_flag(zq::kLayerInstall, zq::kSettingFourDigitNumbers.n, 1);
  // A jump a question: more than the installation's 500 jump lines.
  zq::set_setting_number(zq::kLayerInstall, zq::kSettingJumpLimit.n, 4000);
  zq::settings_apply(3);
  zq::casedata_install();
  zq::spec_install();
  zq::interview_install();
  zq::compile_hooks().answer = quiet;

  constexpr int kBig = 2000, kSmall = 200, kTimes = 10;
  Tool tools[] = {{"QUESPRINT to a file", quesprint}, {"JUMPMAP's full report", jumpmap},
                  {"SPGEN", spgen}, {"CVTEXT", cvtext}};
  for (int k = 0; k < rounds; ++k) {
    double ours[4], base[4] = {};
    prepare(dir, kBig);
    for (int t = 0; t < 4; ++t) ours[t] = timed([&] { tools[t].run(dir, kBig); });
    prepare(dir, kSmall);
    for (int i = 0; i < kTimes; ++i)
      for (int t = 0; t < 4; ++t) base[t] += timed([&] { tools[t].run(dir, kSmall); });
    for (int t = 0; t < 4; ++t) {
      // The best round of each, as the machine is shared.
      if (k == 0 || ours[t] < tools[t].ours) tools[t].ours = ours[t];
      if (k == 0 || base[t] < tools[t].baseline) tools[t].baseline = base[t];
    }
  }
  for (const Tool& t : tools) {
    std::printf("%s: %d questions %.1f ms, %d times %d questions %.1f ms\n", t.name, kBig, t.ours * 1e3, kTimes,
                kSmall, t.baseline * 1e3);
    std::printf("ratio: %.2f (ours / baseline)\n", t.ours / t.baseline);
  }
  fs::remove_all(dir);
  return 0;
}
