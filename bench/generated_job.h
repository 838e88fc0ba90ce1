// The generated job of the tabulation and export benchmarks, made with a
// fixed seed: 200 questions (five banners, a filter question, a weight,
// then single- and multi-coded, numeric and text questions in turn) and
// the stubs of its tables; its cases with the same answers in CSV.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "spec/compiler/valques.h"
#include "tab/spec/tabsay.h"
#include "tests/support/spec_lines.h"

namespace zq::bench {

using zq::test::c_line;
using zq::test::q_line;

// The codes of an answer: its numbers, in order, at most most of them (the
// answer-end mark and any other byte end a number).
inline int codes_of(const std::string& a, int* out, int most) {
  int n = 0, v = 0;
  bool in = false;
  for (char ch : a) {
    if (ch >= '0' && ch <= '9') {
      v = v * 10 + (ch - '0');
      in = true;
      continue;
    }
    if (in && n < most) out[n++] = v;
    v = 0;
    in = false;
  }
  return n;
}

constexpr int kQuestions = 200;
constexpr int kBanners = 5;          // questions 1 .. 5
constexpr int kFilterQuestion = 6;   // four codes; a filtered table takes codes 1 to 2
constexpr int kWeightQuestion = 7;   // 1.0, 1.5, 2.0 or 2.5
constexpr int kStubs = 10;
// A generator of the answers with a fixed seed.
struct Draw {
  uint64_t state = 20250101;
  int operator()(int n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
};

// ---- The job ----

enum Kind { kSingle, kMulti, kNumber, kText, kWeight };
struct Question {
  Kind kind = kSingle;
  int codes = 0;
};

struct Stub {
  int q = 0;
  bool multi = false, filtered = false, weighted = false, stats = false;
};

struct Job {
  std::vector<Question> questions;  // [q], from 1
  std::vector<Stub> stubs;
};

inline Job make_job() {
  Job j;
  j.questions.resize(kQuestions + 1);
  for (int q = 1; q <= kBanners; ++q) j.questions[static_cast<size_t>(q)] = {kSingle, q + 1};
  j.questions[kFilterQuestion] = {kSingle, 4};
  j.questions[kWeightQuestion] = {kWeight, 0};
  const Kind turn[] = {kSingle, kMulti, kNumber, kText};
  for (int q = kWeightQuestion + 1; q <= kQuestions; ++q) {
    Kind k = turn[(q - kWeightQuestion - 1) % 4];
    j.questions[static_cast<size_t>(q)] = {k, k == kSingle ? 5 + q % 6 : k == kMulti ? 6 : 0};
  }
  // The stubs: the next single- or multi-coded question of each kind asked.
  const bool multi[kStubs] = {false, false, false, true, true, false, false, true, false, false};
  int next[2] = {kWeightQuestion + 1, kWeightQuestion + 1};
  for (int s = 0; s < kStubs; ++s) {
    int& q = next[multi[s]];
    while (j.questions[static_cast<size_t>(q)].kind != (multi[s] ? kMulti : kSingle)) ++q;
    Stub st{q++, multi[s], s == 1 || s == 6 || s == 7, s == 2 || s == 4 || s == 6 || s == 9, s == 5 || s == 9};
    j.stubs.push_back(st);
  }
  return j;
}

inline std::string questionnaire(const Job& j) {
  std::string text;
  for (int q = 1; q <= kQuestions; ++q) {
    const Question& d = j.questions[static_cast<size_t>(q)];
    bool open = d.kind == kNumber || d.kind == kText || d.kind == kWeight;
    text += q_line(q, open ? "U" : d.kind == kMulti ? "M" : "", "Question " + std::to_string(q)) + "\n";
    for (int c = 1; c <= d.codes; ++c) text += c_line(c, "Code " + std::to_string(c)) + "\n";
  }
  return text;
}

// One case's answers ([q] with the answer-end mark) and its CSV line.
struct CaseMaker {
  const Job& job;
  Draw draw;
  std::vector<std::string> answers;
  std::string csv;

