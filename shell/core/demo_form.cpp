// The demo form: every kind of form field on one screen, with demo values,
// and what it gave back afterwards. Help, Form fields in the demo menu
// shows it (ABOUT FORMS).
#include <string>
#include <vector>

#include "shell/core/about.h"
#include "shell/core/forms.h"
#include "shell/core/textlines.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/station_strings.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgDemoForm = 3795, kMsgSummaryWindow = 3798;
constexpr int kShellColours = 3;

// The values of the form's fields in the order of its directives: texts,
// numbers, choices and codes, check boxes, a rating, pop-up lists, a file,
// a date, notes, three grouped hours, and the household grid's six rows of
// a name and an age.
const char* const kDemoValues[] = {
    "Anna Berg", "42", "52000", "2", "1001",       // name, age, income, children, number
    "2", "1", "3", "1,3",                          // colour (a code), size (an index), transport, sports
    "1", "0", "4", "1,5", "2",                     // member, newsletter, rating, languages, town
    "", "", "Call after six|Prefers email",        // file, date started, notes
    "8", "7", "6",                                 // hours
    "Ola Berg", "44", "Kari Berg", "12", "Per Berg", "9", "", "", "", "", "", "",
};

// In a window of its own, until its OK is pressed.
void show_summary(const std::vector<StrVar>& v, int result) {
  std::vector<StrVar> s;
  s.emplace_back(vec_copy(std::to_string(result)));
  for (int i = 0; i < 24; ++i) s.emplace_back(vec_copy(v[static_cast<size_t>(i)].view()));
  OpenWindow w(form_window_open(kMsgSummaryWindow));
  form(kPanelDemoSummary, {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12],
                                  s[13], s[14], s[15], s[16], s[17], s[18], s[19], s[20], s[21], s[22], s[23], s[24]});
}

}  // namespace

void demo_form() {
  if (!ui_screen()) {
    form(kPanelDemoNeedsScreen);
    return;
  }
  // The panel words come from the station server; the demo has some of its own.
  std::string& words = station_strings_state().strings[1];
  if (words.empty()) words = "Interviewer|Round 1";
  std::vector<StrVar> values;
  for (const char* v : kDemoValues) values.emplace_back(vec_copy(v));
  std::vector<std::string> lines = split_lines(panel_message(kMsgDemoForm));
  int result = 0;
  {
    OpenWindow w(window_open(1, 1, 23, 78, kWinSingle, kShellColours, vec_copy("Form fields")));
    result = prompt_form(kPanelForm, lines, values);
  }
  show_summary(values, result);
}

}  // namespace zq
