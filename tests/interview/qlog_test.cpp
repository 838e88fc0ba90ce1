// The question log, the timed codes and the interviewer's text windows: on
// the demo installation, with the files they read and write in a temporary
// copy of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "interview/engine/replay.h"
#include "interview/qlog/qlog.h"
#include "interview/qlog/timed_codes.h"
#include "comms/station/station_stats.h"
#include "interview/qlog/windows.h"
#include "runtime/core/bytes.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/keys.h"
#include "shell/modules/hotkeys.h"
#include "shell/input/eventloop.h"
#include "tests/interview/engine_fixture.h"

namespace zq {
namespace {

class QlogJob : public test::EngineJob {
 protected:
  void TearDown() override {
    qlog_open(0);
    timed_codes_reset();
    qlog_reset();
    interview_windows_reset();
    EngineJob::TearDown();
  }
  void write_text(const std::string& name, const std::string& text) {
    std::ofstream(dir.path() + name, std::ios::binary) << text;
  }
  std::string path(const std::string& name) { return dir.path() + name; }
};

// ---- Timed-code definitions ----

struct DefCase {
  const char* line;
  bool ok;
  const char* label;
  std::vector<uint16_t> items;
  uint8_t flags;
  int kind;
  int decimals;
};

TEST(TimedCodeParse, DefinitionLines) {
  const DefCase cases[] = {
      {"Talking = 2 | $T", true, "Talking", {0x0200 | kTimedAnyCode}, 0, kTimedTotal, 0},
      {"Refusals = 3/12, -4 | $c S", true, "Refusals", {0x030C, 0x0400 | kTimedAnyCode | kTimedCountDown}, kTimedHidden,
       kTimedCountShare, 0},
      {"Calls = 2 | $C D2 %", true, "Calls", {0x0200 | kTimedAnyCode}, kTimedBase, kTimedCount, 2},
      {"All the waiting \"Wait = | @1,2 $M", true, "Wait", {}, kTimedDerived, kTimedMean, 0},
      // Labels with flag letters in them are only labels; items out of range are dropped.
      {"Sales % Stops = 64, 0, 5/300, x, 7 |", true, "Sales % Stops", {0x0700 | kTimedAnyCode}, 0, kTimedTotal, 0},
      {"No bar = 2", false, "", {}, 0, 0, 0},
      {"No equals | $T", false, "", {}, 0, 0, 0},
  };
  for (const DefCase& c : cases) {
    TimedCodeDef d;
    ASSERT_EQ(timed_code_parse(c.line, d), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(d.label, c.label) << c.line;
    EXPECT_EQ(d.items, c.items) << c.line;
    EXPECT_EQ(d.flags, c.flags) << c.line;
    EXPECT_EQ(d.kind, c.kind) << c.line;
    EXPECT_EQ(d.decimals, c.decimals) << c.line;
  }
  TimedCodeDef d;
  ASSERT_TRUE(timed_code_parse("Wait = | @1,2", d));
  EXPECT_EQ(d.from, 1);
  EXPECT_EQ(d.less, 2);
}

TEST(TimedCodeParse, FortyFiveLinesGiveForty) {
  timed_codes_reset();
  std::vector<std::string> lines = {"* a comment", "", "   "};
  for (int i = 1; i <= 45; ++i) lines.push_back("Code " + std::to_string(i) + " = 1 | $C");
  timed_codes_take(lines);
  EXPECT_EQ(timed_codes_state().defs.size(), 40u);
  EXPECT_EQ(timed_codes_state().defs.back().label, "Code 40");
  timed_codes_take({"rubbish", "Fine = 1 |", "\x01\xff=|||"});
  EXPECT_EQ(timed_codes_state().defs.size(), 2u);
  EXPECT_EQ(timed_codes_state().skipped, 1);
  timed_codes_reset();
}

TEST(TimedCodeText, TimesAndNumbers) {
  struct Case {
    int64_t seconds;
    int width;
    const char* text;
  } cases[] = {{0, 8, "   00:00"}, {59, 0, "00:59"}, {61, 8, "   01:01"}, {3600, 8, " 1:00:00"},
               {90061, 0, "25:01:01"}, {-5, 5, "00:00"}};
  for (const Case& c : cases) EXPECT_EQ(time_text(c.seconds, c.width), c.text) << c.seconds;
  EXPECT_EQ(number_text(2.5, 8, 2), "    2.50");
  EXPECT_EQ(number_text(3, 3, 0), "  3");
}

// ---- Counting and the report ----

TEST_F(QlogJob, CountsByKeyAndCodeAndReports) {
  write_text("DEFAULT.ISS",
             "* the test's codes\n"
             "Key 3 code 12 = 3/12 | $C\n"
             "Key 3 any     = 3    | $T\n"
             "Share         = 3    | $t\n"
             "Mean          = 3    | $M\n"
             "Mean of none  = 9    | $M\n"
             "Down          = 3, -4 | $C\n"
             "Hidden        = 3    | S $C\n"
             "Base          = 5    | % $C\n"
             "Count share   = 3/12 | $c\n");
  rt_config().station = 4;
  ASSERT_TRUE(timed_codes_load());
  timed_code_count(3, 12, 30);
  timed_code_count(3, 7, 90);
  timed_code_count(4, 1, 20);
  timed_code_count(5, 0, 100);
  timed_code_count(5, 0, 100);
  std::vector<TimedEntry> e;
  ASSERT_TRUE(timed_entries_read(4, e));
  EXPECT_EQ(e[1].count, 1u);   // code 12 only
  EXPECT_EQ(e[1].time, 30u);
  EXPECT_EQ(e[2].count, 2u);   // any code
  EXPECT_EQ(e[2].time, 120u);
  EXPECT_EQ(e[6].count, 1u);   // 2 up, 1 down
  EXPECT_EQ(e[6].time, 100u);
  std::vector<std::string> lines;
  ASSERT_EQ(timed_codes_report(4, lines, 1), 8);  // the hidden one left out
  std::vector<std::string> want = {
      "Key 3 code 12                         1",  // count
      "Key 3 any                         02:00",
      "Share                             60.0%",  // 120 of the base's 200
      "Mean                              01:00",
      "Mean of none                           ",  // no count: 8 blanks
      "Down                                  1",
      "Base                                  2",
      "Count share                       50.0%",  // 1 of the base's 2
  };
  EXPECT_EQ(lines, want);
  ASSERT_EQ(timed_codes_report(4, lines, 3), 8);
  EXPECT_EQ(lines[2], "  60.0%");
  // Another station's record is its own.
  ASSERT_TRUE(timed_entries_read(5, e) || e[1].count == 0);
  EXPECT_EQ(e[1].count, 0u);
  // Loading again clears the station's counts.
  ASSERT_TRUE(timed_codes_load());
  ASSERT_TRUE(timed_entries_read(4, e));
  EXPECT_EQ(e[2].count, 0u);
}

// The supervisor's view: another station's counts as 8-character columns,
// its own counts untouched by loading them.
TEST_F(QlogJob, TheLiveStationStatisticsShowAnotherStationsRows) {
  write_text("DEFAULT.ISS",
             "Calls         = 2    | $C\n"
             "Hidden        = 2    | S $C\n"
             "Talking time  = 2    | $T\n");
  rt_config().station = 6;
  ASSERT_TRUE(timed_codes_load());
  timed_code_count(2, 0, 75);
  timed_code_count(2, 0, 45);
  timed_codes_free();
  station_stats_service() = {.load = timed_codes_watch, .free = timed_codes_free, .text = timed_codes_row_texts};
  rt_config().station = 9;
  std::string line = "x";
  EXPECT_EQ(station_stats_text(6, line, kStationStatsValues), 0);  // not loaded yet
  ASSERT_TRUE(station_stats_load());
  EXPECT_EQ(station_stats_text(6, line, kStationStatsValues), 2);
  EXPECT_EQ(line, "x       2   02:00");
  line.clear();
  EXPECT_EQ(station_stats_text(6, line, kStationStatsHeadings), 2);
  EXPECT_EQ(line, "   Calls Talking");
  // A station without a record shows nothing counted.
  line.clear();
  EXPECT_EQ(station_stats_text(12, line, kStationStatsValues), 2);
  EXPECT_EQ(line.substr(0, 8), "       0");
  EXPECT_EQ(station_stats_text(6, line, 1), 0);  // no such form
  station_stats_reset();
  EXPECT_EQ(station_stats_text(6, line, kStationStatsValues), 0);
}

TEST_F(QlogJob, NoDefinitionsFileCountsNothing) {
  rt_config().station = 2;
  std::remove(path("DEFAULT.ISS").c_str());
  EXPECT_TRUE(timed_codes_load());
  timed_code_count(3, 1, 10);
  std::vector<std::string> lines;
  EXPECT_EQ(timed_codes_report(2, lines, 1), 0);
}

TEST_F(QlogJob, RandomDefinitionsAndCountsFiles) {
  std::string noise;
  uint32_t x = 777;
  for (int i = 0; i < 5000; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 16);
  write_text("DEFAULT.ISS", noise);
  write_text("ZQ$STATS.SYS", noise.substr(0, 1000));  // records 1 to 3 and a part of 4
  rt_config().station = 1;
  ASSERT_TRUE(timed_codes_load());
  EXPECT_LE(timed_codes_state().defs.size(), 40u);
  for (int k = 0; k < 70; ++k) timed_code_count(k, k * 3, k);
  std::vector<std::string> lines;
  for (int station : {0, 1, 2, 40}) {
    timed_codes_report(station, lines, 1);
    for (const std::string& l : lines) EXPECT_LE(l.size(), 60u);
  }
}

std::string g_printed;
void print(std::string_view s) { g_printed += s; }

TEST_F(QlogJob, ADamagedDefinitionsFileIsSaidAndSendsNoControlCharacters) {
  // A good line, one whose label holds the terminal's escape, one cut short.
  write_text("DEFAULT.ISS", "Talking = 2 | $T\n\x1b[2JCalls = 3 | $C\nRefus\n");
  rt_config().station = 1;
  ASSERT_TRUE(timed_codes_load());
  g_printed.clear();
  output_hooks().write = print;
  timed_codes_window();
  output_hooks().write = nullptr;
  EXPECT_NE(g_printed.find(" Talking "), std::string::npos) << g_printed;
  EXPECT_NE(g_printed.find(" ?[2JCalls "), std::string::npos) << g_printed;
  EXPECT_NE(g_printed.find("Lines of DEFAULT.ISS that are no definition, passed over: 1\n"), std::string::npos)
      << g_printed;
  EXPECT_EQ(g_printed.find('\x1b'), std::string::npos) << g_printed;
}

// ---- The question log ----

TEST(QlogWords, StampForm) {
  EXPECT_EQ(qlog_stamp("Wed Jun 30 21:49:08 1993", 7), "Wed Jun 30 21:49:08.07 1993");
}

TEST_F(QlogJob, LoggedTextsReadBack) {
  rt_config().station = 3;
  ASSERT_TRUE(qlog_open(1));
  qlog_state().log_switch = kQlogNumber | kQlogStamp;
  qlog_question(7);
  qlog_text("odd");   // texts of odd and even length end differently
  qlog_text("even");
  qlog_state().suspended = true;
  qlog_question(8);   // nothing while suspended
  qlog_state().suspended = false;
  qlog_open(0);
  qlog_question(9);   // nothing once closed
  std::vector<uint16_t> w;
  ASSERT_TRUE(qlog_read(qlog_path(), w));
  ASSERT_GE(w.size(), 3u);
  EXPECT_EQ(w[0], kQlogQuestion);
  EXPECT_EQ(w[1], 7);
  EXPECT_EQ(w[2], kQlogTime);
  std::vector<uint16_t> tail(w.end() - 5, w.end());
  EXPECT_EQ(tail, (std::vector<uint16_t>{'o' | 'd' << 8, 'd', 'e' | 'v' << 8, 'e' | 'n' << 8, 0}));
  bool cut = true;
  std::vector<QlogEntry> e = qlog_decode(w, cut);
  EXPECT_FALSE(cut);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].question, 7);
  EXPECT_EQ(e[0].stamp.size(), 27u);
}

// The log is the interview's keystroke channel: the keys read while it is
// open are recorded between its entries, and a replay of it gives them
// back in order, the entries passed over, then ends.
TEST_F(QlogJob, KeysAreRecordedInTheLogAndReplayedFromIt) {
  rt_config().station = 2;
  qlog_channel_install();
  InterviewReplayHooks& channel = event_loop_state().interview;
  ASSERT_EQ(channel.record, qlog_record_key);
  ASSERT_EQ(channel.next_key, qlog_replay_key);
  ASSERT_TRUE(qlog_open(1));
  qlog_state().log_switch = kQlogNumber | kQlogStamp;
  channel.record('1');
  channel.record('\r');
  qlog_question(7);
  channel.record('2');
  channel.record(600);            // a function key
  channel.record(kQlogQuestion);  // a marker is never a key
  channel.record(0);
  qlog_open(0);
  channel.record('3');            // the channel is closed
  ASSERT_EQ(qlog_replay_start(qlog_path(), 'S'), "");
  EXPECT_EQ(interview_replay_state().replay, 1);
  EXPECT_EQ(interview_replay_state().mode, 'S');
  // Nothing is recorded while the channel is replayed.
  ASSERT_TRUE(qlog_open(1));
  channel.record('x');
  qlog_open(0);
  std::vector<int> keys;
  for (int k = channel.next_key(); k >= 0 && keys.size() < 10; k = channel.next_key()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<int>{'1', '\r', '2', 600}));
  EXPECT_EQ(channel.next_key(), -1);  // closed at its end
  std::vector<uint16_t> w;
  ASSERT_TRUE(qlog_read(qlog_path(), w));
  EXPECT_EQ(std::count(w.begin(), w.end(), uint16_t{'x'}), 0);
  // A file that is not there, or cut inside a word, is not replayed.
  interview_replay_reset();
  EXPECT_NE(qlog_replay_start(path("NONE.QLG"), 'S').find("it cannot be read"), std::string::npos);
  write_text("ODD.QLG", "abc");
  EXPECT_NE(qlog_replay_start(path("ODD.QLG"), 'S').find("damaged"), std::string::npos);
  EXPECT_EQ(interview_replay_state().replay, 0);
  EXPECT_EQ(channel.next_key(), -1);
}

