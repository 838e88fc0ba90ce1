// CONTMENU: runs a control menu (.CFM, in the configuration directory):
// named choices that set numbered settings in the station, user or job
// layer, perhaps after asking for values, and lead to further menus.
//
// A menu starts at a line "%name" and runs to the next such line. A line
// that begins with neither "=", a blank nor a control character is a
// choice; the indented lines (or "=" lines) after it are its actions:
//   %name          go to that menu of the same file
//   $file          run that control-menu file at its first menu
//   >S >U >J >Z    the layer of the assignments that follow (station, user,
//                  job, the station when the job is the station's); user at first
//   =Tn or @Tn     a value asked for (up to 9 a choice), starting as setting
//                  n's value, T the kind: B flag, L number, S text
//   Bn v, Ln v, Sn v  sets flag, number or text setting n (1 to 199) to v
// In action lines "#d" at the start and "@d" anywhere stand for value d,
// "@@" for one at sign. A choice that sets something ends its menu.
//
// Menus and files call each other at most kMostDepth deep, a file name is
// a plain name of the configuration directory (never a path), and the
// menus open at once hold at most 1000 lines and 200 choices: past that
// the menu says so and ends.
#include <cctype>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "runtime/strings/nocase.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/input/keys.h"
#include "shell/modules/macros.h"
#include "shell/modules/small.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMostDepth = 8;
constexpr size_t kPoolLines = 1000, kPoolChoices = 200;
constexpr int kMostValues = 9;
constexpr int kMostSetting = 199;

struct Choice {
  std::string text;
  std::vector<std::string> actions;
};

struct Pool {
  size_t lines = 0, choices = 0;
};

struct Run {
  Pool pool;
  bool refused = false;  // a limit was met: every open menu ends
};

bool is_action_start(unsigned char c) { return c == '=' || c == ' ' || (c >= 9 && c <= 13); }

std::vector<std::string> file_lines(const std::string& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    std::string l = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

void say(const PanelCall& call, const std::string& a) {
  StrVar x(vec_copy(a));
  form_window(call, {x});
}

void say(const PanelCall& call, const std::string& a, const std::string& b) {
  StrVar x(vec_copy(a)), y(vec_copy(b));
  form_window(call, {x, y});
}

std::string substitute(std::string line, const std::vector<std::string>& values) {
  auto value = [&](char d) {
    size_t n = static_cast<size_t>(d - '0');
    return n >= 1 && n <= values.size() ? values[n - 1] : std::string();
  };
  std::string out;
  size_t i = 0;
  if (line.size() >= 2 && line[0] == '#' && std::isdigit(static_cast<unsigned char>(line[1]))) {
    out = value(line[1]);
    i = 2;
  }
  for (; i < line.size(); ++i) {
    if (line[i] == '@' && i + 1 < line.size() && line[i + 1] == '@') {
      out += '@';
      ++i;
    } else if (line[i] == '@' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
      out += value(line[++i]);
    } else {
      out += line[i];
    }
  }
  return out;
}

// The setting number at the start of text (what follows it in rest): 0 when
// there is none or it is out of range.
int setting_number_at(const std::string& text, std::string& rest) {
  size_t i = 0;
  int n = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && n <= kMostSetting)
    n = n * 10 + (text[i++] - '0');
  if (i == 0 || n < 1 || n > kMostSetting) return 0;
  while (i < text.size() && text[i] == ' ') ++i;
  rest = text.substr(i);
  return n;
}

// What setting n of the kind type (B, L or S) takes, when value is not
// among it; empty when it is. A flag takes True or False (what begins
// with T or F, either case); a number a whole 32-bit number, within the
// setting's range where the catalogue gives one.
std::string value_refused(char type, int n, const std::string& value) {
  size_t from = value.find_first_not_of(' '), to = value.find_last_not_of(' ');
  std::string v = from == std::string::npos ? std::string() : value.substr(from, to - from + 1);
  if (type == 'B') return !v.empty() && std::strchr("TtFf", v[0]) ? std::string() : "True or False";
  if (type != 'L') return {};
  int32_t low = INT32_MIN, high = INT32_MAX;
  (void)setting_range(n, low, high);
  std::string takes = low == INT32_MIN && high == INT32_MAX
                          ? std::string("a whole number")
                          : "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  int32_t number = 0;
  const char* end = v.data() + v.size();
  const char* at = v.data() + (!v.empty() && v[0] == '+' ? 1 : 0);
  auto [stop, error] = std::from_chars(at, end, number);
  if (v.empty() || error != std::errc() || stop != end || number < low || number > high) return takes;
  return {};
}

