// A code's comment edited in its window on the screen: with the setting
// TextRequired an empty comment is edited again (after the alarm) until one
// is written, and a cancel (where a second line feed ends the text) still
// leaves it; without the setting an empty comment is taken as it is.
#include <string>
#include <vector>

#include "interview/input/form_driver.h"
#include "runtime/core/rtconfig.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/fields.h"
#include "tests/shell/panel_fixture.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

constexpr int kTonesPerAlarm = 2;  // the alarm is two tones

// The installation's settings of a copy of the demo.
class CommentEdit : public PanelScreen {
 protected:
  void SetUp() override {
    PanelScreen::SetUp();
    dir.copy_demo();
    rt_config().config_dir = dir.path();
    ASSERT_TRUE(settings_load_layer("DEFAULT", kLayerInstall));
  }
  test::TempDir dir;
};

TEST_F(CommentEdit, AnEmptyCommentIsEditedAgainWhereOneIsRequired) {
  struct Case {
    const char* what;
    bool required, line_feed_ends;
    std::vector<int> keys;
    std::string text;
    bool written;
    int alarms;
  };
  const std::vector<int> note = {'n', 'o', 't', 'e'};
  std::vector<int> empty_then_note = {kKeyEsc};
  empty_then_note.insert(empty_then_note.end(), note.begin(), note.end());
  empty_then_note.push_back(kKeyEsc);
  const Case cases[] = {
      {"not required: an empty comment is taken", false, false, {kKeyEsc}, "", false, 0},
      {"required: ended empty, it is edited again", true, false, empty_then_note, "note", true, 1},
      {"required: a second line feed ending it empty asks again, a cancel leaves", true, true,
       {kKeyEnter, kKeyEnter, kKeyEsc}, "", false, 1},
      {"not required: a cancel leaves at once", false, true, {kKeyEsc}, "", false, 0},
  };
  for (const Case& c : cases) {
    set_setting_flag(kLayerInstall, kSettingTextRequired, c.required ? 1 : 0);
    input_fields_state().lf_ends = c.line_feed_ends;
    for (int k : c.keys) backend.add_code(k);
    std::string text;
    int beeps = video_state().beeps;
    bool written = false;
    EXPECT_EQ(error_of([&] { written = comment_edit(text); }), 0) << c.what;
    EXPECT_EQ(written, c.written) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_EQ(video_state().beeps - beeps, c.alarms * kTonesPerAlarm) << c.what;
    EXPECT_TRUE(backend.script_empty()) << c.what;
  }
}

}  // namespace
}  // namespace zq