TEST(QlogDecode, DamagedLogs) {
  auto words = [](std::string_view s) {
    std::vector<uint16_t> w;
    for (size_t i = 0; i + 1 < s.size(); i += 2) w.push_back(static_cast<uint16_t>(uint8_t(s[i]) | uint8_t(s[i + 1]) << 8));
    return w;
  };
  std::vector<uint16_t> good = {kQlogQuestion, 4, kQlogText, 'A' | 'b' << 8, '\n' | 'c' << 8, 0,
                                 'x', 'y',  // recorded keys between entries
                                 kQlogQuestion, 5};
  bool cut = false;
  std::vector<QlogEntry> e = qlog_decode(good, cut);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].text, (std::vector<std::string>{"Ab", "c"}));
  EXPECT_FALSE(cut);
  // Cut inside the text, or after a question marker: the whole entries stay.
  std::vector<uint16_t> t1(good.begin(), good.begin() + 4), t2(good.begin(), good.end() - 1);
  EXPECT_EQ(qlog_decode(t1, cut).size(), 1u);
  EXPECT_TRUE(cut);
  EXPECT_EQ(qlog_decode(t2, cut).size(), 1u);
  EXPECT_TRUE(cut);
  // Random words: never a crash, whatever is read.
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < 4000; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 16);
  for (size_t n : {size_t{0}, size_t{1}, size_t{17}, noise.size()}) (void)qlog_decode(words(noise.substr(0, n)), cut);
}

