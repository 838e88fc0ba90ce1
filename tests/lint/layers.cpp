#include "tests/lint/layers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace zq::lint {

namespace fs = std::filesystem;

// The layers of the system, bottom to top. A new folder directly under
// runtime or shell gets its place here (in a layer of its own, or beside a
// folder it truly is one with); a folder inside a subsystem above the shell
// belongs to its subsystem's layer without a line here.
const Layering& layering() {
  static const Layering l{
      .layers =
          {
              // The error reporter stamps its reports with the station clock
              // and the trace stack, the fault handler and the platform
              // services report through it, the string store raises its
              // errors and traces through both, and dates and lists are
              // made of strings: one layer.
              {"runtime/core", "runtime/platform", "runtime/strings"},
              // The file channels name and lock their files through the
              // network shell, which reads and writes files through them.
              {"runtime/files", "runtime/net"},
              {"shell/screen"},
              {"shell/input"},
              {"shell/panels"},
              {"shell/core"},
              // Edit buffers, work files, the layout table and the line
              // cursor: on the forms, settings and jobs of the core.
              {"shell/editor"},
              // The journal, the user register and the shell's own modules
              // and hot keys (key maps, keystroke macros, help, control
              // menus, window settings): the top of the shell.
              {"shell/journal", "shell/users", "shell/modules"},
              {"casedata"},
              {"spec"},
              {"sample"},
              {"comms"},
              {"interview"},
              {"tab"},
              {"export"},
          },
      .outside =
          {
              {"app", "*"},
              // The tool that builds the demo's sample files does it
              // through the sample layer.
              {"tools/sample", "sample"},
              // The compiled sample specification is written by the
              // server's own code.
              {"tools/comms", "comms"},
              // The layout-table compiler and the specification converter
              // build their files with the editor's own code.
              {"tools", "shell"},
              // Benchmarks time the layer they measure, whichever it is.
              {"bench", "*"},
              // The tests' helpers (among them the one reset of every
              // part's state, which reaches every layer): any test may
              // include them.
              {"tests/support", "*"},
              // Fuzz harnesses feed the reader they fuzz, whichever layer it is in.
              {"tests/fuzz", "*"},
              {"tests/tools", "shell"},
              {"tests/lint", "runtime"},
              {"tests/app", "*"},
              {"tests/e2e", "*"},
              {"tests/golden", "*"},
          },
  };
  return l;
}

namespace {

bool within(const std::string& folder, const std::string& name) {
  return folder == name || folder.starts_with(name + "/");
}

std::string top_of(const std::string& folder) { return folder.substr(0, folder.find('/')); }

std::string folder_of(const std::string& file) {
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? "" : file.substr(0, slash);
}

// Where folders stand: the layer of each, or how high one outside may reach.
class Ranks {
 public:
  explicit Ranks(const Layering& l) : l_(l) {}

  // The layer of a folder of the layers, a top folder (its highest layer),
  // or a test folder that mirrors one; nothing for a folder no layer holds.
  std::optional<int> layer(const std::string& folder) const {
    std::optional<int> best;
    size_t best_length = 0;
    for (size_t i = 0; i < l_.layers.size(); ++i)
      for (const std::string& f : l_.layers[i]) {
        if (within(folder, f) && f.size() >= best_length) best = static_cast<int>(i), best_length = f.size();
        if (folder == top_of(f) && !best_length) best = std::max(best.value_or(0), static_cast<int>(i));
      }
    if (!best && folder.starts_with("tests/") && !outside(folder)) return layer(folder.substr(6));
    return best;
  }

  // The reach of a folder outside the layers; nothing for a layer folder.
  std::optional<int> outside(const std::string& folder) const {
    for (const auto& [f, reach] : l_.outside)
      if (within(folder, f)) return reach == "*" ? static_cast<int>(l_.layers.size()) - 1 : layer(reach);
    return std::nullopt;
  }

  // How high a folder may include: its layer, or its reach.
  std::optional<int> reach(const std::string& folder) const {
    if (auto r = outside(folder)) return r;
    return layer(folder);
  }

  // The order of the top folders (runtime 0, shell 1, ...); -1 for others.
  int top(const std::string& name) const {
    std::vector<std::string> order;
    for (const auto& layer : l_.layers)
      for (const std::string& f : layer)
        if (std::find(order.begin(), order.end(), top_of(f)) == order.end()) order.push_back(top_of(f));
    auto it = std::find(order.begin(), order.end(), name);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
  }

 private:
  const Layering& l_;
};

std::string layer_name(const Layering& l, int rank) {
  std::string out;
  for (const std::string& f : l.layers[static_cast<size_t>(rank)]) out += (out.empty() ? "" : " ") + f;
  return out;
}

bool skipped_folder(const fs::path& dir, bool top) {
  std::string name = dir.filename().string();
  return name.starts_with(".") || (top && name.starts_with("build")) || fs::exists(dir / "CMakeCache.txt");
}

bool source_file(const fs::path& p) {
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".cpp", ".cc", ".def", ".inc"};
  return kExtensions.count(p.extension().string()) > 0;
}

