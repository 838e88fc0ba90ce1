// A code's comment edited in its window on the screen: with the setting
// TextRequired an empty comment is edited again (after the alarm) until one
// is written, and a cancel (where a second line feed ends the text) still
// leaves it; without the setting an empty comment is taken as it is.
// Without a screen the comment is a question of its own, asked again after
// an empty answer where one is required, until the input ends.
#include <cstdio>
#include <string>
#include <vector>

#include "interview/input/form_driver.h"
#include "runtime/core/rtconfig.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/fields.h"
#include "tests/shell/panel_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/run_process.h"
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

class PlainComment : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    load_install();
  }
};

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(PlainComment, AnEmptyAnswerIsAskedAgainWhereACommentIsRequired) {
  struct Case {
    const char* what;
    bool required;
    const char* input;
    const char* text;
    bool written;
    size_t said;  // how often the missing comment is said
  };
  const Case cases[] = {
      {"not required: an empty line leaves it empty", false, "\n", "", false, 0},
      {"not required: written", false, "noisy\n", "noisy", true, 0},
      {"required: asked again until written", true, "\n\nnoisy\n", "noisy", true, 2},
      {"required: the input ends, nothing written", true, "\n", "", false, 1},
  };
  for (const Case& c : cases) {
    test::ProcessResult r = test::run_in_child(
        [&] {
          set_setting_flag(kLayerInstall, kSettingTextRequired, c.required ? 1 : 0);
          std::string text;
          bool written = comment_edit(text);
          std::printf("\n[%s] %d\n", text.c_str(), written ? 1 : 0);
          return 0;
        },
        c.input);
    EXPECT_EQ(r.exit_code, 0) << c.what << r.output;
    std::string end = std::string("[") + c.text + "] " + (c.written ? "1" : "0") + "\n";
    EXPECT_TRUE(r.output.ends_with(end)) << c.what << r.output;
    EXPECT_EQ(count_of(r.output, "A comment is needed here"), c.said) << c.what << r.output;
  }
}

}  // namespace
}  // namespace zq
