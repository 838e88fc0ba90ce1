// The lines the chooser runs itself.
#include "runtime/strings/nocase.h"
#include "shell/core/chooser_lines.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/platform/clock.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/hooks.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/core/textlines.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

constexpr int kMsgAskHeading = 1183;
constexpr int kMsgLoopKinds = 250;
constexpr size_t kCommandLineMax = 65000;
enum LoopKind { kLoopActiveJobs = 1, kLoopAsked = 2, kLoopLiteral = 3, kLoopNumbers = 4 };

ChooserState& C() { return chooser_state(); }

enum Source { kGotLine, kNoLine, kSourceRestart, kSourceQuit };

// The next line from the command file or the pending text.
Source next_line(std::string& line) {
  ChooserState& c = C();
  if (c.command_file) {
    if (!read_text_line(c.command_file, line, kCommandLineMax)) {
      bool caret = c.via_caret;
      chooser_close_file();
      if (c.loop_saved_file) {
        c.pending.clear();
        return kSourceRestart;
      }
      if (!caret) return kSourceQuit;
      c.via_caret = false;
      return kSourceRestart;
    }
    if (c.via_caret && line.size() >= 4 && equal_nocase(std::string_view(line).substr(0, 4), "QUIT")) {
      chooser_close_file();
      c.via_caret = false;
      return kSourceRestart;
    }
    return kGotLine;
  }
  if (c.pending.empty()) return kNoLine;
  size_t eol = c.pending.find('\n');
  line = c.pending.substr(0, eol);
  c.pending.erase(0, eol == std::string::npos ? c.pending.size() : eol + 1);
  return kGotLine;
}

// Asks a value in the window of message 1183 with its prompt; value is the
// answer offered and the answer given. False when cancelled.
bool ask_value(std::string_view prompt, std::string& value) {
  OpenWindow w(form_window_open(kMsgAskHeading));
  StrVar shown(vec_copy(prompt)), answer(vec_copy(value));
  bool given = form(kPanelParameter, {shown, answer}) != kPanelCancelled;
  if (given) value = std::string(answer.view());
  return given;
}

// A "!" line: the next parameter, asked with its prompt and default.
void parameter_line(std::string_view text) {
  ChooserState& c = C();
  if (!c.last_was_param) {
    for (std::string& p : c.params) p.clear();
    c.param_count = 0;
  }
  if (c.param_count >= kParameters) return;
  int n = ++c.param_count;
  std::string prompt(text.substr(1));
  std::string value;
  size_t def = prompt.find("=!");
  if (def != std::string::npos && def + 2 < prompt.size()) {
    value = menu_token(prompt[def + 2]);
    prompt.resize(def);
  }
  ask_value(prompt, value);
  c.params[n] = value;
}

// A '$' line the user may not run: said, with the line, and passed over.
void outside_command_refused(const std::string& line) {
  StrVar shown(vec_copy(line));
  form_window(kPanelOutsideCommandRefused, {shown});
}

void loop_clear() {
  ChooserState& c = C();
  c.loop_mode = kLoopNone;
  c.loop_items.clear();
  c.loop_next = 0;
  c.range = NumberRange{};
  c.loop_saved_file = false;
  c.loop_pending.clear();
}

void ask_loop_values(const std::string& prompt) {
  for (;;) {
    std::string v;
    if (!ask_value(prompt, v) || v.empty()) return;
    C().loop_items.push_back(v);
  }
}

