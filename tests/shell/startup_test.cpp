// Start-up: the keywords, the environment file, the station and user files,
// the key names, and the settings copied into the shell's globals.
#include "shell/core/startup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "runtime/core/bytes.h"
#include "runtime/net/netshell.h"
#include "shell/screen/window.h"
#include "tests/shell/shell_fixture.h"

namespace zq {
namespace {

// Feeds command words, small files and station addresses to the start-up functions, then checks
// what they return, print and leave in the shared state. Words pass through keywords(), and their
// effects are read back from startup_state(), rt_config() and the other state accessors. That
// state lasts through a test, so a second call to keywords() builds on the first. The file tests
// write their input into the fixture's directory and also try a name that does not exist there.
class Startup : public ShellInstall {
 protected:
  // Interprets the words; returns what was printed.
  std::string keywords(const std::vector<std::string>& words) {
    testing::internal::CaptureStdout();
    // startup_keyword returns the index of the next word to read, which may skip one taken as a
    // value: "S", "5" uses two words, "S-4" one. The loop has no step of its own, so it ends only
    // if that index keeps growing.
    for (size_t i = 0; i < words.size();) i = startup_keyword(words, i);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(Startup, KeywordsTakeTheirValuesInEachForm) {
  EXPECT_EQ(keywords({"STN:stations", "S", "5", "MNU", "menus\\", "menu:Start.cmd"}), "");
  // A separator is added only where the value lacks one: "stations" gains a slash, while "menus\\"
  // keeps its backslash and gets nothing more.
  EXPECT_EQ(startup_state().station_dir, "stations/");
  EXPECT_EQ(startup_state().station_wanted, 5);
  EXPECT_EQ(startup_state().menu_dir, "menus\\");
  EXPECT_EQ(chooser_state().command_file_name, "Start.cmd");
  keywords({":DEB20/11", "WAIT0", "QTRACE0", "NOTVLM:3", "USDATE", "D\x9C", "S-4", "MEMLEAK", "NOMOUSE"});
  // The form with a slash, 20/11, sets the dispatcher's level and module and leaves trace_level at
  // 0; the plain "DEB", "7" further down sets trace_level instead.
  EXPECT_EQ(dispatcher_state().deb_module, 11);
  EXPECT_EQ(dispatcher_state().deb_level, 20);
  EXPECT_EQ(rt_config().trace_level, 0);
  // Zero does not mean no wait: WAIT0 gives 360 ticks, more than the 36 that WAIT 2 gives below.
  EXPECT_EQ(rt_config().lock_wait_ticks, 360);
  EXPECT_EQ(rt_config().qtrace, 1);
  EXPECT_EQ(rt_config().notvlm, 3);
  EXPECT_EQ(rt_config().date_format, 1);
  EXPECT_EQ(rt_config().currency, '\x9C');
  EXPECT_EQ(startup_state().station_wanted, -4);
  EXPECT_TRUE(rt_config().memleak);
  EXPECT_TRUE(startup_state().nomouse);
  keywords({"WAIT", "2", "COUNTRY:Q", "DEB", "7"});
  EXPECT_EQ(rt_config().lock_wait_ticks, 36);
  EXPECT_EQ(rt_config().date_format, 2);
  EXPECT_EQ(rt_config().trace_level, 7);
}

TEST_F(Startup, WordsThatAreNoKeywordAreReportedAndSkipped) {
  // HEAPS must not pass as HEAP with something attached. HEAP comes last to show that the rejected
  // words before it do not stop the reading.
  std::string out = keywords({"NOSUCH", "HEAPS", "CP2", "HEAP"});
  EXPECT_NE(out.find("Ignored invalid environment setting = NOSUCH\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Ignored invalid environment setting = HEAPS\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nillegal boxIndex=2, valid 0/1"), std::string::npos) << out;
  EXPECT_EQ(rt_config().charset, 0);
  EXPECT_TRUE(rt_config().heap_checks);
}

// The environment file's words are taken as the command line's are: the
// keywords in either case, the values as written (a user name stays the
// name it is on the command line).
TEST_F(Startup, EnvironmentFileGivesItsFirstLineCutAndAsWritten) {
  dir.write("ENV.TXT", "usdate  User:Ann " + std::string(80, 'x') + "\nheap\n  \n\r\n");
  std::vector<std::string> words;
  ASSERT_TRUE(read_env_file(dir / "ENV.TXT", words));
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], "usdate");
  EXPECT_EQ(words[1], "User:Ann");
  // The two words and their spaces fill 6 + 2 + 8 + 1 = 17 columns, so 60 of the 80 x's fit within
  // column 77 and the other 20 go into the warning.
  EXPECT_EQ(words[2], std::string(77 - 17, 'x'));
  // What is left out is said, not lost unseen; blank lines say nothing.
  EXPECT_EQ(startup_state().warnings,
            (std::vector<std::string>{"Ignored past column 77 of the environment file: " + std::string(20, 'x'),
                                      "Ignored line 2 of the environment file (only its first line is read): heap"}));
  EXPECT_FALSE(read_env_file(dir / "NONE.TXT", words));
  // Drops the run of x's, which is no keyword and would be reported. This relies on the failed
  // read above having left the words in place.
  words.pop_back();
  EXPECT_EQ(keywords(words), "");
  EXPECT_EQ(rt_config().date_format, 1);
  EXPECT_EQ(startup_state().user_keyword, "Ann");
}

TEST_F(Startup, UserFileAndPlainNames) {
  // "annabel" starts with "ann" and comes first, so a match on the beginning alone would return
  // OTHER. The ANN line also checks that case is ignored and that the carriage return is not part
  // of the name.
  dir.write("zq.usr", "annabel=OTHER\nANN=SUPERV\r\nbob=X\n");
  EXPECT_EQ(user_lookup(dir / "zq.usr", "ann"), "SUPERV");
  EXPECT_EQ(user_lookup(dir / "zq.usr", "carl"), "carl");
  EXPECT_EQ(user_lookup(dir / "none", "ann"), "ann");
  for (const char* bad : {"", "a/b", "..", "a b", "x;rm"}) EXPECT_FALSE(plain_name(bad)) << bad;
  for (const char* good : {"ann", "Ann_2", "super-1"}) EXPECT_TRUE(plain_name(good)) << good;
}

// A long line is one line: its end is no line of a user of its own.
TEST_F(Startup, TheEndOfALongUserLineMapsNobody) {
  // If the line were read in pieces of 255 characters, the second piece would be "ann=OTHER" and
  // look like an entry. The 0x1A after ROBERT must not end up in the name.
  dir.write("zq.usr", std::string(255, 'x') + "ann=OTHER\r\nbob=ROBERT\x1A\n");
  EXPECT_EQ(user_lookup(dir / "zq.usr", "ann"), "ann");
  EXPECT_EQ(user_lookup(dir / "zq.usr", "bob"), "ROBERT");
}

TEST_F(Startup, KeyNamesFromTheLastWholeBlock) {
  auto w = [](std::string& s, int v) { le_append_u16(s, static_cast<uint16_t>(v)); };
  std::string f;
  // A block is a tag and a count, then for each entry a code, a length and the characters, with
  // all numbers as 16-bit little-endian. This one holds code 513 with the 3 characters "OLD".
  w(f, 0), w(f, 1), w(f, 513), w(f, 3), f += "OLD";
  w(f, 7), w(f, 0);  // a block of another tag
  w(f, 0), w(f, 2), w(f, 513), w(f, 6), f += "ACCEPT", w(f, 514), w(f, 6), f += "CANCEL";
  // Promises five entries and a 9-character name but ends after three characters, so the whole
  // block is passed over and the one before it counts.
  w(f, 0), w(f, 5), w(f, 600), w(f, 9), f += "CUT";  // cut short
  dir.write("SYS.VAR", f);
  std::vector<std::pair<std::string, int>> table;
  ASSERT_TRUE(sysvar_load(dir / "SYS.VAR", table));
  // Two entries, not three: the later block replaces the earlier one instead of adding to it, so
  // "OLD" is gone.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0], (std::pair<std::string, int>{"ACCEPT", 513}));
  EXPECT_EQ(table[1], (std::pair<std::string, int>{"CANCEL", 514}));
  EXPECT_FALSE(sysvar_load(dir / "NONE.VAR", table));
}

TEST_F(Startup, StationNumbersByAddress) {
  std::string path = dir / "zq.stn";
  // The addresses a and b differ in their first four bytes and in the last one. New addresses get
  // the next number in order of arrival, and known ones get their old number back.
  uint8_t a[10] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6}, b[10] = {9, 9, 9, 9, 1, 2, 3, 4, 5, 7};
  uint8_t c[10] = {0, 0, 0, 0, 6, 6, 6, 6, 6, 6};
  EXPECT_EQ(station_lookup(path, a, true, 0), 1);
  EXPECT_EQ(station_lookup(path, b, true, 0), 2);
  EXPECT_EQ(station_lookup(path, a, true, 0), 1);
  EXPECT_EQ(station_lookup(path, b, false, 0), 2);
  EXPECT_EQ(station_lookup(path, c, true, 0), 3);
  // A negative number moves this station's entry there, the other one here.
  EXPECT_EQ(station_lookup(path, c, true, -1), 1);
  EXPECT_EQ(station_lookup(path, a, true, 0), 3);
  // Three entries of 10 bytes: repeated lookups add nothing, and the move exchanges c and a,
  // numbers 3 and 1, without lengthening the file.
  EXPECT_EQ(dir.read("zq.stn").size(), 30u);
}

TEST_F(Startup, StationsStartingAtOnceGetNumbersOfTheirOwn) {
  constexpr int kStations = 8;
  std::string path = dir / "zq.stn";
  std::vector<pid_t> kids;
  for (int k = 0; k < kStations; ++k) {
    pid_t pid = fork();
    if (pid == 0) {
      net_reset();
      rt_config().network = true;
      uint8_t addr[10] = {0, 0, 0, 0, 1, 1, 1, 1, 1, static_cast<uint8_t>(k)};
      // The number travels back as the exit status, which carries only 8 bits, so kStations must
      // stay below 256. _exit keeps the child from running on into the rest of the test program.
      _exit(station_lookup(path, addr, true, 0));
    }
    kids.push_back(pid);
  }
  std::set<int> numbers;
  for (pid_t pid : kids) {
    int status = 0;
    waitpid(pid, &status, 0);
    numbers.insert(WEXITSTATUS(status));
  }
  // The set merges equal numbers, so eight members mean no number was given twice. With 1 as the
  // lowest and 8 as the highest, there is no gap either.
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kStations));
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), kStations);
  // 80 bytes for eight stations: no child's entry was written over another's.
  EXPECT_EQ(dir.read("zq.stn").size(), 10u * kStations);
}