TEST_F(QlogJob, LogFileMissingEmptyOddAndRandom) {
  rt_config().station = 6;
  std::string log = qlog_path();
  std::remove(log.c_str());
  std::vector<std::string> lines = question_log_lines(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "The question log holds no question yet.");
  // A log cut inside a word is cut back to the whole words when opened, so
  // that what is written next is read as written.
  write_text("ZQ6.QLG", std::string("\x92\x02\x03\x00\x92", 5));
  ASSERT_TRUE(qlog_open(1));
  qlog_state().log_switch = kQlogNumber;
  qlog_question(11);
  qlog_open(0);
  lines = question_log_lines(log);
  EXPECT_EQ(lines, (std::vector<std::string>{"Question 3", "Question 11"}));
  write_text("ZQ6.QLG", std::string("\x92\x02\x03\x00\xa3\x02" "ab", 8));
  lines = question_log_lines(log);
  EXPECT_EQ(lines, (std::vector<std::string>{"Question 3",
                                             "(The question log ends inside an entry: the rest of it cannot be read.)"}));
}

TEST_F(QlogJob, ALongLogIsShownFromItsLastPart) {
  rt_config().station = 7;
  std::string words = std::string("\x92\x02\x01\x00", 4) + std::string(kQlogReadBytes, 'x') +
                      std::string("\x92\x02\x02\x00", 4);
  write_text("ZQ7.QLG", words.substr(0, words.size()));
  EXPECT_EQ(question_log_lines(qlog_path()), (std::vector<std::string>{"Question 2"}));
}

