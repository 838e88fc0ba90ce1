// Opening and saving edited files on real files: work-file and backup names,
// copy mode and quitting without saving, plain text kept byte for byte,
// specifications written as text, settings files, work files left behind by
// a run that did not end, readers that never write, and broken files.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "shell/editor/convert.h"
#include "tests/shell/editor/editor_fixture.h"

namespace zq {
namespace {

using namespace test;

bool exists(const std::string& p) { return std::filesystem::exists(p); }

// A questionnaire work file with these lines (compact, as the build makes them).
std::string questionnaire(const std::vector<std::string>& lines, int width = 3) {
  return work_image(lines, {kFileQuestionnaire, width, 0xFE, true});
}

// One setting's record: kind 1 flag, 2 number, 3 text.
struct SettingRec {
  int number, type;
  int32_t value;
  std::string text;
  SettingRec(int n, int t, int32_t v, std::string s = {}) : number(n), type(t), value(v), text(std::move(s)) {}
};

// A settings file: the header (numbering version as given) and a record for
// every setting from 1 to 320, those listed filled in.
std::string settings_file(std::initializer_list<SettingRec> recs, int version = 1) {
  std::string f(128 * 321, '\0');
  f.replace(0, 4, "\xFFZQC");
  f[9] = 4;
  f[11] = static_cast<char>(version);
  for (const SettingRec& r : recs) {
    char* p = f.data() + 128 * r.number;
    le_put_u16(p, 0, static_cast<uint16_t>(r.type));
    if (r.type == 3) f.replace(128 * static_cast<size_t>(r.number) + 2, r.text.size(), r.text);
    else le_put_i32(p, 2, r.value);
  }
  return f;
}

class EditFileTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The demo's message file, for the texts the messages carry.
    msg_load(OPEN(vec_copy(std::string(ZQ_BUILD_DIR) + "/demo/ZQMSG.BIN"), 'B', 0), vec_copy(""));
  }
  void append(const std::string& t) {
    while (edbuf_line_next() != 0) {
    }
    edbuf_insert(t);
  }
};

TEST_F(EditFileTest, Names) {
  EXPECT_EQ(work_file_name("/d/SURVEY.SPC", 5), "/d/SURVEY.$$5");
  EXPECT_EQ(work_file_name("/d/SURVEY.SPC", 12), "/d/SURVEY.$12");
  EXPECT_EQ(work_file_name("/d/SURVEY.SPC", 123), "/d/SURVEY.123");
  EXPECT_EQ(work_file_name("/d.x/SURVEY", 5), "/d.x/SURVEY.$$5");
  EXPECT_EQ(backup_file_name("/d/SURVEY.SPC"), "/d/SURVEY.BK!");
  EXPECT_EQ(backup_file_name("/d/survey.spc"), "/d/survey.BK!");
  EXPECT_EQ(backup_file_name("/d/SURVEY.TXT"), "/d/SURVEY.TXT.BK!");
  EXPECT_EQ(backup_file_name("/d/SURVEY"), "/d/SURVEY.BK!!");
  EXPECT_EQ(path_without_extension("/d.x/SURVEY"), "/d.x/SURVEY");
}

TEST_F(EditFileTest, CopyModeSaveKeepsTheBackupAndQuitLeavesTheFile) {
  std::string old = questionnaire({"Q  1", "/Old text"});
  write_file(path("SURVEY.SPC"), old);
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, kOpenCopy));
  EXPECT_TRUE(exists(path("SURVEY.$$5")));
  append("/More text");
  // Quitting: the copy goes, the file is as it was.
  edbuf_close(false);
  EXPECT_FALSE(exists(path("SURVEY.$$5")));
  EXPECT_EQ(read_file(path("SURVEY.SPC")), old);
  // Saving: the old file is the backup, the new one takes its name.
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, kOpenCopy));
  append("/More text");
  EXPECT_EQ(edbuf_close(true), 1);
  EXPECT_FALSE(exists(path("SURVEY.$$5")));
  EXPECT_EQ(read_file(path("SURVEY.BK!")), old);
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotReader, kFileQuestionnaire, kOpenNoIndex));
  EXPECT_EQ(lines(), (std::vector<std::string>{"Q  1", "/Old text", "/More text"}));
}

