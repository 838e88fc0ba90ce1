#include "runtime/files/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/net/netshell.h"
#include "runtime/platform/lists.h"
#include "runtime/strings/nocase.h"
#include "runtime/strings/vstr.h"

namespace zq {

namespace {
PathsState g_paths;

constexpr int kNoSuchServer = 0xFC;  // the server search's answer for an unknown server

std::string current_directory() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return "/";
  std::string d = buf;
  if (d.back() != '/') d += '/';
  return d;
}

// A name split into the directory it is relative to (a host path, left as
// it is) and the part the caller wrote (slashes only).
struct Absolute {
  std::string base;
  std::string rest;
};

// The server form "SERVER/VOLUME:PATH": the server is this installation's
// file server; any other name is run-time error 8.
bool server_form(const std::string& s, Absolute* out) {
  size_t colon = s.find(':'), slash = s.find('/');
  if (colon == std::string::npos || slash == std::string::npos || slash == 0 || slash > colon)
    return false;
  std::string server = s.substr(0, slash);
  if (!same_name(server, net_state().server_name)) {
    out_printf("\nGetConnectionID(%s) - error:0x%04X", server.c_str(), kNoSuchServer);
    fatal_error(kErrUnknownServer, s, server);
  }
  out->base = installation_root();
  out->rest = s.substr(colon + 1);
  return true;
}

Absolute make_absolute(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  Absolute a;
  if (server_form(s, &a)) return a;
  char drive = s.size() >= 2 && s[1] == ':' ? upper_name(s.substr(0, 1))[0] : 0;
  if (drive >= 'A' && drive <= 'Z') {
    const std::string& dir = g_paths.drive_dir[drive - 'A'];
    a.base = dir.empty() ? installation_root() : dir;
    if (a.base.back() != '/') a.base += '/';
    a.rest = s.substr(2);
  } else if (!s.empty() && s[0] == '/') {
    a.base = "/";
    a.rest = s;
  } else {
    a.base = current_directory();
    a.rest = s;
  }
  return a;
}

// The components of a path with "." and ".." resolved.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  for (std::string& c : split_at(path, '/')) {
    if (c == "..") {
      if (!out.empty()) out.pop_back();
    } else if (!c.empty() && c != ".") {
      out.push_back(std::move(c));
    }
  }
  return out;
}

// The entry of directory dir whose name matches c whatever its case; the
// smallest such name when there are several, empty when none.
std::string find_nocase(const std::string& dir, const std::string& c) {
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (same_name(n, c) && (best.empty() || n < best)) best = n;
  }
  closedir(d);
  return best;
}

bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// The installation root when it is a directory as written (each of its
// components then exists as written), else empty; looked up once a root.
const std::string& found_root() {
  std::string root = installation_root();
  if (g_paths.root_found != root) {
    struct stat st;
    g_paths.root_found = stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? root : std::string();
  }
  return g_paths.root_found;
}

// Whether dir (no '/' at its end) is the found root or one of the
// directories above it.
bool inside_found_root(const std::string& root, const std::string& dir) {
  return root.size() > dir.size() && root.compare(0, dir.size(), dir) == 0 && root[dir.size()] == '/';
}

// Each component as it exists on disk; from the first one that does not
// exist on, upper case.
std::string resolve(const std::vector<std::string>& comps, size_t written_from) {
  std::string path = "/";
  bool found = true;
  const std::string& root = found_root();
  for (size_t k = 0; k < comps.size(); ++k) {
    std::string c = comps[k];
    if (found && !inside_found_root(root, path + c) && !exists(path + c)) {
      std::string match = find_nocase(path, c);
      found = !match.empty();
      c = found ? match : k >= written_from ? upper_name(c) : c;
    } else if (!found && k >= written_from) {
      c = upper_name(c);
    }
    path += c;
    if (k + 1 < comps.size()) path += '/';
  }
  return path;
}

int connection_for(const std::string& full) {
  if (!rt_config().network || !path_is_within(full, installation_root())) return 0;
  return net_path_connection(full);
}
}  // namespace

PathsState& paths_state() { return g_paths; }

bool is_device_name(std::string_view name) {
  return (name.size() == 5 && name[4] == ':') || equal_nocase(name, "NUL") || equal_nocase(name, "PRN");
}

std::string upper_name(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(cp437_upper(static_cast<unsigned char>(c)));
  return u;
}

bool same_name(std::string_view a, std::string_view b) { return upper_name(a) == upper_name(b); }
void paths_reset() { g_paths = PathsState{}; }

