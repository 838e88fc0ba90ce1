// The layer lint: every folder includes only its own layer's folders and
// the layers below it, and every library links only libraries below it,
// those whose folders it includes. The one table of layers is in layers.cpp.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zq::lint {

struct Layering {
  // The layers, bottom to top, each the folders it holds. A folder is named
  // with every folder under it. Folders of one layer may include each other.
  std::vector<std::vector<std::string>> layers;
  // Folders outside the layers (the program, tools, tests) and the highest
  // folder each may include: a layer folder, a top folder ("shell": its
  // highest layer) or "*" (any).
  std::vector<std::pair<std::string, std::string>> outside;
};

// The system's layers.
const Layering& layering();

// The include of one source file, as the lint reads it.
struct Include {
  std::string file;    // the including file, from the root
  std::string target;  // the included file, from the root
};

// Every quoted include of the source files under root, resolved against the
// including file's folder first and then the root. Build folders (with a
// CMakeCache.txt, or build* at the top) and hidden folders are skipped.
std::vector<Include> scan_includes(const std::string& root);

// The faults of the includes against the layers: one line for each folder
// no layer holds and each include that reaches up.
std::vector<std::string> check_includes(const std::vector<Include>& includes, const Layering& layering);

// The faults of the libraries' links (lines "zq_name: linked libraries",
// blank-separated) against the layers and the includes: a link to a library
// that is not below, a link to a library whose folder is not included, and
// an included folder that the links do not reach.
std::vector<std::string> check_links(const std::string& links, const std::vector<Include>& includes,
                                     const Layering& layering);

}  // namespace zq::lint
