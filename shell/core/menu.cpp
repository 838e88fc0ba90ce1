// Menu files: loading, names and item texts.
#include "runtime/strings/nocase.h"
#include "shell/core/menu.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "runtime/core/rtconfig.h"
#include "runtime/files/doserr.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/core/textlines.h"
#include "shell/input/keycodes.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

MenuState g_menu;

constexpr int kMsgLimitHeading = 1185;
constexpr size_t kLineMax = 4096;

MenuItem make_item(std::string_view line) {
  MenuItem item;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '!' && item.hot < 0 && i + 1 < line.size()) {
      item.hot = static_cast<int>(item.text.size());
      continue;
    }
    item.text += line[i];
  }
  return item;
}

MenuHeading make_heading(std::string_view text) {
  MenuHeading h;
  size_t caret = text.find('^');
  h.name = std::string(text.substr(0, caret));
  if (caret != std::string_view::npos) h.help_key = std::string(text.substr(caret + 1));
  return h;
}

}  // namespace

MenuState& menu_state() { return g_menu; }
void menu_reset() { g_menu = MenuState{}; }

MenuFile menu_parse(const std::vector<std::string>& lines) {
  MenuFile f;
  int entries = 0, commands = 0;
  bool after_heading = false;
  for (const std::string& raw : lines) {
    std::string line(trim_end(raw));
    if (line.empty() || line[0] == '*') continue;
    bool heading = line[0] == '%';
    bool command = static_cast<unsigned char>(line[0]) < '!';
    if ((!command && entries == kMenuEntriesMax) || (command && commands == kMenuCommandsMax)) {
      f.cut = true;
      break;
    }
    if (heading) {
      f.headings.push_back(make_heading(std::string_view(line).substr(1)));
      after_heading = true;
      ++entries;
    } else if (command) {
      size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos) continue;  // tabs only: no command
      if (after_heading || f.headings.empty() || f.headings.back().items.empty()) continue;
      f.headings.back().items.back().commands.push_back(line.substr(start));
      ++commands;
    } else if (!f.headings.empty()) {
      f.headings.back().items.push_back(make_item(line));
      after_heading = false;
      ++entries;
    }
  }
  return f;
}

MenuFile menu_load(const std::string& path) {
  std::vector<std::string> lines;
  std::string unreadable;
  if (std::FILE* in = std::fopen(path.c_str(), "r")) {
    std::string line;
    while (read_text_line(in, line, kLineMax)) lines.push_back(line);
    std::fclose(in);
  } else {
    unreadable = system_error_text(errno);
  }
  for (std::string& l : lines)
    if (l.find("{^") != std::string::npos) l = expand_key_refs_text(l);
  MenuFile f = menu_parse(lines);
  f.name = path;
  f.unreadable = unreadable;
  if (f.cut) {
    OpenWindow w(form_window_open(kMsgLimitHeading));
    StrVar shown(vec_copy(path));
    form(kPanelMenuTooLong, {shown});
  }
  return f;
}

std::vector<std::string> menu_names(std::string_view setting) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos <= setting.size()) {
    size_t colon = setting.find(':', pos);
    std::string_view name = setting.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos);
    size_t q = name.find('?');
    if (q != std::string_view::npos) name = rt_config().charset != 0 ? name.substr(0, q) : name.substr(q + 1);
    if (!name.empty()) names.emplace_back(name);
    if (colon == std::string_view::npos) break;
    pos = colon + 1;
  }
  return names;
}

std::string menu_file_path(std::string_view name) {
  return full_path_text(startup_state().menu_dir + std::string(name) + ".MNU");
}

int menu_heading_index(const MenuFile& file, std::string_view name) {
  for (size_t i = 0; i < file.headings.size(); ++i)
    if (equal_nocase(file.headings[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::string menu_item_text(const MenuItem& item, std::string_view arguments) {
  std::vector<std::string> words = split_blanks(arguments);
  std::string out;
  for (size_t k = 0; k < item.commands.size(); ++k) {
    if (k) out += '\n';
    const std::string& line = item.commands[k];
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '@' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
        size_t d = static_cast<size_t>(line[++i] - '0');
        if (d >= 1 && d <= words.size()) out += words[d - 1];
        continue;
      }
      out += line[i];
    }
  }
  return out;
}

std::string menu_title_line(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '^') {
      out += text[i];
      continue;
    }
    char kind = i + 1 < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1]))) : 0;
    i += 1;
    int n = 0;
    // Past the store's numbers a longer number names no setting either.
    while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))
      n = std::min(n * 10 + (text[++i] - '0'), kSettings);
    if (kind == 'B') out += setting_flag(n) ? "True" : "False";
    else if (kind == 'L') out += std::to_string(setting_number(n));
    else if (kind == 'S') out += setting_text_view(n);
  }
  return out;
}

}  // namespace zq
