// Reading a dial script: its sections, command words and arguments.
#include <cerrno>
#include <cstring>

#include "comms/dialer/dialer.h"
#include "comms/dialer/dialer_internal.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "runtime/strings/nocase.h"

namespace zq {

namespace {

constexpr size_t kLineMax = 1024;  // a command line longer than this is refused
constexpr int kArgsMax = 10;

std::string trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

bool is_text(std::string_view line) {
  for (unsigned char c : line)
    if (c < 32 && c != '\t') return false;
  return true;
}

// One quoted argument from just after its opening quote: false when the
// line ends before the closing one.
bool quoted(std::string_view line, size_t& at, std::string_view job, std::string& out) {
  while (at < line.size()) {
    char c = line[at++];
    if (c == '"') return true;
    if (c == '\\' && at < line.size()) {
      char e = line[at++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'j': out += job; break;
        default: out += e; break;  // \e is the letter e, \" a quote, \\ a backslash
      }
    } else if (c == '^' && at < line.size() && line[at] >= 64 && line[at] <= 95) {
      out += static_cast<char>(line[at++] - 64);
    } else {
      out += c;
    }
  }
  return false;
}

// The arguments after the opening parenthesis: false with the fault.
bool arguments(std::string_view line, size_t at, std::string_view job, std::vector<std::string>& args,
               std::string& fault) {
  bool after_comma = false;
  while (at < line.size()) {
    char c = line[at];
    if (c == ' ' || c == '\t') {
      ++at;
      continue;
    }
    if (c == ')') {
      if (after_comma) args.emplace_back();
      return true;
    }
    if (c == ',') {
      if (after_comma || args.empty()) args.emplace_back();  // an empty argument
      after_comma = true;
      ++at;
      continue;
    }
    std::string arg;
    if (c == '"') {
      ++at;
      if (!quoted(line, at, job, arg)) {
        fault = "a quoted text is not closed";
        return false;
      }
    } else {
      size_t end = line.find_first_of(",)", at);
      if (end == std::string_view::npos) end = line.size();
      arg = trimmed(line.substr(at, end - at));
      at = end;
    }
    args.push_back(std::move(arg));
    after_comma = false;
    if (args.size() > kArgsMax) {
      fault = "more than 10 arguments";
      return false;
    }
  }
  return true;  // no closing parenthesis: the line ends the arguments
}

int section_of(const std::string& line, const std::vector<std::string>& sections) {
  for (size_t s = 0; s < sections.size() && s < 7; ++s)
    if (equal_nocase(line, trimmed(sections[s]))) return static_cast<int>(s) + 1;
  return -1;
}

}  // namespace

std::vector<std::string> dial_msg_lines(int n) {
  std::vector<std::string> out;
  for (int k = 0; k < 20; ++k) {
    std::string l = msg_line(n, k);
    if (l.empty()) break;
    out.push_back(std::move(l));
  }
  return out;
}

Script script_read(std::string_view name, std::string_view text, std::string_view job,
                   const std::vector<std::string>& commands, const std::vector<std::string>& sections) {
  Script script;
  script.name = std::string(name);
  script.sections[0].present = true;
  auto fault = [&](int line, const std::string& what) {
    script.faults.push_back(script.name + " line " + std::to_string(line) + ": " + what);
  };
  int section = 0, number = 0;
  size_t at = 0;
  while (at < text.size()) {
    int first = ++number;
    std::string line;
    // A line ending in a backslash goes on on the next one.
    for (;;) {
      size_t end = text.find('\n', at);
      std::string_view part = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      at = end == std::string_view::npos ? text.size() : end + 1;
      if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
      if (part.empty() || part.back() != '\\' || at >= text.size()) {
        line += part;
        break;
      }
      line += part.substr(0, part.size() - 1);
      ++number;
    }
    if (line.size() > kLineMax) {
      fault(first, "the line is longer than " + std::to_string(kLineMax) + " characters");
      continue;
    }
    if (!is_text(line)) {
      fault(first, "the line holds bytes that are no text");
      continue;
    }
    std::string t = trimmed(line);
    if (t.empty() || t[0] == '*') continue;
    if (t[0] == '[') {
      section = section_of(t, sections);
      if (section < 0) fault(first, "no section is called " + t);
      else script.sections[section].present = true;
      continue;
    }
    ScriptCommand c;
    c.line = first;
    size_t paren = t.find('(');
    c.word = trimmed(std::string_view(t).substr(0, paren));
    for (size_t k = 0; k < commands.size() && k < 14; ++k)
      if (equal_nocase(c.word, trimmed(commands[k]))) c.command = static_cast<int>(k) + 1;
    std::string why;
    if (paren != std::string::npos && !arguments(t, paren + 1, job, c.args, why)) {
      fault(first, why);
      continue;
    }
    if (c.command == 0) fault(first, "\"" + c.word + "\" is no command");
    script.sections[0].commands.push_back(c);
    if (section > 0) script.sections[section].commands.push_back(std::move(c));
  }
  return script;
}

bool script_load(std::string_view name, Script& script, std::string& why) {
  std::string n(name);
  while (!n.empty() && (n.back() == ' ' || n.back() == '\r')) n.pop_back();
  if (n.empty() || n.find('/') != std::string::npos || n.find('\\') != std::string::npos || n[0] == '.') {
    why = "the dial script \"" + n + "\" is no plain file name";
    return false;
  }
  std::string dir = rt_config().config_dir;
  std::string path = job_host_path(dir.empty() ? "." : dir, n);
  std::string bytes;
  if (!read_whole_file(path, bytes)) {
    why = "the dial script " + path + " cannot be read: " + std::strerror(errno);
    return false;
  }
  if (bytes.find('\0') != std::string::npos) {
    why = "the dial script " + path + " is no text file";
    return false;
  }
  script = script_read(n, bytes, job_state().job_name, dial_msg_lines(kMsgDialCommands), dial_msg_lines(kMsgDialSections));
  return true;
}

}  // namespace zq