// A "~" line: a loop over the values its kind gives; the lines after it run
// once for each value.
void loop_line(std::string_view text) {
  ChooserState& c = C();
  std::string_view body = text.substr(1);
  size_t blank = body.find(' ');
  std::string_view word = body.substr(0, blank);
  std::string rest(blank == std::string_view::npos ? std::string_view{} : body.substr(blank + 1));
  int kind = msg_choice_index(word, kMsgLoopKinds);
  if (kind < kLoopActiveJobs || kind > kLoopNumbers) return;
  loop_clear();
  c.loop_mode = kind == kLoopNumbers ? kLoopRange : kLoopList;
  if (kind == kLoopActiveJobs) {
    if (auto f = neighbours().job_activity.active_job_names) f(c.loop_items);
  } else if (kind == kLoopAsked) {
    ask_loop_values(rest);
  } else if (kind == kLoopLiteral) {
    size_t start = rest.find_first_not_of(' ');
    if (start != std::string::npos && start + 1 < rest.size()) {
      char sep = rest[start];
      std::string items = rest.substr(start + 1);
      size_t pos = 0;
      for (;;) {
        size_t at = items.find(sep, pos);
        c.loop_items.push_back(items.substr(pos, at == std::string::npos ? std::string::npos : at - pos));
        if (at == std::string::npos) break;
        pos = at + 1;
      }
    }
  } else {
    c.range.text = rest;
  }
  if (c.command_file) {
    c.loop_saved_file = true;
    c.loop_file_name = c.command_file_path;
    c.loop_file_position = std::ftell(c.command_file);
    c.loop_via_caret = c.via_caret;
    chooser_close_file();
  } else {
    c.loop_pending = c.pending;
    c.loop_pending_typed = c.pending_typed;
  }
  c.pending.clear();
}

// A macro block's line; the block ends when the recorder says so, or at "}"
// for a block that "{" opened. Without the recorder its lines are dropped.
void macro_line(const std::string& line) {
  ChooserState& c = C();
  if (c.macro_brace && line == "}") {
    if (auto f = shell_hooks().menu_macro_line) f(nullptr);
    c.macro_block = false;
    return;
  }
  auto f = shell_hooks().menu_macro_line;
  if (!f) {
    if (line.empty() || equal_nocase(line, "[K_MACRO_DEF]")) c.macro_block = false;
    return;
  }
  if (f(&line) == 0) c.macro_block = false;
}

void macro_open(bool brace) {
  ChooserState& c = C();
  if (auto f = shell_hooks().macro_temp_close) f();
  c.macro_block = true;
  c.macro_brace = brace;
  if (!shell_hooks().menu_macro_line && !c.macro_warned) {
    c.macro_warned = true;
    form_window(kPanelNoMacros);
  }
}

void macro_end() {
  ChooserState& c = C();
  if (!c.macro_block) return;
  if (auto f = shell_hooks().menu_macro_line) f(nullptr);
  c.macro_block = false;
}

}  // namespace

bool outside_command_right() {
  const DispatcherState& d = dispatcher_state();
  return !d.register_exists || (!d.rights.empty() && (static_cast<unsigned char>(d.rights[0]) & 1));
}

std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (char ch : text) {
    if (ch == '\'') out += "'\\''";
    else out += ch;
  }
  return out + "'";
}

std::string menu_token(char ch) {
  ChooserState& c = C();
  if (ch == '!') return "!";
  if (ch >= '1' && ch <= '9') return c.params[ch - '0'];
  switch (std::toupper(static_cast<unsigned char>(ch))) {
    case 'D': {
      time_t t = static_cast<time_t>(local_now().seconds);
      struct tm d {};
      gmtime_r(&t, &d);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d%02d%02d", (d.tm_year % 100 + 100) % 100, (d.tm_mon + 1) % 100, d.tm_mday % 100);
      return buf;
    }
    case 'G': return job_state().table_name;
    case 'J': return job_state().data_name;
    case '~': return c.loop_value;
    default: return {};
  }
}

std::string replace_tokens(std::string_view line, bool quote) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '!' || i + 1 >= line.size()) {
      out += line[i];
      continue;
    }
    char t = line[++i];
    std::string v = menu_token(t);
    out += quote && t != '!' ? shell_quote(v) : v;
  }
  return out;
}

