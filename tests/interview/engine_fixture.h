// Tests of the interview engine: the demo installation with the demo job
// current, small compiled questionnaires written from specification lines
// (tests/support/vq_writer.h) as the job's DEMO.VQ, and interviews answered
// by script (interview/engine/script.h) with the clock standing still.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "interview/engine/script.h"
#include "interview/engine/state.h"
#include "tests/spec/spec_fixture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/vq_writer.h"

namespace zq::test {

class EngineJob : public SpecJob {
 protected:
  // 15 July 2024, 14:20:33, a Monday.
  FixedClock clock{local_seconds(2024, 7, 15, 14, 20, 33)};

  void SetUp() override {
    SpecJob::SetUp();
    clock_state().clock = &clock;  // the one reset of every state forgot it
  }
  void TearDown() override {
    job_files_close();
    SpecJob::TearDown();
  }
  // Makes the lines the job's compiled questionnaire and opens it.
  void load(const std::vector<std::string>& lines) {
    job_file_close(kKindVQ);
    write_vq(vq_from_lines(lines));
    open_vq();
  }
  ScriptRun run(const std::vector<std::string>& lines, const std::vector<std::string>& answers,
                std::map<int, std::deque<int>> prompts = {}) {
    load(lines);
    ScriptInput in;
    in.answers = answers;
    in.prompts = std::move(prompts);
    return interview_script_run(in);
  }
};

// The stored answers of questions 1 .. n of a run, readable ("" unanswered).
inline std::vector<std::string> answers_of(const ScriptRun& r, int n) {
  std::vector<std::string> out;
  for (int q = 1; q <= n; ++q) out.push_back(static_cast<size_t>(q) < r.answers.size() ? r.answers[static_cast<size_t>(q)] : "?");
  return out;
}

inline std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? " " : "") + (v[i].empty() ? std::string("-") : v[i]);
  return s;
}
inline std::string joined(const std::vector<int>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? " " : "") + std::to_string(v[i]);
  return s;
}

}  // namespace zq::test
