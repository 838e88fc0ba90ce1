#include "shell/core/startup.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/doserr.h"
#include "runtime/files/msgfile.h"
#include "runtime/files/paths.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/clock.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/hooks.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/core/rtscreens.h"
#include "shell/core/settings.h"
#include "shell/core/settings_file.h"
#include "shell/core/textlines.h"
#include "shell/input/keycodes.h"
#include "shell/input/session.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

StartupState g_startup;

constexpr const char* kVersion = "7.2.038";
constexpr int kMsgMainWindow = 271;
// The start-up's two of the program-wide semaphores the close-down closes,
// both on the home connection.
constexpr int kProgramLimit = 1, kProgramStation = 2;

// The configuration directory as a full path ending in '/'.
void config_dir_full() {
  std::string& dir = rt_config().config_dir;
  if (dir.empty()) return;
  dir = full_directory(dir);
}

std::string program_dir() {
  std::string p = rt_config().program_path;
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

// A date as the date format orders it, two digits each.
std::string date_in_format(const struct tm& t) {
  int d = t.tm_mday, m = t.tm_mon + 1, y = t.tm_year % 100;
  int first = d, second = m, third = y;
  if (rt_config().date_format == 1) first = m, second = d;
  if (rt_config().date_format == 2) first = y, third = d;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", first, second, third);
  return buf;
}

}  // namespace

void make_build_stamp() {
  struct stat st;
  if (stat(rt_config().program_path.c_str(), &st) != 0) {
    g_startup.build_stamp = "7.0";
    return;
  }
  struct tm t {};
  localtime_r(&st.st_mtime, &t);
  char stamp[40], when[16];
  std::snprintf(stamp, sizeof stamp, "%s (%02d%02d%02dX)", kVersion, t.tm_year % 100, t.tm_mon + 1, t.tm_mday);
  std::snprintf(when, sizeof when, "%d:%02d ", t.tm_hour, t.tm_min);
  g_startup.build_stamp = stamp;
  g_startup.build_time = when + date_in_format(t);
}

