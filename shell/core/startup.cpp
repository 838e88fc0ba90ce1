// Start-up keywords. A keyword that takes a value takes the rest of its word,
// the text after a ':' that follows the keyword, or, when the word is the
// keyword alone, the next word. Keywords are matched in upper case; values
// keep their case, because on this system directory and file names are case
// sensitive.
#include "shell/core/startup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "shell/core/chooser.h"

namespace zq {

namespace {

constexpr const char* kVersion = "7.2.038";

struct Keyword {
  const char* name;
  bool takes_value;
  void (*apply)(const std::string& value);
};

std::string with_final_slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

int to_int(const std::string& v) { return std::atoi(v.c_str()); }

// The first matching keyword in this order wins, so MEMLEAK is tried before
// MENU and DEB before D.
const Keyword kKeywords[] = {
    {"DEB", true, [](const std::string& v) { rt_config().trace_level = to_int(v); }},
    {"P", true, [](const std::string& v) { rt_config().config_dir = with_final_slash(v); }},
    {"HEAP", false, [](const std::string&) { rt_config().heap_checks = true; }},
    {"MSOFT", false, [](const std::string&) { rt_config().msoft = true; }},
    {"MEMLEAK", false, [](const std::string&) { rt_config().memleak = true; }},
    {"MENU", true, [](const std::string& v) { chooser_state().command_file_name = v; }},
    {"VEC", true, [](const std::string& v) { rt_config().watch_vector = static_cast<uint16_t>(to_int(v)); }},
    {"Z", false, [](const std::string&) { rt_config().network = false; }},
    {"S", true, [](const std::string& v) { rt_config().station = std::abs(to_int(v)); }},
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Interprets the words from position i; returns the next position.
size_t interpret(const std::vector<std::string>& words, size_t i) {
  const std::string& word = words[i];
  std::string up = upper(word);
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
  out_printf("Ignored invalid environment setting = %s\n", word.c_str());
  return i + 1;
}

void split_words(const char* text, std::vector<std::string>& out) {
  std::string word;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ' || *p == '\t') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += *p;
    }
  }
  if (!word.empty()) out.push_back(word);
}

// The first line of the environment file, at most 77 characters, a final
// control character dropped, split into further keywords.
void read_environment_file(std::vector<std::string>& words) {
  std::string name = rt_config().config_dir + (rt_config().network ? "zq.env" : "zqs.env");
  std::FILE* f = std::fopen(name.c_str(), "r");
  if (!f) {
    out_printf("%s: %s\n", name.c_str(), std::strerror(errno));
    out_flush();
    std::exit(-1);
  }
  char line[80] = {};
  if (std::fgets(line, sizeof line, f)) {
    line[77] = '\0';
    size_t n = std::strlen(line);
    while (n > 0 && static_cast<unsigned char>(line[n - 1]) < ' ') line[--n] = '\0';
  }
  std::fclose(f);
  split_words(line, words);
}

void make_config_dir_full() {
  std::string& dir = rt_config().config_dir;
  if (dir.empty()) return;
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(dir, ec);
  if (!ec) dir = with_final_slash(full.lexically_normal().string());
}

}  // namespace

void startup(char** argv, int argc) {
  rt_config().lock_wait_ticks = 360;
  std::vector<std::string> words;
  if (const char* env = std::getenv("ZQ")) split_words(env, words);
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);

  // The configuration directory decides where the environment file is, so it
  // is taken first; every word is then interpreted in order.
  for (size_t i = 0; i < words.size();) i = interpret(words, i);
  make_config_dir_full();
  std::vector<std::string> env_words;
  read_environment_file(env_words);
  for (size_t i = 0; i < env_words.size();) i = interpret(env_words, i);
  make_config_dir_full();
  rt_config().error_log_path = rt_config().config_dir + "ZQ$ERR.LOG";

  if (chooser_state().command_file_name.empty()) {
    out_printf("ZQ survey research system %s\n", kVersion);
    out_printf("Installation %s, station %d\n", rt_config().config_dir.empty() ? "." : rt_config().config_dir.c_str(),
               rt_config().station);
  }
}

}  // namespace zq
