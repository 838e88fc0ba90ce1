// TAB on a generated job against PSPP CROSSTABS and against a bare loop.
//
// The job, made with a fixed seed: 200 questions (five banners, a filter
// question, a weight, then single- and multi-coded, numeric and text
// questions in turn) and 50 tables, each of ten stubs across each of the
// five banners; some stubs are filtered, some weighted, some have the
// statistics entries A and C. The cases are written, untimed, into the
// job's case data file and, the same answers, into a CSV file, which PSPP
// saves as a system file (a multi-coded stub as one 0/1 dummy per code).
//
// Timed, one after the other in each round, one core each:
//   ours      TAB over the case data file (one pass: the default limits
//             hold the 50 tables);
//   PSPP      CROSSTABS of the same tables on the system file (SELECT IF
//             where filtered, WEIGHT BY where weighted);
//   bare      a plain loop that reads the same case data file with the
//             same case reader, tests the filters and weights in plain
//             C++ and adds into a plain array of the same cells.
// The run then checks that the three agree cell by cell (the statistics
// entries with the bare loop only: CROSSTABS has none). It prints, for the
// largest size, `ratio: N.NN (ours / PSPP CROSSTABS)` (goal at most 0.10),
// `ratio: N.NN (ours / bare loop)` (goal at most 2.00) and, when 1,000,000
// cases were run, `growth: N.NN`, TAB's time per case at 1,000,000 over
// its time per case at 100,000 (goal at most 1.25).
//   bench_tab [largest cases] [rounds] [directory]
// The default is 100,000 cases and three rounds (the best of each kept);
// give 1000000 for the second size. The job is made in a new directory
// under the directory given, else under TMPDIR or /tmp (/dev/shm takes
// the disk out).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/demo_installation.h"
#include "bench/demo_questionnaire.h"
#include "bench/generated_job.h"
#include "casedata/answers/codechars.h"
#include "casedata/install.h"
#include "casedata/qdt/qdt.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "spec/install.h"
#include "shell/core/modules.h"
#include "tab/engine/results.h"
#include "tab/engine/tabrun.h"
#include "tab/engine/tabsource.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/valtab.h"
#include "tests/support/pspp_crosstabs.h"
#include "tests/support/run_process.h"
#include "tests/support/spec_lines.h"

namespace {

namespace fs = std::filesystem;
using zq::test::spec_line;

using zq::bench::Clock;
using zq::bench::Job;
using zq::bench::quiet_compile;
using zq::bench::quiet_tab;
using zq::bench::seconds_since;
using zq::bench::codes_of;
using zq::bench::Stub;
using zq::bench::kBanners;
using zq::bench::kFilterQuestion;
using zq::bench::kStubs;
using zq::bench::kWeightQuestion;
using zq::bench::make_job;
using zq::bench::questionnaire;
using zq::bench::write_cases;
const char* const kPspp = "/usr/bin/pspp";

void fail(const std::string& what) {
  std::fprintf(stderr, "bench_tab: %s\n", what.c_str());
  std::exit(1);
}

// The table lines: stub across, banner down; filter from field 11, the
// weight question in field 7, the statistics entries in field 9.
std::string table_specification(const Job& j) {
  std::string text;
  std::string filter = std::to_string(kFilterQuestion) + "(1~2)", weight = std::to_string(kWeightQuestion);
  for (const Stub& s : j.stubs)
    for (int b = 1; b <= kBanners; ++b) {
      std::string across = std::to_string(s.q), down = std::to_string(b);
      text += spec_line('T', {across.c_str(), "", down.c_str(), "", "", "", s.weighted ? weight.c_str() : "", "",
                              s.stats ? "AC" : ""},
                        s.filtered ? filter : "") +
              "\n";
    }
  return text + "E\n";
}

void write_text(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) fail("cannot write " + path);
}

// ---- The cells ----

// A table's cells as TAB lays them out: row = across position (the stub's
// codes 0 .. codes + 1), column = down position (the banner's codes 0 ..
// codes + 1, then A and C).
struct Cells {
  int rows = 0, cols = 0;
  std::vector<double> v;
};