namespace {

constexpr const char* kUsage = "usage: zq P <installation directory> [keyword ...]";

// Step 2: the words of ZQ and of the command line; Z and the last P word are
// taken at once, because they decide which environment file is read. A P
// with nothing after it is a command line the program cannot follow.
std::vector<std::string> collect_words(char** argv, int argc) {
  std::vector<std::string> words;
  if (const char* env = std::getenv("ZQ")) words = split_blanks(env);
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  for (size_t i = 0; i < words.size();) {
    std::string up = upper_name(words[i]);
    if (up == "Z") g_startup.network_off = true;
    if (up == "P" && i + 1 == words.size()) {
      out_printf("zq: P names no installation directory\n%s\n", kUsage);
      out_flush();
      std::exit(-1);
    }
    i = !up.empty() && up[0] == 'P' ? startup_keyword(words, i) : i + 1;
  }
  return words;
}

void decide_network() {
  bool on = false;
  if (!g_startup.network_off) {
    uint8_t now[7] = {};
    GetFileServerDateAndTime(now);
    on = now[0] != 0;
  }
  rt_config().network = on;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Without its installation the program cannot go on: the directory it was
// given (or, given none, the one it looked for) is named as the user knows
// it, with the usage line.
[[noreturn]] void no_installation(const std::string& dir) {
  out_printf("zq: installation directory not found: %s\n%s\n", dir.c_str(), kUsage);
  out_flush();
  std::exit(-1);
}

// Step 3: the environment file; without it the program cannot go on.
void read_environment(std::vector<std::string>& words) {
  const char* name = rt_config().network ? "zq.env" : "zqs.env";
  bool given = !rt_config().config_dir.empty();
  if (!given) {
    struct stat st;
    if (stat(name, &st) != 0) rt_config().config_dir = program_dir() + "CFG/";
  }
  if (!rt_config().config_dir.empty() && !is_directory(rt_config().config_dir)) no_installation(rt_config().config_dir);
  config_dir_full();
  std::string path = full_path_text(rt_config().config_dir + name);
  if (!read_env_file(path, words)) {
    // The name as the program looks for it, not as the path layer forms a new one.
    std::string shown = rt_config().config_dir + name;
    out_printf("%s: %s\n", shown.c_str(), std::strerror(errno));
    if (!given) out_printf("%s\n", kUsage);
    out_flush();
    std::exit(-1);
  }
  g_startup.env_file = path;
}

// Step 10: the station number, from zq.stn with the network on.
void find_station() {
  int wanted = g_startup.station_wanted;
  if (!rt_config().network) {
    rt_config().station = std::abs(wanted);
    return;
  }
  if (wanted > 0) {
    rt_config().station = wanted;
  } else {
    uint8_t address[10] = {};
    get_node_address(address + 4);
    std::string path = full_path_text(g_startup.station_dir + "zq.stn");
    rt_config().station = station_lookup(path, address, true, wanted);
  }
  FileServerInfo info;
  if (get_file_server_info(info) == kNetOk && info.version_major < 2) fatal_error(kErrOldServer);
}

// Step 13: a concurrency limit "name=count".
void apply_limit() {
  if (g_startup.limit.empty() || !rt_config().network) return;
  size_t eq = g_startup.limit.find('=');
  std::string name = g_startup.limit.substr(0, eq);
  int count = eq == std::string::npos ? 0 : std::atoi(g_startup.limit.c_str() + eq + 1);
  g_startup.limit_semaphore = open_semaphore(name, -1);
  semaphores_state().program[kProgramLimit] = g_startup.limit_semaphore;  // closed at the close-down
  if (open_count(g_startup.limit_semaphore, -1) > count) fatal_error(kErrStationLimit, count);
}

void read_key_names() {
  std::string path = full_path_text(rt_config().config_dir + "ZQ$SYS.VAR");
  std::vector<std::pair<std::string, int>> table;
  if (!sysvar_load(path, table)) {
    int err = errno;
    out_printf("%s: %s\n", path.c_str(), std::strerror(err));
    if (err != ENOENT) fatal_error(kErrOpen, path, "Open Failure (" + system_error_text(err) + ")");
    fatal_error(kErrSystemFile, path);
  }
  key_names_state().table = std::move(table);
}

// Step 18: the user's settings name.
std::string user_settings_name() {
  std::string user = g_startup.user_keyword;
  if (!user.empty() && !plain_name(user)) {
    startup_warning("Ignored invalid environment setting = USER:" + user);
    user.clear();
  }
  if (user.empty()) user = rt_config().login_name;
  if (user.empty()) return "DEFAULT";
  rt_config().user_name = user;
  std::string name = user_lookup(full_path_text(g_startup.station_dir + "zq.usr"), user);
  if (!plain_name(name)) name = "DEFAULT";
  if (name.size() > kUserNameMost) name.resize(kUserNameMost);
  return name;
}

void login_name() {
  const passwd* pw = getpwuid(getuid());
  std::string name = pw && pw->pw_name ? pw->pw_name : "";
  rt_config().login_name = name.substr(0, name.find('.'));
}

// The installation's settings file must be there and be one: the message
// file and the menus are named in it.
void installation_settings_check() {
  settings().layer_name[kLayerInstall] = "DEFAULT";
  std::string path = settings_file_name(kLayerInstall);
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) fatal_error(kErrSystemFile, path);
  if (st.st_size < kSettingRecord || st.st_size % kSettingRecord != 0) fatal_error(kErrSettingsFileDamaged, path);
}

void load_settings_layers() {
  installation_settings_check();
  g_startup.layering = true;
  if (!settings_load_layer("DEFAULT", kLayerInstall))
    fatal_error(kErrSettingsFileDamaged, settings_file_name(kLayerInstall));
  g_startup.station_text = std::to_string(rt_config().station);
  settings_load_layer("ZQ" + g_startup.station_text, kLayerStation);
  settings_apply(0);
  job_names_derive();
  settings_load_layer(user_settings_name(), kLayerUser);
  if (!setting_flag(kSettingStationKeepsJob)) job_names_derive();
  settings_apply(0);
  settings_load_layer(job_state().job_name, kLayerJob);
  settings_apply(3);
  g_startup.layering = false;
  g_startup.message_file_kept.clear();
  g_startup.printer_kept.clear();
}

// Without its message file the station can show nothing: one that the
// settings do not name, or that is missing, ends the start-up (a damaged
// one has ended it already, when it was opened).
void message_file_check() {
  if (msg_file_open()) return;
  const std::string& name = job_state().files[kKindDOC].name;
  if (setting_text_view(kSettingMessageFile).empty() || name.empty())
    fatal_error(kErrNoMessageFile, settings_file_name(kLayerInstall));
  fatal_error(kErrSystemFile, name);
}

// The warnings held while the screen was not yet decided: printed at once
// without one; with one they wait for the status screen, and come again
// after the terminal is given back.
void release_warnings() {
  g_startup.hold_warnings = false;
  if (!ui_screen()) {
    for (const std::string& w : g_startup.warnings) out_printf("%s\n", w.c_str());
    return;
  }
  for (const std::string& w : g_startup.warnings) screen_note(w);
}

// What the start-up passed over before the screen was there, shown on it
// before the menus, one window each (the lines come once more after the
// terminal is given back, with the program's other notes).
void held_warnings_show() {
  if (!ui_screen()) return;
  for (const std::string& w : g_startup.warnings) {
    StrVar shown(vec_copy(w));
    form_window(kPanelStartupIgnored, {shown});
  }
}

void claim_station() {
  if (!rt_config().network) return;
  std::string name = "ZQ" + g_startup.station_text;
  g_startup.station_semaphore = open_semaphore(name, -1);
  semaphores_state().program[kProgramStation] = g_startup.station_semaphore;
  if (open_count(g_startup.station_semaphore, -1) > 1) fatal_error(kErrStationInUse, rt_config().station);
  if (auto f = neighbours().stations.screen_share_attach) f(rt_config().station);
}

void open_screen() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    screen_session().nomouse = g_startup.nomouse;
    // A terminal that cannot show the screen (its reason is on the standard
    // error) leaves the station running on plain lines, as without one.
    (void)screen_start();
  }
  if (!g_startup.chi && g_startup.country != 'R' && g_startup.country != 'V' && g_startup.country != 'X' &&
      g_startup.country != 852)
    g_startup.reserved_rows = rt_config().charset;
  g_startup.startup_charset = rt_config().charset;
  g_startup.box_set += rt_config().charset;
  if (g_startup.country == 'Q' && rt_config().charset != 0) g_startup.program_tag = "ZQPROGJ";
  else g_startup.program_tag = "ZQPROG";
}