  void make() {
    const char end = static_cast<char>(zq::code_chars().end);
    answers.assign(kQuestions + 1, std::string());
    for (int q = 1; q <= kQuestions; ++q) answers[static_cast<size_t>(q)] = answer(job.questions[static_cast<size_t>(q)]) + end;
    csv.clear();
    for (int q = 1; q <= kWeightQuestion; ++q) add_csv(value_of(q));
    for (const Stub& s : job.stubs) {
      if (!s.multi) {
        add_csv(value_of(s.q));
        continue;
      }
      const std::string& a = answers[static_cast<size_t>(s.q)];
      for (int c = 1; c <= job.questions[static_cast<size_t>(s.q)].codes; ++c)
        add_csv(has_code(a, c) ? "1" : "0");
    }
    csv.back() = '\n';
  }
  std::string answer(const Question& d) {
    switch (d.kind) {
      case kSingle: return std::to_string(1 + draw(d.codes));
      case kMulti: {
        std::string a;
        for (int c = 1; c <= d.codes; ++c)
          if (draw(2)) a += (a.empty() ? "" : ",") + std::to_string(c);
        return a.empty() ? std::to_string(1 + draw(d.codes)) : a;
      }
      case kNumber: return std::to_string(1 + draw(99));
      case kWeight: return std::to_string(1 + draw(4) / 2) + (draw(2) ? ".5" : ".0");
      default: {
        std::string t(6, 'a');
        for (char& ch : t) ch = static_cast<char>('a' + draw(26));
        return t;
      }
    }
  }
  std::string value_of(int q) const {
    const std::string& a = answers[static_cast<size_t>(q)];
    return a.substr(0, a.size() - 1);
  }
  void add_csv(const std::string& v) { csv += v + ","; }
  static bool has_code(const std::string& a, int c) {
    std::string t = "," + a.substr(0, a.size() - 1) + ",";
    return t.find("," + std::to_string(c) + ",") != std::string::npos;
  }
};

inline std::string csv_head(const Job& j) {
  std::string h;
  for (int b = 1; b <= kBanners; ++b) h += "b" + std::to_string(b) + ",";
  h += "f,wt,";
  for (int s = 0; s < kStubs; ++s) {
    if (!j.stubs[static_cast<size_t>(s)].multi) {
      h += "s" + std::to_string(s) + ",";
      continue;
    }
    for (int c = 1; c <= 6; ++c) h += "s" + std::to_string(s) + "_" + std::to_string(c) + ",";
  }
  h.back() = '\n';
  return h;
}

// The cases into the job's case data file and, unless the path is
// empty, the CSV file: false when one cannot be written.
inline bool write_cases(const Job& j, long n, const std::string& csv_path) {
  zq::QdtHandle& h = zq::qdt_state().job_files[0];
  zq::qdt_state().engine.result = -1;
  FILE* csv = csv_path.empty() ? nullptr : std::fopen(csv_path.c_str(), "w");
  if (!csv_path.empty() && !csv) return false;
  std::string head = csv_head(j);
  if (csv) std::fwrite(head.data(), 1, head.size(), csv);
  CaseMaker m{j, {}, {}, {}};
  bool ok = true;
  for (long c = 1; c <= n && ok; ++c) {
    m.make();
    h.current_case = static_cast<int32_t>(c);
    ok = zq::qdt_write_case(h, 0, kQuestions, m.answers) == 0;
    if (csv) std::fwrite(m.csv.data(), 1, m.csv.size(), csv);
  }
  if (csv && std::fclose(csv) != 0) ok = false;
  return ok;
}

// The benchmarks' clock, and the messages of a run kept quiet (shown on
// the error stream with ZQ_BENCH_SAY).
using Clock = std::chrono::steady_clock;
inline double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }
inline int quiet_tab(int msg, const std::vector<zq::TabArg>&) {
  if (std::getenv("ZQ_BENCH_SAY")) std::fprintf(stderr, "message %d\n", msg);
  return -1;
}
inline int quiet_compile(int msg, const std::vector<zq::MsgArg>&) { return quiet_tab(msg, {}); }

}  // namespace zq::bench
