// EXPORT on the generated job of bench_tab against a plain loop.
//
// The job's cases are written, untimed, into its case data file. Timed,
// one after the other in each round:
//   ours      EXPORT kind 3 (the data in a file of their own) and kind 12;
//   plain     a loop that reads the same cases with the same case reader
//             and writes the same bytes through one buffered stream.
// Each round compares the two outputs with cmp. For each kind it prints
// `ratio: N.NN (ours / buffered stream)` (goal at most 1.50) and, when
// 1,000,000 cases were run, `growth: N.NN`, EXPORT's time per case at
// 1,000,000 over its time per case at 100,000 (goal at most 1.25).
//   bench_export [largest cases] [rounds]
// The default is 100,000 cases and three rounds (the best of each kept);
// give 1000000 for the second size.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/demo_installation.h"
#include "bench/demo_questionnaire.h"
#include "bench/generated_job.h"
#include "casedata/install.h"
#include "casedata/qdt/qdt.h"
#include "export/export/export.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "spec/install.h"
#include "spec/questionnaire/loader.h"
#include "tab/spec/tabsay.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;
using zq::bench::Clock;
using zq::bench::Job;
using zq::bench::quiet_compile;
using zq::bench::quiet_tab;
using zq::bench::seconds_since;
using zq::bench::codes_of;
using zq::bench::kQuestions;

void fail(const std::string& what) {
  std::fprintf(stderr, "bench_export: %s\n", what.c_str());
  std::exit(1);
}

// ---- The plain loop ----

int digits(long n) {
  int d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}

// A number's text: its digits, sign and point; "0" when it has none.
void number_field(const std::string& a, std::string& out) {
  size_t i = 0, from = 0;
  while (i < a.size() && (std::isdigit(static_cast<unsigned char>(a[i])) || a[i] == '.' || a[i] == '-')) ++i;
  if (i == from) out += '0';
  else out.append(a, from, i - from);
}

// The fields of one case: a single code padded to its digits, a flag per
// code of a multi-coded question, a number.
void case_fields(const Job& j, const std::vector<std::string>& a, std::vector<std::string>& fields) {
  fields.clear();
  int codes[16];
  for (int q = 1; q <= kQuestions; ++q) {
    const zq::bench::Question& d = j.questions[static_cast<size_t>(q)];
    const std::string& answer = a[static_cast<size_t>(q)];
    if (d.kind == zq::bench::kSingle) {
      if (codes_of(answer, codes, 1) != 1) {
        fields.push_back("0");
        continue;
      }
      std::string t = std::to_string(codes[0]);
      int w = digits(d.codes);
      if (static_cast<int>(t.size()) < w) t.insert(0, static_cast<size_t>(w - static_cast<int>(t.size())), '0');
      fields.push_back(t);
    } else if (d.kind == zq::bench::kMulti) {
      int n = codes_of(answer, codes, 16);
      for (int c = 1; c <= d.codes; ++c) fields.push_back(std::find(codes, codes + n, c) != codes + n ? "1" : "0");
    } else {
      std::string t;
      number_field(answer, t);
      fields.push_back(t);
    }
  }
}

double plain_loop(const Job& j, long n, int kind, const std::string& path) {
  auto t0 = Clock::now();
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) fail("cannot write " + path);
  std::vector<char> buffer(1 << 16);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
  zq::QdtHandle& h = zq::qdt_state().job_files[0];
  std::vector<std::string> a, fields;
  std::string line;
  for (long c = 1; c <= n; ++c) {
    if (zq::qdt_case_to_rec(h, static_cast<int32_t>(c)) <= 0) continue;
    h.current_case = static_cast<int32_t>(c);
    if (zq::qdt_read_case(h, 0, kQuestions, a) < 0) fail("the plain loop could not read a case");
    case_fields(j, a, fields);
    std::string id = std::to_string(c);
    if (kind == 12) {
      line = id;
      for (const std::string& f : fields) line += "," + f;
      line += "\r\n";
      std::fwrite(line.data(), 1, line.size(), out);
      continue;
    }
    // Kind 3: the identifier's line, then the fields in lines of at most
    // 78 characters.
    line = id + "\r\n";
    std::string part;
    for (const std::string& f : fields) {
      if (!part.empty() && part.size() + 1 + f.size() > 78) {
        line += part + "\r\n";
        part.clear();
      }
      part += (part.empty() ? "" : ",") + f;
    }
    if (!part.empty()) line += part + "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  if (std::fclose(out) != 0) fail("cannot write " + path);
  return seconds_since(t0);
}