TEST_F(EditFileTest, WithoutCopyModeQuittingKeepsNoChange) {
  std::string old = questionnaire({"Q  1"});
  write_file(path("SURVEY.SPC"), old);
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, 0));
  append("/changed");
  edbuf_close(false);
  EXPECT_EQ(read_file(path("SURVEY.SPC")), old);
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, 0));
  append("/changed");
  edbuf_close(true);
  EXPECT_FALSE(exists(path("SURVEY.BK!")));
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotReader, kFileQuestionnaire, kOpenNoIndex));
  EXPECT_EQ(lines(), (std::vector<std::string>{"Q  1", "/changed"}));
}

TEST_F(EditFileTest, SameFileInAnotherSlotIsRefused) {
  write_file(path("SURVEY.TXT"), "text\n");
  ASSERT_TRUE(edbuf_load(path("SURVEY.TXT"), 2, -1, 0));
  EXPECT_FALSE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, 0));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].msg, 83);
  EXPECT_EQ(shown[0].args[0], path("SURVEY.???"));
}

TEST_F(EditFileTest, BackupsOfSpecificationAndTextDoNotMeet) {
  write_file(path("SURVEY.SPC"), questionnaire({"Q  1"}));
  write_file(path("SURVEY.TXT"), "old text\n");
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, kOpenCopy));
  append("Q  2");
  edbuf_close(true);
  ASSERT_TRUE(edbuf_load(path("SURVEY.TXT"), kSlotEditor, -1, kOpenCopy));
  append("new text");
  edbuf_close(true);
  EXPECT_EQ(read_file(path("SURVEY.BK!")), questionnaire({"Q  1"}));
  EXPECT_EQ(read_file(path("SURVEY.TXT.BK!")), "old text\n");
  EXPECT_EQ(read_file(path("SURVEY.TXT")), "old text\nnew text\n");
}

// Text files round trip byte for byte, whatever their line ends and characters.
TEST_F(EditFileTest, TextFilesAreWrittenBackAsTheyWere) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t lines;
  };
  const Case cases[] = {
      {"three lines", "one\ntwo\nthree\n", 3},
      {"CR LF ends", "one\r\ntwo\r\n", 2},
      {"no last line end", "one\ntwo", 2},
      {"tabs", "a\tb\n\t\tc\n", 2},
      {"code page bytes", "caf\x82 \xFE \xC4\xC4\n", 1},
      {"UTF-8", "caf\xC3\xA9 \xE2\x96\xA0\n", 1},
      {"empty lines", "\n\n\n", 3},
      {"empty file", "", 0},
      {"a long line", std::string(1000, 'x') + "\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path("T.TXT"), c.bytes);
    ASSERT_TRUE(edbuf_load(path("T.TXT"), kSlotEditor, -1, 0));
    EXPECT_EQ(edbuf_current()->file_type, kFileText);
    EXPECT_EQ(header().lines, c.lines + 1);
    EXPECT_EQ(edbuf_close(true), 1);
    EXPECT_EQ(read_file(path("T.TXT")), c.bytes);
  }
}

TEST_F(EditFileTest, UTF8TextIsHeldInTheCodePage) {
  write_file(path("T.TXT"), "caf\xC3\xA9 \xE2\x96\xA0\n");
  ASSERT_TRUE(edbuf_load(path("T.TXT"), kSlotEditor, -1, 0));
  EXPECT_EQ(edbuf_text(), "caf\x82 \xFE");
}

TEST_F(EditFileTest, SpecificationWrittenAsTextOpensWithItsFields) {
  settings_clear();
  std::string text = "Q  1  S  Age of the respondent\n/How old are you?\n";
  write_file(path("SURVEY.SPC"), text);
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, 0));
  EditBuffer* b = edbuf_current();
  EXPECT_EQ(b->file_type, kFileQuestionnaire);
  EXPECT_EQ(b->line_kind, 0);
  EXPECT_EQ(b->form, FileForm::Text);
  EXPECT_EQ(b->width, 3);
  EXPECT_EQ(header().separator, 0xFE);
  EXPECT_EQ(header().layout_level, 1);
  EXPECT_EQ(b->mask, 1u << 5);
  append("C  1     Yes");
  edbuf_close(true);
  EXPECT_EQ(read_file(path("SURVEY.SPC")), text + "C  1     Yes\n");
  // A reader opens it the same way, and writes nothing.
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotReader, kFileQuestionnaire, kOpenNoIndex));
  EXPECT_EQ(lines().size(), 3u);
  EXPECT_EQ(edbuf_insert("x"), 0);
  edbuf_close(true);
  EXPECT_EQ(read_file(path("SURVEY.SPC")), text + "C  1     Yes\n");
}