void say_refused(int n, const std::string& value, const std::string& takes) {
  StrVar v(vec_copy(value)), t(vec_copy(takes));
  int16_t setting = static_cast<int16_t>(n);
  form_window(kPanelCfmValueRefused, {v, setting, t});
}

// One file's menus.
struct CfmFile {
  std::string name, path;
  std::vector<std::string> lines;
};

int cfm_run_file(const std::string& name, int depth, Run& run);

class Menu {
 public:
  Menu(const CfmFile& file, size_t start, int depth, Run& run) : file_(file), start_(start), depth_(depth), run_(run) {}
  ~Menu() {
    run_.pool.lines -= lines_;
    run_.pool.choices -= choices_.size();
  }
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  void run() {
    if (!read()) return;
    int selected = 0;
    for (;;) {
      std::vector<std::string> texts;
      for (const Choice& c : choices_) texts.push_back(c.text);
      say_heading();
      if (form_pick(texts, &selected, 0) != kKeyEnter || selected < 0 ||
          selected >= static_cast<int>(choices_.size()))
        return;
      if (act(choices_[static_cast<size_t>(selected)]) || run_.refused) return;
    }
  }

 private:
  bool read() {
    for (size_t i = start_ + 1; i < file_.lines.size() && (file_.lines[i].empty() || file_.lines[i][0] != '%'); ++i) {
      const std::string& l = file_.lines[i];
      if (l.empty()) continue;
      if (++run_.pool.lines, ++lines_; run_.pool.lines > kPoolLines) return full();
      if (!is_action_start(static_cast<unsigned char>(l[0]))) {
        if (++run_.pool.choices > kPoolChoices) return full();
        choices_.push_back({l, {}});
        continue;
      }
      size_t b = 0;
      while (b < l.size() && (l[b] == ' ' || (l[b] >= 9 && l[b] <= 13))) ++b;
      if (!choices_.empty() && b < l.size()) choices_.back().actions.push_back(l.substr(b));
    }
    if (choices_.empty()) {
      say(kPanelCfmMenuEmpty, file_.lines[start_].substr(1), file_.path);
      return false;
    }
    return true;
  }

  bool full() {
    run_.refused = true;
    say(kPanelCfmTooLong, file_.path);
    return false;
  }

  void say_heading() {
    StrVar f(vec_copy(file_.name)), m(vec_copy(file_.lines[start_].substr(1)));
    window_cls();
    form(kPanelCfmHeading, {f, m});
  }

  // Runs a choice's actions: true when a setting was changed.
  bool act(const Choice& c) {
    int layer = kLayerUser;
    std::vector<std::string> values;
    bool assigned = false;
    for (const std::string& a : c.actions) {
      if (run_.refused) return assigned;
      char k = a[0];
      if (k == '%') {
        go_to(a);
      } else if (k == '$') {
        other_file(substitute(a.substr(1), values));
      } else if (k == '>' && a.size() > 1) {
        layer = layer_of(a[1], layer);
      } else if (k == '=' || k == '@') {
        // A value not given (the question left, or refused with no screen
        // to ask again on) ends the choice: nothing is set from it.
        if (!ask_value(a, values)) return assigned;
      } else if (std::strchr("BbLlSs", k)) {
        assigned = assign(k, substitute(a.substr(1), values), layer) || assigned;
      }
    }
    if (assigned) {
      OpenWindow w(form_window_open(kMsgAcknowledge));
      form(kPanelCfmDone);
    }
    return assigned;
  }

  bool deeper_allowed() {
    if (depth_ + 1 < kMostDepth) return true;
    run_.refused = true;
    say(kPanelCfmTooDeep, file_.path);
    return false;
  }

