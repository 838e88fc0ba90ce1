// The run-time error reporter: texts from ZQERR.DOC, the station error log
// ZQ$ERR.LOG, the close-down, the report and the E prompt.
#include "runtime/core/errors.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <csetjmp>
#include <csignal>
#include <cstdarg>
#include <cstdlib>

#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/beneath.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/dates.h"
#include "runtime/platform/fd.h"
#include "runtime/platform/trace.h"

namespace zq {

namespace {

ErrorsState g_errors;

constexpr size_t kMaxLine = 4096;       // longer lines of ZQERR.DOC are cut
constexpr size_t kMaxText = 64 * 1024;  // and a text stops growing here
constexpr int kRuleLength = 79;
constexpr char kRuleChar = '\xC4';      // the PC character set's horizontal line
constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

// One line without its line end (LF, or CR LF); false at the end of the file.
bool read_line(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxLine) line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// The number of an error as the records keep it: a signed 16-bit word.
int16_t error_word(int number) { return static_cast<int16_t>(static_cast<uint16_t>(number)); }

}  // namespace

ErrorsState& errors_state() { return g_errors; }
void errors_reset() { g_errors = ErrorsState{}; }

bool error_doc_line(std::string_view line, int32_t* number) {
  if (line.substr(0, 3) != "ERR") return false;
  size_t i = 3;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  uint32_t n = 0;  // wraps as a 32-bit word, as the number is read
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) n = n * 10 + static_cast<uint32_t>(line[i] - '0');
  if (negative) n = 0u - n;
  *number = static_cast<int32_t>(n);
  return true;
}

std::string error_text(int number) {
  int16_t word = error_word(number);
  uint16_t n = static_cast<uint16_t>(word < 0 ? -static_cast<int>(word) : word);
  std::string path = rt_config().config_dir + "ZQERR.DOC";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string line, text;
  int32_t found = 0;
  bool in_entry = false;
  while (read_line(f, line)) {
    bool header = error_doc_line(line, &found);
    if (!in_entry) {
      in_entry = header && static_cast<uint16_t>(found) == n;
      continue;
    }
    if (header && found != 0) break;
    if (text.size() + line.size() + 1 > kMaxText) break;
    text += line;
    text += '\n';
  }
  std::fclose(f);
  if (g_errors.expand_key_refs && !text.empty()) text = g_errors.expand_key_refs(text);
  return text;
}

namespace {

std::string error_log_path() {
  const RuntimeConfig& cfg = rt_config();
  return cfg.error_log_path.empty() ? cfg.config_dir + "ZQ$ERR.LOG" : cfg.error_log_path;
}

}  // namespace

std::string error_log_old_path() {
  std::string log = error_log_path();
  size_t slash = log.find_last_of('/'), dot = log.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return log + ".OLD";
  return log.substr(0, dot) + ".OLD";
}

namespace {

// Never through a link, and only a plain file: a planted link would have the
// log written over its target, a planted pipe would stop the station.
Fd open_log() {
  std::string path = error_log_path();
  std::string dir(directory_part_of(path));
  Fd dir_fd = fd_open(dir.empty() ? "." : dir, O_PATH | O_DIRECTORY);
  return dir_fd ? open_beneath(dir_fd.get(), name_part(path), O_WRONLY | O_APPEND | O_CREAT, 0664) : Fd();
}

// A log past its limit is set aside under the old log's name (replacing an
// older one) so that the next entry begins a new one: true when the log's
// name no longer leads to the file opened. Of several stations that find it
// full at once, the one holding the file's lock renames it, and only while
// the name still leads to that file; the others find it renamed.
bool set_aside_when_full(int fd) {
  uint64_t limit = rt_config().error_log_limit;
  struct stat st {};
  if (limit == 0 || fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < limit) return false;
  if (flock(fd, LOCK_EX) != 0) return false;
  std::string log = error_log_path();
  struct stat named {};
  bool same = lstat(log.c_str(), &named) == 0 && named.st_ino == st.st_ino && named.st_dev == st.st_dev;
  bool moved = !same || std::rename(log.c_str(), error_log_old_path().c_str()) == 0;
  flock(fd, LOCK_UN);
  return moved;
}

}  // namespace

std::FILE* station_line() {
  // The station clock: the file server's time where the station keeps its offset.
  std::string when = ctime_text(time_now()) + "\n";
  Fd fd = open_log();
  if (fd && set_aside_when_full(fd.get())) fd = open_log();
  if (!fd) return nullptr;
  std::FILE* log = fdopen(fd.get(), "a");
  if (!log) return nullptr;
  (void)fd.release();  // the log's stream closes it now
  for (int i = 0; i < kRuleLength; ++i) std::fputc(kRuleChar, log);
  const RuntimeConfig& cfg = rt_config();
  if (cfg.network)
    std::fprintf(log, "\nStation %d (Connection %d User %s) ZQUser %s. %s", cfg.station, cfg.connection,
                 cfg.login_name.c_str(), cfg.user_name.c_str(), when.c_str());
  else
    std::fprintf(log, "\nStation %d. %s", cfg.station, when.c_str());
  return log;
}

