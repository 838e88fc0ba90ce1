// STATS's event listing over a journal made by code from a description:
// the labels and what is counted, the range rules, the filters, the record
// selections, the lines of each kind of event, the totals, and journals
// that are empty or cut short.
#include "comms/stats/stats.h"

#include <cstring>
#include <filesystem>

#include "comms/install.h"
#include "runtime/core/bytes.h"
#include "runtime/platform/dates.h"
#include "shell/journal/journal.h"
#include "spec/tools/report_out.h"
#include "tests/shell/shell_fixture.h"

namespace zq::test {
namespace {

uint32_t at(int year, int month, int day, int hour, int minute) {
  return minutes_to_time(date_to_minutes(year, month, day, hour, minute));
}

// One event as the journal stores it.
struct Ev {
  int cls = 0, sub = 0;
  uint32_t time = 0;
  int station = 1, client = 0;
  std::vector<int32_t> values = {};
  // The outcome form's 16-bit items: call count, user, TIME_ number,
  // sub-sample (offsets 24, 26, 28, 30).
  std::vector<uint16_t> words = {};
  int module = kModuleEntry;  // the module current when it was written
};

std::string bytes_of(const Ev& e) {
  std::string b(kTraRecordLength, '\0');
  b[0] = static_cast<char>(e.cls);
  b[1] = static_cast<char>(e.sub);
  le_put_u32(b.data(), 2, e.time);
  le_put_u16(b.data(), 6, static_cast<uint16_t>(e.station));
  le_put_u16(b.data(), 8, static_cast<uint16_t>(e.client));
  for (size_t k = 0; k < e.values.size(); ++k) le_put_u32(b.data(), 16 + 4 * k, static_cast<uint32_t>(e.values[k]));
  for (size_t k = 0; k < e.words.size(); ++k) le_put_u16(b.data(), 24 + 2 * k, e.words[k]);
  return b;
}

// A status event of the outcome form: class, subtype, time, record, user,
// sub-sample.
Ev status(int cls, int sub, uint32_t time, int32_t record, uint16_t user = 1, uint16_t subsample = 1) {
  return {cls, sub, time, 3, 0, {record}, {2, user, 0, subsample}};
}

class Stats : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    load_install();
    comms_install();
    job_state().data_path[kTraDataPath] = dir.path();
    self() = this;
    stats_hooks().dialog = [](StatsChoices& c) {
      c = self()->choices;
      return true;
    };
  }
  void TearDown() override {
    self() = nullptr;
    ShellInstall::TearDown();
  }
  static Stats*& self() {
    static Stats* t = nullptr;
    return t;
  }

