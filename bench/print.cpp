// PRINT on a generated job against a plain formatter.
//
// The job, made with a fixed seed: five banners of 2 to 6 codes and ten
// stubs of 5 to 10 codes; 50 tables, each stub by each banner (and 500,
// the same 50 ten times), tabulated untimed over 20,000 cases. Each table
// is printed to the job's text file with column percentages, a mean and a
// chi-square row.
//
// Timed, one after the other in each round:
//   ours   PRINT to the text file;
//   plain  a plain C++ loop that reads the same results, forms the same
//          totals, percentages, means and chi-square probabilities and
//          formats them with snprintf into the same columns, written
//          through one buffered stream.
// It prints `ratio: N.NN (ours / plain formatter)` for 50 tables (goal at
// most 3.00) and `growth: N.NN`, PRINT's time per table at 500 tables over
// its time per table at 50 (goal at most 1.25).
//   bench_print [rounds]       (default 5, the best of each kept)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/demo_installation.h"
#include "bench/demo_questionnaire.h"
#include "casedata/answers/codechars.h"
#include "casedata/install.h"
#include "casedata/qdt/qdt.h"
#include "shell/core/jobs.h"
#include "spec/install.h"
#include "tab/engine/results.h"
#include "tab/engine/tabrun.h"
#include "tab/engine/tabsource.h"
#include "tab/print/print_module.h"
#include "tab/print/print_stats.h"
#include "tab/spec/tabsay.h"
#include "tab/spec/valtab.h"
#include "tests/support/spec_lines.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using zq::test::c_line;
using zq::test::q_line;
using zq::test::spec_line;

constexpr int kBanners = 5, kStubs = 10, kCases = 20000;
constexpr int kStub = 24, kWidth = 8;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void fail(const std::string& what) {
  std::fprintf(stderr, "bench_print: %s\n", what.c_str());
  std::exit(1);
}

void write_text(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) fail("cannot write " + path);
}

