// The partial re-run's random answers.
#include "interview/entry/rerun_autopilot.h"

#include <algorithm>
#include <vector>

#include "casedata/answers/codechars.h"
#include "interview/engine/state.h"
#include "interview/forms/question_form.h"
#include "runtime/platform/clock.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/qrec.h"

namespace zq {

namespace {

// Limit on refusals in a row for one question: the 100th refusal ends the asking instead of
// drawing again.
constexpr int kTries = 100;
constexpr uint16_t kTakesComment = 0x20;

}  // namespace

std::string AutopilotDriver::coded(const AskContext& c) {
  std::vector<int> codes;
  for (const QuestionCode& q : question_codes(c.qn))
    if (q.code >= 0 && q.code <= c.highest_code && std::find(codes.begin(), codes.end(), q.code) == codes.end())
      codes.push_back(q.code);
  // With no code in 0 .. highest_code there is nothing to shuffle or pick from, so plain digits
  // are drawn.
  if (codes.empty()) return digits();
  std::shuffle(codes.begin(), codes.end(), random_);
  // The first n of the shuffled codes are taken, so a multiple answer never repeats a code.
  size_t n = (c.flags & kQMulti) ? 1 + below(static_cast<uint32_t>(codes.size())) : 1;
  bool rec = load_qrec(c.qn);
  const char quote = static_cast<char>(code_chars().quote);
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i) out += static_cast<char>(code_chars().list);
    out += std::to_string(codes[i]);
    // A code that takes a comment gets one in quote characters right behind it: code 3 gives 3,
    // quote, Autopilot 3, quote.
    if (rec && (qrec_item(codes[i]) & kTakesComment)) out += quote + ("Autopilot " + std::to_string(codes[i])) + quote;
  }
  return out;
}

std::string AutopilotDriver::digits() {
  // One to four digits; leading zeros can occur.
  std::string out(1 + below(4), '0');
  for (char& ch : out) ch = static_cast<char>('0' + below(10));
  return out;
}

AskResult AutopilotDriver::ask(const AskContext& c, std::string& answer) {
  // An empty refusal means a fresh question, so the count restarts; otherwise the last draw was
  // refused.
  tries_ = c.refusal.empty() ? 0 : tries_ + 1;
  if (tries_ >= kTries || ++case_draws_ > kCaseDraws) return kAskEnded;
  bool is_coded = c.highest_code > 0 && !(c.flags & (kQOpen | kQAskSequence | kQComputed));
  answer = is_coded ? coded(c) : digits();
  // Refused draws are counted too.
  ++drawn;
  return kAskAnswered;
}

// Without a station the caller's default is returned and values stay unchanged.
int AutopilotDriver::question(const PanelCall& call, std::vector<std::string>& values, int otherwise) {
  return station_ ? station_->question(call, values, otherwise) : otherwise;
}

void AutopilotDriver::notice(const PanelCall& call, const std::vector<std::string>& values) {
  // A draw the walk refuses is drawn again: nobody is told.
  if (call.msg == kPanelAnswerRefused.msg) return;
  if (station_) station_->notice(call, values);
}

int AutopilotDriver::pick(int title, const std::vector<PickItem>& items) {
  return station_ ? station_->pick(title, items) : 0;
}

bool AutopilotDriver::edit(int qn, const std::string& heading, std::string& text) {
  return station_ ? station_->edit(qn, heading, text) : false;
}

// A nonzero seed in the engine state is used as it is; 0 takes one from the clock.
uint32_t rerun_seed() {
  uint32_t s = engine_state().rerun_seed;
  return s ? s : static_cast<uint32_t>(local_now().seconds) ^ 0x5a17u;
}

}  // namespace zq
