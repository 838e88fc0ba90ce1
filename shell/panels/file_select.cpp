/*
 * Turns the modifiers of a file-name field into a wildcard pattern, lets the user edit it and
 * returns the file picked from the matches. file_select runs the rounds: offer_of builds the first
 * pattern, search splits it and reads the directory through file_list, and choose shows the names.
 * An edited pattern is kept in the Offer, so the next round starts from it. Data paths, the
 * current data name and the status row count come from hooks in the shared panel state, each with
 * a fallback when it is null.
 */
#include "shell/panels/file_select.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <tuple>

#include "runtime/files/paths.h"
#include "shell/panels/directive.h"
#include "shell/panels/field_kind.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/picklist.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

// What the field's modifiers ask for.
struct Offer {
  std::string pattern;  // directory + prefix + "*." + extension
  // A strict limit: a file of exactly this size is left out, so 0 still excludes empty files.
  long long min_size = 0;
  bool names_only = false;
};

std::string data_path(int n) {
  auto hook = panels_state().hooks.data_path;
  return hook ? hook(n) : std::string();
}

std::string current_data_name() {
  auto hook = panels_state().hooks.current_name;
  return hook ? vec_take(hook('J')) : std::string();
}

Offer offer_of(int field) {
  std::string_view d = definition_directive(field);
  // Only the part before the first ";" is searched for modifiers, so letters in later items do not
  // count.
  d = d.substr(0, d.find(';'));
  Offer o;
  o.names_only = has_modifier(d, 'M');
  o.min_size = std::max(modifier_number(d, 'G', 0), 0);
  std::string dir;
  // P wins over m when both are given; with neither, the pattern has no directory and search reads
  // ".".
  if (has_modifier(d, 'P')) {
    dir = std::string(modifier_text(d, 'P'));
    if (dir.find(':') == std::string::npos) dir = "C:" + dir;
  } else if (has_modifier(d, 'm')) {
    dir = data_path(modifier_number(d, 'm'));
  }
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  std::string prefix = has_modifier(d, 'J') ? current_data_name() + std::string(modifier_text(d, 'J')) : std::string();
  std::string ext = has_modifier(d, 'E') ? std::string(modifier_text(d, 'E')) : std::string("*");
  // P with "data" and E with "txt", without J, give "C:data\*.txt".
  o.pattern = dir + prefix + "*." + ext;
  return o;
}

// The pattern's directory part (up to its last backslash, or its ":") and
// the names it matches.
size_t directory_end(std::string_view pattern) {
  // The result is a length: 8 for "C:\data\*.txt", 2 for "C:*.txt" and 0 for a bare pattern.
  size_t slash = pattern.find_last_of("\\/");
  if (slash != std::string_view::npos) return slash + 1;
  size_t colon = pattern.find(':');
  return colon == std::string_view::npos ? 0 : colon + 1;
}

// Letters compare ignoring case; other bytes (a name's UTF-8 among them)
// as they are.
bool same_letter(char a, char b) {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return up(a) == up(b);
}