std::vector<Cells> empty_cells(const Job& j) {
  std::vector<Cells> out;
  for (const Stub& s : j.stubs)
    for (int b = 1; b <= kBanners; ++b) {
      Cells c;
      c.rows = j.questions[static_cast<size_t>(s.q)].codes + 2;
      c.cols = j.questions[static_cast<size_t>(b)].codes + 2 + (s.stats ? 2 : 0);
      c.v.assign(static_cast<size_t>(c.rows * c.cols), 0.0);
      out.push_back(std::move(c));
    }
  return out;
}


// The bare loop: every case read with the case reader up to the last
// question the tables name (as TAB reads it), counted in plain C++.
std::vector<Cells> bare_loop(const Job& j, long n) {
  std::vector<Cells> cells = empty_cells(j);
  zq::QdtHandle& h = zq::qdt_state().job_files[0];
  std::vector<std::string> a;
  int stub[16], banner[16];
  int last = kWeightQuestion;
  for (const Stub& s : j.stubs) last = std::max(last, s.q);
  zq::QdtPass pass(h);  // read as TAB reads its cases in turn
  for (long c = 1; c <= n; ++c) {
    if (zq::qdt_case_to_rec(h, static_cast<int32_t>(c)) <= 0) continue;
    h.current_case = static_cast<int32_t>(c);
    if (zq::qdt_read_case(h, 0, last, a) < 0) fail("the bare loop could not read a case");
    int f = 0;
    codes_of(a[kFilterQuestion], &f, 1);
    double wt = std::strtod(a[kWeightQuestion].c_str(), nullptr);
    size_t t = 0;
    for (const Stub& s : j.stubs) {
      int ns = codes_of(a[static_cast<size_t>(s.q)], stub, 16);
      bool in = !s.filtered || (f >= 1 && f <= 2);
      double w = s.weighted ? wt : 1.0;
      for (int b = 1; b <= kBanners; ++b, ++t) {
        if (!in) continue;
        Cells& k = cells[t];
        int nb = codes_of(a[static_cast<size_t>(b)], banner, 16);
        for (int x = 0; x < ns; ++x) {
          double* row = &k.v[static_cast<size_t>(stub[x] * k.cols)];
          for (int y = 0; y < nb; ++y) row[banner[y]] += w;
          if (s.stats) {
            row[k.cols - 2] += 1;
            row[k.cols - 1] += w;
          }
        }
      }
    }
  }
  return cells;
}

// ---- The three runs ----

bool keep_offered(int, std::vector<std::string>&) { return true; }

// TAB over the case data file: its cells, read back from the results.
std::vector<Cells> ours(const Job& j, const std::string& dir, double& seconds) {
  auto t0 = Clock::now();
  if (zq::tab_run(zq::kTabFromQdt) != 0) fail("TAB did not write its results");
  seconds = seconds_since(t0);
  if (zq::tab_run_state().passes != 1) fail("TAB took " + std::to_string(zq::tab_run_state().passes) + " passes");
  zq::ResultsSet set;
  std::string fault = zq::results_read(dir + "DEMOA.", 3, set);
  if (!fault.empty()) fail(fault);
  std::vector<Cells> out = empty_cells(j);
  if (set.tables.size() != 1 || set.tables[0].size() != out.size()) fail("TAB wrote other tables");
  for (size_t t = 0; t < out.size(); ++t) {
    if (set.tables[0][t].cells.size() != out[t].v.size()) fail("TAB's table " + std::to_string(t + 1) + " has other cells");
    out[t].v = set.tables[0][t].cells;
  }
  return out;
}

std::string stub_names(const Job& j, bool filtered, bool weighted) {
  std::string names;
  for (int s = 0; s < kStubs; ++s) {
    const Stub& st = j.stubs[static_cast<size_t>(s)];
    if (st.filtered != filtered || st.weighted != weighted) continue;
    std::string n = "s" + std::to_string(s);
    if (!st.multi) names += " " + n;
    else
      for (int c = 1; c <= 6; ++c) names += " " + n + "_" + std::to_string(c);
  }
  return names;
}