TEST_F(EditFileTest, TextAskedForAsAnotherTypeStaysPlainText) {
  write_file(path("NOTES.SRF"), "not a settings file\n");
  ASSERT_TRUE(edbuf_load(path("NOTES.SRF"), kSlotEditor, kFileSettings, 0));
  EXPECT_EQ(edbuf_current()->file_type, kFileText);
  EXPECT_EQ(edbuf_current()->line_kind, 1);
}

TEST_F(EditFileTest, ReadersNeverWrite) {
  // An older work file: no valid width, no separator.
  std::string old = questionnaire({"Q  1", "/a"});
  old[10] = 0;
  old[11] = 0;
  le_put_u16(old.data(), 24, 0);
  write_file(path("SURVEY.SPC"), old);
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotReader, kFileQuestionnaire, kOpenNoIndex));
  EXPECT_EQ(edbuf_current()->width, 3);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Q  1", "/a"}));
  EXPECT_EQ(edbuf_insert("x"), 0);
  EXPECT_EQ(edbuf_replace("x"), 0);
  EXPECT_EQ(edbuf_line_unlink(), 0);
  edbuf_close(true);
  EXPECT_EQ(read_file(path("SURVEY.SPC")), old);
  EXPECT_FALSE(exists(path("SURVEY.$$5")));
}

// A reader of a plain text has a work file of its own, worked on through
// the descriptor that claimed its name (readable by its owner only), never
// opened by the name again; it goes when the reader closes.
TEST_F(EditFileTest, AReadersWorkFileIsTheOneItClaimed) {
  write_file(path("NOTES.SPC"), "Q  1\n/a\n");
  ASSERT_TRUE(edbuf_open(path("NOTES"), kSlotReader, kFileQuestionnaire, kOpenNoIndex));
  const EditBuffer& b = *edbuf_current();
  std::string work = b.work_path;
  EXPECT_EQ(work.rfind(dir + "ZQR", 0), 0u) << work;
  struct stat by_name {}, claimed {};
  ASSERT_EQ(lstat(work.c_str(), &by_name), 0);
  ASSERT_EQ(fstat(GetFCB(b.channel).stream->fd(), &claimed), 0);
  EXPECT_EQ(by_name.st_ino, claimed.st_ino);
  EXPECT_EQ(by_name.st_mode & 0777, 0600u);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Q  1", "/a"}));
  edbuf_close(false);
  EXPECT_FALSE(exists(work));
}

TEST_F(EditFileTest, SettingsFileLinesAndSave) {
  write_file(path("ZQ5.SRF"), settings_file({{1, 2, 7},
                                             {13, 1, 1},
                                             {26, 3, 0, "ZQMSG.ENGLISH"},
                                             {152, 2, 'A'},
                                             {200, 2, 12}}));
  ASSERT_TRUE(edbuf_load(path("ZQ5.SRF"), kSlotEditor, -1, 0));
  EXPECT_EQ(edbuf_current()->file_type, kFileSettings);
  std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "L1" + std::string(19, ' ') + "7");
  EXPECT_EQ(l[1], "B13" + std::string(18, ' ') + "True");
  EXPECT_EQ(l[2], "S26" + std::string(18, ' ') + "ZQMSG.ENGLISH");
  EXPECT_EQ(l[3], "L152" + std::string(17, ' ') + "'A'");
  EXPECT_EQ(l[4], "L200" + std::string(17, ' ') + "12");
  // Lines typed in: a quoted character, a flag, a setting past the store's.
  append("L163                 '+'");
  append("B14                  false");
  append("L320                 5");
  append("L0                   5");
  edbuf_close(true);
  std::string f = read_file(path("ZQ5.SRF"));
  auto kind = [&](int n) { return le_u16(f.data(), static_cast<size_t>(n) * 128); };
  auto value = [&](int n) { return le_i32(f.data(), static_cast<size_t>(n) * 128 + 2); };
  EXPECT_EQ(kind(152), 2);
  EXPECT_EQ(value(152), 65);
  EXPECT_EQ(kind(163), 2);
  EXPECT_EQ(value(163), '+');
  EXPECT_EQ(kind(14), 1);
  EXPECT_EQ(value(14), 0);
  EXPECT_EQ(kind(26), 3);
  EXPECT_EQ(std::string(f.data() + 26 * 128 + 2), "ZQMSG.ENGLISH");
  EXPECT_EQ(kind(320), 0);
  EXPECT_EQ(f[11], 1);
}