struct Draw {
  uint64_t state = 20250301;
  int operator()(int n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

int codes_of(int q) { return q <= kBanners ? q + 1 : 5 + (q - kBanners) % 6; }

std::string questionnaire() {
  std::string text;
  for (int q = 1; q <= kBanners + kStubs; ++q) {
    text += q_line(q, "", "Question " + std::to_string(q)) + "\n";
    for (int c = 1; c <= codes_of(q); ++c) text += c_line(c, "Code " + std::to_string(c)) + "\n";
  }
  return text;
}

// Stub s down, banner b across; the print record asks for column
// percentages, a mean and the chi-square probability.
std::string tables(int repeat) {
  std::string text;
  for (int r = 0; r < repeat; ++r)
    for (int s = 1; s <= kStubs; ++s)
      for (int b = 1; b <= kBanners; ++b)
        text += spec_line('T', {std::to_string(b).c_str(), "", std::to_string(kBanners + s).c_str()}) + "\n";
  std::string last = std::to_string(kStubs * kBanners * repeat);
  return text + spec_line('P', {"1", "", last.c_str()}, "2/1,13,21/2=Mean,28/4=Chi-square p") + "\nE\n";
}

int quiet_tab(int msg, const std::vector<zq::TabArg>&) {
  if (std::getenv("ZQ_BENCH_SAY")) std::fprintf(stderr, "message %d\n", msg);
  return -1;
}
bool keep_offered(int, std::vector<std::string>&) { return true; }
int quiet_compile(int msg, const std::vector<zq::MsgArg>&) { return quiet_tab(msg, {}); }

void prepare(const std::string& dir) {
  zq::casedata_install();
  zq::spec_install();
  zq::compile_hooks().answer = quiet_compile;
  zq::tab_hooks().answer = quiet_tab;
  zq::tab_hooks().dialog = keep_offered;
  zq::JobState& js = zq::job_state();
  js.table_letter = 'A';
  js.table_name = "A";
  std::string why;
  if (!zq::bench::compile_demo_questionnaire(dir, questionnaire(), why)) fail(why);
  zq::job_file_open(zq::kKindQDT, 0, 1, "DEMO");
  zq::job_file_open(zq::kKindVQ, 0, 0, "DEMO");
  zq::qdt_build_index(zq::qdt_state().job_files[0], kCases);
  zq::QdtHandle& h = zq::qdt_state().job_files[0];
  zq::qdt_state().engine.result = -1;
  const char end = static_cast<char>(zq::code_chars().end);
  Draw d;
  std::vector<std::string> a(kBanners + kStubs + 1);
  for (int c = 1; c <= kCases; ++c) {
    for (int q = 1; q <= kBanners + kStubs; ++q) a[static_cast<size_t>(q)] = std::to_string(1 + d(codes_of(q))) + end;
    h.current_case = c;
    if (zq::qdt_write_case(h, 0, kBanners + kStubs, a) != 0) fail("a case could not be written");
  }
  write_text(dir + "DEMOA.PCF", ":LAYOUT\nTABLE=Table =1,1\nTITLE==1,12\n");
}

// Tabulates the tables of the specification (untimed).
void tabulate(const std::string& dir, int repeat) {
  write_text(dir + "DEMOA.SPC", tables(repeat));
  zq::job_file_open(zq::kKindVT, 0, 1, "DEMO");
  zq::job_state().open_mask = static_cast<uint16_t>(zq::kFileQDT | zq::kFileVQ | zq::kFileVT);
  if (zq::valtab_run(zq::kListNone) != 0) fail("the tables did not compile");
  if (zq::tab_run(zq::kTabFromQdt) != 0) fail("TAB did not write its results");
}

// ---- The plain formatter ----

void cell(std::string& out, double v, int decimals, const char* after = "") {
  char b[64];
  int n = std::snprintf(b, sizeof b, "%*.*f%s", kWidth - static_cast<int>(std::strlen(after)), decimals, v, after);
  out.append(b, static_cast<size_t>(n));
}

void stub(std::string& out, const std::string& text) {
  out += text;
  out.append(static_cast<size_t>(kStub) - std::min(text.size(), static_cast<size_t>(kStub)), ' ');
}

// One table: cells[a * D + i], a the across position (codes 0..na, total),
// i the down position (codes 0..nd, total).
void plain_table(std::string& out, int number, const std::vector<double>& cells, int na, int nd) {
  int D = nd + 2;
  auto at = [&](int a, int i) { return cells[static_cast<size_t>(a * D + i)]; };
  std::vector<std::vector<double>> m(static_cast<size_t>(na + 2), std::vector<double>(static_cast<size_t>(nd + 2), 0.0));
  for (int a = 0; a <= na; ++a)
    for (int i = 0; i <= nd; ++i) {
      double v = at(a, i);
      m[static_cast<size_t>(a)][static_cast<size_t>(i)] = v;
      m[static_cast<size_t>(na + 1)][static_cast<size_t>(i)] += v;
    }
  for (auto& col : m)
    for (int i = 0; i <= nd; ++i) col[static_cast<size_t>(nd + 1)] += col[static_cast<size_t>(i)];
  std::vector<int> cols{na + 1};
  for (int a = 1; a <= na; ++a) cols.push_back(a);
  char head[64];
  std::snprintf(head, sizeof head, "Table %-5dQuestion %d by Question %d\n\n", number, nd, na);
  out += head;
  stub(out, "");
  for (int a : cols) {
    std::string t = a == na + 1 ? "Total" : "Code " + std::to_string(a);
    out.append(static_cast<size_t>(kWidth) - t.size(), ' ');
    out += t;
  }
  out += "\n";
  for (int i = 1; i <= nd + 1; ++i) {
    stub(out, i <= nd ? "Code " + std::to_string(i) : "Total");
    for (int a : cols) cell(out, m[static_cast<size_t>(a)][static_cast<size_t>(i)], 0);
    out += "\n";
    stub(out, "");
    for (int a : cols) {
      double base = m[static_cast<size_t>(a)][static_cast<size_t>(nd + 1)];
      cell(out, base ? m[static_cast<size_t>(a)][static_cast<size_t>(i)] * 100 / base : 0, 1, "%");
    }
    out += "\n";
  }
  out += "\n";
  stub(out, "Mean");
  for (int a : cols) {
    double n = 0, s = 0;
    for (int i = 1; i <= nd; ++i) n += m[static_cast<size_t>(a)][static_cast<size_t>(i)], s += i * m[static_cast<size_t>(a)][static_cast<size_t>(i)];
    cell(out, n ? s / n : 0, 2);
  }
  out += "\n";
  double g = m[static_cast<size_t>(na + 1)][static_cast<size_t>(nd + 1)], chi = 0;
  for (int a = 1; a <= na; ++a)
    for (int i = 1; i <= nd; ++i) {
      double e = m[static_cast<size_t>(na + 1)][static_cast<size_t>(i)] * m[static_cast<size_t>(a)][static_cast<size_t>(nd + 1)] / g;
      if (e) chi += (m[static_cast<size_t>(a)][static_cast<size_t>(i)] - e) * (m[static_cast<size_t>(a)][static_cast<size_t>(i)] - e) / e;
    }
  stub(out, "Chi-square p");
  for (size_t k = 0; k + 1 < cols.size(); ++k) out.append(kWidth, ' ');
  cell(out, zq::stat_chi_square_probability(chi, (na - 1) * (nd - 1)), 4);
  out += "\n\f";
}

double plain(const std::string& dir, int count) {
  auto t0 = Clock::now();
  zq::ResultsSet set;
  std::string fault = zq::results_read(dir + "DEMOA.", 3, set);
  if (!fault.empty()) fail(fault);
  FILE* f = std::fopen((dir + "plain.txt").c_str(), "w");
  if (!f) fail("cannot write the plain text");
  std::string out;
  int number = 0;
  for (const auto& file : set.tables)
    for (const auto& t : file) {
      ++number;
      int b = 1 + (number - 1) % kBanners, s = 1 + ((number - 1) / kBanners) % kStubs;
      out.clear();
      plain_table(out, number, t.cells, codes_of(b), codes_of(kBanners + s));
      std::fwrite(out.data(), 1, out.size(), f);
    }
  std::fclose(f);
  if (number != count) fail("the plain formatter saw " + std::to_string(number) + " tables");
  return seconds_since(t0);
}

double ours() {
  auto t0 = Clock::now();
  if (zq::print_tables(3) != 1) fail("PRINT did not print the tables");
  double s = seconds_since(t0);
  if (!fs::exists(zq::print_text_path())) fail("PRINT wrote no text file");
  return s;
}

struct Times {
  double ours = 1e30, plain = 1e30;
};

Times measure(const std::string& dir, int repeat, int rounds) {
  tabulate(dir, repeat);
  Times best;
  for (int r = 0; r < rounds; ++r) {
    best.ours = std::min(best.ours, ours());
    best.plain = std::min(best.plain, plain(dir, kStubs * kBanners * repeat));
  }
  std::printf("%4d tables: PRINT %.4f s, plain formatter %.4f s\n", kStubs * kBanners * repeat, best.ours, best.plain);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string dir = zq::bench::demo_installation("print");
  prepare(dir);
  Times fifty = measure(dir, 1, rounds);
  Times five_hundred = measure(dir, 10, rounds);
  zq::job_files_close();
  fs::remove_all(dir);
  std::printf("ratio: %.2f (ours / plain formatter)\n", fifty.ours / fifty.plain);
  std::printf("growth: %.2f\n", (five_hundred.ours / 500) / (fifty.ours / 50));
  return 0;
}