  void go_to(const std::string& name) {
    for (size_t i = 0; i < file_.lines.size(); ++i)
      if (file_.lines[i] == name) {
        if (!deeper_allowed()) return;
        Menu(file_, i, depth_ + 1, run_).run();
        return;
      }
    say(kPanelCfmMenuEmpty, name.substr(1), file_.path);
  }

  void other_file(const std::string& name) {
    if (!macro_name_valid(name)) {
      say(kPanelCfmBadName, name);
      return;
    }
    if (deeper_allowed()) cfm_run_file(name, depth_ + 1, run_);
  }

  static int layer_of(char c, int layer) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'S': return kLayerStation;
      case 'U': return kLayerUser;
      case 'J': return kLayerJob;
      case 'Z': return setting_flag(kSettingStationKeepsJob) ? kLayerStation : kLayerJob;
      default: return layer;
    }
  }

  // False when no value was given.
  bool ask_value(const std::string& a, std::vector<std::string>& values) {
    if (values.size() >= static_cast<size_t>(kMostValues) || a.size() < 3) return true;
    char type = static_cast<char>(std::toupper(static_cast<unsigned char>(a[1])));
    std::string rest;
    int n = setting_number_at(a.substr(2), rest);
    if (n == 0 || !std::strchr("BLS", type)) return true;
    std::string value = type == 'B'   ? (setting_flag(n) ? "True" : "False")
                        : type == 'L' ? std::to_string(setting_number(n))
                                      : std::string(setting_text_view(n));
    // The value is asked by the text after its setting number; a line
    // with no text names the setting by its number.
    // A value the setting does not take is said, and asked again as typed.
    StrVar label(vec_copy(rest.empty() ? "Setting " + std::to_string(n) : rest)), answer(vec_copy(value));
    for (;;) {
      OpenWindow w(form_window_open(kMsgValueWindow));
      if (form(kPanelCfmValue, {label, answer}) == 0) return false;
      std::string typed(answer.view());
      std::string takes = value_refused(type, n, typed);
      if (takes.empty()) {
        value = typed;
        break;
      }
      w = OpenWindow();
      say_refused(n, typed, takes);
      if (!ui_screen()) return false;
    }
    values.push_back(value);
    return true;
  }

  static bool assign(char k, const std::string& text, int layer) {
    std::string value;
    int n = setting_number_at(text, value);
    if (n == 0) return false;
    char type = static_cast<char>(std::toupper(static_cast<unsigned char>(k)));
    if (std::string takes = value_refused(type, n, value); !takes.empty()) {
      say_refused(n, value, takes);
      return false;
    }
    switch (type) {
      case 'B': return set_setting_flag(layer, n, !value.empty() && (value[0] == 'T' || value[0] == 't')) == 1;
      case 'L': return set_setting_number(layer, n, static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10))) == 1;
      default: return set_setting_text(layer, n, vec_copy(value)) == 1;
    }
  }

  static constexpr int kMsgAcknowledge = 3746, kMsgValueWindow = 3747;

  const CfmFile& file_;
  size_t start_;
  int depth_;
  Run& run_;
  std::vector<Choice> choices_;
  size_t lines_ = 0;
};

int cfm_run_file(const std::string& name, int depth, Run& run) {
  CfmFile f;
  f.name = name;
  f.path = full_path_text(rt_config().config_dir + name + ".CFM");
  std::string bytes;
  if (!read_whole_file(f.path, bytes)) {
    say(kPanelCfmMissing, f.path);
    return 0;
  }
  f.lines = file_lines(bytes);
  for (size_t i = 0; i < f.lines.size(); ++i)
    if (!f.lines[i].empty() && f.lines[i][0] == '%') {
      Menu(f, i, depth, run).run();
      return 1;
    }
  say(kPanelCfmMenuEmpty, "", f.path);
  return 0;
}

}  // namespace

int CONTMENU(ModuleCall& call) {
  std::string name = vec_take(arg_next_word(call.argument));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!macro_name_valid(name)) {
    say(kPanelCfmBadName, name);
    return 0;
  }
  DispatcherState& d = dispatcher_state();
  std::string saved(d.help_key.view());
  d.help_key = vec_copy("100.3.");
  Run run;
  cfm_run_file(name, 0, run);
  d.help_key = vec_copy(saved);
  settings_reload(3, job_state().job_name);
  return 0;
}

}  // namespace zq
