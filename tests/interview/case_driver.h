// The scripted driver of the case loop's tests: the script's answers, and
// the case numbers it types when the case loop asks for one.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "interview/engine/script.h"
#include "shell/panels/panel_calls.h"

namespace zq::test {

class CaseDriver : public ScriptDriver {
 public:
  CaseDriver(std::vector<std::string> answers, std::deque<std::string> numbers)
      : ScriptDriver(std::move(answers)), numbers_(std::move(numbers)) {}
  int question(const PanelCall& call, std::vector<std::string>& values, int otherwise) override {
    if (call.msg != kPanelCaseNumberAsk.msg) return ScriptDriver::question(call, values, otherwise);
    messages.push_back(call.msg);
    if (numbers_.empty()) return kPanelCancelled;
    values[0] = numbers_.front();
    numbers_.pop_front();
    return kPanelAccepted;
  }

 private:
  std::deque<std::string> numbers_;
};

}  // namespace zq::test
