// The entry points of the panels: by declared call, in a message window, from
// a text given directly; and the reference of a message number.
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "shell/panels/directive.h"
#include "shell/panels/engine.h"
#include "shell/panels/form_hooks.h"
#include "shell/panels/panel.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/panel_state.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgWindowHeading = 275;
constexpr int kMsgReferenceLetters = 116;
constexpr int kMsgSearchWindow = 273;
// The window of a message text that gives no geometry: rows 5 to 19,
// columns 5 to 74, a double frame.
constexpr const char* kDefaultGeometry = "5 5 19 74 1 ";

// The kinds the caller passes, as declaration letters.
std::string passed_kinds(PanelVars vars) {
  // One letter per variable, in list order, so the string can be compared directly with the
  // letters the call declares.
  std::string kinds;
  for (const PanelVar& v : vars) kinds += var_kind_letter(v.kind);
  return kinds;
}

}  // namespace

int prompt(int flags, const PanelCall& call, PanelVars vars) {
  // Count and order must both agree with the declaration, so one variable too few or two swapped
  // kinds are reported before prompt_input binds anything.
  std::string passed = passed_kinds(vars);
  if (passed != call.vars) fatal_error(kErrPanelCallKinds, call.msg, call.caller, call.vars, passed);
  return prompt_input(flags, call.msg, nullptr, vars.begin(), static_cast<int>(vars.size()));
}

int prompt_text(int flags, std::string_view text, PanelVars vars, int number) {
  return prompt_input(flags, number, &text, vars.begin(), static_cast<int>(vars.size()));
}

int prompt_form_vars(int flags, std::string_view text, const PanelVar* vars, int nvars) {
  // Of the caller's flags only the non-interactive and raw bits are carried over; the rest are
  // dropped here.
  int engine = kPanelScreen | (flags & (kPanelNonInteractive | kPanelRaw)) | kPanelFormEntry;
  // The low seven bits are compared as one value, so another bit set among them means no status
  // line.
  if ((flags & 0x7F) == kPanelFormStatus) engine |= kPanelFormStatusLine;
  return prompt_input(engine, 0, &text, vars, nvars);
}

std::string form_question_fields(std::string_view line) {
  auto rewrite = form_hooks().question_field;
  if (!rewrite) return std::string(line);
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    size_t close = line.find('}', i);
    // For "ab{C|Q12}" the brace is at 2 and its close at 8, so the hook gets "C|Q12" and column 2.
    // The column counts in the rewritten line, after earlier directives have changed length.
    bool built = line[i] == '{' && close != std::string_view::npos && i + 3 < line.size() &&
                 std::string_view("CPG").find(line[i + 1]) != std::string_view::npos && line.substr(i + 2, 2) == "|Q";
    std::string d = built ? rewrite(line.substr(i + 1, close - i - 1), static_cast<int>(out.size())) : std::string();
    // With nothing to put in, only this character is copied and the scan goes on, so the directive
    // passes through unchanged.
    if (d.empty()) {
      out += line[i];
      continue;
    }
    out += "{" + d + "}";
    i = close;
  }
  return out;
}

int prompt_form(int flags, std::span<const std::string> lines, std::span<StrVar> values) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + form_question_fields(lines[i]);
  std::vector<PanelVar> vars(values.begin(), values.end());
  return prompt_form_vars(flags, text, vars.data(), static_cast<int>(vars.size()));
}

// The window's title is the heading alone: the message's reference is for
// whoever keeps the message file, not for the user.
int prompt_window(const PanelCall& call, PanelVars vars) {
  OpenWindow w(panel_message_window(kMsgWindowHeading));
  return prompt(kPanelScreen, call, vars);
}

int panel_message_window(int n, std::string_view suffix, int colour_set) {
  std::string text = panel_message(n);
  size_t start = text.find_first_not_of(' ');
  // A first non-blank digit means the text brings its own geometry; otherwise "Title" becomes "5 5
  // 19 74 1 Title".
  bool geometry = start != std::string::npos && text[start] >= '0' && text[start] <= '9';
  if (!geometry) text = kDefaultGeometry + text;
  size_t line_end = text.find('\n');
  // Cut before the suffix is added, so that the suffix ends up on the title line.
  if (line_end != std::string::npos) text.resize(line_end);
  return message_window(vec_copy(text + std::string(suffix)), colour_set);
}

int panel_search_notice() {
  int window = panel_message_window(kMsgSearchWindow);
  prompt(kPanelScreen, kPanelSearchNotice);
  // The window stays open; its number goes to the caller.
  return window;
}

// Message 650 falls in the group starting at 600, the third, so the result is the third line of
// the letters message followed by "50".
StringVector message_ref(int msg) {
  static constexpr int kGroupStarts[] = {0, 300, 600, 900, 1200, 1500, 1800, 2100, 2400, 3100, 3400};
  int g = 0;
  // The bound is the length of kGroupStarts and must change with it; the starts must stay
  // ascending.
  for (int i = 1; i < 11; ++i)
    if (kGroupStarts[i] <= msg) g = i;
  std::string letters = panel_message(kMsgReferenceLetters);
  std::string line;
  size_t at = 0;
  for (int k = 0; k < g && at != std::string::npos; ++k) {
    at = letters.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  // With too few lines of letters the number stands alone.
  if (at != std::string::npos) line = letters.substr(at, letters.find('\n', at) - at);
  return vec_copy(line + std::to_string(msg - kGroupStarts[g]));
}

}  // namespace zq