// The CROSSTABS of the tables, grouped by filter and weight.
std::string crosstabs_syntax(const Job& j, const std::string& dir) {
  std::string s = "GET FILE='" + dir + "tab.sav'.\n";
  std::string banners = " BY b1 b2 b3 b4 b5 /CELLS=COUNT /COUNT=ASIS.\n";
  std::string select = "TEMPORARY.\nSELECT IF (f >= 1 AND f <= 2).\n";
  for (bool weighted : {false, true}) {
    if (weighted) s += "WEIGHT BY wt.\n";
    for (bool filtered : {false, true}) {
      std::string names = stub_names(j, filtered, weighted);
      if (!names.empty()) s += (filtered ? select : "") + "CROSSTABS /TABLES=" + names + banners;
    }
  }
  return s;
}

void pspp_save(const Job& j, const std::string& dir) {
  std::string vars;
  for (char ch : csv_head(j)) vars += ch == ',' || ch == '\n' ? " F2.0 " : std::string(1, ch);
  size_t wt = vars.find("wt F2.0");
  vars.replace(wt, 7, "wt F12.1");
  write_text(dir + "save.sps", "GET DATA /TYPE=TXT /FILE='" + dir + "tab.csv' /ARRANGEMENT=DELIMITED /DELIMITERS=\",\" "
                                   "/FIRSTCASE=2 /VARIABLES=" + vars + ".\nSAVE OUTFILE='" + dir + "tab.sav'.\n");
  zq::test::ChildOptions o;
  o.time_limit_seconds = 3600;
  zq::test::ProcessResult r = zq::test::run_program(kPspp, {dir + "save.sps"}, o);
  if (r.exit_code != 0) fail("pspp could not save the system file: " + r.output);
  write_text(dir + "tables.sps", crosstabs_syntax(j, dir));
}

std::map<std::string, zq::test::PsppCells> pspp(const std::string& dir, double& seconds) {
  zq::test::ChildOptions o;
  o.time_limit_seconds = 3600;
  fs::remove(dir + "out.csv");
  auto t0 = Clock::now();
  zq::test::ProcessResult r = zq::test::run_program(kPspp, {"-o", dir + "out.csv", dir + "tables.sps"}, o);
  seconds = seconds_since(t0);
  if (r.exit_code != 0) fail("pspp's CROSSTABS failed: " + r.output);
  FILE* f = std::fopen((dir + "out.csv").c_str(), "r");
  if (!f) fail("pspp wrote no output");
  std::string text;
  char buf[65536];
  for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, got);
  std::fclose(f);
  return zq::test::pspp_crosstabs(text);
}

// ---- The checks ----

void same_as_bare(const std::vector<Cells>& a, const std::vector<Cells>& b) {
  for (size_t t = 0; t < a.size(); ++t)
    for (size_t k = 0; k < a[t].v.size(); ++k)
      if (a[t].v[k] != b[t].v[k])
        fail("table " + std::to_string(t + 1) + " cell " + std::to_string(k) + ": TAB " + std::to_string(a[t].v[k]) +
             ", the bare loop " + std::to_string(b[t].v[k]));
}

void same_as_pspp(const Job& j, const std::vector<Cells>& a, std::map<std::string, zq::test::PsppCells>& p) {
  size_t t = 0;
  for (int s = 0; s < kStubs; ++s) {
    const Stub& st = j.stubs[static_cast<size_t>(s)];
    int codes = j.questions[static_cast<size_t>(st.q)].codes;
    for (int b = 1; b <= kBanners; ++b, ++t)
      for (int x = 1; x <= codes; ++x)
        for (int y = 1; y <= b + 1; ++y) {
          std::string name = "s" + std::to_string(s) + (st.multi ? "_" + std::to_string(x) : "");
          double theirs = p[name + " × b" + std::to_string(b)][{st.multi ? 1 : x, y}];
          double mine = a[t].v[static_cast<size_t>(x * a[t].cols + y)];
          if (std::fabs(theirs - mine) > 1e-6 * std::max(1.0, mine))
            fail("table " + std::to_string(t + 1) + " row " + std::to_string(x) + " column " + std::to_string(y) +
                 ": TAB " + std::to_string(mine) + ", PSPP " + std::to_string(theirs));
        }
  }
}