// Only the latest "*" is remembered. On a mismatch it takes one more character and matching
// resumes behind it: "*.txt" against "a.b.txt" fails at the first dot's "b", then succeeds from
// the second dot.
bool glob(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0, star = std::string_view::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      resume = ni;
    } else if (pi < p.size() && (p[pi] == '?' || same_letter(p[pi], n[ni]))) {
      ++pi, ++ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

// Names sort by their stem, then by their extension, ignoring case.
std::tuple<std::string, std::string, std::string> sort_key(const std::string& name) {
  size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  auto up = [](std::string t) {
    for (char& c : t) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    return t;
  };
  // The name itself comes last to give names that differ only in case a fixed order. Comparing
  // stems first puts "a.txt" before "a-b.txt", which a plain comparison would reverse.
  return {up(stem), up(ext), name};
}

// Only the last extension goes: "a.b.txt" gives "a.b", and a name without a dot stays whole.
std::string stem_of(const std::string& name) { return name.substr(0, name.rfind('.')); }

enum class Found { kFiles, kNone, kUnreadable };

Found search(const Offer& o, const std::string& pattern, std::vector<std::string>* names) {
  size_t end = directory_end(pattern);
  std::string dir = pattern.substr(0, end);
  std::string host = full_path_text(dir.empty() ? std::string(".") : dir);
  names->clear();
  if (!file_list(host, std::string_view(pattern).substr(end), o.min_size, names)) return Found::kUnreadable;
  // Extensions are removed only now because matching and sorting need them.
  if (o.names_only)
    for (std::string& n : *names) n = stem_of(n);
  return names->empty() ? Found::kNone : Found::kFiles;
}

int choose(const std::vector<std::string>& names) {
  int ignored = prompt(kPanelScreen, kPanelFileHeading);
  (void)ignored;  // a heading: nothing to answer
  PickList l;
  l.count = static_cast<int>(names.size()) + 1;
  l.flags = kPickSearchLine | kPickFullText;
  // The list borrows the names, which must stay unchanged until list_search returns.
  l.strings = &names;
  l.columns = 3;
  return list_search(l);
}

}  // namespace

bool file_pattern_match(std::string_view pattern, std::string_view name) {
  if (glob(pattern, name)) return true;
  // "NAME.*" takes names without an extension too, as "*.*" takes every name.
  bool any_ext = pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
  // "READ*.*" fails on "README" for want of a dot, so "READ*" is tried instead; a name with a dot
  // gets no second try.
  return any_ext && name.find('.') == std::string_view::npos && glob(pattern.substr(0, pattern.size() - 2), name);
}

bool file_list(const std::string& directory, std::string_view pattern, long long min_size,
               std::vector<std::string>* names) {
  DIR* d = opendir(directory.c_str());
  // The names are left as they were on failure, and added to on success; search clears them
  // beforehand.
  if (!d) return false;
  std::string base = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // A leading dot rules out "." and ".." as well as hidden files.
    if (n.empty() || n[0] == '.' || !file_pattern_match(pattern, n)) continue;
    struct stat st;
    // stat follows links, so a link to an ordinary file is listed; an entry that cannot be
    // examined is skipped.
    if (stat((base + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= min_size) continue;
    names->push_back(n);
  }
  closedir(d);
  std::sort(names->begin(), names->end(),
            [](const std::string& a, const std::string& b) { return sort_key(a) < sort_key(b); });
  return true;
}

std::string file_select(int field) {
  Offer o = offer_of(field);
  auto rows = panels_state().hooks.status_rows;
  // Two status rows give bottom row 21; however many there are, it never rises above row 8.
  int bottom = std::max(23 - (rows ? rows() : 0), 8);
  OpenWindow w(window_open(3, 5, bottom, 74, kWinSingle, 0, vec_copy("File Selection Window")));
  std::vector<std::string> names;
  for (;;) {
    window_cls();
    if (!o.names_only) {
      StrVar pattern(vec_copy(o.pattern));
      if (prompt(kPanelScreen, kPanelFilePattern, {pattern}) == kPanelCancelled) return {};
      o.pattern = std::string(pattern.view());
    } else {
      locate(1, 0);
    }
    Found found = search(o, o.pattern, &names);
    if (found == Found::kFiles) {
      int chosen = choose(names);
      // The choice counts from 1. Without one, a names-only search ends below, while otherwise the
      // pattern is asked again.
      if (chosen > 0) {
        std::string name = names[static_cast<size_t>(chosen - 1)];
        // The directory is returned as typed, not in the host form that search opened.
        return o.names_only ? name : o.pattern.substr(0, directory_end(o.pattern)) + name;
      }
    } else {
      StrVar shown(vec_copy(found == Found::kNone ? o.pattern : o.pattern.substr(0, directory_end(o.pattern))));
      prompt_window(found == Found::kNone ? kPanelNoFileMatches : kPanelDirectoryUnreadable, {shown});
    }
    // Without a pattern to edit, another round would only repeat the same search.
    if (o.names_only) return {};
  }
}

}  // namespace zq
