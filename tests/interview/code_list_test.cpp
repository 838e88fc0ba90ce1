// The pop-up list of a coded field's codes: where its window stands (fixed
// at row 2 at the right, or below its field and above it where the screen
// ends, always on the screen) and what its lines show (the marks and the
// check mark of a code with a comment), and the answer its items make.
#include "interview/input/code_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

TEST(CodeList, TheWindowStandsFixedOrBesideItsField) {
  struct Case {
    const char* name;
    int width, items;
    bool fixed;
    int row, col;
    CodeListBox box;
  } cases[] = {
      {"fixed: row 2, ending at column 70", 20, 3, true, 12, 30, {2, 51, 4, 70}},
      {"fixed, a list wider than the place", 75, 3, true, 12, 30, {2, 1, 4, 75}},
      {"below its field", 20, 3, false, 5, 30, {7, 30, 9, 49}},
      {"above its field where the screen ends", 20, 5, false, 20, 30, {14, 30, 18, 49}},
      {"moved left where the columns end", 20, 3, false, 5, 70, {7, 59, 9, 78}},
      {"longer than the screen: it scrolls", 20, 40, false, 5, 30, {1, 30, 21, 49}},
  };
  for (const Case& c : cases) {
    CodeListBox b = code_list_box(c.width, c.items, c.fixed, c.row, c.col);
    EXPECT_EQ(std::vector<int>({b.top, b.left, b.bottom, b.right}),
              std::vector<int>({c.box.top, c.box.left, c.box.bottom, c.box.right}))
        << c.name;
  }
}

CodeListItem item(int code, const char* text, bool marked, const char* comment = "") {
  CodeListItem it;
  it.code = code;
  it.text = text;
  it.marked = marked;
  it.comment = comment;
  return it;
}

TEST(CodeList, LinesShowMarksAndCommentsAndMakeTheAnswer) {
  std::vector<CodeListItem> items = {item(1, "Plane", true), item(2, "Train", true, "at night"), item(12, "Car", false)};
  EXPECT_EQ(code_list_lines(items),
            std::vector<std::string>({"\xFE  1 Plane", "\xFE  2 Train \xFB", "  12 Car"}));
  EXPECT_EQ(code_list_answer(items), "1,2\"at night\"");
  items[0].marked = items[1].marked = false;
  EXPECT_EQ(code_list_answer(items), "");
}

}  // namespace
}  // namespace zq