struct Times {
  double ours = 0, pspp = 0, bare = 0;
};

// Builds the job of n cases and runs the three `rounds` times: the best
// time of each.
Times measure(const Job& j, const std::string& dir, long n, int rounds, bool with_pspp) {
  zq::job_file_open(zq::kKindQDT, 0, 1, "DEMO");
  zq::job_file_open(zq::kKindVQ, 0, 0, "DEMO");
  zq::qdt_build_index(zq::qdt_state().job_files[0], static_cast<int32_t>(n));
  auto t0 = Clock::now();
  if (!write_cases(j, n, dir + "tab.csv")) fail("the cases could not be written");
  if (with_pspp) pspp_save(j, dir);
  std::printf("%ld cases written in %.1f s\n", n, seconds_since(t0));
  write_text(dir + "DEMOA.SPC", table_specification(j));
  zq::job_file_open(zq::kKindVT, 0, 1, "DEMO");
  zq::job_state().open_mask = static_cast<uint16_t>(zq::kFileQDT | zq::kFileVQ | zq::kFileVT);
  if (zq::valtab_run(zq::kListNone) != 0) fail("the tables did not compile");
  Times best;
  for (int r = 0; r < rounds; ++r) {
    Times t;
    std::vector<Cells> mine = ours(j, dir, t.ours);
    std::map<std::string, zq::test::PsppCells> theirs;
    if (with_pspp) theirs = pspp(dir, t.pspp);
    auto b0 = Clock::now();
    std::vector<Cells> bare = bare_loop(j, n);
    t.bare = seconds_since(b0);
    same_as_bare(mine, bare);
    if (with_pspp) same_as_pspp(j, mine, theirs);
    if (r == 0 || t.ours < best.ours) best.ours = t.ours;
    if (r == 0 || t.pspp < best.pspp) best.pspp = t.pspp;
    if (r == 0 || t.bare < best.bare) best.bare = t.bare;
  }
  std::printf("%9ld cases: TAB %.3f s (%.0f cases/s), PSPP CROSSTABS %.3f s (%.0f cases/s), bare loop %.3f s\n", n,
              best.ours, n / best.ours, best.pspp, with_pspp ? n / best.pspp : 0.0, best.bare);
  zq::job_files_close();
  fs::remove(dir + "DEMO.QDT");
  fs::remove(dir + "tab.csv");
  fs::remove(dir + "tab.sav");
  return best;
}

void prepare(const Job& j, const std::string& dir) {
  zq::casedata_install();
  zq::spec_install();
  zq::compile_hooks().answer = quiet_compile;
  zq::tab_hooks().answer = quiet_tab;
  zq::tab_hooks().dialog = keep_offered;
  zq::JobState& js = zq::job_state();
  js.table_letter = 'A';
  js.table_name = "A";
  std::string why;
  if (!zq::bench::compile_demo_questionnaire(dir, questionnaire(j), why)) fail(why);
}

}  // namespace

int main(int argc, char** argv) {
  long largest = argc > 1 ? std::atol(argv[1]) : 100000;
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::string dir = zq::bench::demo_installation("tab", argc > 3 ? argv[3] : "");
  bool with_pspp = access(kPspp, X_OK) == 0;
  if (!with_pspp) std::printf("pspp is not installed: TAB is timed against the bare loop only\n");
  Job job = make_job();
  prepare(job, dir);
  std::vector<std::pair<long, Times>> runs;
  for (long n = 100000; n <= std::max(largest, 100000L); n *= 10) runs.emplace_back(n, measure(job, dir, n, rounds, with_pspp));
  fs::remove_all(dir);
  const Times& last = runs.back().second;
  if (runs.size() > 1)
    std::printf("growth: %.2f\n", (last.ours / static_cast<double>(runs.back().first)) /
                                      (runs[0].second.ours / static_cast<double>(runs[0].first)));
  if (with_pspp) std::printf("ratio: %.2f (ours / PSPP CROSSTABS)\n", last.ours / last.pspp);
  std::printf("ratio: %.2f (ours / bare loop)\n", last.ours / last.bare);
  return 0;
}
