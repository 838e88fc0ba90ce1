// The editor's layout walk over the demo installation's layout table with
// the real filter language as its evaluator: the conditions of the table
// decide which fields of a line apply, in the installation's characters.
#include <algorithm>

#include "casedata/install.h"
#include "runtime/core/bytes.h"
#include "runtime/files/channels.h"
#include "runtime/strings/vstore.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/core/settings_file.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edmessages.h"
#include "shell/editor/layout.h"
#include "shell/editor/linecursor.h"
#include "tests/casedata/filter_fixture.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

using namespace test;

class LayoutConditionTest : public FilterFixture {
 protected:
  void SetUp() override {
    FilterFixture::SetUp();
    rt_config().config_dir = dir.path();  // the edit buffer's work file is the installation's
    strings_reset();
    channels_reset();
    edbuf_reset();
    layout_reset();
    line_cursor_state_reset();
    edit_messages_reset();
    settings_clear();
    // The connectives the table's '+' and '.' stand for.
    store_number(kSettingFilterAnd.n, kLayerInstall, '&');
    store_number(kSettingFilterOr.n, kLayerInstall, ',');
    line_cursor_state().evaluate = layout_condition;
    layout_state().path = std::string(ZQ_BUILD_DIR) + "/demo/ZQSPEC.BIN";
    spec_keywords_load();
    ASSERT_TRUE(edbuf_load(dir.path() + "S.SPC", kSlotEditor, kFileQuestionnaire, 0));
  }
  void TearDown() override {
    edbuf_reset();
    layout_reset();
    line_cursor_state_reset();
    settings_clear();
    channels_reset();
    strings_reset();
    FilterFixture::TearDown();
  }
  // The first field of each entry the walk enters over the line.
  static std::vector<int> walk(std::string text) {
    EditBuffer& b = *edbuf_current();
    text.resize(30, ' ');
    b.text = text;
    line_cursor_reset();
    std::vector<int> entered;
    int last = -1;
    while (layout_right()) {
      if (b.layout_entry != last && b.layout_entry >= 0) entered.push_back(layout_entry(b.layout_entry).first);
      last = b.layout_entry;
    }
    return entered;
  }
  TempDir dir;
};

TEST_F(LayoutConditionTest, CodeLineWithAndWithoutTheEqualsSign) {
  EXPECT_EQ(walk("C  1=    "), (std::vector<int>{1, 2, 11}));
  EXPECT_EQ(walk("C  1     "), (std::vector<int>{1, 2, 3, 5, 7, 10, 11}));
}

TEST_F(LayoutConditionTest, ActionLineFlagOnlyForTheSecondQuestionnaire) {
  EXPECT_EQ(walk("A 30 "), (std::vector<int>{1, 10, 11}));
  EXPECT_EQ(walk("A  5 "), (std::vector<int>{1, 11}));
}

TEST_F(LayoutConditionTest, GroupLineOfPresentationOrder) {
  // Field 10 is column 20: 'P' there takes the field 11 after the label.
  int g = layout_find(kFileQuestionnaire, 'G');
  EXPECT_EQ(walk("G" + std::string(19, ' ') + "P"), (std::vector<int>{3, 6, 10, 11}));
  EXPECT_EQ(edbuf_current()->layout_entry, g + 7);
  EXPECT_EQ(walk("G"), (std::vector<int>{3, 6, 10, 11}));
  EXPECT_EQ(edbuf_current()->layout_entry, g + 5);
}

// The demo installation's example questionnaire, built from its text: every
// line kind of a questionnaire is there, and walking each line through its
// layout finds nothing to blank.
TEST_F(LayoutConditionTest, EveryLineOfTheDemoExampleFitsItsLayout) {
  edbuf_close(false);
  ASSERT_TRUE(edbuf_open(std::string(ZQ_BUILD_DIR) + "/demo/EXAMPLE", kSlotReader, kFileQuestionnaire, kOpenNoIndex));
  std::vector<std::string> lines;
  EditBuffer& b = *edbuf_current();
  for (edbuf_top(); le_u16(b.rec, kLinkNext) != 0; edbuf_line_next()) lines.push_back(b.text);
  std::string kinds;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    ASSERT_GE(layout_find(kFileQuestionnaire, line[0]), 0);
    if (kinds.find(line[0]) == std::string::npos) kinds += line[0];
    b.text = line;
    line_cursor_reset();
    int r;
    while ((r = layout_right()) != 0) EXPECT_EQ(r, 1);
    std::string walked = b.text;
    walked.erase(walked.find_last_not_of(' ') + 1);
    EXPECT_EQ(walked, line);
  }
  std::sort(kinds.begin(), kinds.end());
  std::string all = "*/=ACGJLQRSV";
  std::sort(all.begin(), all.end());
  EXPECT_EQ(kinds, all);
}

}  // namespace
}  // namespace zq