  // The events appended as stations append them, each with its module
  // current.
  void journal(const std::vector<Ev>& events) {
    TraFile f;
    tra_attach(f, job_state().job_name);
    for (const Ev& e : events) {
      dispatcher_state().current_module = e.module;
      std::string b = bytes_of(e);
      tra_put(f, reinterpret_cast<const unsigned char*>(b.data()));
    }
    tra_close(f);
  }
  // STATS LIST (or another report) with the choices, into a file: its lines.
  std::string listing(const char* kind = "LIST") {
    choices.channel = 4;
    choices.file = "STATS.LST";
    EXPECT_EQ(run_module(kModuleStats, kind), 0);
    return read_file(dir.path() + "STATS.LST");
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static int lines_with(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }


 public:
  StatsChoices choices;
  int asked = 0;  // the dialogs answered by a test's own hook
};

TEST_F(Stats, LabelsSayWhatIsCounted) {
  struct Case {
    int cls, sub;
    const char* label;
    bool counted;
  } cases[] = {
      {2, 0, "DIRECT", true},         {2, 101, "CHANGE FAIL", false}, {2, 2, "FIND", false},
      {2, 5, "List 2 5", true},       {1, 1, "AUTO DELAY", false},    {1, 0, "Generators", true},
      {24, 254, "ALIGN QUOTA", false}, {31, 1, "SUPER CLEAR", false}, {31, 0, "List 31", true},
      {33, 2, "DEAD TIMEOUT", false}, {16, 4, "No answer 4", true},   {26, 9, "Language", true},
      {45, 0, "List 4 *", false},     {kTraHandOver, 0, "Exhausted 0", true},
  };
  for (const Case& c : cases) {
    TraEvent e;
    e.event_class = static_cast<uint8_t>(c.cls);
    e.subtype = static_cast<uint8_t>(c.sub);
    bool counted = !c.counted;
    EXPECT_EQ(stats_label(e, &counted), c.label) << c.cls << " " << c.sub;
    EXPECT_EQ(counted, c.counted) << c.cls << " " << c.sub;
  }
}

TEST_F(Stats, BoundsOfDatesAndTimes) {
  uint32_t now = at(2026, 3, 10, 15, 0), from = 0, to = 0;
  ASSERT_TRUE(stats_bound("01/03/26", "", false, 0, now, from));
  EXPECT_EQ(from, at(2026, 3, 1, 0, 0));
  ASSERT_TRUE(stats_bound("02/03/26", "", true, from, now, to));
  EXPECT_EQ(to, at(2026, 3, 2, 23, 59) + 59);
  ASSERT_TRUE(stats_bound("/", "", true, from, now, to));
  EXPECT_EQ(to, at(2026, 3, 1, 23, 59) + 59);
  ASSERT_TRUE(stats_bound("01/03/26", "08:30", false, 0, now, from));
  EXPECT_EQ(from, at(2026, 3, 1, 8, 30));
  ASSERT_TRUE(stats_bound("", "09:15", false, 0, now, from));
  EXPECT_EQ(from, at(2026, 3, 10, 9, 15));
  ASSERT_TRUE(stats_bound("", "", true, 0, now, to));
  EXPECT_EQ(to, 0u);
  EXPECT_FALSE(stats_bound("31/02/26", "", false, 0, now, from));
  EXPECT_FALSE(stats_bound("01/03/26", "25:00", false, 0, now, from));
  StatsFilter f;
  EXPECT_TRUE(stats_filter_parse("3, 5,19", f));
  EXPECT_TRUE(f.pass(5) && f.pass(19) && !f.pass(4));
  EXPECT_FALSE(stats_filter_parse("3,x", f));
  EXPECT_FALSE(f.set());
}

TEST_F(Stats, TheWalkReadsPastEventsOutOfTimeOrder) {
  // Station 3's clock is behind: its event in the range comes after one
  // past the range's end.
  uint32_t day = at(2026, 3, 1, 0, 0);
  journal({status(16, 1, day + 3600, 10), status(19, 0, day + 2 * 86400, 11), status(19, 0, day + 7200, 12),
           status(16, 2, day - 60, 13)});
  choices.from_date = "01/03/26";
  choices.to_date = "/";
  std::string out = listing();
  EXPECT_EQ(lines_with(out, "No answer 1"), 1) << out;
  EXPECT_EQ(lines_with(out, "Complete 0"), 1) << out;
  EXPECT_EQ(lines_with(out, "    12"), 1) << out;
  EXPECT_EQ(lines_with(out, "    11"), 0) << out;
  EXPECT_EQ(lines_with(out, "    13"), 0) << out;
  EXPECT_EQ(stats_state().counts[16], 1u);
  EXPECT_EQ(stats_state().counts[19], 1u);
}

TEST_F(Stats, TheLinesOfAListing) {
  uint32_t t = at(2026, 3, 1, 9, 5);
  journal({status(16, 1, t, 42, 1, 7),
           {kTraListInsert, 0, t + 60, 2, 0, {16, 42}},
           {kTraLeave, 0, t + 120, 5, 5, {0}, {0, 0, 0, 0}},
           {kTraFileEvent, 2, t + 180, 2, 0, {42, -1, 0x5}},
           {kTraText, 0, t + 240, 2, 0, {42, 0x4f4d4544}},
           {kTraCase, 2, t + 300, 4, 1, {1, 17, 42}}});
  choices.all_events = true;
  std::string out = listing();
  std::string day = time_text(t).substr(9, 8);
  EXPECT_NE(out.find("No answer 1  09:05:00 " + day + " 7    3     42       0      Operator 1\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Record 42 put on list No answer  09:06:00 " + day), std::string::npos) << out;
  EXPECT_NE(out.find("List 31      09:07:00 " + day + " 0    5     0        0      Server 5\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("record 42 changed: list group"), std::string::npos) << out;
  // A text event is left out when every event is listed.
  EXPECT_EQ(out.find("Job = "), std::string::npos) << out;
  EXPECT_NE(out.find("ENTRY:Interview 09:10:00 " + day + "    4 "), std::string::npos) << out;
  EXPECT_NE(out.find(" case 17 written, record 42, result 0\n"), std::string::npos) << out;
  // The totals: lists with counts, then the ratios.
  EXPECT_NE(out.find(" No answer                     1"), std::string::npos) << out;
  EXPECT_NE(out.find("Calls 0, completes 0"), std::string::npos) << out;
}

TEST_F(Stats, FiltersAndRecordSelections) {
  uint32_t t = at(2026, 3, 1, 10, 0);
  journal({status(16, 0, t, 20, 1, 1), status(17, 0, t + 1, 21, 2, 1), status(19, 0, t + 2, 20, 2, 2),
           status(16, 0, t + 3, 22, 1, 2), {kTraListInsert, 0, t + 4, 2, 0, {19, 20}},
           {kTraListInsert, 0, t + 5, 2, 0, {19, 21}}});
  choices.users = "2";
  std::string out = listing();
  EXPECT_EQ(stats_state().listed, 2) << out;
  EXPECT_NE(out.find("Only user"), std::string::npos) << out;
  choices = {};
  choices.subsamples = "2";
  choices.lists = "19";
  out = listing();
  EXPECT_EQ(stats_state().listed, 1) << out;
  // One record: its status events and the note that names it.
  choices = {};
  choices.records = "20";
  out = listing();
  EXPECT_EQ(stats_state().listed, 3) << out;
  EXPECT_NE(out.find("Record 20 put on list"), std::string::npos) << out;
  EXPECT_EQ(out.find("Record 21"), std::string::npos) << out;
  // -1: the records with a status event of list 17 are walked whole.
  choices = {};
  choices.lists = "17";
  choices.records = "-1";
  out = listing();
  EXPECT_NE(out.find("\n21\n"), std::string::npos) << out;
  EXPECT_EQ(stats_state().listed, 2) << out;
  // -2 keeps a record only when its last such event passes.
  choices = {};
  choices.lists = "16";
  choices.records = "-2";
  out = listing();
  EXPECT_EQ(out.find("\n20\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n22\n"), std::string::npos) << out;
}

TEST_F(Stats, BadChoicesAreSaidAndNothingIsWritten) {
  journal({status(16, 0, at(2026, 3, 1, 10, 0), 20)});
  stats_hooks().dialog = [](StatsChoices& c) {
    int n = ++self()->asked;
    c = {};
    c.channel = 4;
    c.file = "STATS.LST";
    c.records = n == 1 ? "-7" : "x";
    return n < 3;
  };
  EXPECT_EQ(run_module(kModuleStats, "LIST"), 0);
  EXPECT_FALSE(std::ifstream(dir.path() + "STATS.LST").good());
  EXPECT_EQ(asked, 3);
}

TEST_F(Stats, AnEmptyOrCutJournalListsNothing) {
  std::string out = listing();
  EXPECT_NE(out.find("Calls 0, completes 0"), std::string::npos) << out;
  journal({status(16, 0, at(2026, 3, 1, 10, 0), 20), status(16, 0, at(2026, 3, 1, 10, 1), 21)});
  std::string path = dir.path() + job_state().job_name + ".TRA";
  std::filesystem::resize_file(path, kTraRecordLength * 2 + 10);
  out = listing();
  EXPECT_EQ(stats_state().listed, 1) << out;
}

// A module event: start (1) or end (2), its time, the user, the module,
// the idle seconds and, for ENTRY, the interview mode.
Ev module_event(int sub, uint32_t time, int user, int module, int32_t idle = 0, uint16_t mode = 0) {
  return {kTraModule, sub, time, 2, user, {0, 0, idle}, {static_cast<uint16_t>(idle), 0, mode}, module};
}

TEST_F(Stats, ModuleTimesByUserAndRow) {
  uint32_t t = at(2026, 3, 1, 9, 0);
  journal({module_event(1, t, 1, kModuleValtab), module_event(2, t + 600, 1, kModuleValtab),
           module_event(1, t + 700, 1, kModuleEntry, 0, 3), module_event(2, t + 1900, 1, kModuleEntry, 30, 3),
           // An end without its start, and an interval that JOB cuts, add nothing.
           module_event(2, t + 50, 3, kModuleEdit), module_event(1, t, 2, kModuleEdit),
           module_event(2, t + 100, 2, kModuleJob), module_event(2, t + 200, 2, kModuleEdit)});
  write_file(dir.path() + "TIMES.RPM", "Tables=VALTAB,TAB\nTesting=ENTRY:Test\nAll ENTRY=ENTRY\n%Editing=EDIT\nno equals sign\n");
  choices.definition = "TIMES.RPM";
  std::string out = listing("TIMES");
  EXPECT_NE(out.find("                           Idle     Tables    Testing  All ENTRY    Editing\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Total                      0.00       0.16       0.33       0.33       0.00\n"
                     "                              1          1          1          1          0\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(lines_with(out, "0.16"), 2) << out;  // the totals and user 1
  EXPECT_EQ(stats_state().rpm_users.count(3), 1u);
  EXPECT_EQ(lines_with(out, "\n"), 5) << out;  // the heading, then two lines each for the totals and user 1
  EXPECT_EQ(stats_hours(5400), "1.50");
  EXPECT_EQ(stats_hours(-1800), "-0.50");
}

TEST_F(Stats, AMissingDefinitionIsSaid) {
  choices.definition = "NONE.RPM";
  choices.channel = 4;
  choices.file = "STATS.LST";
  stats_hooks().dialog = [](StatsChoices& c) {
    c = self()->choices;
    return ++self()->asked == 1;
  };
  EXPECT_EQ(run_module(kModuleStats, "TIMES"), 0);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(std::ifstream(dir.path() + "STATS.LST").good());
}

}  // namespace
}  // namespace zq::test