// ---- Faults that repeat ----

namespace {

constexpr uint32_t kRepeatSeconds = 60;  // one entry a minute for a fault at one place
constexpr size_t kRepeatsKept = 256;     // faults remembered; the one written longest ago goes

void write_entry(const std::string& text, long left_out) {
  std::FILE* log = station_line();
  if (!log) return;
  if (left_out > 0) std::fprintf(log, "(The fault below came %ld more times here since its last entry.)\n", left_out);
  std::fputs(text.c_str(), log);
  if (text.empty() || text.back() != '\n') std::fputc('\n', log);
  std::fclose(log);
}

void write_left_out(const std::string& text, long left_out) {
  std::FILE* log = station_line();
  if (!log) return;
  std::fprintf(log, "The fault below came %ld more times after its last entry:\n", left_out);
  std::fputs(text.c_str(), log);
  if (text.empty() || text.back() != '\n') std::fputc('\n', log);
  std::fclose(log);
}

}  // namespace

bool log_limited(const std::string& fault_and_place, const std::string& text) {
  auto& repeats = g_errors.repeats;
  uint32_t now = time_now();
  auto it = repeats.find(fault_and_place);
  // A clock set back counts as a minute gone.
  if (it != repeats.end() && now >= it->second.written_at && now - it->second.written_at < kRepeatSeconds) {
    ++it->second.left_out;
    it->second.text = text;
    return false;
  }
  long left_out = it == repeats.end() ? 0 : it->second.left_out;
  if (it == repeats.end()) {
    if (repeats.size() >= kRepeatsKept) {
      auto oldest = repeats.begin();
      for (auto r = repeats.begin(); r != repeats.end(); ++r)
        if (r->second.written_at < oldest->second.written_at) oldest = r;
      if (oldest->second.left_out > 0) write_left_out(oldest->second.text, oldest->second.left_out);
      repeats.erase(oldest);
    }
    it = repeats.emplace(fault_and_place, ErrorsState::Repeat{}).first;
  }
  it->second = ErrorsState::Repeat{now, 0, text};
  write_entry(text, left_out);
  return true;
}

void log_limited_flush() {
  for (auto& [key, r] : g_errors.repeats)
    if (r.left_out > 0) write_left_out(r.text, r.left_out);
  g_errors.repeats.clear();
}

// ---- The close-down ----

