// Running a section of a dial script: the commands, the skip counts, the
// expected answers and what is done after failed tries.
#include <poll.h>
#include <sys/wait.h>

#include <cstdlib>

#include "comms/dialer/dialer.h"
#include "comms/dialer/dialer_internal.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/spawn.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/core/setting_names.h"
#include "shell/users/signon.h"

namespace zq {

namespace {

enum Command {
  kSend = 1, kWait, kDial, kExpect, kLine, kReceive, kRun, kResponse, kPlay, kExpectSequence, kCall, kRecord,
  kWaitFor, kIf
};

// What a section's run comes to.
struct Run {
  std::string_view number;
  int section = 0;
  int skip = 0;
  int result = 0;
  bool ended = false;
};

const std::string& arg(const ScriptCommand& c, size_t n) {
  static const std::string none;
  return n >= 1 && n <= c.args.size() ? c.args[n - 1] : none;
}
bool given(const ScriptCommand& c, size_t n) { return !arg(c, n).empty(); }
int num(const ScriptCommand& c, size_t n) { return std::atoi(arg(c, n).c_str()); }

void show(const std::string& text) {
  if (!text.empty() && dialer_state().hooks.show) dialer_state().hooks.show(text);
}

// A pause of ms milliseconds that Escape ends in automatic dialing.
void pause_ms(int64_t ms) {
  for (int64_t end = monotonic_ms() + ms; monotonic_ms() < end;) {
    if (dial_escape()) return;
    int64_t left = end - monotonic_ms();
    poll(nullptr, 0, static_cast<int>(left < 50 ? left : 50));
  }
}

void wait_sent() {
  DialerState& d = dialer_state();
  for (int n = 0; d.port && d.port->unsent() > 0 && n < 500; ++n) poll(nullptr, 0, 10);
}

int32_t mode() { return setting_number(kSettingDialingMode); }

// The expectation rule: what was received is the beginning of what is
// expected; an empty expectation wants silence.
bool matches(const std::string& received, const std::string& expected) {
  if (mode() & kDialAllMatch) return true;
  if (mode() & kDialAllFail) return false;
  if (expected.empty()) return received.empty();
  return !received.empty() && received.size() <= expected.size() && expected.compare(0, received.size(), received) == 0;
}

void trace_bytes(const std::string& expected, const std::string& received) {
  auto hex = [](const std::string& s) {
    std::string out;
    char b[8];
    for (unsigned char c : s) std::snprintf(b, sizeof b, " %02x", c), out += b;
    return out;
  };
  dial_trace("expected" + hex(expected));
  dial_trace("received" + hex(received));
}

// After the tries of an expectation failed: what a2 says.
void after_failure(Run& run, const ScriptCommand& c, int action) {
  DialerState& d = dialer_state();
  switch (action) {
    case 0: dial_trace("No match"); return;
    case 1: dial_trace("Abort section"); run.ended = true; return;
    case 2: dial_trace("Retry from start"); run.result = -1; run.ended = true; return;
    case 3:
      dial_trace("Dialer disabled");
      d.disabled = true;
      run.ended = true;
      return;
    case 4: {
      int asked = d.hooks.ask_number ? d.hooks.ask_number(2050, {arg(c, 3), arg(c, 4), d.received}) : -1;
      if (asked >= 0 && asked != 4) after_failure(run, c, asked);
      return;
    }
    default: return;
  }
}

void expect(Run& run, const ScriptCommand& c, bool sequence) {
  DialerState& d = dialer_state();
  int tries = num(c, 1) < 1 ? 1 : num(c, 1);
  int timeout = sequence ? num(c, 5) : 5000;
  std::string expected = arg(c, 4);
  std::vector<std::string> lines;
  if (sequence) {
    for (size_t at = 0;;) {
      size_t bar = expected.find('|', at);
      lines.push_back(expected.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
  } else {
    lines.push_back(expected);
  }
  for (int t = 1; t <= tries && !dial_escape(); ++t) {
    if (d.port) d.port->flush_input();
    if (given(c, 3)) modem_send(arg(c, 3));
    bool ok = true;
    std::string got = given(c, 3) ? arg(c, 3) : d.last_sent;
    for (const std::string& want : lines) {
      modem_receive(timeout, kLineEndScript, got);
      d.received = got;
      if (!matches(got, want)) {
        trace_bytes(want, got);
        ok = false;
        break;
      }
      got.clear();
    }
    if (ok) return;
    if (t < tries) dial_trace("Retrying");
  }
  if (dial_escape()) {
    run.ended = true;
    return;
  }
  if (sequence) {
    run.skip = num(c, 6);
    return;
  }
  after_failure(run, c, num(c, 2));
}

// The dial command: the number (or a field of the record's key), with what
// the script sends before and after it.
void dial(Run& run, const ScriptCommand& c) {
  DialerState& d = dialer_state();
  std::string number(run.number);
  if (given(c, 3)) {
    std::vector<std::string> fields;
    size_t at = 0, n = static_cast<size_t>(num(c, 3));
    for (size_t k = 1;; ++k) {
      size_t sep = d.key_text.find(d.separator, at);
      if (k == n) {
        number = d.key_text.substr(at, sep == std::string::npos ? std::string::npos : sep - at);
        break;
      }
      if (sep == std::string::npos) {
        number.clear();
        break;
      }
      at = sep + 1;
    }
  }
  std::string clean;
  if (!dial_digits_clean(number, clean)) {
    dial_tell("The number \"" + number + "\" of record " + std::to_string(d.record) +
              " holds characters that are not dialed: dial it by hand.");
    if (d.hooks.journal_refusal) d.hooks.journal_refusal(d.record);
    run.ended = true;
    return;
  }
  if (d.port) d.port->flush_input();
  // One write: what goes before the number, the number, what goes after.
  modem_send(arg(c, 1) + clean + arg(c, 2));
  wait_sent();
}

void line(const ScriptCommand& c) {
  DialerState& d = dialer_state();
  int which = msg_choice_index(arg(c, 1), kMsgDialLines);
  bool on = given(c, 2) && msg_choice_index(arg(c, 2), kMsgDialOnOff) == 1;
  if (which < 1 || which > 3 || !d.port) return;
  if (!d.port->set_line(static_cast<SerialLine>(which), on)) dial_trace("LINE:" + arg(c, 1) + " not set");
}

// A value from outside that would become an option of the program.
bool option_like(const std::string& v) { return !v.empty() && v[0] == '-'; }

// The run command: the program with an argument vector, each argument and
// each value put in one element; no command interpreter.
void run_program(const Script& script, const ScriptCommand& c) {
  DialerState& d = dialer_state();
  if (!given(c, 1)) return;
  std::vector<std::string> argv{arg(c, 1)};
  for (size_t n = 2; n <= c.args.size(); ++n) {
    const std::string& a = arg(c, n);
    std::string v = a;
    bool outside = true;
    if (a == "\\I") v = sign_on_state().name;
    else if (a == "\\N") v = d.key_text.substr(0, d.key_text.find(d.separator));
    else if (a == "\\j") v = job_state().job_name;
    else if (a == "\\p") v = rt_config().login_name;
    else if (a == "\\s") v = std::to_string(rt_config().station);
    else outside = false;
    if (outside && option_like(v)) {
      dial_tell(script.name + " line " + std::to_string(c.line) + ": the value \"" + v +
                "\" begins with '-' and is not given to " + arg(c, 1));
      return;
    }
    argv.push_back(v);
  }
  pid_t pid = spawn_quietly(argv[0], argv, "", true);
  if (pid < 0) {
    dial_tell(script.name + " line " + std::to_string(c.line) + ": " + argv[0] + " cannot be started");
    return;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void response(Run& run, const ScriptCommand& c) {
  DialerState& d = dialer_state();
  if (arg(c, 1) == "RESPONSE") {
    d.result_text = d.received;
    run.ended = true;
    return;
  }
  if (d.received != arg(c, 1)) return;
  run.result = num(c, 2);
  if (given(c, 3)) d.result_text = arg(c, 3);
  run.ended = true;
}

void wait_for(Run& run, const ScriptCommand& c) {
  DialerState& d = dialer_state();
  if (num(c, 3) == 0) show(arg(c, 4));
  std::string got = d.last_sent;
  modem_receive(num(c, 2) * 1000, kLineEndScript, got);
  d.received = got;
  if (got == arg(c, 1)) {
    if (num(c, 3) != 0) show(arg(c, 4));
    return;
  }
  run.skip = num(c, 5);
  if (run.skip == 0) dial_tell(msg_line(2051, 0) + " " + got);
}

void if_received(Run& run, const ScriptCommand& c) {
  bool same = dialer_state().received == arg(c, 1);
  run.skip = num(c, same ? 2 : 4);
  show(arg(c, same ? 3 : 5));
}

void command(const Script& script, Run& run, const ScriptCommand& c) {
  DialerState& d = dialer_state();
  switch (c.command) {
    case kSend:
      if (d.port) d.port->flush_input();
      modem_send(arg(c, 1));
      break;
    case kWait: pause_ms(static_cast<int64_t>(num(c, 1)) * 1000); break;
    case kDial: dial(run, c); break;
    case kExpect: expect(run, c, false); break;
    case kLine: line(c); break;
    case kReceive: {
      std::string got = d.last_sent;
      modem_receive(num(c, 1) * 1000, kLineEndScript, got);
      d.received = got;
      break;
    }
    case kRun: run_program(script, c); break;
    case kResponse: response(run, c); break;
    case kPlay: voice_play(c.args); break;
    case kExpectSequence: expect(run, c, true); break;
    case kCall:
      if (d.depth >= kDialCallDepth) {
        dial_tell(script.name + " line " + std::to_string(c.line) + ": scripts call scripts more than " +
                  std::to_string(kDialCallDepth) + " deep; " + arg(c, 1) + " is not called");
        run.ended = true;
        break;
      }
      ++d.depth;
      run.result = dial_section(arg(c, 1), run.number, run.section);
      --d.depth;
      break;
    case kRecord: voice_record(c.args); break;
    case kWaitFor: wait_for(run, c); break;
    case kIf: if_received(run, c); break;
    default: break;  // a word that is no command (said when the script was read)
  }
}

// One run of the section: its result, -1 to run it again. A skip count
// takes effect at the next command line: positive skips that many, -n
// resumes n lines back (-1 the command just run).
int run_once(const Script& script, std::string_view number, int section) {
  const std::vector<ScriptCommand>& cmds = script.sections[section].commands;
  Run run{number, section};
  int set_at = 0;  // the line of the command that set the skip count
  int backs = 0;   // skips back: a script that keeps going back is stopped
  auto past = [&](const char* end) {
    dial_tell(script.name + " line " + std::to_string(set_at) + ": the skip goes past the " + end + " of the section");
  };
  for (size_t i = 0; !run.ended && !dial_escape();) {
    if (run.skip < 0) {
      long back = static_cast<long>(i) + run.skip;
      run.skip = 0;
      if (back < 0) {
        past("beginning");
        break;
      }
      if (++backs > kDialReruns * 5) {
        dial_tell(script.name + " line " + std::to_string(set_at) + ": the script went back " + std::to_string(backs - 1) +
                  " times without an answer from the modem: the section is given up.");
        break;
      }
      i = static_cast<size_t>(back);
    }
    if (i >= cmds.size()) {
      if (run.skip > 0) past("end");
      break;
    }
    if (run.skip > 0) {
      --run.skip;
      ++i;
      continue;
    }
    const ScriptCommand& c = cmds[i++];
    for (size_t a = 0; a < c.args.size(); ++a)
      trace_printf(kDialTraceLevel, "%w\nargs[%d]=%s", static_cast<int>(a), c.args[a].c_str());
    command(script, run, c);
    if (run.skip != 0) set_at = c.line;
  }
  return run.result;
}

}  // namespace

int dial_section(std::string_view name, std::string_view number, int section) {
  DialerState& d = dialer_state();
  Script script;
  std::string why;
  if (!script_load(name, script, why)) {
    dial_tell(why);
    return 0;
  }
  for (const std::string& f : script.faults) log_limited("dial script", f);
  if (!script.faults.empty()) dial_tell(script.faults.front());
  if (section < 0 || section > 7 || !script.sections[section].present) {
    dial_tell("The dial script " + script.name + " has no section " + msg_line(kMsgDialSections, section - 1) + ".");
    return 0;
  }
  d.result_text.clear();
  for (int runs = 1;; ++runs) {
    int result = run_once(script, number, section);
    if (result != -1) return result;
    if (runs >= kDialReruns) {
      dial_tell("The section " + msg_line(kMsgDialSections, section - 1) + " of " + script.name + " was run " +
                std::to_string(runs) + " times without an answer from the modem: it is given up.");
      return 0;
    }
  }
}

}  // namespace zq