// ---- The windows' texts ----

TEST_F(QlogJob, WideLinesAreCutAndSaid) {
  std::vector<std::string> lines = text_window_lines({"short", std::string(200, 'x')});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].size(), static_cast<size_t>(kTextWindowWidth));
  EXPECT_EQ(lines[2], "(Lines wider than the window are cut at its edge.)");
  EXPECT_EQ(text_window_lines({"a", "b"}).size(), 2u);
}

TEST_F(QlogJob, CaseNumberLists) {
  std::vector<std::string> lines = case_number_lines("");
  EXPECT_EQ(lines, (std::vector<std::string>{"No case numbers or interviewers are recorded."}));
  std::string list(16, '\0');
  list[0] = static_cast<char>(128);
  le_put_u32(list.data(), 2, 0);
  le_put_u16(list.data(), 6, 42);
  list[8] = 1;
  le_put_u16(list.data(), 14, 2);
  lines = case_number_lines(list);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "When             Case or interviewer");
  EXPECT_NE(lines[1].find("Operator 2"), std::string::npos) << lines[1];  // the last entry first
  EXPECT_NE(lines[2].find("Case No = 42        "), std::string::npos) << lines[2];
  lines = case_number_lines(list.substr(0, 11));  // a part entry is no entry
  EXPECT_EQ(lines.size(), 2u);
}

