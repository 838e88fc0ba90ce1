// WINSET over a copy of the demo installation: the settings file read as
// sections (and refused with its line when it is damaged), the numbers,
// definitions and entries, the window editor and the entry editor on the
// headless screen, and the save that never loses another station's
// changes (two station processes).
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "runtime/files/paths.h"
#include "runtime/net/locks.h"
#include "shell/modules/winset.h"
#include "tests/shell/shell_screen_fixture.h"
#include "tests/support/station_fixture.h"

namespace zq {
namespace {

std::string six_sections() {
  std::string out = "not read\n/\n";
  for (int s = 1; s <= 6; ++s) out += "D5,10,12,50,2,0,20,Window " + std::to_string(s) + "\n07 Seven\n99 Other\nEnd " + std::to_string(s) + "/\n";
  return out;
}

// Binary mode keeps the line ends as they are on disk, which the exact comparisons need. A file
// that cannot be opened gives "", so its absence shows as a failed comparison.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A test of the editor queues its keys first and then calls run(), which plays them through the
// module; the checks afterwards look at the recorded screens and at the file on disk. Keys queued
// after run() come too late for it.
class Winset : public ShellModulesScreen {
 protected:
  // Replaces the whole file. The stream is a temporary, closed at the end of the statement, so the
  // text is written out before a later run() reads it.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir.path() + name) << text; }
  void press(std::initializer_list<int> keys) {
    for (int k : keys) scripted().keys.push_back(k);
  }
  // The cast keeps a byte above 127 from becoming a negative key code where char is signed.
  void type(const std::string& text) {
    for (char c : text) scripted().keys.push_back(static_cast<unsigned char>(c));
  }
  // Runs the module; cancel keys after the script's own end whatever it
  // left open, so that a script gone wrong fails instead of waiting.
  void run(const std::string& words) {
    for (int i = 0; i < 12; ++i) press({kKeyCancel});
    run_module(kModuleWinset, words);
  }
  // Looks through all the recorded screens, not just the last, so a message whose box was closed
  // long before the end of the run still counts.
  bool said(const std::string& text) {
    for (const std::string& s : scripted().screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  std::string iws() { return read_file(dir.path() + "DEFAULT.IWS"); }
  // Every screen shown, for a failure's message.
  static std::string screens() {
    std::string out;
    for (const std::string& s : scripted().screens) out += s + "\n----\n";
    return out;
  }
};

TEST_F(Winset, DamagedFilesAreRefusedWithTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    int line;          // -2: sound
    const char* what;  // part of the reason
  };
  // Dropping the last 12 bytes takes "End 6/" with its line end (7 bytes) and the last 5 of the
  // "99 Other" line, leaving "99 O". The section is left without an end, and the line expected is
  // 23, where the section starts, not the line of the cut.
  std::string good = six_sections();
  const Case cases[] = {
      {"six sections", good, -2, ""},
      {"empty", "", 0, "no line ends in"},
      {"no section mark", "D1,1,5,20,2,0,8,T\n07 x\n", 0, "no line ends in"},
      {"a garbage entry", "/\nD5,10,12,50,2,0,20,A\n07 Seven\nseven and more\nEnd/\n", 4, "not an entry"},
      {"a definition that is none", "/\nX5,10,12,50\n07 Seven\nEnd/\n", 2, "not a window definition"},
      {"a number that is none", "/\nD5,1O,12,50,2,0,20,A\nEnd/\n", 2, "not a window definition"},
      {"cut short", good.substr(0, good.size() - 12), 23, "cut short"},
      {"a control character", "/\nD5,10,12,50,2,0,20,A\n07 Se\x01ven\nEnd/\n", 3, "not a line of text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IwsFile f;
    IwsProblem p = iws_parse(c.text, f, kIwsMostLines);
    // Lines count from 1; 0 goes with a fault of the file as a whole, such as no section mark. A
    // sound file is told by its empty reason, not by a line number.
    if (c.line == -2) {
      EXPECT_EQ(p.what, "");
      EXPECT_EQ(iws_sections(f).size(), 6u);
      continue;
    }
    EXPECT_EQ(p.line, c.line) << p.what;
    EXPECT_NE(p.what.find(c.what), std::string::npos) << p.what;
  }
  // The same 26 sound lines are refused when the caller allows only 10.
  IwsFile f;
  EXPECT_NE(iws_parse(good, f, 10).what.find("too long"), std::string::npos);
}

TEST_F(Winset, RandomAndCutFilesNeverCrashTheReader) {
  std::mt19937 rng(7);
  std::string good = read_file(dir.path() + "DEFAULT.IWS");
  for (int round = 0; round < 300; ++round) {
    // Odd rounds cut the demo file somewhere short of its end; the modulo needs that file not to
    // be empty. Even rounds make up to 399 bytes: rounds 0, 4, 8 pick from 17 characters that can
    // form definitions and section ends, rounds 2, 6, 10 from all byte values. The fixed seed
    // makes a failing round come back.
    std::string text = round % 2 ? good.substr(0, rng() % good.size()) : std::string(rng() % 400, '\0');
    if (round % 2 == 0)
      for (char& c : text) c = static_cast<char>(round % 4 ? rng() % 256 : "D0123456789,/+* \n"[rng() % 17]);
    IwsFile f;
    IwsProblem p = iws_parse(text, f, kIwsMostLines);
    // A refusal is a good outcome here. What is accepted must have a window definition that parses
    // at the head of each section.
    if (!p.what.empty()) continue;
    for (const IwsSection& s : iws_sections(f)) {
      IwsWindow w;
      EXPECT_TRUE(iws_window_parse(f.lines[s.first], w));
    }
  }
}

TEST_F(Winset, AFileOfFiveSectionsGetsTheSixthAndIsWrittenWithSix) {
  std::string five = six_sections();
  // Cuts just before the sixth definition, so the text still ends with a whole "End 5/" line and
  // counts as sound. The sixth section then comes from the reader, with a definition of its own.
  five = five.substr(0, five.find("D5,10,12,50,2,0,20,Window 6"));
  IwsFile f;
  ASSERT_EQ(iws_parse(five, f, kIwsMostLines).what, "");
  ASSERT_EQ(iws_sections(f).size(), 6u);
  EXPECT_EQ(f.lines[iws_sections(f)[5].first], "D3,10,8,69,2,0,12,Interviewer notes");
  std::string text = iws_text(f);
  // The lines before the first "/" line (the file's comments) are kept.
  EXPECT_EQ(text.rfind("not read\n/\nD5,10,12,50,2,0,20,Window 1\n", 0), 0u) << text;
  // Reading the written text again must give the same lines: the added section is really in the
  // text, and a second load adds nothing more.
  IwsFile again;
  ASSERT_EQ(iws_parse(text, again, kIwsMostLines).what, "");
  EXPECT_EQ(again.lines, f.lines);
}

TEST_F(Winset, NumbersDefinitionsAndEntries) {
  // Sums are worked from left to right without precedence: 2+3*4 is 5*4 = 20, not 14. In the table
  // -1 stands for a refusal, which also meets a product too large for an int, such as 99999*99999.
  const std::pair<const char*, int> numbers[] = {{"7", 7}, {"2+3", 5}, {"2+3*4", 20}, {" 4 * 2 ", 8}, {"a", -1},
                                                 {"", -1}, {"2+", -1}, {"-3", -1}, {"99999*99999", -1}};
  for (auto [text, want] : numbers) {
    int n = -1;
    EXPECT_EQ(iws_number(text, n) ? n : -1, want) << text;
  }
  IwsWindow w;
  // The sum 2+3 is read as 5 and written back as 5, so saving turns sums into plain numbers. The
  // item width reads as 12 out of 268, yet 268 is what is written back: whatever the field holds
  // besides the width must survive.
  ASSERT_TRUE(iws_window_parse("D2+3,10,12,50,2,16,268,Calls^extra", w));
  EXPECT_EQ(w.top, 5);
  EXPECT_EQ(iws_item_width(w), 12);
  EXPECT_TRUE(iws_text_mode(w));
  EXPECT_EQ(iws_window_line(w), "D5,10,12,50,2,16,268,Calls^extra");
  IwsEntry e;
  ASSERT_TRUE(iws_entry_parse("07/3 No answer", e));
  EXPECT_EQ(e.number, 7);
  EXPECT_EQ(e.second, 3);
  EXPECT_EQ(iws_entry_line(e), "07/3 No answer");
  // A third digit refuses the entry; it is neither dropped nor taken as the start of the text.
  EXPECT_FALSE(iws_entry_parse("123 Too long", e));
  EXPECT_FALSE(iws_entry_parse("x1 Letter", e));
}

TEST_F(Winset, EntryNumbersAllowedBySection) {
  // The sections (1 to 6) that take each number.
  const std::pair<int, const char*> cases[] = {
      {7, "123456"}, {99, "123456"}, {2, "26"}, {85, "26"}, {14, "13456"}, {21, "36"},
      {92, "236"},   {24, "456"},    {19, "6"}, {50, "6"},
  };
  for (auto [n, sections] : cases) {
    // Collecting the sections that say yes checks both sides in one comparison: for 14 the result
    // "13456" also proves that section 2 refuses it.
    std::string got;
    for (int s = 1; s <= kIwsSections; ++s)
      if (iws_entry_allowed(s, n)) got += static_cast<char>('0' + s);
    EXPECT_EQ(got, sections) << "entry " << n;
  }
}

TEST_F(Winset, TheWindowIsMovedGrownAndShrunkWithinTheScreenAndWrittenBack) {
  // The window starts at rows 5 to 9, columns 0 to 16. Two steps right make the columns 2 to 18,
  // growing up makes the top row 4, and two steps of shrinking bring the right column back to 16.
  // The third Left is refused, as columns 2 to 16 are the last 15.
  write("DEFAULT.IWS", "/\nD2+3,0,9,16,0,0,8,Calls\n07 Seven\nEnd/\n");
  // Move: Left is refused at column 0, Right twice; Grow: Up; Shrink:
  // Left as far as 15 columns; Done, and save.
  press({kKeyEnter});                                             // browse ends
  // The Next presses of each row count from the same starting place: one reaches Move, two Grow,
  // three Shrink and five Done. The Enter that closes a row ends the arrow keys' action.
  press({kKeyNext, kKeyEnter, kKeyLeft, kKeyRight, kKeyRight, kKeyEnter});  // Move
  press({kKeyNext, kKeyNext, kKeyEnter, kKeyUp, kKeyEnter});        // Grow
  press({kKeyNext, kKeyNext, kKeyNext, kKeyEnter, kKeyLeft, kKeyLeft, kKeyLeft, kKeyEnter});  // Shrink
  press({kKeyNext, kKeyNext, kKeyNext, kKeyNext, kKeyNext, kKeyEnter});  // Done
  press({kKeyEnter, kKeyEnter});                                  // save: Yes; OK
  run("DEFAULT OUTCOME WINDOW");
  EXPECT_TRUE(said("Move: the arrow keys")) << screens();
  // The file had nothing before its "/" line and is written with an empty line there. The item
  // width goes from 8 to 7 as the window goes from 17 columns to 15.
  EXPECT_EQ(iws(), "\n/\nD4,2,9,16,0,0,7,Calls\n07 Seven\nEnd/\n");
  EXPECT_EQ(backend.tones, 4);
}

TEST_F(Winset, EntriesAreAddedChangedAndRefusedBySection) {
  write("DEFAULT.IWS", "/\nD5,10,12,50,2,0,20,A\n07 Seven\nremark;\nEnd/\n");
  // The new-entry slot: 19 is refused, then 11 taken.
  press({kKeyDown, kKeyEnter});
  type("19");
  press({kKeyNext, kKeyNext});
  type("Nineteen");
  press({kKeyAccept, kKeyEnter});  // refused: OK
  // After the refusal the cursor is in the number again, so the 19 is cleared before 11 is typed.
  // The text typed earlier stays, which is why the saved entry reads "11 Nineteen".
  press({kKeyLineStart, kKeyDeleteToEnd});
  type("11");
  press({kKeyAccept});
  // The first entry's text changed; then leave and save.
  press({kKeyUp, kKeyEnter, kKeyNext, kKeyNext, kKeyLineStart, kKeyDeleteToEnd});
  type("Seventh");
  press({kKeyAccept, kKeyCancel, kKeyEnter, kKeyEnter});
  run("DEFAULT OUTCOME ENTRIES");
  EXPECT_TRUE(said("Entry 19 is not one that section 1 may hold")) << screens();
  // The remark line keeps its place, and the new entry goes in after it, just before the line that
  // ends the section.
  EXPECT_EQ(iws(), "\n/\nD5,10,12,50,2,0,20,A\n07 Seventh\nremark;\n11 Nineteen\nEnd/\n") << screens();
}

TEST_F(Winset, WrongWordsAndDamagedFilesAreSaidAndTheFileStays) {
  press({kKeyEnter});
  run("");
  EXPECT_TRUE(said("WINSET takes three words")) << screens();
  write("DEFAULT.IWS", "/\nD5,10,12,50,2,0,20,A\nrubbish here\nEnd/\n");
  press({kKeyEnter});
  run("DEFAULT OUTCOME ENTRIES");
  EXPECT_TRUE(said("DEFAULT.IWS, line 3:"));
  // Not even the empty line that a save puts before the "/" line has appeared, so nothing was
  // written.
  EXPECT_EQ(iws(), "/\nD5,10,12,50,2,0,20,A\nrubbish here\nEnd/\n");
  write("DEFAULT.IWS", "/\nD5,10,12,50,2,0,20,A\n07 Seven\nEnd/\n");
  press({kKeyEnter});
  run("DEFAULT CONTACT ENTRIES");
  EXPECT_TRUE(said("has no section 2"));
}

TEST_F(Winset, AJobsFirstFileIsMadeFromTheDefault) {
  std::string before = iws();
  // Three Down presses lead from the first entry to the fourth; the Enter after Del answers its
  // question.
  press({kKeyDown, kKeyDown, kKeyDown, kKeyDel, kKeyEnter});  // delete the fourth entry
  press({kKeyCancel, kKeyEnter, kKeyEnter});
  run("JOB OUTCOME ENTRIES");
  EXPECT_EQ(iws(), before);
  std::string job = read_file(dir.path() + "DEMO.IWS");
  // Entry 15 gone and entry 14 present tell a copy of the default with one deletion from a file
  // that was begun empty.
  EXPECT_EQ(job.find("15 Call back later"), std::string::npos) << job;
  EXPECT_NE(job.find("14 Number not in use"), std::string::npos) << job;
}

// Two stations edit the same file at once: the second to save is told and
// keeps the first's changes unless it chooses to write over them.
class WinsetStations : public test::Installation {};

TEST_F(WinsetStations, TheSecondSaveNeverLosesTheFirstUnasked) {
  std::string file = path("DEFAULT.IWS");
  ASSERT_TRUE(std::ofstream(file) << "/\nD5,10,12,50,2,0,20,A\n07 Seven\nEnd/\n");
  // The function returned here runs in a station's own process and reports through its result: 10
  // when the load failed, 11 when no go came, 12 when the question was asked without the lock,
  // otherwise the save's result, plus 20 if it asked.
  auto editor = [&](const std::string& entry, bool overwrite, test::Signal& loaded, test::Signal& go) {
    // The entry and the flag are copied because they end with this call; the signals are taken by
    // reference and live in the loop until both stations have finished.
    return [&, entry, overwrite] {
      IwsEdit edit;
      edit.path = file;
      if (!iws_load(edit, file, kIwsMostLines).what.empty()) return 10;
      edit.file.lines.insert(edit.file.lines.begin() + 2, entry);
      loaded.notify();
      if (go.wait() == 0) return 11;
      bool asked = false, locked = false;
      int err = 0;
      // The comma expression notes that the question came, notes whether this station holds the
      // file's lock at that moment, and gives the answer. Without the lock, another station could
      // write between the answer and the save.
      IwsSaved r = iws_save(edit, [&] { return asked = true, locked = holds_path(file), overwrite; }, err);
      if (asked && !locked) return 12;
      return static_cast<int>(r) + (asked ? 20 : 0);
    };
  };
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "writes over" : "keeps theirs");
    ASSERT_TRUE(std::ofstream(file) << "/\nD5,10,12,50,2,0,20,A\n07 Seven\nEnd/\n");
    test::Signal loaded1, loaded2, go1, go2;
    pid_t one = station(1, editor("11 From one", overwrite, loaded1, go1));
    pid_t two = station(2, editor("12 From two", overwrite, loaded2, go2));
    // Both must have loaded before either saves. A station that loaded after the other's save
    // would already have its entry, and no question would come.
    ASSERT_EQ(loaded1.wait(), '!');
    ASSERT_EQ(loaded2.wait(), '!');
    go2.notify();
    // Station 2 is finished before station 1 gets its go, which fixes who saves second and is
    // asked.
    EXPECT_EQ(finish(two), static_cast<int>(IwsSaved::kWritten));
    go1.notify();
    int asked = overwrite ? 20 + static_cast<int>(IwsSaved::kWritten) : 20 + static_cast<int>(IwsSaved::kKept);
    EXPECT_EQ(finish(one), asked);
    std::string now = read_file(file);
    // A save writes the station's whole copy and merges nothing, so one of the two entries is in
    // the file and the other is not.
    EXPECT_EQ(now.find("12 From two") != std::string::npos, !overwrite) << now;
    EXPECT_EQ(now.find("11 From one") != std::string::npos, overwrite) << now;
  }
}

}  // namespace
}  // namespace zq
