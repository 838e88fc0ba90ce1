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
#include "sample/files/recordview.h"
#include "sample/files/subsample.h"
#include "sample/zones/zones.h"
#include "shell/core/forms.h"
#include "spec/tools/report_out.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/golden_text.h"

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
    EXPECT_EQ(stats_counted(e), c.counted) << c.cls << " " << c.sub;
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
  // -1 lists every status event of a record it walks; -3 walks the same
  // records but lists only their status events of the lists filtered
  // (record 20's no-answer is left out; the note that names it stays).
  choices = {};
  choices.lists = "19";
  choices.records = "-1";
  out = listing();
  EXPECT_NE(out.find("\n20\n"), std::string::npos) << out;
  EXPECT_EQ(stats_state().listed, 3) << out;
  choices.records = "-3";
  out = listing();
  EXPECT_NE(out.find("\n20\n"), std::string::npos) << out;
  EXPECT_EQ(stats_state().listed, 2) << out;
  EXPECT_EQ(out.find("No answer"), std::string::npos) << out;
  EXPECT_NE(out.find("Record 20 put on list"), std::string::npos) << out;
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


// A status event with its seconds (offset 28) and call count (offset 24).
Ev timed(int cls, int sub, uint32_t time, uint16_t user, uint16_t seconds, uint16_t calls = 2) {
  return {cls, sub, time, 3, 0, {40}, {calls, user, seconds, 1}};
}

