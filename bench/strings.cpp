// The string store against std::string on the same work: CAT assignment,
// appends into a reserve, and MID$-style cuts. Prints the time per operation
// of each and their ratio (store time / std::string time).
// The default run uses every part; see main for running one.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/strings/vstore.h"
#include "runtime/strings/vstr.h"

namespace {

using Clock = std::chrono::steady_clock;

// Best time per operation over a few runs of ops operations each.
template <class Fn>
double ns_per_op(long ops, Fn fn) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    auto t0 = Clock::now();
    fn();
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / static_cast<double>(ops);
    if (ns < best) best = ns;
  }
  return best;
}

unsigned long g_sink = 0;  // keeps the work from being optimised away

void report(const char* name, double zq_ns, double std_ns) {
  std::printf("%-34s zq %8.1f ns/op   std::string %8.1f ns/op   ratio %.2f\n", name, zq_ns, std_ns, zq_ns / std_ns);
}

// Assigns the same three strings over and over; with `last` one byte longer
// the result no longer fits the block it leaves, so every CAT takes a new one.
void bench_cat(const char* name, const char* last) {
  constexpr long kOps = 2000000;
  zq::StrVar a("Respondent "), b("number 1234"), c(last);
  zq::StrVar v;
  double zq_ns = ns_per_op(kOps, [&] {
    for (long i = 0; i < kOps; ++i) {
      zq::cat_assign(v.addr(), {a, b, c}, zq::CatHeap::Far);
      g_sink += v.length();
    }
  });
  std::string sa = "Respondent ", sb = "number 1234", sc = last, s;
  double std_ns = ns_per_op(kOps, [&] {
    for (long i = 0; i < kOps; ++i) {
      s = sa;
      s += sb;
      s += sc;
      g_sink += s.size();
    }
  });
  report(name, zq_ns, std_ns);
}

void bench_append() {
  constexpr long kRounds = 200000;
  constexpr int kPieces = 12;
  zq::StrVar piece("0123456789abcdefghij");
  double zq_ns = ns_per_op(kRounds * kPieces, [&] {
    for (long r = 0; r < kRounds; ++r) {
      zq::StrVar v;
      zq::cat_assign(v.addr(), {piece}, zq::CatHeap::FarReserve, 250);
      for (int i = 1; i < kPieces; ++i) zq::cat_assign(v.addr(), {v, piece}, zq::CatHeap::Far);
      g_sink += v.length();
    }
  });
  std::string spiece = "0123456789abcdefghij";
  double std_ns = ns_per_op(kRounds * kPieces, [&] {
    for (long r = 0; r < kRounds; ++r) {
      std::string s;
      s.reserve(250);
      for (int i = 0; i < kPieces; ++i) s += spiece;
      g_sink += s.size();
    }
  });
  report("append into a reserve", zq_ns, std_ns);
}

void bench_mid() {
  constexpr long kRounds = 20000;
  const std::string text = "The quick brown fox jumps over the lazy dog; 0123456789 and more text to cut";
  const int len = static_cast<int>(text.size());
  zq::StrVar v(zq::vec_borrow(text));
  double zq_ns = ns_per_op(kRounds * len, [&] {
    for (long r = 0; r < kRounds; ++r)
      for (int i = 1; i <= len; ++i) g_sink += zq::vstr_len(zq::vstr_rtrim(zq::vstr_mid(v.get(), i, 20)));
  });
  double std_ns = ns_per_op(kRounds * len, [&] {
    for (long r = 0; r < kRounds; ++r)
      for (int i = 1; i <= len; ++i) {
        std::string part = text.substr(static_cast<size_t>(i - 1), 20);
        part.erase(part.find_last_not_of(' ') + 1);
        g_sink += part.size();
      }
  });
  double view_ns = ns_per_op(kRounds * len, [&] {
    std::string_view t = text;
    for (long r = 0; r < kRounds; ++r)
      for (int i = 1; i <= len; ++i) {
        std::string_view part = t.substr(static_cast<size_t>(i - 1), 20);
        part = part.substr(0, part.find_last_not_of(' ') + 1);
        g_sink += part.size();
      }
  });
  report("MID$ view, then RTRIM", zq_ns, std_ns);
  report("  (against std::string_view)", zq_ns, view_ns);
}

}  // namespace

// With an argument (cat, append or mid) only that part runs, for profiling.
int main(int argc, char** argv) {
  std::string_view only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "cat") {
    bench_cat("CAT of 3 strings, in place", ", answer: ye");
    bench_cat("CAT of 3 strings, new block", ", answer: yes");
  }
  if (only.empty() || only == "append") bench_append();
  if (only.empty() || only == "mid") bench_mid();
  std::printf("(checksum %lu)\n", g_sink);
  return 0;
}
