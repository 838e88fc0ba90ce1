// The string store against std::string on the same work, each case run in
// rounds that alternate ours and the baseline, the median round of each kept:
//   in-place     CAT of three strings into a variable whose block holds the
//                result, against assigning them into a std::string that has
//                the room
//   new-block    CAT whose result no longer fits the variable's block, so a
//                block is taken and the old one freed, against building a new
//                std::string (one allocation) and moving it over the old one
//   append       twelve appends into a variable made with a reserve, against
//                appends into a std::string with reserve()
//   live         the new-block CAT while 60,000 other strings are alive,
//                against the same CAT with 1,000 alive (ours both sides)
//   mid          MID$ of a variable then RTRIM, against substr and erase
// With no argument every case runs; with one only that case. Each ends with
// its ratio line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/strings/vstore.h"
#include "runtime/strings/vstr.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 9;

unsigned long g_sink = 0;  // keeps the work from being optimised away

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Nanoseconds per operation of one round of ops operations.
template <class Fn>
double ns_per_op(long ops, Fn&& fn) {
  auto t0 = Clock::now();
  fn();
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / static_cast<double>(ops);
}

// Rounds of ours and the baseline in turn; prints both medians and the ratio.
template <class Ours, class Base>
void compare(const char* name, const char* baseline, long ops, Ours&& ours, Base&& base) {
  std::vector<double> a, b;
  for (int r = 0; r < kRounds; ++r) {
    a.push_back(ns_per_op(ops, ours));
    b.push_back(ns_per_op(ops, base));
  }
  double ma = median(a), mb = median(b);
  std::printf("%s: ours %.1f ns/op, %s %.1f ns/op\n", name, ma, baseline, mb);
  std::printf("ratio: %.2f (ours / baseline)\n", ma / mb);
}

constexpr long kCatOps = 1000000;

void bench_in_place() {
  zq::StrVar a("Respondent "), b("number 1234"), c(", answer: ye");
  zq::StrVar v;
  std::string sa = "Respondent ", sb = "number 1234", sc = ", answer: ye", s;
  compare("CAT of 3 strings in place", "std::string assigned in its capacity", kCatOps,
          [&] {
            for (long i = 0; i < kCatOps; ++i) {
              zq::cat_assign(v.addr(), {a, b, c}, zq::CatHeap::Far);
              g_sink += v.length();
            }
          },
          [&] {
            for (long i = 0; i < kCatOps; ++i) {
              s = sa;
              s += sb;
              s += sc;
              g_sink += s.size();
            }
          });
}

// The result is 35 characters: its block of 36 bytes has no room for the
// result and its NUL with the byte CAT keeps spare, so every CAT takes a new
// block and frees the old one.
struct NewBlockCase {
  zq::StrVar a{"Respondent "}, b{"number 1234"}, c{", answer: yes"};
  zq::StrVar v;
  void run(long ops) {
    for (long i = 0; i < ops; ++i) {
      zq::cat_assign(v.addr(), {a, b, c}, zq::CatHeap::Far);
      g_sink += v.length();
    }
  }
};

void bench_new_block() {
  NewBlockCase k;
  std::string sa = "Respondent ", sb = "number 1234", sc = ", answer: yes", s;
  compare("CAT of 3 strings into a new block", "a new std::string moved over the old", kCatOps, [&] { k.run(kCatOps); },
          [&] {
            for (long i = 0; i < kCatOps; ++i) {
              std::string t;
              t.reserve(sa.size() + sb.size() + sc.size());
              t += sa;
              t += sb;
              t += sc;
              s = std::move(t);  // the old block goes, as the variable's does
              g_sink += s.size();
            }
          });
}

void bench_append() {
  constexpr long kBuilds = 100000;
  constexpr int kPieces = 12;
  zq::StrVar piece("0123456789abcdefghij");
  std::string spiece = "0123456789abcdefghij";
  compare("12 appends into a reserve", "std::string with reserve()", kBuilds * kPieces,
          [&] {
            for (long r = 0; r < kBuilds; ++r) {
              zq::StrVar v;
              zq::cat_assign(v.addr(), {piece}, zq::CatHeap::FarReserve, 250);
              for (int i = 1; i < kPieces; ++i) zq::cat_assign(v.addr(), {v, piece}, zq::CatHeap::Far);
              g_sink += v.length();
            }
          },
          [&] {
            for (long r = 0; r < kBuilds; ++r) {
              std::string s;
              s.reserve(250);
              for (int i = 0; i < kPieces; ++i) s += spiece;
              g_sink += s.size();
            }
          });
}

// n strings of 20 to 40 characters kept alive in variables.
std::unique_ptr<std::vector<zq::StrVar>> live_strings(int n) {
  auto held = std::make_unique<std::vector<zq::StrVar>>(static_cast<size_t>(n));
  std::string text = "a value kept alive for a while";
  for (int i = 0; i < n; ++i)
    zq::cat_assign((*held)[static_cast<size_t>(i)].addr(), {zq::vec_borrow(std::string_view(text).substr(0, 20 + i % 11))},
                   zq::CatHeap::Far);
  return held;
}

void bench_live() {
  constexpr long kOps = 300000;
  NewBlockCase k;
  std::vector<double> many, few;
  for (int r = 0; r < kRounds; ++r) {
    {
      auto held = live_strings(60000);
      many.push_back(ns_per_op(kOps, [&] { k.run(kOps); }));
    }
    {
      auto held = live_strings(1000);
      few.push_back(ns_per_op(kOps, [&] { k.run(kOps); }));
    }
  }
  double m = median(many), f = median(few);
  std::printf("new-block CAT with 60,000 strings alive: %.1f ns/op, with 1,000: %.1f ns/op\n", m, f);
  std::printf("ratio: %.2f (ours / baseline)\n", m / f);
}

void bench_mid() {
  constexpr long kTexts = 20000;
  const std::string text = "The quick brown fox jumps over the lazy dog; 0123456789 and more text to cut";
  const int len = static_cast<int>(text.size());
  zq::StrVar v(zq::vec_borrow(text));
  compare("MID$ view, then RTRIM", "substr and erase", kTexts * len,
          [&] {
            for (long r = 0; r < kTexts; ++r)
              for (int i = 1; i <= len; ++i) g_sink += zq::vstr_len(zq::vstr_rtrim(zq::vstr_mid(v.get(), i, 20)));
          },
          [&] {
            for (long r = 0; r < kTexts; ++r)
              for (int i = 1; i <= len; ++i) {
                std::string part = text.substr(static_cast<size_t>(i - 1), 20);
                part.erase(part.find_last_not_of(' ') + 1);
                g_sink += part.size();
              }
          });
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "in-place") bench_in_place();
  if (only.empty() || only == "new-block") bench_new_block();
  if (only.empty() || only == "append") bench_append();
  if (only.empty() || only == "live") bench_live();
  if (only.empty() || only == "mid") bench_mid();
  std::printf("(checksum %lu)\n", g_sink);
  return 0;
}
