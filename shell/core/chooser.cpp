// Until the menus land, the chooser reads module lines from the start-up
// command file, or from the standard input when there is none. A line's first
// word names the module and the rest becomes its argument string; "*" lines
// are comments; QUIT, or the end of the lines, ends the program.
#include "shell/core/chooser.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/locks.h"
#include "shell/core/modules.h"

namespace zq {

namespace {

ChooserState g_chooser;

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Opens the command file on first use: a name with a slash or colon is used
// as it stands, any other is looked for in the configuration directory.
bool open_command_file() {
  if (g_chooser.command_file || g_chooser.command_file_done) return g_chooser.command_file != nullptr;
  std::string name = g_chooser.command_file_name;
  if (name.find_first_of("/:\\") == std::string::npos) name = rt_config().config_dir + name;
  g_chooser.command_file = std::fopen(name.c_str(), "r");
  if (!g_chooser.command_file) {
    out_printf("\nCommand file %s cannot be opened\n", name.c_str());
    g_chooser.command_file_done = true;
  }
  return g_chooser.command_file != nullptr;
}

// The next command line; false at the end of the lines.
bool next_line(std::string& line) {
  if (!g_chooser.command_file_name.empty()) {
    if (!open_command_file()) return false;
    char buf[1024];
    if (std::fgets(buf, sizeof buf, g_chooser.command_file)) {
      line = buf;
      // A line longer than the buffer: the rest is dropped, not taken as a line.
      while (!line.empty() && line.back() != '\n' && std::fgets(buf, sizeof buf, g_chooser.command_file))
        if (std::string_view(buf).find('\n') != std::string_view::npos) break;
      return true;
    }
    std::fclose(g_chooser.command_file);
    g_chooser.command_file = nullptr;
    g_chooser.command_file_done = true;
    return false;
  }
  out_write("\nModule: ");
  out_flush();
  return static_cast<bool>(std::getline(std::cin, line));
}

}  // namespace

ChooserState& chooser_state() { return g_chooser; }

void chooser_reset() {
  if (g_chooser.command_file) std::fclose(g_chooser.command_file);
  strfree({&g_chooser.argument});
  g_chooser = ChooserState{};
}

int module_choose() {
  locks_not_cleared();  // what the last module left locked
  std::string line;
  while (next_line(line)) {
    std::string_view text = trim_blanks(line);
    if (text.empty() || text.front() == '*') continue;
    size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    std::string_view rest = blank == std::string_view::npos ? std::string_view{} : trim_blanks(text.substr(blank));
    int m = module_lookup(word);
    if (m == 0) continue;  // a word that names no module is ignored
    if (m == kModuleQuit) return 0;
    cat_assign(&g_chooser.argument, {vec_borrow(rest)});
    return m;
  }
  return 0;
}

StringVector arg_next_word() {
  std::string_view arg = vec_view(g_chooser.argument);
  size_t start = arg.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    strfree({&g_chooser.argument});
    return 0;
  }
  size_t end = arg.find(' ', start);
  StringVector word = vec_copy(arg.substr(start, end == std::string_view::npos ? arg.npos : end - start));
  std::string_view rest = end == std::string_view::npos ? std::string_view{} : arg.substr(end);
  size_t rest_start = rest.find_first_not_of(' ');
  rest = rest_start == std::string_view::npos ? std::string_view{} : rest.substr(rest_start);
  StringVector rest_copy = vec_copy(rest);
  cat_assign(&g_chooser.argument, {rest_copy});
  return word;
}

void arg_prepend(StringVector word) {
  if (vec_length(g_chooser.argument) == 0) {
    cat_assign(&g_chooser.argument, {word});
    return;
  }
  cat_assign(&g_chooser.argument, {word, " ", g_chooser.argument});
}

}  // namespace zq
