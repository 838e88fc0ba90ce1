// zqbnd: builds a user register (DEFAULT.BND) from a text description,
// through the program's own register code, with no personal codes.
//
//   zqbnd -o OUTPUT SOURCE
//
// Source lines (after comments):
//   GROUP <number> <name>: <module names, blank-separated, or ALL>
//   USER <number> <name text>: <group names, blank-separated>
// The new register's group Administrators (number 0, every module) is
// there from the start. Lines beginning with "##" and empty lines are
// comments.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "runtime/core/rtconfig.h"
#include "shell/core/modules.h"
#include "shell/users/bnd.h"
#include "shell/users/tables.h"
#include "tools/source_text.h"

namespace {

using zq::tools::fail;

struct Line {
  std::string kind, name;
  int number = 0;
  std::vector<std::string> words;
};

Line parse(const std::string& text, const std::string& where) {
  Line l;
  size_t colon = text.find(':');
  if (colon == std::string::npos) fail(where, "a colon must follow the name");
  std::istringstream head(text.substr(0, colon));
  head >> l.kind >> l.number;
  std::getline(head >> std::ws, l.name);
  if ((l.kind != "GROUP" && l.kind != "USER") || l.name.empty()) fail(where, "GROUP or USER, a number and a name");
  std::istringstream rest(text.substr(colon + 1));
  for (std::string w; rest >> w;) l.words.push_back(w);
  return l;
}

void add_group(zq::BndTables& t, const Line& l, const std::string& where) {
  if (l.number < 1 || l.number >= zq::kBndGroups || zq::group_of(t, l.number)) fail(where, "a new group number 1 to 127");
  zq::BndGroupEntry g;
  g.number = static_cast<uint16_t>(l.number);
  g.name = l.name;
  for (const std::string& w : l.words) {
    int m = w == "ALL" ? 0 : zq::module_lookup(w);
    if (w != "ALL" && m == 0) fail(where, "no module " + w);
    zq::set_group(g.rights, m, true);
  }
  t.groups.push_back(g);
}

void add_user(zq::BndTables& t, const Line& l, const std::string& where) {
  if (l.number < 1 || l.number > 65535) fail(where, "a user number 1 to 65535");
  for (const zq::BndUserEntry& u : t.users)
    if (u.number == l.number) fail(where, "user number given twice");
  zq::BndUserEntry u;
  u.number = static_cast<uint16_t>(l.number);
  u.text = l.name;
  for (const std::string& w : l.words) {
    const zq::BndGroupEntry* g = nullptr;
    for (const zq::BndGroupEntry& e : t.groups)
      if (zq::text_compare_nocase(e.name, w) == 0) g = &e;
    if (!g) fail(where, "no group " + w);
    zq::set_group(u.groups, g->number, true);
  }
  t.users.push_back(u);
}

}  // namespace

int main(int argc, char** argv) {
  zq::tools::ToolArgs a = zq::tools::one_source_args(argc, argv, "zqbnd");
  char scratch[] = "/tmp/zqbnd.XXXXXX";
  if (!mkdtemp(scratch)) fail(a.output, "no scratch directory");
  zq::rt_config().config_dir = std::string(scratch) + "/";
  zq::bnd_open();
  zq::BndTables t;
  zq::tables_load_groups(t);
  zq::tools::each_source_line(a.source, [&](const std::string& text, const std::string& where) {
    Line l = parse(text, where);
    if (l.kind == "GROUP") add_group(t, l, where);
    else add_user(t, l, where);
  });
  zq::bnd_wait();
  zq::tables_write_groups(t);
  zq::tables_write_users(t);
  zq::bnd_signal();
  zq::bnd_close();
  std::string bytes;
  {
    std::ifstream in(std::string(scratch) + "/DEFAULT.BND", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
  }
  std::filesystem::remove_all(scratch);
  zq::tools::write_output(a.output, bytes);
  chmod(a.output.c_str(), 0660);
  return 0;
}