TEST_F(EditFileTest, OlderSettingsFileIsNotWrittenUntilSaved) {
  std::string f = settings_file({{20, 2, 1}, {201, 2, 99}, {210, 2, 5}, {5, 2, 3}}, 0);
  f.append(128, 'K');  // a record the lines do not own
  write_file(path("ZQ5.SRF"), f);
  ASSERT_TRUE(edbuf_load(path("ZQ5.SRF"), kSlotEditor, -1, 0));
  // The store's numbering: 201 is setting 20 now, 200 to 249 are empty.
  EXPECT_EQ(lines(), (std::vector<std::string>{"L5" + std::string(19, ' ') + "3",
                                               "L20" + std::string(18, ' ') + "99"}));
  edbuf_close(false);
  EXPECT_EQ(read_file(path("ZQ5.SRF")), f);
  ASSERT_TRUE(edbuf_load(path("ZQ5.SRF"), kSlotEditor, -1, 0));
  edbuf_close(true);
  std::string saved = read_file(path("ZQ5.SRF"));
  EXPECT_EQ(saved[11], 1);
  EXPECT_EQ(le_i32(saved.data(), 20 * 128 + 2), 99);
  EXPECT_EQ(le_u16(saved.data(), 201 * 128), 0);
  EXPECT_EQ(saved.substr(321 * 128), std::string(128, 'K'));
}

TEST_F(EditFileTest, WorkFileLeftBehindIsRecoveredOrKept) {
  write_file(path("NOTES.TXT"), "saved\n");
  // A run that ended without saving left its work file.
  ASSERT_TRUE(edbuf_load(path("NOTES.TXT"), kSlotEditor, -1, 0));
  append("unsaved");
  std::string left = read_file(path("NOTES.$$5"));
  edbuf_close(false);
  write_file(path("NOTES.$$5"), left);
  // Yes: the edits come back.
  answers = {-1};
  ASSERT_TRUE(edbuf_load(path("NOTES.TXT"), kSlotEditor, -1, 0));
  EXPECT_EQ(shown.back().msg, 3780);
  EXPECT_EQ(lines(), (std::vector<std::string>{"saved", "unsaved"}));
  EXPECT_EQ(edbuf_current()->changes, 1u);
  edbuf_close(true);
  EXPECT_EQ(read_file(path("NOTES.TXT")), "saved\nunsaved\n");
  // No: they are kept under a new name, the file opens as it was.
  write_file(path("NOTES.$$5"), left);
  shown.clear();
  answers = {0};
  ASSERT_TRUE(edbuf_load(path("NOTES.TXT"), kSlotEditor, -1, 0));
  EXPECT_EQ(read_file(path("NOTES.$$5.1")), left);
  EXPECT_TRUE(was_shown(3781));
  EXPECT_EQ(lines(), (std::vector<std::string>{"saved", "unsaved"}));
  edbuf_close(false);
  // A file of that name that is no work file is kept aside without asking.
  write_file(path("NOTES.$$5"), "somebody's file");
  shown.clear();
  ASSERT_TRUE(edbuf_load(path("NOTES.TXT"), kSlotEditor, -1, 0));
  EXPECT_FALSE(was_shown(3780));
  EXPECT_EQ(read_file(path("NOTES.$$5.2")), "somebody's file");
}

