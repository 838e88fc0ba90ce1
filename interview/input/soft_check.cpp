// Soft faults of an answer and the question that keeps or changes it.
#include "interview/input/soft_check.h"

#include <optional>

#include "interview/engine/form_route.h"
#include "interview/engine/state.h"
#include "interview/input/mask.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/dates.h"
#include "shell/core/forms.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

// Turns an odd-looking date answer into a sentence and puts that sentence to the interviewer.
// answer_soft_fault gives the sentence, empty when nothing is wrong; soft_fault_kept shows it and
// turns the reply into keep or change. The caller checks first and asks only when there is a text
// to show.
constexpr int kMsgSoftFaultWindow = 244;

std::string format_of(int qn) {
  const EngineState& e = engine_state();
  if (qn <= 0 || static_cast<size_t>(qn) >= e.q_label.size()) return {};
  const std::string& label = e.q_label[static_cast<size_t>(qn)];
  size_t tab = label.find('\t');
  return tab == std::string::npos ? std::string() : label.substr(tab + 1);
}

}  // namespace

std::string answer_soft_fault(int qn, std::string_view answer) {
  const EngineState& e = engine_state();
  if (!(e.q_flags.get(qn) & kQOpen) || answer.empty() || answer[0] == '\0' || special_answer_index(answer) >= 0)
    return {};
  MaskFacts facts{.coded = false, .date_order = rt_config().date_format};
  // The last date letter or width in the label decides: "D" gives "/D__/__/____" and is checked,
  // while "D8" ends as "/A" with eight placeholders and passes here without a fault.
  if (question_mask(format_of(qn), facts).letter() != 'D') return {};
  int base = installation_century();
  int32_t day = parse_date_text(answer, base);
  if (day < 0 || day <= parse_date_text("", base)) return {};
  return "The date " + std::string(answer.substr(0, answer.find('"'))) + " lies after today.";
}

bool soft_fault_kept(const std::string& why) {
  std::optional<OpenWindow> w;
  if (ui_screen()) w.emplace(form_window_open(kMsgSoftFaultWindow));
  StrVar text(vec_copy(why));
  return form_or_input_end(kPanelSoftFault, {text}) == 1;
}

}  // namespace zq
