// The layer lint on the tree itself, and on small trees that break it.
#include "tests/lint/layers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace zq::lint {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(Layers, EveryFolderIncludesOnlyItsLayerAndTheLayersBelow) {
  std::vector<Include> includes = scan_includes(ZQ_SOURCE_DIR);
  ASSERT_GT(includes.size(), 1000u);  // the tree was read
  EXPECT_EQ(joined(check_includes(includes, layering())), "");
}

TEST(Layers, EveryLibraryLinksOnlyWhatItUsesBelowIt) {
  std::string links = test::read_file(std::string(ZQ_BUILD_DIR) + "/layer_links.txt");
  for (const char* lib : {"zq_runtime:", "zq_shell:", "zq_casedata:", "zq_export:"})
    EXPECT_NE(links.find(lib), std::string::npos) << lib << " is not in the build's list:\n" << links;
  EXPECT_EQ(joined(check_links(links, scan_includes(ZQ_SOURCE_DIR), layering())), "");
}

// A small system: two base folders in one layer, one above them, a top
// subsystem, and the tools and the tests' helpers outside.
const Layering kSmall{
    .layers = {{"base/a", "base/b"}, {"base/c"}, {"top"}},
    .outside = {{"tools", "base"}, {"tests/support", "*"}},
};

// One file with one include in a tree of its own; what the lint says.
std::string fault_of(const std::string& file, const std::string& include) {
  test::TempDir dir;
  dir.write("base/c/x_detail.h", "");
  dir.write(file, "// a source\n#include <vector>\n  #  include \"" + include + "\"  // why\n");
  return joined(check_includes(scan_includes(dir.path()), kSmall));
}

TEST(Layers, IncludesUpwardAndFoldersOutsideTheLayersAreFaults) {
  struct Case {
    const char* file;
    const char* include;
    const char* fault;  // what the report says; "" for none
  } cases[] = {
      {"base/c/x.cpp", "base/a/y.h", ""},
      {"base/a/y.cpp", "base/b/z.h", ""},  // the same layer
      {"base/a/y.cpp", "base/c/x.h", "base/c (layer base/c) is above base/a (layer base/a base/b)"},
      {"base/b/y.h", "top/t.h", "top (layer top) is above base/b"},
      {"top/deep/t.cpp", "base/c/x.h", ""},  // any folder of a subsystem is in its layer
      {"base/d/n.cpp", "base/a/y.h", "folder base/d is in no layer"},
      {"base/c/x.cpp", "x_detail.h", ""},  // beside the file
      {"base/c/x.cpp", "tests/support/h.h", "which is outside the layers"},
      {"base/c/x.cpp", "tools/t.h", "which is outside the layers"},
      {"tools/tool.cpp", "base/c/x.h", ""},
      {"tools/tool.cpp", "top/t.h", "top (layer top) is above tools"},
      {"tests/base/a/y_test.cpp", "tests/support/h.h", ""},
      {"tests/base/a/y_test.cpp", "base/c/x.h", "is above tests/base/a"},
      {"tests/top/t_test.cpp", "tests/base/c/fixture.h", ""},
      {"tests/top/t_test.cpp", "top/t.h", ""},
      {"tests/support/h.h", "top/t.h", ""},  // the helpers serve every test
  };
  for (const Case& c : cases) {
    std::string fault = fault_of(c.file, c.include);
    if (*c.fault) EXPECT_NE(fault.find(c.fault), std::string::npos) << c.file << " " << c.include << ": " << fault;
    else EXPECT_EQ(fault, "") << c.file << " " << c.include;
  }
}

TEST(Layers, BuildAndHiddenFoldersAreNotRead) {
  test::TempDir dir;
  dir.write("build-asan/base/a/y.cpp", "#include \"top/t.h\"\n");
  dir.write("out/CMakeCache.txt", "");
  dir.write("out/base/a/y.cpp", "#include \"top/t.h\"\n");
  dir.write(".git/base/a/y.cpp", "#include \"top/t.h\"\n");
  dir.write("base/a/y.cpp", "#include \"base/b/z.h\"\n");
  std::vector<Include> includes = scan_includes(dir.path());
  ASSERT_EQ(includes.size(), 1u);
  EXPECT_EQ(includes[0].file, "base/a/y.cpp");
  EXPECT_EQ(includes[0].target, "base/b/z.h");
}

const Layering kThree{.layers = {{"base"}, {"mid"}, {"top"}}, .outside = {}};

TEST(Layers, LinksGoDownToWhatIsIncludedAndReachIt) {
  std::vector<Include> includes = {
      {"top/t.cpp", "base/b.h"}, {"top/t.cpp", "mid/m.h"}, {"mid/m.cpp", "base/b.h"}, {"top/u.cpp", "top/t.h"}};
  struct Case {
    const char* links;
    const char* fault;  // "" for none
  } cases[] = {
      {"zq_base: Threads::Threads\nzq_mid: zq_base\nzq_top: zq_mid\n", ""},  // base through mid
      {"zq_base:\nzq_mid: zq_base\nzq_top: zq_mid zq_base\n", ""},
      {"zq_base: zq_mid\nzq_mid: zq_base\nzq_top: zq_mid\n", "zq_base links zq_mid, which is not below it"},
      {"zq_base:\nzq_mid: zq_base zq_top\nzq_top: zq_mid\n", "zq_mid links zq_top, which is not below it"},
      {"zq_base:\nzq_mid:\nzq_top: zq_mid zq_base\n", "mid includes base but zq_mid does not link zq_base"},
      {"zq_base:\nzq_mid: zq_base\nzq_top: zq_base\n", "top includes mid but zq_top does not link zq_mid"},
  };
  for (const Case& c : cases) {
    std::string fault = joined(check_links(c.links, includes, kThree));
    if (*c.fault) EXPECT_NE(fault.find(c.fault), std::string::npos) << c.links << fault;
    else EXPECT_EQ(fault, "") << c.links;
  }
  // A link to a library of which nothing is included.
  std::string unused = joined(check_links("zq_base:\nzq_mid: zq_base\n", {{"mid/m.cpp", "mid/n.h"}}, kThree));
  EXPECT_NE(unused.find("zq_mid links zq_base but includes nothing of base"), std::string::npos) << unused;
}

}  // namespace
}  // namespace zq::lint