// ---- EXPORT ----

double ours(int kind, double& seconds) {
  zq::ExportParams p;
  p.kind = kind;
  p.output = "OUT";
  p.separate_data = true;
  auto t0 = Clock::now();
  long n = zq::export_run(p);
  seconds = seconds_since(t0);
  if (n < 0) fail("EXPORT wrote nothing");
  return static_cast<double>(n);
}

void same_files(const std::string& a, const std::string& b) {
  zq::test::ProcessResult r = zq::test::run_program("/usr/bin/cmp", {a, b});
  if (r.exit_code != 0) fail(a + " and " + b + " differ: " + r.output);
}

struct Times {
  double ours[2] = {0, 0}, plain[2] = {0, 0};  // kind 3, kind 12
};

Times measure(const Job& j, const std::string& dir, long n, int rounds) {
  zq::job_file_open(zq::kKindQDT, 0, 1, "DEMO");
  zq::job_file_open(zq::kKindVQ, 0, 0, "DEMO");
  zq::qdt_build_index(zq::qdt_state().job_files[0], static_cast<int32_t>(n));
  auto t0 = Clock::now();
  if (!zq::bench::write_cases(j, n, "")) fail("the cases could not be written");
  std::printf("%ld cases written in %.1f s\n", n, seconds_since(t0));
  zq::questionnaire_load(zq::kLoadExport);
  Times best;
  const int kinds[2] = {3, 12};
  const char* const data[2] = {"OUT.CRD", "OUT_.TXT"};
  for (int r = 0; r < rounds; ++r)
    for (int k = 0; k < 2; ++k) {
      double mine = 0;
      if (ours(kinds[k], mine) != static_cast<double>(n)) fail("EXPORT did not write every case");
      double plain = plain_loop(j, n, kinds[k], dir + "plain.txt");
      same_files(dir + data[k], dir + "plain.txt");
      if (r == 0 || mine < best.ours[k]) best.ours[k] = mine;
      if (r == 0 || plain < best.plain[k]) best.plain[k] = plain;
    }
  for (int k = 0; k < 2; ++k)
    std::printf("%9ld cases, kind %d: EXPORT %.3f s (%.0f cases/s), buffered stream %.3f s\n", n, kinds[k],
                best.ours[k], n / best.ours[k], best.plain[k]);
  zq::job_files_close();
  fs::remove(dir + "DEMO.QDT");
  return best;
}

void prepare(const Job& j, const std::string& dir) {
  zq::casedata_install();
  zq::spec_install();
  zq::compile_hooks().answer = quiet_compile;
  zq::tab_hooks().answer = quiet_tab;
  std::string why;
  if (!zq::bench::compile_demo_questionnaire(dir, zq::bench::questionnaire(j), why)) fail(why);
}

}  // namespace

int main(int argc, char** argv) {
  long largest = argc > 1 ? std::atol(argv[1]) : 100000;
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::string dir = zq::bench::demo_installation("export");
  Job job = zq::bench::make_job();
  prepare(job, dir);
  std::vector<std::pair<long, Times>> runs;
  for (long n = 100000; n <= std::max(largest, 100000L); n *= 10) runs.emplace_back(n, measure(job, dir, n, rounds));
  fs::remove_all(dir);
  const char* const names[2] = {"kind 3", "kind 12"};
  for (int k = 0; k < 2; ++k) {
    const Times& last = runs.back().second;
    std::printf("%s:\n", names[k]);
    if (runs.size() > 1)
      std::printf("growth: %.2f\n", (last.ours[k] / static_cast<double>(runs.back().first)) /
                                        (runs[0].second.ours[k] / static_cast<double>(runs[0].first)));
    std::printf("ratio: %.2f (ours / buffered stream)\n", last.ours[k] / last.plain[k]);
  }
  return 0;
}