void banner() {
  if (!chooser_state().command_file_name.empty()) return;
  if (ui_screen()) return;  // the menu's status box shows the build
  out_printf("ZQ survey research system %s\n", kVersion);
  out_printf("Installation %s, station %d\n", rt_config().config_dir.c_str(), rt_config().station);
}

}  // namespace

StartupState& startup_state() { return g_startup; }
void startup_reset() { g_startup = StartupState{}; }

void startup(char** argv, int argc) {
  rt_config().lock_wait_ticks = 360;
  login_name();
  g_startup.hold_warnings = true;
  std::vector<std::string> words = collect_words(argv, argc);
  decide_network();
  read_environment(words);
  for (size_t i = 0; i < words.size();) i = startup_keyword(words, i);
  config_dir_full();
  open_screen();
  release_warnings();
  if (g_startup.menu_dir.empty()) g_startup.menu_dir = rt_config().config_dir;
  if (g_startup.station_dir.empty()) g_startup.station_dir = rt_config().config_dir;
  rt_config().error_log_path = rt_config().config_dir + "ZQ$ERR.LOG";
  find_station();
  banner();  // once the station's number is known
  // A server time that is refused leaves the station on its own clock.
  (void)sync_clock();
  if (rt_config().network && !rt_config().notts && tts_is_available()) tts_set_thresholds(255, 255);
  if (auto f = shell_hooks().bnd_open) f();
  apply_limit();
  make_build_stamp();
  read_key_names();
  load_settings_layers();
  message_file_check();
  // The message file is open and the screen shown: the run time's notices
  // and questions are the shell's from here on.
  runtime_screens_install();
  g_startup.status_file = job_state().data_path[4] + "ZQSTS" + g_startup.station_text + ".DOC";
  claim_station();
  if (ui_screen()) dispatcher_state().main_window = form_window_open(kMsgMainWindow);
  settings_refused_show();
  held_warnings_show();
  if (job_cfg_gone()) job_gone_refused();
  g_startup.started = true;
}

}  // namespace zq