void includes_of(const fs::path& root, const fs::path& file, std::vector<Include>& out) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::string rel = fs::relative(file, root).generic_string();
  std::ifstream in(file);
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (!std::regex_search(line, m, kInclude)) continue;
    fs::path beside = file.parent_path() / m[1].str();
    std::string target = fs::exists(beside) ? fs::relative(beside, root).lexically_normal().generic_string()
                                            : fs::path(m[1].str()).lexically_normal().generic_string();
    out.push_back({rel, target});
  }
}

// One include: nothing when it keeps to the layers, else what is wrong.
std::optional<std::string> include_fault(const Ranks& ranks, const Layering& l, const Include& inc) {
  std::string from = folder_of(inc.file), to = folder_of(inc.target);
  if (from == to) return std::nullopt;
  if (from.starts_with("tests/") && within(to, "tests/support")) return std::nullopt;
  std::optional<int> reach = ranks.reach(from), target = ranks.layer(to);
  bool from_layer = !ranks.outside(from) && !from.starts_with("tests/");
  bool to_layer = !ranks.outside(to) && !to.starts_with("tests/");
  if (from_layer && !to_layer) return inc.file + " includes " + inc.target + ", which is outside the layers";
  if (!reach) return std::nullopt;  // the folder itself is reported
  if (!target) target = ranks.outside(to);
  if (!target) return inc.file + " includes " + inc.target + ", whose folder is in no layer";
  if (*target <= *reach) return std::nullopt;
  return inc.file + " includes " + inc.target + ": " + to + " (layer " + layer_name(l, *target) +
         ") is above " + from + " (layer " + layer_name(l, *reach) + ")";
}

}  // namespace

std::vector<Include> scan_includes(const std::string& root_text) {
  fs::path root(root_text);
  std::vector<Include> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && skipped_folder(it->path(), it.depth() == 0)) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && source_file(it->path())) includes_of(root, it->path(), out);
  }
  return out;
}

std::vector<std::string> check_includes(const std::vector<Include>& includes, const Layering& l) {
  Ranks ranks(l);
  std::vector<std::string> faults;
  std::set<std::string> reported;
  for (const Include& inc : includes) {
    std::string from = folder_of(inc.file);
    if (!ranks.reach(from) && reported.insert(from).second)
      faults.push_back("folder " + from + " is in no layer: give it its place in tests/lint/layers.cpp");
    if (auto fault = include_fault(ranks, l, inc)) faults.push_back(*fault);
  }
  return faults;
}

namespace {

std::string folder_of_library(const std::string& lib) { return lib.starts_with("zq_") ? lib.substr(3) : ""; }

// What each library links: library -> the project's libraries it names.
std::map<std::string, std::vector<std::string>> parse_links(const std::string& text) {
  std::map<std::string, std::vector<std::string>> links;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::vector<std::string>& to = links[line.substr(0, colon)];
    std::istringstream words(line.substr(colon + 1));
    for (std::string w; words >> w;)
      if (w.starts_with("zq_")) to.push_back(w);
  }
  return links;
}

// The top folders that the sources of a top folder include (itself left out).
std::set<std::string> used_by(const std::string& folder, const std::vector<Include>& includes, const Ranks& ranks) {
  std::set<std::string> used;
  for (const Include& inc : includes) {
    if (top_of(inc.file) != folder) continue;
    std::string to = top_of(inc.target);
    if (to != folder && ranks.top(to) >= 0) used.insert(to);
  }
  return used;
}

bool reaches(const std::map<std::string, std::vector<std::string>>& links, const std::string& from,
             const std::string& lib) {
  auto it = links.find(from);
  if (it == links.end()) return false;
  for (const std::string& next : it->second)
    if (next == lib || reaches(links, next, lib)) return true;
  return false;
}

}  // namespace

std::vector<std::string> check_links(const std::string& text, const std::vector<Include>& includes,
                                     const Layering& l) {
  Ranks ranks(l);
  auto links = parse_links(text);
  std::vector<std::string> faults;
  for (const auto& [lib, linked] : links) {
    std::string folder = folder_of_library(lib);
    std::set<std::string> used = used_by(folder, includes, ranks);
    for (const std::string& to : linked) {
      std::string to_folder = folder_of_library(to);
      if (ranks.top(to_folder) < 0 || ranks.top(to_folder) >= ranks.top(folder))
        faults.push_back(lib + " links " + to + ", which is not below it");
      else if (!used.count(to_folder))
        faults.push_back(lib + " links " + to + " but includes nothing of " + to_folder);
    }
    for (const std::string& u : used)
      if (!reaches(links, lib, "zq_" + u)) faults.push_back(folder + " includes " + u + " but " + lib + " does not link zq_" + u);
  }
  return faults;
}

}  // namespace zq::lint
