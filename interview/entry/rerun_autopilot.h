// The partial re-run's answers: drawn at random instead of typed. The
// re-run's driver answers each question it is asked; the engine's own
// questions, notices and pick lists go on to the driver of the station.
//   coded questions  a random count of distinct listed codes (one for a
//                    question that takes one code), in random order; a
//                    code that takes a comment gets "Autopilot " and its
//                    number as the comment
//   other questions  random digits, one to four of them
// An answer the walk refuses is drawn again, up to 100 times at a
// question; then the walk stops there (the case is kept as it stood), and
// so it does past kCaseDraws answers in one case. The
// draws follow the seed (EngineState::rerun_seed; 0 takes one from the
// clock), so that a re-run can be repeated.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "interview/engine/driver.h"

namespace zq {

class AutopilotDriver : public InterviewDriver {
 public:
  AutopilotDriver(InterviewDriver* station, uint32_t seed) : station_(station), random_(seed) {}
  bool person() const override { return false; }
  AskResult ask(const AskContext& context, std::string& answer) override;
  int question(const PanelCall& call, std::vector<std::string>& values, int otherwise) override;
  void notice(const PanelCall& call, const std::vector<std::string>& values) override;
  int pick(int title, const std::vector<PickItem>& items) override;
  bool edit(int qn, const std::string& heading, std::string& text) override;

  // A new case: a walk that draws more than kCaseDraws answers in one case
  // (a loop whose condition the draws always meet) stops there.
  void case_start() { case_draws_ = 0; }
  static constexpr int kCaseDraws = 20000;
  int drawn = 0;  // the answers drawn

 private:
  uint32_t below(uint32_t n) { return n ? static_cast<uint32_t>(random_() % n) : 0; }
  std::string coded(const AskContext& c);
  std::string digits();
  InterviewDriver* station_;
  std::mt19937 random_;
  int tries_ = 0;  // refused draws at the current question
  int case_draws_ = 0;
};

// The seed of a re-run: the one set, else one from the clock.
uint32_t rerun_seed();

}  // namespace zq