LoopStep loop_next_value() {
  ChooserState& c = C();
  if (c.loop_mode == kLoopNone) return kLoopDone;
  std::string value;
  bool more = false;
  if (c.loop_mode == kLoopList && c.loop_next < c.loop_items.size()) {
    value = c.loop_items[c.loop_next++];
    more = true;
  } else if (c.loop_mode == kLoopRange) {
    int32_t v = 0;
    more = range_next(c.range, &v);
    value = std::to_string(v);
  }
  if (!more) {
    bool saved = c.loop_saved_file, caret = c.loop_via_caret;
    loop_clear();
    if (!saved) return kLoopDone;
    if (!caret) return kLoopQuit;
    c.via_caret = false;
    return kLoopDone;
  }
  c.loop_value = value;
  if (!c.loop_saved_file) {
    c.pending = c.loop_pending;
    c.pending_typed = c.loop_pending_typed;
    return kLoopValue;
  }
  c.command_file_name = c.loop_file_name;
  c.via_caret = c.loop_via_caret;
  c.command_file = std::fopen(c.loop_file_name.c_str(), "r");
  if (!c.command_file || std::fseek(c.command_file, c.loop_file_position, SEEK_SET) != 0) {
    chooser_close_file();
    loop_clear();
    return kLoopDone;
  }
  return kLoopValue;
}

std::vector<int> entry_modules(std::string_view text) {
  std::vector<int> out;
  bool in_block = false;
  for (const std::string& line : split_lines(text)) {
    if (in_block) {
      in_block = line != "}";
      continue;
    }
    if (line == "{") {
      in_block = true;
      continue;
    }
    // After these the lines are the recorder's or another file's.
    if (equal_nocase(line, "[K_MACRO_DEF]") || (!line.empty() && line[0] == '^')) break;
    if (line.empty() || std::strchr("!*~$", line[0])) continue;
    int m = module_lookup(std::string_view(line).substr(0, line.find(' ')));
    if (m != 0 && m != kModuleQuit) out.push_back(m);
  }
  return out;
}

bool entry_modules_available(std::string_view text) {
  for (int m : entry_modules(text)) {
    if (module_available(m)) continue;
    StrVar name(vec_copy(module_name(m)));
    form_window(kPanelNotAvailable, {name});
    return false;
  }
  return true;
}

int entry_module_refused(std::string_view text) {
  for (int m : entry_modules(text))
    if (!module_allowed(m)) return m;
  return 0;
}

bool entry_modules_allowed(std::string_view text, std::string_view chosen) {
  int m = entry_module_refused(text);
  if (m == 0) return true;
  StrVar what(vec_copy(chosen)), name(vec_copy(module_name(m)));
  form_window(kPanelEntryRefused, {what, name});
  return false;
}

LineOutcome run_lines() {
  ChooserState& c = C();
  for (;;) {
    std::string line;
    Source s = next_line(line);
    if (s == kSourceQuit) return kLinesQuit;
    if (s == kSourceRestart || s == kNoLine) {
      macro_end();
      return kLinesRestart;
    }
    if (c.macro_block) {
      macro_line(line);
      continue;
    }
    bool param = !line.empty() && line[0] == '!';
    if (param) parameter_line(line);
    c.last_was_param = param;
    if (param || (!line.empty() && line[0] == '*')) continue;
    line = replace_tokens(line, !line.empty() && line[0] == '$');
    if (!line.empty() && line[0] == '^') {
      caret_switch(std::string_view(line).substr(1));
      return kLinesRestart;
    }
    if (!line.empty() && line[0] == '~') {
      loop_line(line);
      continue;
    }
    if (line == "{" || equal_nocase(line, "[K_MACRO_DEF]")) {
      macro_open(line == "{");
      continue;
    }
    if (!line.empty() && line[0] == '$') {
      if ((c.command_file || c.pending_typed) && !outside_command_right()) outside_command_refused(line);
      else run_command(std::string_view(line).substr(1));
      continue;
    }
    c.line = line;
    return kLinesModule;
  }
}

}  // namespace zq
