// A list box printed whole on the printer's pages, and the report of a full
// table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/net/print.h"
#include "shell/core/list_print.h"
#include "shell/core/startup.h"
#include "tests/shell/shell_fixture.h"

namespace zq {
namespace {

class ListPrint : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    load_install();
    PrintDestState& ps = print_dest_state();
    ps.print_dir = dir.path();
    ps.def.destination = 1;
    ps.def.spool_name = "LIST.PRN";
  }
  std::vector<std::string> items;
  ListWindow list() const {
    ListWindow l;
    l.text = [](int i, const void* v) {
      return vec_copy((*static_cast<const std::vector<std::string>*>(v))[static_cast<size_t>(i)]);
    };
    l.items = &items;
    l.count = static_cast<int>(items.size());
    return l;
  }
};

// Each page: the heading with its number, then as many items as the page
// length less 5 leaves.
TEST_F(ListPrint, EveryItemOnPagesUnderTheHeading) {
  // A panel of one number, printed as " Question n".
  const PanelCall heading{628, "i", "test"};
  const std::string head = " Question ", tail = "\n";
  struct Case {
    int page_length, items;
    std::vector<int> per_page;  // items on each page
  } cases[] = {{8, 7, {3, 3, 1}}, {8, 6, {3, 3}}, {66, 2, {2}}, {3, 2, {1, 1}}, {8, 0, {}}};
  for (const Case& c : cases) {
    startup_state().printer.page_length = c.page_length;
    items.clear();
    for (int i = 0; i < c.items; ++i) items.push_back("item " + std::to_string(i + 1));
    EXPECT_EQ(list_print(list(), heading), c.items);
    std::string expected;
    int next = 1;
    for (size_t p = 0; p < c.per_page.size(); ++p) {
      expected += head + std::to_string(p + 1) + tail;
      for (int k = 0; k < c.per_page[p]; ++k) expected += "item " + std::to_string(next++) + "\n";
    }
    std::string printed = dir.read("LIST.PRN");
    // Whatever the panel prints around its text, the order is the pages'.
    std::string lines;
    for (size_t at = 0; at < printed.size();) {
      size_t end = printed.find('\n', at);
      std::string line = printed.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
      if (line.find("item ") == 0 || line.find(head) == 0) lines += line;
      at = end == std::string::npos ? printed.size() : end + 1;
    }
    EXPECT_EQ(lines, expected) << c.page_length << " " << c.items << "\n" << printed;
    std::filesystem::remove(dir / "LIST.PRN");
  }
}

TEST_F(ListPrint, AFullTableIsNamedByItsLimitSetting) {
  try {
    error_message_box(261);
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 11);
    EXPECT_EQ(e.message, "the jump lines: the table is full (limit setting 261)\n");
  }
}

}  // namespace
}  // namespace zq
