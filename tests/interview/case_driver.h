// The scripted driver of the case loop's tests: the script's answers, and
// the case numbers it types when the case loop asks for one.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "casedata/qdt/qdt.h"
#include "interview/cases/case_control.h"
#include "interview/engine/load.h"
#include "interview/engine/script.h"
#include "interview/engine/state.h"
#include "shell/panels/panel_calls.h"

namespace zq::test {

class CaseDriver : public ScriptDriver {
 public:
  CaseDriver(std::vector<std::string> answers, std::deque<std::string> numbers)
      : ScriptDriver(std::move(answers)), numbers_(std::move(numbers)) {}
  int question(const PanelCall& call, std::vector<std::string>& values, int otherwise) override {
    if (call.msg != kPanelCaseNumberAsk.msg && call.msg != kPanelCaseNumberAgain.msg)
      return ScriptDriver::question(call, values, otherwise);
    messages.push_back(call.msg);
    if (numbers_.empty()) return kPanelCancelled;
    values[0] = numbers_.front();
    numbers_.pop_front();
    return kPanelAccepted;
  }

 private:
  std::deque<std::string> numbers_;
};

// New cases of the data file interviewed by the script, one after another,
// with the job's compiled questionnaire (loaded): the case loop as a
// station runs it.
inline void interview_new_cases(QdtHandle& h, const std::vector<std::string>& answers) {
  CaseDriver driver(answers, {});
  DriverScope scope(&driver);
  if (engine_questionnaire_open() != 0) return;
  EngineState& e = engine_state();
  e.case_handle = &h;
  e.entry_kind = 2;
  engine_answers_attach();
  entry_loop();
  engine_answers_detach();
  engine_questionnaire_close();
}

}  // namespace zq::test