// The line of the output that begins with the text.
std::string line_of(const std::string& out, const std::string& start) {
  size_t at = out.rfind("\n" + start);
  if (at == std::string::npos) return out.rfind(start, 0) == 0 ? out.substr(0, out.find('\n')) : std::string();
  return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

// A name and values right-justified in columns of the width.
std::string columns(const std::string& name, std::initializer_list<const char*> values, size_t width = 7) {
  std::string l = name;
  l.resize(20, ' ');
  for (const char* v : values) l += std::string(width - std::strlen(v), ' ') + v;
  return l;
}

class Operators : public Stats {
 protected:
  // Four operators: 1 joins, has a no-answer, two class-5 events and
  // leaves after an hour; 2 has no join (its time since joining counts);
  // 3 has only a language event (no time, no events); 4 has two
  // no-answers without seconds.
  void four_operators() {
    uint32_t t = at(2026, 3, 1, 9, 0);
    journal({timed(kTraJoin, 0, t, 1, 0), timed(16, 1, t + 60, 1, 60), timed(5, 2, t + 90, 1, 30),
             timed(5, 1, t + 100, 1, 10), timed(kTraLeave, 0, t + 3600, 1, 3600), timed(16, 1, t + 60, 2, 120),
             timed(19, 0, t + 700, 2, 600), timed(26, 0, t + 800, 3, 5), timed(16, 3, t + 60, 4, 0),
             timed(16, 4, t + 70, 4, 0)});
  }
  std::string report(const std::string& definition) {
    write_file(dir.path() + "TEST.RPT", definition);
    choices.definition = "TEST.RPT";
    return listing("OPERATORS");
  }
};

TEST_F(Operators, RowsCountTimesAndEventsByOperator) {
  four_operators();
  std::string out = report(
      "* rows of every format\n"
      "AVERAGES\n"
      "Hours|$T\n"
      "Noans|=16|$C|'noans|r\n"
      "All five|=5|$C\n"
      "Five two|=5/2|$C\n"
      "Net five|=5-5/2|$C\n"
      "Share|=16|$t\n"
      "Mean|=16|$M\n"
      "Rate|@[noans]C*1000X/1C|$C|D1\n"
      "Bad|@[nobody]+1X|$C\n");
  EXPECT_NE(out.find("Row 9: no row is named \"nobody\"; it counts as 0."), std::string::npos) << out;
  EXPECT_NE(out.find("Net five:\n     " + sms_list_name(5) + "\n   - " + sms_list_name(5) + " (2)\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(line_of(out, "Total"), columns("Total", {"1.20", "4", "2", "1", "1", "4", "0.01", "57.1", "1"})) << out;
  EXPECT_EQ(line_of(out, "Averages"), columns("Averages", {"0.30", "1", "0", "0", "0", "-", "-", "-", "-"})) << out;
  // Operator 1: the leave's hour on the job, no time left since joining.
  EXPECT_EQ(line_of(out, "Operator 1"), columns("Operator 1", {"1.00", "1", "2", "1", "1", "1", "0.01", "33.3", "1"}))
      << out;
  EXPECT_EQ(line_of(out, "Operator 2"), columns("Operator 2", {"0.20", "1", "0", "0", "0", "16", "0.03", "50.0", "1"}))
      << out;
  // No time on the base row: its percentage is empty.
  EXPECT_EQ(line_of(out, "Operator 3"), columns("Operator 3", {"0.00", "0", "0", "0", "0", "", "", "0.0", "1"})) << out;
  // Sorted by no-answers, descending, equal values in operator order.
  size_t o4 = out.find("\nOperator 4"), o1 = out.find("\nOperator 1"), o2 = out.find("\nOperator 2"),
         o3 = out.find("\nOperator 3");
  EXPECT_TRUE(o4 < o1 && o1 < o2 && o2 < o3) << out;
  // The heading: the name column, the labels, the totals and averages.
  std::string upper = columns("", {"", "", "All", "Five", "Net"}), lower =
      columns("", {"Hours", "Noans", "five", "two", "five", "Share", "Mean", "Rate", "Bad"});
  EXPECT_NE(out.find("Operator\n\n\n" + upper + "\n" + lower + "\n"), std::string::npos) << out;
}

TEST_F(Operators, ExpressionsLeftToRight) {
  RptBlock b{{0, 3600, 100}, {0, 3, 5}};
  stats_state().rpt.rows.resize(3);
  stats_state().rpt.parameters[5] = 1.5;
  struct Case {
    const char* expression;
    bool times;
    double value;
  } cases[] = {
      {"2", true, 100},      {"2", false, 5},         {"1C+2C", true, 8},   {"2C/0X", true, 0},
      {"(1C+2C)*2X", true, 16}, {"1C+2C*2X", true, 16}, {"2X+(1C", true, 5}, {"5E*2X", true, 3},
      {"9C+1T", true, 3600},  {"[x]+1X", true, 1},     {"1T/1C-1X", false, 1199},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(rpt_eval(c.expression, b, c.times), c.value) << c.expression;
}

TEST_F(Operators, KeywordsTitlesParametersAndCsv) {
  four_operators();
  stats_hooks().parameter = [](const std::string& prompt, double& v) {
    v = prompt == "Factor" ? 2.5 : 0;
    return true;
  };
  std::string out = report(
      "TITLE Test;^J;Page ^P\n"
      "NODEFS\n"
      "Hours|$H|%\n"
      "Factor|E3\n"
      "Scaled|@3E*10X|$C\n"
      "Hidden|=16|$C|S\n");
  EXPECT_EQ(out.find("The rows of the report"), std::string::npos) << out;
  std::string title = out.substr(0, out.find('\n'));
  EXPECT_EQ(title.rfind("Test", 0), 0u) << out;
  EXPECT_NE(title.find(job_state().job_name), std::string::npos) << out;
  EXPECT_EQ(title.substr(title.size() - 6), "Page 1") << out;
  EXPECT_EQ(line_of(out, "Operator 1"), columns("Operator 1", {"1:00:00", "25"}, 28)) << out;
  // Comma-separated: quoted names and values, no listing, no totals by status.
  out = report("CSV\nHours|$T\nNoans|=16|$C\n");
  EXPECT_NE(out.find("\"Operator\",\"Hours\",\"Noans\"\n\"Total\",\"1.20\",\"4\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\"Operator 4\",\"0.00\",\"2\"\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Calls "), std::string::npos) << out;
  // Totals only, leaving out operators without time: no operator lines.
  out = report("TOTALS\nHours|$T\n");
  EXPECT_EQ(out.find("Operator 1"), std::string::npos) << out;
  EXPECT_NE(out.find("Total "), std::string::npos) << out;
  out = report("ACTIVE\nHours|$T\n");
  EXPECT_NE(out.find("Operator 1"), std::string::npos) << out;
  EXPECT_EQ(out.find("Operator 4"), std::string::npos) << out;
  // One row a line.
  out = report("ROWS\nHours|$T\n");
  EXPECT_NE(out.find("Operator 2\nHours" + std::string(45, ' ') + "0.20\n"), std::string::npos) << out;
}

TEST_F(Operators, AppendsToTheFileWhenAsked) {
  four_operators();
  write_file(dir.path() + "STATS.LST", "before\n");
  std::string out = report("APPEND\nNODEFS\nHours|$T\n");
  EXPECT_EQ(out.rfind("before\n", 0), 0u) << out;
  EXPECT_NE(out.find("Operator 1"), std::string::npos) << out;
}

TEST_F(Operators, AnEmptyDefinitionGivesAReportWithoutRows) {
  four_operators();
  std::string out = report("* nothing but a comment\n");
  EXPECT_EQ(line_of(out, "Total"), "Total" + std::string(15, ' ')) << out;
  EXPECT_NE(out.find("\nOperator 4"), std::string::npos) << out;
}

TEST_F(Operators, TooManyRowsAndTitlesAreSaid) {
  std::string def;
  for (int n = 0; n < 20; ++n) def += "TITLE Title " + std::to_string(n) + "\n";
  for (int n = 0; n < 150; ++n) def += "Row " + std::to_string(n) + "|=16|$C\n";
  std::string out = report(def);
  EXPECT_EQ(stats_state().rpt.rows.size(), 100u);
  EXPECT_EQ(stats_state().rpt.titles.size(), 10u);
  EXPECT_NE(out.find("TEST.RPT, line 120: more than 99 rows; it and the 50 lines after it are left out"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("TEST.RPT, line 11: more than 10 title lines; it and the 9 lines after it are left out"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Title 9"), std::string::npos) << out;
}

TEST_F(Operators, TablesByCallCountAndBySubtype) {
  uint32_t t = at(2026, 3, 1, 9, 0);
  journal({timed(16, 4, t, 1, 0, 1), timed(16, 4, t + 1, 1, 0, 1), timed(16, 0, t + 2, 1, 0, 3),
           timed(19, 0, t + 3, 2, 0, 2), timed(7, 1, t + 4, 2, 0, 9)});
  write_file(dir.path() + "DEFAULT.IWS", "/\nD2+3,0,9,16,0,0,8,Calls\n16/4 Busy signal\nEnd/\n");
  choices.calls_size = "3";
  choices.subtype_table = true;
  std::string out = report("NODEFS\nHours|$T\n");
  std::string noans = sms_list_name(16).substr(0, 20);
  noans.resize(21, ' ');
  noans += "2" + std::string(13, ' ') + "1\n";
  EXPECT_NE(out.find("Calls by call count" + std::string(2, ' ') + "1      2      3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n" + noans), std::string::npos) << out;
  EXPECT_NE(out.find("Calls by class and subtype\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n       1 " + sms_list_name(16) + " (0)\n       2 Busy signal\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n       1 " + sms_list_name(7) + " (1)\n"), std::string::npos) << out;
}

TEST_F(Stats, CallRecordsWithTheirZones) {
  uint32_t t = at(2026, 3, 1, 9, 30);
  // A call record: the digits 01632960, its codes (list 19, code 2), the
  // user at 26 (and at 8 for the filter).
  Ev call{kTraCall, 0, t, 3, 1, {0x01632960, 95}, {7, 1, 19 | (2 << 8), 0}};
  Ev other = call;
  other.values = {0x02079460, 30};
  other.client = 2;
  other.words = {7, 2, 16, 0};
  journal({call, timed(16, 1, t, 1, 10), other});
  TimeZoneTable z;
  ASSERT_EQ(tz_from_text("zone 4 0 +00:00 London\nzone 5 0 +01:00 Paris\nprefix 0163 5\nprefix 020 4\n", z), "");
  write_file(dir.path() + "ZONES.TBL", tz_bytes(z));
  write_file(dir.path() + "TEST.RPC", "RESULT=19\nGROUP=a\nZONES=ZONES.TBL\n");
  choices.definition = "TEST.RPC";
  std::string out = listing("CALLS");
  std::string when = time_text(t).substr(0, 17);
  EXPECT_NE(out.find(msg_line(2873, 0)), std::string::npos) << out;
  std::string first = sms_list_name(19).substr(0, 10) + " 2";
  first.resize(13, ' ');
  EXPECT_NE(out.find(first + when + " 01632960 5     531          Operator 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 02079460 4     16 "), std::string::npos) << out;
  EXPECT_EQ(out.find("Calls "), std::string::npos) << out;  // no totals by status
  choices.users = "2";
  out = listing("CALLS");
  EXPECT_EQ(out.find("01632960"), std::string::npos) << out;
  EXPECT_NE(out.find("02079460"), std::string::npos) << out;
  // A zone table that cannot be read is said, naming the definition's line.
  write_file(dir.path() + "TEST.RPC", "ZONES=NONE.TBL\n");
  choices.users.clear();
  out = listing("CALLS");
  EXPECT_NE(out.find("TEST.RPC, line 1: NONE.TBL: cannot be read"), std::string::npos) << out;
  EXPECT_NE(out.find(" 01632960 0 "), std::string::npos) << out;
}


TEST_F(Stats, FixedLinesOfTheRecordsFound) {
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, job_state().job_name, false), 1);
  auto add = [&](const std::string& phone) {
    SMSBlankRec(d);
    sms_section_put(d, kSecCati, phone);
    return put_dat(d, SMSAllocRec(d));
  };
  uint32_t a = add("01632 960042;home"), b = add("020794");
  SMSClose(d);
  uint32_t t = at(2026, 3, 1, 9, 5);
  Ev timed_a = status(16, 1, t, static_cast<int32_t>(a), 7, 3);
  timed_a.words[2] = 42;
  journal({timed_a, status(2, 0, t + 60, static_cast<int32_t>(a), 7, 3), status(19, 0, t + 120, static_cast<int32_t>(b), 2, 1),
           status(16, 0, t + 180, 999, 2, 1)});
  choices.records = "-5";
  std::string out = listing();
  auto right = [](const std::string& v, size_t w) { return std::string(w - v.size(), ' ') + v; };
  std::string day = time_text(t).substr(9, 8);
  EXPECT_NE(out.find(right(std::to_string(a), 8) + day + "01632 9600 09 0516  1  3   7   42\n"), std::string::npos) << out;
  EXPECT_NE(out.find(right(std::to_string(b), 8) + day + "020794     09 0719  0  1   2    0\n"), std::string::npos) << out;
  // Class 2 has no fixed line, a record not in use none either; nothing
  // is listed or counted.
  EXPECT_EQ(stats_state().fixed_lines, 2) << out;
  EXPECT_EQ(stats_state().listed, 0) << out;
  EXPECT_EQ(stats_state().counts[16], 0u) << out;
  // With the output on the screen, the fixed lines go to the file named.
  choices.channel = 2;
  choices.fixed_file = "FIXED.TXT";
  EXPECT_EQ(run_module(kModuleStats, "LIST"), 0);
  std::string fixed = read_file(dir.path() + "FIXED.TXT");
  EXPECT_EQ(lines_with(fixed, "\n"), 2) << fixed;
  EXPECT_EQ(fixed.rfind(right(std::to_string(a), 8), 0), 0u) << fixed;
}

// Every report kind over one journal, as golden text files: the listing
// of every event with its per-class lines and totals, the operator report
// (averages, sorting, every row format), module times, call records, and
// the tables by call count and by class and subtype.
TEST_F(Operators, TheReportsAsGoldenText) {
  const std::string golden = std::string(ZQ_SOURCE_DIR) + "/tests/golden/comms/";
  FixedClock printed(at(2026, 3, 2, 8, 15));  // the date in the headings
  uint32_t t = at(2026, 3, 1, 9, 0);
  four_operators();
  Ev call{kTraCall, 0, t + 1200, 3, 1, {0x01632960, 95}, {7, 1, 19 | (2 << 8), 0}};
  journal({{kTraListInsert, 0, t + 900, 2, 0, {16, 40}},
           {kTraFileEvent, 2, t + 1000, 2, 0, {40, -1, 0x5}},
           {kTraCase, 2, t + 1100, 4, 1, {1, 17, 40}},
           call,
           module_event(1, t, 1, kModuleValtab), module_event(2, t + 600, 1, kModuleValtab),
           module_event(1, t + 700, 2, kModuleEntry, 0, 3), module_event(2, t + 1900, 2, kModuleEntry, 30, 3)});
  choices.all_events = true;
  expect_golden_text(golden + "stats_listing.txt", listing());
  choices = {};
  expect_golden_text(golden + "stats_operators.txt",
                     report("TITLE Operators of ^J\n"
                            "AVERAGES\n"
                            "Hours|$T\n"
                            "Noans|=16|$C|'noans|r\n"
                            "All five|=5|$C\n"
                            "Net five|=5-5/2|$C\n"
                            "Share|=16|$t\n"
                            "Mean|=16|$M\n"
                            "Rate|@[noans]C*1000X/1C|$C|D1\n"));
  write_file(dir.path() + "TIMES.RPM", "Tables=VALTAB,TAB\nInterviews=ENTRY\n%Interviews=ENTRY\n");
  choices.definition = "TIMES.RPM";
  expect_golden_text(golden + "stats_times.txt", listing("TIMES"));
  write_file(dir.path() + "TEST.RPC", "RESULT=19\nGROUP=a\n");
  choices.definition = "TEST.RPC";
  expect_golden_text(golden + "stats_calls.txt", listing("CALLS"));
  choices = {};
  choices.calls_size = "3";
  choices.subtype_table = true;
  expect_golden_text(golden + "stats_tables.txt", report("NODEFS\nHours|$T\nNoans|=16|$C\n"));
}

}  // namespace
}  // namespace zq::test