// Broken work files are refused with the reason, and left as they were.
TEST_F(EditFileTest, BrokenWorkFilesAreRefused) {
  std::string good = questionnaire({"Q  1", "/a", "/b"});
  auto with = [&](auto change) {
    std::string f = good;
    change(f);
    return f;
  };
  struct Case {
    const char* name;
    std::string bytes;
    int reason;
  };
  const char* reasons[] = {"", "its header is not that of a work file of its kind",
                           "a line's link points past the end of the file", "its lines are linked in a loop",
                           "its line count does not agree with its lines"};
  // Records: 2 end line, 3 "Q  1", 4 "/a", 5 "/b".
  const Case cases[] = {
      {"a loop", with([](std::string& f) { le_put_u16(f.data(), 4 * 128 + 2, 3); }), 3},
      {"a link past the end", with([](std::string& f) { le_put_u16(f.data(), 3 * 128 + 2, 700); }), 2},
      {"a continuation past the end", with([](std::string& f) { le_put_u16(f.data(), 3 * 128 + 4, 700); }), 2},
      {"a continuation loop", with([](std::string& f) { le_put_u16(f.data(), 3 * 128 + 4, 4); }), 3},
      {"the line count", with([](std::string& f) { le_put_u16(f.data(), 18, 9); }), 4},
      {"the type of another file", with([](std::string& f) { f[9] = 1; }), 1},
      {"cut short", good.substr(0, 3 * 128 + 10), 2},
      {"only a header", good.substr(0, 128), 1},
      {"a damaged signature", with([](std::string& f) { f[3] = 'X'; }), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path("SURVEY.SPC"), c.bytes);
    shown.clear();
    if (c.reason == 1 && c.bytes[9] == 1) {
      // The file's own type decides: a table specification opens as one.
      ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, 0));
      EXPECT_EQ(edbuf_current()->file_type, kFileTables);
      edbuf_close(false);
      continue;
    }
    for (int flags : {0, kOpenNoIndex}) {
      EXPECT_FALSE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, flags));
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back().msg, 3782);
      EXPECT_EQ(shown.back().args[1], reasons[c.reason]);
      EXPECT_EQ(read_file(path("SURVEY.SPC")), c.bytes);
      EXPECT_FALSE(exists(path("SURVEY.$$5")));
      EXPECT_EQ(edbuf_current(), nullptr);
    }
  }
}

TEST_F(EditFileTest, OversizedWorkFileIsRebuiltOnlyWhenAsked) {
  std::string f = questionnaire({"Q  1", "/a"});
  le_put_u32(f.data(), 12, kMaxRecords + 5);
  write_file(path("SURVEY.SPC"), f);
  answers = {0};
  EXPECT_FALSE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, 0));
  EXPECT_EQ(shown.back().msg, 514);
  EXPECT_EQ(read_file(path("SURVEY.SPC")), f);
  // A reader reads it all the same.
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotReader, kFileQuestionnaire, kOpenNoIndex));
  EXPECT_EQ(lines().size(), 2u);
  edbuf_close(false);
  answers = {-1};
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, 0));
  EXPECT_EQ(header().next_free, 5u + 1);  // two lines and the index, compact
  EXPECT_EQ(lines(), (std::vector<std::string>{"Q  1", "/a"}));
  EXPECT_EQ(read_file(path("SURVEY.BK!")), f);
}

TEST_F(EditFileTest, OtherCodePageAsksBeforeTheRebuild) {
  std::string f = work_image({"Q  1", "/one\x0Etwo"}, {kFileQuestionnaire, 3, 0x0E, true});
  write_file(path("SURVEY.SPC"), f);
  answers = {0};
  EXPECT_FALSE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, 0));
  EXPECT_EQ(shown.back().msg, 515);
  EXPECT_EQ(read_file(path("SURVEY.SPC")), f);
  answers = {-1};
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, 0));
  EXPECT_EQ(header().separator, 0xFE);
  EXPECT_EQ(lines()[1], "/one\xFEtwo");
}

TEST_F(EditFileTest, NewFileTypeIsAskedOrGiven) {
  answers = {kFileSettings};
  ASSERT_TRUE(edbuf_load(path("NEW.X"), kSlotEditor, -1, 0));
  EXPECT_EQ(edbuf_current()->file_type, kFileSettings);
  EXPECT_TRUE(edbuf_current()->flags & kBufNew);
  edbuf_close(false);
  EXPECT_FALSE(exists(path("NEW.X")));
  ASSERT_TRUE(edbuf_load(path("NEW.X"), kSlotEditor, kFileTables, 0));
  EXPECT_EQ(edbuf_current()->file_type, kFileTables);
  append("T  1");
  edbuf_close(true);
  EXPECT_EQ(file_type_of(path("NEW.X")), kFileTables);
}

}  // namespace
}  // namespace zq