std::string installation_root() {
  const std::string& dir = rt_config().config_dir;
  std::string abs = dir.empty() || dir[0] != '/' ? current_directory() + dir : dir;
  std::string root = "/";
  for (const std::string& c : components(abs)) root += c + "/";
  return root;
}

std::string net_path_text(std::string_view name, int* connection) {
  Absolute a = make_absolute(name);
  size_t skip = a.rest.find_first_not_of('/');
  std::string p = a.base + upper_name(a.rest.substr(skip == std::string::npos ? a.rest.size() : skip));
  if (connection) *connection = connection_for(p);
  return p;
}

std::string full_path_text(std::string_view name, int* connection) {
  Absolute a = make_absolute(name);
  std::vector<std::string> comps = components(a.base);
  // The components of the base keep their case; so do those that ".." in
  // the written part climbs back into.
  size_t written_from = comps.size();
  for (std::string& c : split_at(a.rest, '/')) {
    if (c == "..") {
      if (!comps.empty()) comps.pop_back();
      written_from = std::min(written_from, comps.size());
    } else if (!c.empty() && c != ".") {
      comps.push_back(std::move(c));
    }
  }
  std::string p = resolve(comps, written_from);
  if (connection) *connection = connection_for(p);
  return p;
}

bool path_is_within(std::string_view path, std::string_view root) {
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (root == "/") return !path.empty() && path[0] == '/';
  if (path.substr(0, root.size()) != root) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

namespace {

// The real path of a directory, empty when it cannot be resolved.
std::string real_directory(const std::string& dir) {
  char buf[PATH_MAX];
  return realpath(dir.c_str(), buf) ? std::string(buf) : std::string();
}

// The real path of the installation root, kept while the root stays.
std::string real_root_of(const std::string& root) {
  if (g_paths.root_real_of != root || g_paths.root_real.empty()) {
    g_paths.root_real = real_directory(root);
    g_paths.root_real_of = root;
  }
  return g_paths.root_real;
}

// path below root (both full paths, root ending in '/') as the part after
// the root; false when it does not lie there.
bool relative_to(const std::string& path, const std::string& root, std::string* rest) {
  if (!path_is_within(path, root)) return false;
  *rest = path.size() > root.size() ? path.substr(root.size()) : "";
  return true;
}

}  // namespace

bool installation_part(std::string_view path, std::string* rest) {
  std::string full(path), root = installation_root();
  if (relative_to(full, root, rest)) return true;
  std::string real_root = real_root_of(root);
  return !real_root.empty() && relative_to(full, real_root == "/" ? "/" : real_root + "/", rest);
}

std::string installation_relative(std::string_view name) {
  Absolute a = make_absolute(name);
  std::string lexical;
  for (const std::string& c : components(a.base + "/" + a.rest)) lexical += "/" + c;
  if (lexical.empty()) lexical = "/";
  // Symbolic links of the directory are resolved, so that two spellings of
  // one file give one name; a directory that does not exist yet stays as written.
  size_t slash = lexical.rfind('/');
  std::string root = installation_root(), real_root = real_root_of(root), rest;
  std::string written_dir = slash == 0 ? "/" : lexical.substr(0, slash);
  std::string dir = written_dir + "/" == root ? real_root : real_directory(written_dir);
  std::string resolved = dir.empty() ? lexical : (dir == "/" ? "" : dir) + lexical.substr(slash);
  if (!real_root.empty() && relative_to(resolved, real_root == "/" ? "/" : real_root + "/", &rest)) return rest;
  if (relative_to(lexical, root, &rest)) return rest;
  return resolved;
}

std::string shared_path(std::string_view name) {
  std::string full = full_path_text(name);
  std::string rel = installation_relative(full);
  if (!rel.empty() && rel[0] == '/') return rel;
  for (char& c : rel)
    if (c == '/') c = '\\';
  return upper_name(net_state().server_name) + "/SYS:\\" + rel;
}

std::string path_unc_text(std::string_view name) {
  size_t colon = name.find(':');
  size_t slash = name.find('/');
  if (colon == std::string_view::npos || colon < 2 || slash == std::string_view::npos || slash > colon)
    return std::string(name);
  std::string_view rest = name.substr(colon + 1);
  while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.remove_prefix(1);
  std::string out = "\\\\";
  out.append(name.substr(0, slash)).append("\\").append(name.substr(slash + 1, colon - slash - 1));
  out.append("\\").append(rest);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

}  // namespace zq
