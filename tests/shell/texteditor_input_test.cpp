// The text editor on bad input: empty and very large specifications, a very
// long line, bytes above 127, tabs and control bytes, a work file that
// reaches its limit while lines are typed, a save that fails, a broken work
// file; and EDIT: which file it edits, and its question to check.
#include <filesystem>
#include <fstream>

#include "runtime/core/bytes.h"
#include "shell/editor/convert.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edit_module.h"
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

std::string status_row(const std::string& screen) { return screen.substr(0, screen.find('\n')); }

class EditorInput : public TextEditorTest {};

TEST_F(EditorInput, AnEmptySpecificationTakesItsFirstLine) {
  write("SURVEY.SPC", {});
  EXPECT_EQ(run(kFileQuestionnaire, "SURVEY", Keys{"Q  1", kKeyEnter}.then(leave())), 1);
  EXPECT_EQ(read("SURVEY.SPC"), (Lines{"Q  1"}));
}

TEST_F(EditorInput, FiftyThreeThousandLinesOpenAndTheLastIsReached) {
  Lines many(53000, "C  1                 A code");
  write("SURVEY.SPC", many);
  run(kFileQuestionnaire, "SURVEY", Keys{kKeyLast}.then(leave()));
  const auto& s = scripted().screens;
  ASSERT_GE(s.size(), 2u);
  EXPECT_NE(status_row(s[1]).find("Line 53001"), std::string::npos) << status_row(s[1]);
  EXPECT_EQ(read("SURVEY.SPC").size(), 53000u);
}

TEST_F(EditorInput, ALineOfFiveThousandCharactersIsEditedAtItsEnd) {
  std::string longline(5000, 'w');
  write("NOTES.TXT", {longline, "short"});
  run(kFileText, "NOTES.TXT", Keys{kKeyLineEnd, "!", kKeyDown}.then(leave()));
  EXPECT_EQ(read("NOTES.TXT"), (Lines{longline + "!", "short"}));
}

// The other lines keep every byte: code-page characters, tabs, control
// bytes, a last line without its end.
TEST_F(EditorInput, BytesAboveAsciiTabsAndControlBytesAreKept) {
  std::string odd = "caf\x82\tx\x01y\x7F z";
  std::ofstream(file("NOTES.TXT"), std::ios::binary) << odd << "\nplain\nlast";
  run(kFileText, "NOTES.TXT", Keys{kKeyDown, kKeyLineEnd, "er", kKeyDown}.then(leave()));
  EXPECT_EQ(bytes_of(file("NOTES.TXT")), odd + "\nplainer\nlast");
}

// The work file full: the typed line is kept and the user told; the save
// keeps it, and the file opened again has room.
TEST_F(EditorInput, AFullWorkFileKeepsTheTypedLine) {
  write("NOTES.TXT", Lines(53245, "line"));
  Keys k{"x", kKeyDown, "y", kKeyDown, kKeyEnter, kKeyEnter, kKeySave};
  run(kFileText, "NOTES.TXT", k.then(leave()));
  EXPECT_TRUE(shows(scripted().screens, "is full"));
  Lines after = read("NOTES.TXT");
  ASSERT_EQ(after.size(), 53245u);
  EXPECT_EQ(after[0], "xline");
  EXPECT_EQ(after[1], "lyine");  // the cursor keeps its column from line to line
  run(kFileText, "NOTES.TXT", Keys{kKeyDown, kKeyDown, "z", kKeyDown}.then(leave()));
  EXPECT_EQ(read("NOTES.TXT")[2], "zline");
}

// A save that fails leaves the file as it was and the buffer open; leaving
// then may leave it unsaved, its edits kept in the work file and offered
// back when it is opened again.
TEST_F(EditorInput, AFailedSaveKeepsTheEdits) {
  write("SURVEY.SPC", {"Q  1"});
  fs::create_directory(file("SURVEY.BK!"));
  std::ofstream(file("SURVEY.BK!/in the way")) << "x";
  Keys k{kKeyLast, "C  1", kKeyDown, kKeySave, kKeyEnter};
  k.then(leave()).then(Keys{kKeyEnter, kKeyEnter}).then(leave()).then(Keys{kKeyNext, kKeyEnter});
  run(kFileQuestionnaire, "SURVEY", k);
  EXPECT_TRUE(shows(scripted().screens, "could not be written"));
  EXPECT_TRUE(shows(scripted().screens, "is not saved, so it stays open"));
  EXPECT_EQ(read("SURVEY.SPC"), (Lines{"Q  1"}));
  ASSERT_TRUE(fs::exists(file("SURVEY.$$5")));
  fs::remove_all(file("SURVEY.BK!"));
  run(kFileQuestionnaire, "SURVEY", Keys{kKeyEnter}.then(leave()));
  EXPECT_TRUE(shows(scripted().screens, "Go on with these edits?"));
  EXPECT_EQ(read("SURVEY.SPC"), (Lines{"Q  1", "C  1"}));
}

// A work file whose links are broken is refused, naming the file; the file
// stays as it was.
TEST_F(EditorInput, ABrokenWorkFileIsRefusedByName) {
  std::string image = work_image({"Q  1", "C  1"}, {kFileQuestionnaire, 3, 0xFE, true});
  le_put_u16(image.data(), 2 * 128 + kLinkNext, 999);  // the first line's next link past the end
  std::ofstream(file("SURVEY.SPC"), std::ios::binary) << image;
  EXPECT_EQ(run(kFileQuestionnaire, "SURVEY", Keys{kKeyEnter}), 0);
  EXPECT_TRUE(shows(scripted().screens, "cannot be opened"));
  EXPECT_EQ(bytes_of(file("SURVEY.SPC")), image);
}

// EDIT: the questionnaire, a table or the sample specification of the job by
// the table-specification name; the check question after a save.
TEST_F(EditorInput, EditEditsTheJobsSpecificationAndAsksToCheckIt) {
  struct Named {
    const char* table;
    const char* file;
  } names[] = {{" ", "DEMO.SPC"}, {"1", "DEMO1.SPC"}, {"%", "DEMO%.SPC"}};
  for (const Named& n : names) {
    job_state().table_name = n.table;
    script(leave());
    ModuleCall call = module_call(kModuleEdit);
    EXPECT_EQ(EDIT(call), 0) << n.table;
    ASSERT_FALSE(scripted().screens.empty());
    EXPECT_EQ(status_row(scripted().screens[0]).rfind(n.file, 0), 0u) << status_row(scripted().screens[0]);
  }
  job_state().table_name = " ";
  Keys k{kKeyLast, "* a comment", kKeyDown};
  script(k.then(leave()).then(Keys{kKeyEnter}));
  ModuleCall call = module_call(kModuleEdit);
  EXPECT_EQ(EDIT(call), 1);
  EXPECT_TRUE(shows(scripted().screens, "Check the specification now?"));
}

}  // namespace
}  // namespace zq