TEST(InterviewNote, EditedAsLinesStoredJoined) {
  EXPECT_EQ(note_for_edit("first|second"), "\nfirst\nsecond");
  struct Case {
    const char* edited;
    bool history;
    const char* stored;
  } cases[] = {
      {"\nfirst\nsecond", true, "first|second"},
      {"\nfirst\nsecond", false, "31/12/26 first|second"},
      {"\n\n01/02/26 call back", false, "01/02/26 call back"},  // dated already
      {"", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(note_from_edit(c.edited, c.history, "31/12/26"), c.stored) << c.edited;
}

// The interview's hot keys: the key pop-up always, the stopwatch only
// where the job times its calls with it; both gone after the interview.
TEST_F(QlogJob, TheStopwatchKeyComesWithItsTimingMode) {
  const struct {
    int mode;
    bool stopwatch;
  } modes[] = {{0, false}, {2, false}, {kTimingStopwatch, true}};
  for (const auto& m : modes) {
    set_setting_number(kLayerInstall, kSettingTimingMode, m.mode);
    interview_windows_keys(true);
    EXPECT_NE(hotkey_find(kKeyKeyPopup), nullptr) << m.mode;
    EXPECT_EQ(hotkey_find(kKeyStopwatch) != nullptr, m.stopwatch) << m.mode;
    interview_windows_keys(false);
    EXPECT_EQ(hotkey_find(kKeyKeyPopup), nullptr) << m.mode;
    EXPECT_EQ(hotkey_find(kKeyStopwatch), nullptr) << m.mode;
  }
  set_setting_number(kLayerInstall, kSettingTimingMode, 0);
}

TEST_F(QlogJob, DataPositionCountsTheAnswersBefore) {
  EngineState& e = engine_state();
  e.q_answer.assign(6, std::string());
  e.q_answer[1] = "1";
  e.q_answer[2] = "1,3";
  e.cur_qn = 1;
  EXPECT_EQ(question_data_pos(), 1);
  e.cur_qn = 3;
  EXPECT_EQ(question_data_pos(), 7);  // "1" mark "1,3" mark
  e.cur_qn = 5;
  EXPECT_EQ(question_data_pos(), 9);
}

}  // namespace
}  // namespace zq