namespace {

// A close-down step that does not come back in time is left by a jump from
// the alarm signal: the reporter only writes its report and ends the program
// after that, so nothing relies on the state the step was in.
sigjmp_buf g_step_jump;
volatile sig_atomic_t g_step_armed = 0;

void on_step_alarm(int) {
  if (!g_step_armed) return;
  g_step_armed = 0;
  siglongjmp(g_step_jump, 1);
}

void set_step_timer(int seconds) {
  itimerval t{};
  t.it_value.tv_sec = seconds;
  setitimer(ITIMER_REAL, &t, nullptr);
}

void disarm_step_timer() {
  g_step_armed = 0;
  set_step_timer(0);
}

// Runs one step; false when it was given up.
bool run_step(void (*step)()) {
  struct sigaction on{}, old{};
  on.sa_handler = on_step_alarm;
  sigemptyset(&on.sa_mask);
  sigaction(SIGALRM, &on, &old);
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
  volatile bool finished = false;
  if (sigsetjmp(g_step_jump, 1) == 0) {
    g_step_armed = 1;
    set_step_timer(g_errors.closedown_step_seconds > 0 ? g_errors.closedown_step_seconds : 1);
    try {
      step();
      finished = true;
    } catch (...) {
      // A step that fails does not stop the report; it counts as not finished.
    }
  }
  disarm_step_timer();
  sigaction(SIGALRM, &old, nullptr);
  return finished;
}

void step_job_files() {
  const ErrorHooks& h = g_errors.hooks;
  if (h.close_job_files && (!h.job_files_open || h.job_files_open())) h.close_job_files();
}
void step_network() {
  if (g_errors.hooks.network_closedown) g_errors.hooks.network_closedown();
}
void step_channels() {
  if (g_errors.hooks.close_channels) g_errors.hooks.close_channels();
}
void step_end_of_job() {
  out_flush();
  if (g_errors.hooks.end_of_job) g_errors.hooks.end_of_job();
}

struct Step {
  void (*run)();
  const char* what;
};
constexpr Step kSteps[] = {{step_job_files, "job files"},
                           {step_network, "network resources"},
                           {step_channels, "file channels"},
                           {step_end_of_job, "end of job"}};

// Closes the station down in order; the names of the steps given up.
std::string close_down() {
  std::string abandoned;
  for (const Step& s : kSteps) {
    if (run_step(s.run)) continue;
    if (!abandoned.empty()) abandoned += ", ";
    abandoned += s.what;
  }
  return abandoned;
}

// ---- The report ----

std::string arg_text(const ErrArg& a) {
  if (a.kind == ErrArg::Kind::Text) return "\"" + a.text + "\"";
  if (a.kind == ErrArg::Kind::Int) return std::to_string(a.i);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", a.p);
  return buf;
}

// The arguments in a line of their own when the text does not show every one
// of them (no text, or conversions that do not fit), so that nothing is lost.
std::string unshown_arguments(const std::string& text, const std::vector<ErrArg>& args) {
  std::vector<FormatSlot> slots = format_slots(text);
  bool all_shown = slots.size() >= args.size();
  for (size_t i = 0; all_shown && i < args.size(); ++i)
    all_shown = slots[i].valid && slots[i].kind == args[i].kind;
  if (all_shown) return {};
  std::string line = "Arguments:";
  for (size_t i = 0; i < args.size(); ++i) line += (i ? ", " : " ") + arg_text(args[i]);
  return line + "\n";
}

void write_screen_copy(std::FILE* log) {
  bool (*row_of)(int, char*) = g_errors.hooks.screen_row;
  if (!row_of) return;
  char row[kScreenColumns];
  for (int r = 0; r < kScreenRows; ++r) {
    if (!row_of(r, row)) return;
    for (char& c : row)
      if (c == '\0') c = ' ';
    std::fwrite(row, 1, sizeof row, log);
    std::fputc('\n', log);
  }
}

// The log entry (its screen copy taken before the report is shown) and the
// report on the screen.
void write_report(int16_t n, const std::string& message, const std::string& abandoned) {
  // What the screen shows is gone when it ends: the report comes again
  // after the terminal is given back.
  std::string again = "Error " + std::to_string(n) + " Station " + std::to_string(rt_config().station) + ": " + message;
  while (!again.empty() && again.back() == '\n') again.pop_back();
  g_errors.report_again = again;
  if (g_errors.hooks.note_after_screen) g_errors.hooks.note_after_screen(again);
  std::FILE* log = station_line();
  if (log) {
    write_screen_copy(log);
    std::fprintf(log, "Error %d\n", n);
  }
  std::string head = "\nError " + std::to_string(n) + " Station " + std::to_string(rt_config().station) + "\n";
  out_write(head);
  out_write(message);
  if (!log) return;
  std::fwrite(head.data(), 1, head.size(), log);
  std::fwrite(message.data(), 1, message.size(), log);
  if (!abandoned.empty()) std::fprintf(log, "Close-down did not finish: %s\n", abandoned.c_str());
  std::fclose(log);
}

[[noreturn]] void exit_prompt(bool abandoned) {
  // Without a terminal no key can be read (the report has gone to a pipe or
  // a file): the prompt would ask for what never comes.
  if (!g_errors.unattended && out_is_terminal()) {
    out_write("\npress E to exit");
    if (g_errors.hooks.show_cursor) g_errors.hooks.show_cursor();
    int key = trace_pause();
    while (key != 'E' && key != 'e') key = trace_pause();
  }
  out_write("\n");
  if (g_errors.hooks.print_call_stack) g_errors.hooks.print_call_stack();
  out_flush();
  if (abandoned) {
    // A step was left half done: its objects may be in any state, so the
    // program ends without running their destructors, nor the screen's end
    // that prints the report again: it is printed here.
    if (g_errors.hooks.restore_terminal) g_errors.hooks.restore_terminal();
    if (g_errors.hooks.note_after_screen && !g_errors.report_again.empty())
      std::fprintf(stderr, "zq: %s\n", g_errors.report_again.c_str());
    std::fflush(nullptr);
    _exit(1);
  }
  std::exit(1);
}

}  // namespace

void fatal_error_args(int number, std::vector<ErrArg> args) {
  int16_t n = error_word(number);
  if (g_errors.throw_for_tests) {
    std::string message = format_checked(error_text(number), args);
    throw RunTimeError(number, std::move(args), std::move(message));
  }
  if (g_errors.any_in_progress) {
    disarm_step_timer();
    out_printf("\nError %d Station %d\n", g_errors.in_progress, rt_config().station);
    exit_prompt(false);
  }
  g_errors.in_progress = n;
  g_errors.any_in_progress = true;
  log_limited_flush();
  std::string abandoned = close_down();
  std::string text = error_text(number);
  std::string message = format_checked(text, args) + unshown_arguments(text, args);
  write_report(n, message, abandoned);
  exit_prompt(!abandoned.empty());
}

int trace_printf(int level, const char* format, ...) {
  if (level != rt_config().trace_level) return rt_config().trace_level;
  bool pause = format[0] == '%' && format[1] == 'w';
  va_list ap;
  va_start(ap, format);
  out_vprintf(pause ? format + 2 : format, ap);
  va_end(ap);
  return pause ? trace_pause() : rt_config().trace_level;
}

}  // namespace zq