TEST_F(Startup, SettingsApplyFillsTheShellsGlobals) {
  load_install();
  const JobState& j = job_state();
  for (int k = 0; k < kDataPaths; ++k) EXPECT_EQ(j.data_path[k], dir.path()) << k;
  EXPECT_EQ(j.kind_dir[kKindVQ], dir.path());
  EXPECT_EQ(j.record_length[kKindQDT], 256);
  EXPECT_EQ(j.job_name, "DEMO");
  EXPECT_EQ(j.data_name, "DEMO");
  EXPECT_EQ(j.alt_name, "Demo");
  EXPECT_EQ(j.table_letter, ' ');
  const StartupState& s = startup_state();
  EXPECT_EQ(s.keymap_name, "DEFAULT");
  EXPECT_EQ(s.extra_questions, 12);
  EXPECT_EQ(s.extra_jumps, 12);
  EXPECT_EQ(s.number_width, 3);
  EXPECT_EQ(s.question_limit, 1000);
  EXPECT_EQ(s.loop_code_letter, 'D');
  EXPECT_EQ(s.title_text, "ZQ survey research system");
  EXPECT_EQ(windows_state().colour_sets[1][0], 15);
  EXPECT_EQ(windows_state().colour_sets[3][3], 4);
  EXPECT_EQ(s.printer.name, "DEFAULT/Text printer");
  EXPECT_EQ(printer_destination_text(s.printer.type), "LPT1:");
  // An assertion that stops the test, because the next line indexes the first font and an empty
  // list has none.
  ASSERT_EQ(s.printer.fonts.size(), 1u);
  EXPECT_EQ(s.printer.fonts[0].label, "10 Pitch");
}

}  // namespace
}  // namespace zq
