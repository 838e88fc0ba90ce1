// The object blocks in the editor: a new block made from a template (its
// object's name checked), opened again with its values read back, changed
// and made again in place of the old lines, and a reopened block left
// unchanged when the dialog is cancelled.
#include <filesystem>
#include <fstream>

#include "shell/editor/objects.h"

#include "runtime/files/paths.h"
#include "tests/shell/texteditor_fixture.h"

namespace zq {
namespace {

using namespace test;
using Lines = std::vector<std::string>;

bool shows(const std::vector<std::string>& screens, const std::string& text) {
  for (const std::string& s : screens)
    if (s.find(text) != std::string::npos) return true;
  return false;
}

// The lines of a file with the insert groups' marks written "<" and ">".
Lines readable(const Lines& lines) {
  Lines out;
  for (const std::string& l : lines) {
    std::string r;
    for (size_t k = 0; k < l.size(); ++k) {
      if (l[k] == '\x03' && k + 1 < l.size()) {
        r += l[++k] == '\x27' ? '<' : '>';
      } else {
        r += l[k];
      }
    }
    size_t end = r.find_last_not_of(' ');
    out.push_back(r.substr(0, end == std::string::npos ? 0 : end + 1));
  }
  return out;
}

// The same lines with "<" and ">" made the marks again.
Lines marked(const Lines& lines) {
  Lines out;
  for (const std::string& l : lines) {
    std::string r;
    for (char c : l) r += c == '<' ? std::string("\x03\x27") : c == '>' ? std::string("\x03\x28") : std::string(1, c);
    out.push_back(r);
  }
  return out;
}

class EditorObjects : public TextEditorTest {
 protected:
  void SetUp() override {
    TextEditorTest::SetUp();
    write("SURVEY.SPC", {"Q  1                 First"});
    std::ofstream t(qualify_path_text("CODED.OJL", -1), std::ios::binary);
    for (const char* l : {"A coded question", ".title label", ".prompt str label = \"Media\"", "Label",
                          "The short label.", ".prompt code codes[] = 1 \"Television\"", "Codes", "The codes.",
                          ".generate", ".field 0 \"Q\"", ".field 1 .qref", ".field 11 .tref label", ".output .line",
                          ".output codes", ".end"})
      t << l << "\n";
  }
};

const Lines kMade = {"Q  1                 First",
                     "*#O [CODED           MEDIA=Media",
                     "*#T  label           Media",
                     "Q<QMEDIA>                 <Tlabel>",
                     "*#C [codes",
                     "C1                   Television",
                     "*#C ]codes",
                     "*#O ]CODED           MEDIA=Media"};

// A new block: the list says there is none yet, the template is picked, a
// name with a blank is refused and another asked, the dialog accepted as
// it stands: the block is written at the end.
TEST_F(EditorObjects, ANewBlockIsMadeFromThePickedTemplate) {
  Keys keys{kKeyObjectBlock, kKeyEnter, kKeyEnter, kKeyEnter, "ME DIA", kKeyEnter, kKeyEnter, "MEDIA", kKeyEnter,
            kKeyAccept, kKeyCancel};
  run(kFileQuestionnaire, "SURVEY", keys.then(leave()));
  EXPECT_TRUE(shows(scripted().screens, "This file has no object blocks yet.")) << scripted().screens.at(1);
  EXPECT_TRUE(shows(scripted().screens, "\"ME DIA\" is no object name"));
  EXPECT_TRUE(shows(scripted().screens, "A coded question:MEDIA")) << last_screen();
  EXPECT_EQ(readable(read("SURVEY.SPC")), kMade);
  EXPECT_TRUE(scripted().keys.empty());
}

// A block opened again: its values read back, the label changed and a
// code added in the value list; the block is made again in place of the
// old one, and a second block may not take its object's name.
TEST_F(EditorObjects, ABlockOpenedAgainIsMadeAgainWithItsNewValues) {
  write("SURVEY.SPC", marked(kMade));
  Keys keys{kKeyObjectBlock, kKeyEnter,
            // The label's value edited, then the codes' value list: a row added after the first.
            kKeyEnter, "Radio", kKeyEnter, kKeyDown, kKeyEnter, kKeyDown, kKeyEnter, "Cable", kKeyEnter, kKeyCancel,
            kKeyAccept,
            // A new block named as the one there (case does not count) is refused.
            kKeyDown, kKeyEnter, kKeyEnter, "media", kKeyEnter, kKeyEnter, kKeyCancel, kKeyCancel, kKeyCancel};
  run(kFileQuestionnaire, "SURVEY", keys.then(leave()));
  EXPECT_TRUE(shows(scripted().screens, "A block of the object \"media\" is in the file already.")) << last_screen();
  Lines want = {"Q  1                 First",
                "*#O [CODED           MEDIA=Radio",
                "*#T  label           Radio",
                "Q<QMEDIA>                 <Tlabel>",
                "*#C [codes",
                "C1                   Television",
                "C2                   Cable",
                "*#C ]codes",
                "*#O ]CODED           MEDIA=Radio"};
  EXPECT_EQ(readable(read("SURVEY.SPC")), want);
  EXPECT_TRUE(scripted().keys.empty());
}

// Each dialog shows its own keys on the screen's last row while it runs,
// and when it ends the line of the one under it shows again, down to the
// editor's own keys.
TEST_F(EditorObjects, EachDialogShowsItsKeysAndLeavesTheOnesUnderIt) {
  write("SURVEY.SPC", marked(kMade));
  // The list of blocks, the block's dialog, the codes' value list, a code's
  // text edited; then back out, one dialog at a time.
  Keys keys{kKeyObjectBlock, kKeyEnter, kKeyDown, kKeyEnter, kKeyEnter, kKeyCancel, kKeyCancel, kKeyCancel,
            kKeyCancel, kKeyCancel};
  run(kFileQuestionnaire, "SURVEY", keys.then(leave()));
  std::vector<std::string> rows;
  for (const std::string& screen : scripted().screens) {
    std::string row = screen_rows(screen, 24, 24);
    if (rows.empty() || rows.back() != row) rows.push_back(row);
  }
  const std::vector<std::string> order = {"leave  ",          "Enter opens the block", "Enter edits the object",
                                          "Enter edit  Ins add", "Enter keeps the code", "Enter edit  Ins add",
                                          "Enter edits the object", "Enter opens the block"};
  size_t k = 0;
  for (const std::string& row : rows)
    if (k < order.size() && row.find(order[k]) != std::string::npos) ++k;
  EXPECT_EQ(k, order.size()) << testing::PrintToString(rows);
  // And the editor's own keys at the end.
  EXPECT_NE(rows.back().find("leave  "), std::string::npos) << testing::PrintToString(rows);
  EXPECT_EQ(readable(read("SURVEY.SPC")), kMade);
}

// A block opened again and its dialog cancelled leaves the text as it was.
TEST_F(EditorObjects, ACancelledDialogLeavesTheBlock) {
  write("SURVEY.SPC", marked(kMade));
  Keys keys{kKeyObjectBlock, kKeyEnter, kKeyEnter, "Radio", kKeyEnter, kKeyCancel, kKeyCancel};
  run(kFileQuestionnaire, "SURVEY", keys.then(leave()));
  EXPECT_EQ(readable(read("SURVEY.SPC")), kMade);
  EXPECT_TRUE(scripted().keys.empty());
}

// A code value's settings (Alt N on its row of the value list): the code
// number edited, the backslash and option L set; kept with F10, they are
// in the block made again.
TEST_F(EditorObjects, ACodeValuesSettingsAreKept) {
  write("SURVEY.SPC", marked(kMade));
  Keys keys{kKeyObjectBlock, kKeyEnter, kKeyDown, kKeyEnter, kKeyRenumber, kKeyEnter, "4", kKeyEnter,
            kKeyDown, kKeyDown, kKeyEnter, kKeyDown, kKeyEnter, kKeyAccept, kKeyCancel, kKeyAccept, kKeyCancel};
  run(kFileQuestionnaire, "SURVEY", keys.then(leave()));
  EXPECT_TRUE(shows(scripted().screens, "A backslash in front of the text")) << last_screen();
  Lines want = kMade;
  want[5] = "C4                   \\Television;L";
  EXPECT_EQ(readable(read("SURVEY.SPC")), want);
  EXPECT_TRUE(scripted().keys.empty());
}

// A code list saved as a selection (F2 in its value list, a name and a
// description asked) and loaded into another block's list (Alt I): the
// file holds the values with their codes, and the block is made again
// with the loaded ones. A name that is no plain name is refused, and a
// selection that cannot be written is said, the dialog going on.
TEST_F(EditorObjects, ASelectionIsSavedAndLoadedAgain) {
  write("SURVEY.SPC", marked(kMade));
  std::filesystem::create_directory(qualify_path_text("BAD.SVC", -1));
  Keys keys{kKeyObjectBlock, kKeyEnter, kKeyDown, kKeyDown, kKeyEnter,
            kKeySave, "a b", kKeyEnter, kKeyEnter, "BAD", kKeyEnter, "x", kKeyEnter, kKeyEnter,
            kKeySave, "MEDIA1", kKeyEnter, "Media codes", kKeyEnter,
            kKeyCancel, kKeyCancel, kKeyCancel};
  run(kFileQuestionnaire, "SURVEY", keys.then(leave()));
  EXPECT_TRUE(shows(scripted().screens, "\"a b\" is no name for a saved selection")) << last_screen();
  EXPECT_TRUE(shows(scripted().screens, "BAD.SVC")) << last_screen();
  std::string bytes;
  ASSERT_TRUE(read_whole_file(qualify_path_text("MEDIA1.SVC", -1), bytes));
  std::string description;
  std::vector<ObjectValue> values;
  ASSERT_TRUE(selection_parse(bytes, true, description, values));
  EXPECT_EQ(description, "Media codes");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].code, 1);
  EXPECT_EQ(values[0].text, "Television");
  EXPECT_EQ(readable(read("SURVEY.SPC")), kMade);

  std::string two = selection_bytes("Two codes", {{5, kValueL, "Radio"}, {9, 0, "Papers"}}, true);
  std::ofstream(qualify_path_text("TWO.SVC", -1), std::ios::binary) << two;
  keys = Keys{kKeyObjectBlock, kKeyEnter, kKeyDown, kKeyDown, kKeyEnter, kKeyImport, kKeyDown, kKeyEnter,
              kKeyCancel, kKeyAccept, kKeyCancel};
  run(kFileQuestionnaire, "SURVEY", keys.then(leave()));
  Lines want = kMade;
  want[5] = "C5                   Radio;L";
  want.insert(want.begin() + 6, "C9                   Papers");
  EXPECT_EQ(readable(read("SURVEY.SPC")), want);
  EXPECT_TRUE(scripted().keys.empty());
}

}  // namespace
}  // namespace zq
