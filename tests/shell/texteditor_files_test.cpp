// The text editor and its files: saving now, by the timer and at leaving
// (beside, replaced whole, the backup kept, the file's form kept); the
// questions at leaving; the undo ring's 99 entries and the change mark; the
// search for a question by its number and a long search stopped by a key;
// the commands not there yet; the text conversion's hook; the ruler; and
// the bad input of the editor's files.
#include <filesystem>
#include <fstream>

#include "runtime/platform/timers.h"
#include "shell/core/setting_names.h"
#include "shell/editor/convert.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edit_module.h"
#include "shell/editor/spec_hooks.h"
#include "shell/input/keyboard.h"
#include "tests/shell/texteditor_fixture.h"

namespace zq {
namespace {

using namespace test;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool shows(const std::vector<std::string>& screens, const std::string& text) {
  for (const std::string& s : screens)
    if (s.find(text) != std::string::npos) return true;
  return false;
}

// Row 0 of a screen.
std::string status_row(const std::string& screen) { return screen.substr(0, screen.find('\n')); }

class EditorFiles : public TextEditorTest {
 protected:
  void set_number(NumberSetting s, int32_t v) {
    set_setting_number(kLayerJob, s, v);
    settings_apply(3);
  }
};

// The save now writes the file and the editing goes on; the old file is the
// backup; a text keeps its line ends; the result says it was written.
TEST_F(EditorFiles, SaveNowKeepsTheBackupAndTheFormAndEditingGoesOn) {
  put_bytes(file("SURVEY.SPC"), "Q  1\r\nC  1\r\n");
  int result = run(kFileQuestionnaire, "SURVEY",
                   Keys{kKeyLast, "C  2", kKeyDown, kKeySave, "C  3", kKeyDown}.then(leave()));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(bytes_of(file("SURVEY.SPC")), "Q  1\r\nC  1\r\nC  2\r\nC  3\r\n");
  EXPECT_EQ(bytes_of(file("SURVEY.BK!")), "Q  1\r\nC  1\r\nC  2\r\n");
  EXPECT_FALSE(fs::exists(file("SURVEY.$$5")));
}

// Plain text is saved at leaving only: the save command leaves it alone,
// and says so on row 0.
TEST_F(EditorFiles, PlainTextIsSavedAtLeaving) {
  write("NOTES.TXT", {"one"});
  int result = run(kFileText, "NOTES.TXT", Keys{kKeyDown, "two", kKeyDown, kKeySave}.then(leave()));
  EXPECT_EQ(result, 1);
  const std::vector<std::string>& screens = scripted().screens;
  ASSERT_GE(screens.size(), 2u);
  EXPECT_EQ(screen_rows(screens[screens.size() - 2], 0, 0).find("This file is written when you leave it"), 0u)
      << screens[screens.size() - 2];
  EXPECT_EQ(read("NOTES.TXT"), (Lines{"one", "two"}));
  EXPECT_EQ(read("NOTES.TXT.BK!"), (Lines{"one"}));
}

// A specification kept as a work file is saved as a work file holding its
// current question index.
TEST_F(EditorFiles, AWorkFileIsSavedWithItsCurrentIndex) {
  put_bytes(file("SURVEY.SPC"), work_image({"Q  1", "C  1"}, {kFileQuestionnaire, 3, 0xFE, true}));
  run(kFileQuestionnaire, "SURVEY", Keys{kKeyLast, "Q  2", kKeyEnter, kKeySave}.then(leave()));
  ASSERT_TRUE(edbuf_open(file("SURVEY"), kSlotReader, kFileQuestionnaire, kOpenReadOnly));
  EditBuffer& b = *edbuf_current();
  EXPECT_EQ(file_type_of(file("SURVEY.SPC")), kFileQuestionnaire);
  EXPECT_EQ(edbuf_lines(b), (Lines{"Q  1", "C  1", "Q  2"}));
  ASSERT_TRUE(qindex_load());
  ASSERT_EQ(b.qindex.size(), 3u);
  EXPECT_EQ(b.qindex[2].line, 3);
  edbuf_close(false);
}

// Leaving asks; No stays; with autosave on (working on a copy) the changes
// may be forgotten, and then nothing is written.
TEST_F(EditorFiles, LeavingAsksAndACopyMayBeForgotten) {
  write("NOTES.TXT", {"one"});
  set_number(kSettingAutosaveMinutes, 5);
  int result = run(kFileText, "NOTES.TXT",
                   Keys{"x", kKeyAccept, kKeyNext, kKeyEnter, kKeyAccept, kKeyEnter, kKeyNext, kKeyEnter});
  EXPECT_TRUE(shows(scripted().screens, "Leave NOTES.TXT?"));
  EXPECT_TRUE(shows(scripted().screens, "Forget the changes to NOTES.TXT?"));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read("NOTES.TXT"), (Lines{"one"}));
  EXPECT_FALSE(fs::exists(file("NOTES.TXT.BK!")));
}

// With setting 21 a change starts the autosave timer, whose routine saves
// the file; 0 (the demo's) starts none.
struct TimerSeen {
  bool timer = false, saved = false;
};
TimerSeen& timer_seen() {
  static TimerSeen t;
  return t;
}

TEST_F(EditorFiles, TheAutosaveTimerSavesAndSettingZeroHasNone) {
  for (int minutes : {0, 1}) {
    write("SPEC.SPC", {"Q  1"});
    set_number(kSettingAutosaveMinutes, minutes);
    timer_seen() = TimerSeen{};
    event_loop_state().keymap_get_key = [](int show) {
      EditBuffer* b = edbuf_current();
      // As the line has been stored: the timer's moment, its routine run.
      if (scripted().keys.size() == 2 && b) {
        timer_seen().timer = b->autosave_timer != 0;
        if (timer_seen().timer) edbuf_state().hooks.autosave(b);
        timer_seen().saved = b->changes == 0;
      }
      return scripted_key(show);
    };
    run(kFileQuestionnaire, "SPEC", Keys{kKeyLast, "C  1", kKeyDown}.then(leave()));
    EXPECT_EQ(timer_seen().timer, minutes != 0) << minutes;
    EXPECT_EQ(timer_seen().saved, minutes != 0) << minutes;
    EXPECT_EQ(read("SPEC.SPC"), (Lines{"Q  1", "C  1"})) << minutes;
  }
}

// 120 changes: the last 99 are undone, the next undo only beeps; undoing
// every change since opening clears the change mark.
TEST_F(EditorFiles, UndoKeepsNinetyNineAndClearsTheChangeMark) {
  write("NOTES.TXT", {});
  Keys k;
  for (int i = 0; i < 120; ++i) k.then(Keys{"x", kKeyEnter});
  // The first also takes the empty new line away; the hundredth finds nothing.
  for (int i = 0; i < 100; ++i) k.add(kKeyRestore);
  int tones = backend.tones;
  run(kFileText, "NOTES.TXT", k.then(leave()));
  EXPECT_GT(backend.tones, tones);
  EXPECT_EQ(read("NOTES.TXT"), Lines(21, "x"));
  fs::remove(file("NOTES.TXT.BK!"));
  write("NOTES.TXT", {"a"});
  run(kFileText, "NOTES.TXT", Keys{kKeyDown, "b", kKeyEnter, "c", kKeyEnter, kKeyRestore, kKeyRestore, kKeyRestore}.then(leave()));
  const auto& s = scripted().screens;
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(status_row(s[s.size() - 2]).find('+'), std::string::npos) << status_row(s[s.size() - 2]);
  EXPECT_NE(status_row(s[3]).find('+'), std::string::npos) << status_row(s[3]);
  EXPECT_FALSE(fs::exists(file("NOTES.TXT.BK!")));
}

// Line-beginning mode: Q12 finds the question 12 through the index, though
// its line reads "Q 12"; plain mode finds a text and does not wrap.
TEST_F(EditorFiles, AQuestionIsFoundByItsNumber) {
  write("SURVEY.SPC", {"Q  1", "C  1", "Q 12", "C  1", "Q 13"});
  run(kFileQuestionnaire, "SURVEY", Keys{kKeySearchMode, kKeySearch, "Q12", kKeyEnter}.then(leave()));
  const auto& s = scripted().screens;
  EXPECT_NE(status_row(s[s.size() - 2]).find("Line 3 "), std::string::npos) << status_row(s[s.size() - 2]);
  write("NOTES.TXT", {"find me", "nothing"});
  run(kFileText, "NOTES.TXT", Keys{kKeyDown, kKeySearch, "find", kKeyEnter}.then(leave()));
  EXPECT_TRUE(shows(scripted().screens, "Not found."));
}

// A key pressed during a long search asks whether to stop it.
TEST_F(EditorFiles, ALongSearchIsStoppedByAKey) {
  write("NOTES.TXT", Lines(3000, "a line without it"));
  event_loop_state().keymap_get_key = [](int show) {
    // As the find text is accepted, a key is waiting at the keyboard.
    if (scripted().keys.size() == 4) keyboard_state().buffer.push_back(' ');
    return scripted_key(show);
  };
  run(kFileText, "NOTES.TXT", Keys{kKeySearch, "zz", kKeyEnter}.then(Keys{kKeyEnter}).then(leave()));
  EXPECT_TRUE(shows(scripted().screens, "Break off what is running?"));
  EXPECT_FALSE(shows(scripted().screens, "Not found."));
}

// The commands of the specification aids say they are not there yet; the
// text conversion runs through its hook when the tools filled it.
TEST_F(EditorFiles, CommandsNotThereYetSaySoAndTheConversionRunsItsHook) {
  write("NOTES.TXT", {"one"});
  run(kFileText, "NOTES.TXT", Keys{kKeyConvert, kKeyEnter}.then(leave()));
  EXPECT_TRUE(shows(scripted().screens, "The text conversion is not available yet."));
  editor_spec_hooks().convert_text = [](EditBuffer&) { return edbuf_insert("converted"); };
  run(kFileText, "NOTES.TXT", Keys{kKeyConvert}.then(leave()));
  editor_spec_hooks().convert_text = nullptr;
  EXPECT_EQ(read("NOTES.TXT"), (Lines{"converted", "one"}));
}

// Setting 27 puts the ruler over the text: a tick at each field pair's
// start and its label at the right end.
TEST_F(EditorFiles, TheRulerOfSetting27) {
  write("SURVEY.SPC", {"Q  1"});
  set_number(kSettingRulerPosition, 1);
  run(kFileQuestionnaire, "SURVEY", leave());
  std::string screen = scripted().screens.at(0);
  std::string row1 = screen.substr(screen.find('\n') + 1);
  row1 = row1.substr(0, row1.find('\n'));
  EXPECT_EQ(row1.substr(row1.size() - 7), " fields") << row1;
  EXPECT_EQ(row1.substr(0, 3), "┬") << row1;
  EXPECT_NE(screen.find("\nQ  1"), std::string::npos);
}

// The numbered texts: the lines that hold a number, at most 99.
TEST_F(EditorFiles, NumberedTextsKeepNinetyNine) {
  numbered_texts_load();
  EXPECT_TRUE(numbered_texts().lines.empty());
  std::string text;
  for (int i = 1; i <= 150; ++i) text += std::to_string(i) + " text\nno number here\n";
  put_bytes(job_host_path(job_state().data_path[2], "ZQHOTKEY.TXT"), text);
  numbered_texts_load();
  ASSERT_EQ(numbered_texts().lines.size(), 99u);
  EXPECT_EQ(numbered_texts().lines.back(), "99 text");
}

}  // namespace
}  // namespace zq
