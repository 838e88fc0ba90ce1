// The start-up keywords. A keyword that takes a value takes the rest of its
// word, the text after a ':' that follows the keyword, or, when the word is
// the keyword alone, the next word. Keywords are matched in upper case;
// values keep their case (the path layer finds names whatever their case).
// The first matching keyword in the table's order wins, so STN is tried
// before S and DEB before D.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/output.h"
#include "runtime/files/paths.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/print.h"
#include "runtime/platform/trace.h"
#include "shell/core/chooser.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/startup.h"
#include "shell/core/textlines.h"
#include "shell/input/session.h"

namespace zq {

namespace {

constexpr int kTicksPerSecond = 18;
constexpr int kDefaultWait = 360;
constexpr size_t kEnvLineMax = 77;

struct Keyword {
  const char* name;
  bool takes_value;
  void (*apply)(const std::string& value);
};

int to_int(const std::string& v) { return std::atoi(v.c_str()); }

// DEB level[/module][=file]: the trace level, for one module only with
// "/"; with "=" the standard output goes to the file (and the program then
// runs without the screen, whose output that was).
void apply_deb(const std::string& v) {
  size_t eq = v.find('=');
  std::string spec = v.substr(0, eq);
  size_t slash = spec.find('/');
  int level = to_int(spec.substr(0, slash));
  DispatcherState& d = dispatcher_state();
  if (slash != std::string::npos) {
    d.deb_module = to_int(spec.substr(slash + 1));
    d.deb_level = level;
    rt_config().trace_level = 0;
  } else {
    rt_config().trace_level = level;
  }
  if (eq != std::string::npos && eq + 1 < v.size()) {
    if (!std::freopen(v.c_str() + eq + 1, "w", stdout))
      std::fprintf(stderr, "Trace file %s cannot be opened\n", v.c_str() + eq + 1);
  }
}

void apply_cp(const std::string& v) {
  int index = to_int(v);
  if (index != 0 && index != 1) {
    out_printf("\nillegal boxIndex=%d, valid 0/1", index);
    trace_pause();
    index = 0;
  }
  rt_config().charset = index;
}

void apply_wait(const std::string& v) {
  int s = to_int(v);
  rt_config().lock_wait_ticks = s > 0 ? s * kTicksPerSecond : kDefaultWait;
}

// A country code as a number, or as the letter of that code ("Q" is 81).
void apply_country(const std::string& v) {
  int code = !v.empty() && !std::isdigit(static_cast<unsigned char>(v[0])) ? static_cast<unsigned char>(v[0]) : to_int(v);
  StartupState& s = startup_state();
  s.country = code;
  switch (code) {
    case 1: rt_config().date_format = 1; break;
    case 'Q': rt_config().date_format = 2; break;
    case 'R': rt_config().date_format = 2; s.box_set = 1; break;
    case 'V': case 'X': rt_config().date_format = 1; break;
    default: break;
  }
}

void apply_z(const std::string&) { startup_state().network_off = true; }

// COMn=device: the device serial port n (1 to 9) stands for (the modem's
// and the serial printer's; a port not named is /dev/ttyS<n-1>).
void apply_com(const std::string& v) {
  size_t eq = v.find('=');
  int n = eq == 1 && v[0] >= '1' && v[0] <= '9' ? v[0] - '0' : 0;
  if (n > 0 && eq + 1 < v.size()) print_dest_state().com[n] = v.substr(eq + 1);
  else out_printf("COM%s: the keyword is COMn=device, n from 1 to 9\n", v.c_str());
}

const Keyword kKeywords[] = {
    {"STN", true, [](const std::string& v) { startup_state().station_dir = as_directory(v); }},
    {"DEB", true, apply_deb},
    {"P", true, [](const std::string& v) { rt_config().config_dir = as_directory(v); }},
    {"SYSID", true, [](const std::string& v) { startup_state().sysid = to_int(v); }},
    {"CP", true, apply_cp},
    {"COM", true, apply_com},
    {"NTW", false, [](const std::string&) {}},
    {"WAIT", true, apply_wait},
    {"USDATE", false, [](const std::string&) { rt_config().date_format = 1; }},
    {"CHI", true, [](const std::string&) { startup_state().chi = true; }},
    {"D", true, [](const std::string& v) { rt_config().currency = v.empty() ? '$' : v[0]; }},
    {"HEAP", false, [](const std::string&) { rt_config().heap_checks = true; }},
    {"USER", true, [](const std::string& v) { startup_state().user_keyword = v; }},
    {"MENU", true, [](const std::string& v) { chooser_state().command_file_name = v; }},
    {"Z", false, apply_z},
    {"MSOFT", false, [](const std::string&) { rt_config().msoft = true; }},
    {"LIMIT", true, [](const std::string& v) { startup_state().limit = v; }},
    {"LOCATION", true, [](const std::string& v) { startup_state().location = to_int(v); }},
    {"NOCONT", false, [](const std::string&) { startup_state().nocont = true; }},
    {"LOCKFIX", false, [](const std::string&) { rt_config().lockfix = true; }},
    {"VEC", true, [](const std::string& v) { rt_config().watch_vector = static_cast<uint16_t>(to_int(v)); }},
    {"GETPUT", false, [](const std::string&) { rt_config().getput_trace = true; }},
    {"NOCLOCK", false, [](const std::string&) { rt_config().noclock = true; }},
    {"NOMOUSE", false, [](const std::string&) { startup_state().nomouse = true; }},
    {"QTRACE", true, [](const std::string& v) { rt_config().qtrace = to_int(v) ? to_int(v) : 1; }},
    {"FILECOMMENT", false, [](const std::string&) { startup_state().filecomment = true; }},
    {"NOTTS", false, [](const std::string&) { rt_config().notts = true; }},
    {"S", true, [](const std::string& v) { startup_state().station_wanted = to_int(v); }},
    {"COUNTRY", true, apply_country},
    {"LOCKSHOW", false, [](const std::string&) {}},
    {"VMODE", true, [](const std::string& v) { rt_config().video_mode = to_int(v); }},
    {"HR", true, [](const std::string& v) { startup_state().hour24 = to_int(v) == 24; }},
    {"TRACETASK", false, [](const std::string&) { startup_state().tracetask = true; }},
    {"JOBDIARY", false, [](const std::string&) { startup_state().jobdiary = true; }},
    {"OPERATOR", true, [](const std::string& v) { startup_state().operator_number = to_int(v); }},
    {"MEMLEAK", false, [](const std::string&) { rt_config().memleak = true; }},
    {"NOTVLM", true, [](const std::string& v) { rt_config().notvlm = to_int(v) ? to_int(v) : 1; }},
    {"MNU", true, [](const std::string& v) { startup_state().menu_dir = as_directory(v); }},
    {"NODIARY", false, [](const std::string&) { startup_state().nodiary = true; }},
};

}  // namespace

size_t startup_keyword(const std::vector<std::string>& words, size_t i) {
  const std::string& word = words[i];
  std::string up = upper_name(word);
  if (!up.empty() && up[0] == ':') up.erase(0, 1);
  size_t offset = word.size() - up.size();
  for (const Keyword& k : kKeywords) {
    size_t n = std::strlen(k.name);
    if (up.compare(0, n, k.name) != 0) continue;
    if (!k.takes_value) {
      if (up.size() != n) continue;
      k.apply({});
      return i + 1;
    }
    std::string value = word.substr(offset + n);
    if (!value.empty() && value[0] == ':') value.erase(0, 1);
    if (value.empty() && up.size() == n && i + 1 < words.size()) {
      k.apply(words[i + 1]);
      return i + 2;
    }
    k.apply(value);
    return i + 1;
  }
  startup_warning("Ignored invalid environment setting = " + word);
  return i + 1;
}

void startup_warning(const std::string& text) {
  StartupState& s = startup_state();
  s.warnings.push_back(text);
  if (s.hold_warnings) return;
  if (screen_running()) screen_note(text);
  else out_printf("%s\n", text.c_str());
}


// Only the first line counts, and only its first 77 characters. Its words
// keep their case, as those of the command line do: keywords are matched in
// upper case wherever they come from, and values are taken as written.
// What is left out is said as the station starts, so that keywords written
// past the limit or on a line of their own are not lost unseen.
bool read_env_file(const std::string& path, std::vector<std::string>& words) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  auto has_text = [](const std::string& t) { return t.find_first_not_of(" \t\r\x1a") != std::string::npos; };
  std::string line, rest;
  read_text_line(f, line, std::string::npos);
  if (line.size() > kEnvLineMax) {
    rest = line.substr(kEnvLineMax);
    line.resize(kEnvLineMax);
    if (has_text(rest)) startup_warning("Ignored past column 77 of the environment file: " + rest);
  }
  for (int n = 2; read_text_line(f, rest, kEnvLineMax); ++n)
    if (has_text(rest))
      startup_warning("Ignored line " + std::to_string(n) + " of the environment file (only its first line is read): " + rest);
  std::fclose(f);
  for (std::string& w : split_blanks(trim_controls(line))) words.push_back(w);
  return true;
}

}  // namespace zq
