// The dialer: port descriptions, the script reader's cases, sections run
// against the simulated modem on a pseudo-terminal, and what a
// pseudo-terminal cannot show (line controls, a queue that does not drain)
// through a port of the test's own.
#include "comms/dialer/dialer.h"

#include <poll.h>

#include <deque>

#include "comms/dialer/dialer_internal.h"
#include "runtime/core/output.h"
#include "runtime/net/print.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/sim_modem.h"

namespace zq::test {
namespace {

// What the output and message hooks receive is gathered in globals, because the two functions
// below are plain functions with no object to write to. SetUp empties both.
std::string g_out;
void capture(std::string_view text) { g_out += text; }

std::vector<std::string> g_told;
void told(std::string_view text) { g_told.emplace_back(text); }

// Gives each test an installed shell, fresh dialer hooks, and captured output and messages.
class Dialer : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    load_install();
    g_out.clear();
    g_told.clear();
    output_hooks().write = capture;
    // A fresh set of hooks drops whatever an earlier test installed, such as its own open_port or
    // key_read, before the message hook is set.
    dialer_state().hooks = DialerHooks{};
    dialer_state().hooks.show = told;
  }
  void TearDown() override {
    // The dialer is reset while the installation it was set up with is still there; the shell's
    // own teardown comes after it.
    dialer_reset();
    output_hooks().write = nullptr;
    ShellInstall::TearDown();
  }
  void setting(TextSetting s, const std::string& v) { set_setting_text(kLayerInstall, s, vec_copy(v)); }
  void script(const std::string& name, const std::string& text) { write_file(dir.path() + name, text); }
};

struct Description {
  const char* text;
  const char* trace;
};

// Short speeds stand for hundreds, so 24 gives 2400 and 96 gives 9600, while 9600 and 19200 are
// taken as written. Unknown parity, data bits or stop bits fall back to 'N', 8 and 1: "2,12,X,9,3"
// is read as 1200,'N',8,1. Port 0 is read as COM1.
TEST_F(Dialer, PortDescriptionsAreReadAsTheModemTakesThem) {
  const Description cases[] = {
      {"1,24", "COM1,2400,'N',8,1"},           {"2,12,e,7,1", "COM2,1200,'E',7,1"},
      {"2,12,X,9,3", "COM2,1200,'N',8,1"},     {"0,9600,M,5,2", "COM1,9600,'M',5,2"},
      {"3,19200,s,6,1", "COM3,19200,'S',6,1"}, {" 4 , 96 , o , 8 , 2 ", "COM4,9600,'O',8,2"},
  };
  // At this level modem_open writes the description it has understood to the output, which is what
  // the cases compare.
  rt_config().trace_level = 21;
  for (const Description& c : cases) {
    g_out.clear();
    std::string why;
    SerialSetup s = modem_description_parse(c.text, why);
    EXPECT_TRUE(why.empty()) << c.text;
    // The port leads to a device that does not exist, so no real line is touched. The trace must
    // appear although the opening fails.
    print_dest_state().com[s.port] = dir.path() + "no-such-device";
    modem_open(c.text);
    EXPECT_NE(g_out.find(std::string("\n") + c.trace), std::string::npos) << c.text << ": " << g_out;
  }
  // Port and speed have no fallback, unlike parity and the bits: a wrong one gives a reason in
  // why.
  for (const char* bad : {"1,fast", "12,2400", "x,2400", "1,"}) {
    std::string why;
    modem_description_parse(bad, why);
    EXPECT_FALSE(why.empty()) << bad;
  }
}

TEST_F(Dialer, APortThatCannotBeOpenedIsToldOnceWithItsReason) {
  print_dest_state().com[1] = dir.path() + "gone";
  EXPECT_FALSE(modem_open("1,96"));
  EXPECT_FALSE(modem_open("1,96"));
  // Two failed openings of the same port leave one message, so a station that dials again and
  // again does not repeat it.
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_NE(g_told[0].find("COM1"), std::string::npos);
  EXPECT_NE(g_told[0].find("No such file"), std::string::npos) << g_told[0];
}

// One script text and what reading it must give. Section 2 is [DIAL]; section 0 holds the commands
// of the whole file, those before the first heading included.
struct ScriptCase {
  const char* name;
  const char* text;
  int section;
  std::vector<std::vector<std::string>> commands;  // word, then the arguments
  size_t faults;
};

// Flattens a section for comparison: the command's number as text, then its arguments. The numbers
// count the command words from 1, and 0 marks an unknown word.
std::vector<std::vector<std::string>> of(const Script& s, int section) {
  std::vector<std::vector<std::string>> out;
  for (const ScriptCommand& c : s.sections[section].commands) {
    std::vector<std::string> one{std::to_string(c.command)};
    one.insert(one.end(), c.args.begin(), c.args.end());
    out.push_back(one);
  }
  return out;
}

TEST_F(Dialer, ScriptsAreReadAsWritten) {
  // The long line's text lives as long as the cases that point into it.
  const std::string long_line = "[DIAL]\nSEND(" + std::string(10000, 'x') + ")\n";
  // A faulty line is not always dropped. An unknown word stays in the section as command 0, while
  // a line with an unclosed quote or an eleventh argument leaves no command; both count as a
  // fault. After an unknown heading the commands do not run on into the section before it. In the
  // escapes, \j becomes the job name handed to script_read, "DEMO", and \e and \q give just their
  // letters.
  const ScriptCase cases[] = {
      {"sections in any case", "[setup]\nSEND(\"ATZ\\r\")\n[Dial]\nsend(x)\n", 2, {{"1", "x"}}, 0},
      {"comments and blanks", "* a comment\n\n[DIAL]\n  * another\nWAIT(2)\n", 2, {{"2", "2"}}, 0},
      {"a continued line", "[DIAL]\nEXPECT(3,\\\n1,\"AT\",OK)\n", 2, {{"4", "3", "1", "AT", "OK"}}, 0},
      {"every escape", "[DIAL]\nSEND(\"\\n\\r\\t\\j\\e\\q\\\\^M^[\")\n", 2, {{"1", "\n\r\tDEMOeq\\\r\x1b"}}, 0},
      {"a caret outside the range", "[DIAL]\nSEND(\"^a\")\n", 2, {{"1", "^a"}}, 0},
      {"blanks, tabs and commas", "[DIAL]\nRUN(prog a\tb,c)\n", 2, {{"7", "prog a\tb", "c"}}, 0},
      {"empty arguments", "[DIAL]\nDIAL(,\";\",2)\n", 2, {{"3", "", ";", "2"}}, 0},
      {"ten arguments", "[DIAL]\nRUN(1,2,3,4,5,6,7,8,9,10)\n", 2, {{"7", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}}, 0},
      {"eleven arguments", "[DIAL]\nRUN(1,2,3,4,5,6,7,8,9,10,11)\n", 2, {}, 1},
      {"an unclosed quote", "[DIAL]\nSEND(\"ATZ)\n", 2, {}, 1},
      {"an unknown word", "[DIAL]\nSHOUT(x)\nSEND(y)\n", 2, {{"0", "x"}, {"1", "y"}}, 1},
      {"an unknown section", "[DIAL]\nSEND(a)\n[LATER]\nSEND(b)\n", 2, {{"1", "a"}}, 1},
      {"the whole file", "SEND(a)\n[DIAL]\nSEND(b)\n", 0, {{"1", "a"}, {"1", "b"}}, 0},
      {"a line of 10,000 characters", long_line.c_str(), 2, {}, 1},
      {"bytes that are no text", "[DIAL]\nSEND(\x01\x02)\nSEND(ok)\n", 2, {{"1", "ok"}}, 1},
  };
  std::vector<std::string> words = dial_msg_lines(kMsgDialCommands), names = dial_msg_lines(kMsgDialSections);
  // Commands and sections are numbered by their place in these message lists, so a list of another
  // length would make the cases below meaningless. Hence ASSERT.
  ASSERT_EQ(words.size(), 14u);
  ASSERT_EQ(names.size(), 7u);
  for (const ScriptCase& c : cases) {
    Script s = script_read("T.DIA", c.text, "DEMO", words, names);
    EXPECT_EQ(of(s, c.section), c.commands) << c.name;
    EXPECT_EQ(s.faults.size(), c.faults) << c.name;
    // rfind with position 0 tests only the start of the text: each fault must begin with the
    // script's name and the word line.
    for (const std::string& f : s.faults) EXPECT_EQ(f.rfind("T.DIA line ", 0), 0u) << f;
  }
}

// Brackets, blanks and hyphens are dropped from a number, and W, P, commas, * and # are kept.
// Another character refuses the number as a whole: "12x" is not cut down to 12.
TEST_F(Dialer, DialCharactersAloneReachTheModem) {
  const std::pair<const char*, const char*> good[] = {
      {"(030) 123-45 67", "0301234567"}, {"9W0301234,,5#", "9W0301234,,5#"}, {"*31#P123", "*31#P123"}};
  for (const auto& [in, out] : good) {
    std::string clean;
    EXPECT_TRUE(dial_digits_clean(in, clean)) << in;
    EXPECT_EQ(clean, out);
  }
  for (const char* bad : {"123;ATH", "+++", "12\r34", "12 ATH", "12x"}) {
    std::string clean;
    EXPECT_FALSE(dial_digits_clean(bad, clean)) << bad;
  }
}

TEST_F(Dialer, NamesOfFilesStayInsideTheJob) {
  EXPECT_FALSE(dial_data_file("MSG.VOX").empty());
  EXPECT_FALSE(dial_data_file("sub/MSG.VOX").empty());
  // An empty result means refused. Besides paths that lead out of the job folder, an empty name
  // and an empty part, as in "a//b", are refused too.
  for (const char* bad : {"/etc/passwd", "../x", "a/../../x", "C:\\x", "", "a//b"}) EXPECT_TRUE(dial_data_file(bad).empty()) << bad;
}

// ---- Against the simulated modem ----

class DialerModem : public Dialer {
 protected:
  // Makes COM1 the simulated modem's pseudo-terminal. It has to come before the port is opened, as
  // the opening looks the device up there.
  void use(SimModem& modem) { print_dest_state().com[1] = modem.device(); }
};

TEST_F(DialerModem, ASectionSendsExpectsAndDials) {
  SimModem modem("dial 555 connect\nguard 0\n");
  ASSERT_FALSE(modem.device().empty());
  use(modem);
  // EXPECT takes the number of tries, the action after the last failed one, the text to send and
  // the text expected. The empty third argument in [HANGUP] sends nothing and only waits for the
  // OK that answers "+++".
  script("T.DIA", "[SETUP]\nEXPECT(2,1,\"ATZ\\r\",OK)\n[DIAL]\nDIAL(\"ATDT\",\"\\r\")\nWAITFOR(CONNECT,5,1)\nRESPONSE(CONNECT,7)\n"
                  "[HANGUP]\nSEND(\"+++\")\nEXPECT(1,0,,OK)\nEXPECT(1,0,\"ATH\\r\",OK)\n");
  setting(kSettingDial, "1,96%T.DIA");
  set_setting_number(kLayerInstall, kSettingDialingMode, 1);
  // The 7 comes from RESPONSE(CONNECT,7). dial_number runs [SETUP] and then [DIAL], and the hyphen
  // in the number is gone from what the modem receives.
  EXPECT_EQ(dial_number("555-123"), 7);
  EXPECT_TRUE(dialer_state().in_call);
  modem_hangup();
  EXPECT_FALSE(dialer_state().in_call);
  modem_logoff();
  EXPECT_FALSE(dialer_state().open);
  // Stopped before the comparison, so that the transcript does not grow any more while it is read.
  modem.stop();
  EXPECT_EQ(modem.transcript(),
            "< ATZ\\r\n> ATZ\\r\\r\\nOK\\r\\n\n< ATDT555123\\r\n> ATDT555123\\r\\r\\nCONNECT\\r\\n\n< +++\n> \\r\\nOK\\r\\n\n< ATH\\r\n"
            "> ATH\\r\\r\\nOK\\r\\n\n")
      << modem.transcript();
}

// Escape while the number is dialed at once gives the dialing up, and the
// hang-up and log-off after it still run: the modem, whose dial the "+++"
// broke off, is hung up and reset.
TEST_F(DialerModem, EscapeGivesUpTheDialingAndTheLineIsStillHungUp) {
  SimModem modem("dial * no-answer 60000\nguard 0\n");
  ASSERT_FALSE(modem.device().empty());
  use(modem);
  // Escape is pressed once, when the number has gone to the modem.
  static SimModem* dialing = nullptr;
  // The hook is a plain function pointer, so its lambda cannot capture and reaches the modem and
  // the flag through statics. Statics outlive a run of the test, so both are set again just below.
  static bool pressed = false;
  dialing = &modem;
  pressed = false;
  // Keeps the hook found here and puts it back when the test is left, also by a failed ASSERT.
  // Being declared after the modem it is destroyed first, so the hook never outlives the modem it
  // asks.
  struct Escape {
    bool (*kept)() = dialer_state().hooks.escape_waiting;
    ~Escape() { dialer_state().hooks.escape_waiting = kept; }
  } escape;
  dialer_state().hooks.escape_waiting = [] {
    // True just once, and only after the dial command has been sent. A key that stayed pressed
    // would also reach the hang-up and the log-off, which have to run to their end.
    if (pressed || dialing->sent().find("ATDT") == std::string::npos) return false;
    return pressed = true;
  };
  script("T.DIA", "[SETUP]\nEXPECT(1,0,\"ATZ\\r\",OK)\n[DIAL]\nDIAL(\"ATDT\",\"\\r\")\nWAITFOR(CONNECT,30,1)\n"
                  "[HANGUP]\nSEND(\"+++\")\nEXPECT(1,0,\"ATH\\r\",OK)\n[LOGOFF]\nEXPECT(1,0,\"ATZ\\r\",OK)\n");
  setting(kSettingDial, "1,96%T.DIA");
  set_setting_number(kLayerInstall, kSettingDialingMode, 2);
  EXPECT_EQ(dial_number("555"), kDialAbandoned);
  modem_hangup();
  modem_logoff();
  EXPECT_FALSE(dialer_state().open);
  modem.stop();
  // In order: the reset of [SETUP], the dialing, the two commands of [HANGUP] and the reset of
  // [LOGOFF]. Giving up the dialing must not drop any of the last three.
  EXPECT_EQ(modem.sent(), "ATZ\\rATDT555\\r+++ATH\\rATZ\\r") << modem.transcript();
}

TEST_F(DialerModem, AnEchoThatRepeatsEndsAtTheDeadline) {
  SimModem modem("fault repeat-echo 0\n");
  use(modem);
  ASSERT_TRUE(modem_open("1,96"));
  std::string got = "AT\r";
  modem_send(got);
  int64_t start = monotonic_ms();
  modem_receive(300, kLineEndScript, got);
  // The wait is 300 ms; the limit is ten times that, so a slow machine does not fail the test
  // while an endless receive does.
  EXPECT_LT(monotonic_ms() - start, 3000);  // the deadline holds: no receive for ever
  modem_close();
}

TEST_F(DialerModem, AfterFailedTriesTheActionApplies) {
  SimModem modem("");
  use(modem);
  ASSERT_TRUE(modem_open("1,96"));
  struct Case {
    const char* action;
    int result;
    bool disabled;
  };
  // The modem answers OK and never NOPE, so both tries fail. Action 0 goes on to the next command,
  // where RESPONSE finds the OK and gives 9. Action 1 ends the section with 0, and action 3 also
  // disables the dialer.
  for (const Case& c : {Case{"0", 9, false}, Case{"1", 0, false}, Case{"3", 0, true}}) {
    dialer_state().disabled = false;
    script("F.DIA", std::string("[DIAL]\nEXPECT(2,") + c.action + ",\"AT\\r\",NOPE)\nRESPONSE(OK,9)\n");
    EXPECT_EQ(dial_section("F.DIA", "1", 2), c.result) << c.action;
    EXPECT_EQ(dialer_state().disabled, c.disabled) << c.action;
  }
  // Run again without end: given up after the cap, with a message.
  g_told.clear();
  // Action 2 starts the section afresh, and as NOPE never comes this would go on without end.
  script("F.DIA", "[DIAL]\nEXPECT(1,2,\"AT\\r\",NOPE)\n");
  EXPECT_EQ(dial_section("F.DIA", "1", 2), 0);
  ASSERT_FALSE(g_told.empty());
  EXPECT_NE(g_told.back().find("was run 20 times"), std::string::npos) << g_told.back();
  modem_close();
}

TEST_F(DialerModem, ExpectationsMatchTheBeginningOfTheExpectedText) {
  set_setting_number(kLayerInstall, kSettingDialingMode, 0);
  struct Case {
    const char* scenario;
    const char* answer;  // what the modem answers
    const char* expected;
    bool ok;
  };
  // The modem answers OK; a silent modem answers nothing.
  for (const Case& c : {Case{"", "OK", "OK", true}, Case{"", "OK", "OKAY", true}, Case{"", "OK", "O", false},
                        Case{"fault silence\n", "", "", true}, Case{"", "OK", "", false}}) {
    SimModem modem(c.scenario);
    use(modem);
    ASSERT_TRUE(modem_open("1,96"));
    // A match goes on to the response, which answers 9 for what was received.
    script("E.DIA", std::string("[DIAL]\nEXPECT(1,1,\"AT\\r\",\"") + c.expected + "\")\nRESPONSE(\"" + c.answer + "\",9)\n");
    // Action 1 ends the section with 0 on a mismatch, so a result of 9 proves that the expectation
    // was met.
    EXPECT_EQ(dial_section("E.DIA", "1", 2) == 9, c.ok) << c.expected << " / " << c.scenario;
    modem_close();
  }
}

TEST_F(DialerModem, SkipsGoForwardAndBack) {
  SimModem modem("");
  use(modem);
  ASSERT_TRUE(modem_open("1,96"));
  // Skips are counted from the command after the IF. OK matches and skips one, so RESPONSE(OK,5)
  // is passed over and the next gives 6.
  script("S.DIA", "[DIAL]\nEXPECT(1,0,\"AT\\r\",OK)\nIF(OK,1,,0)\nRESPONSE(OK,5)\nRESPONSE(OK,6)\n");
  EXPECT_EQ(dial_section("S.DIA", "1", 2), 6);
  // By the same count -1 leads back to the IF itself. Nothing ever changes its outcome, so the run
  // has to be stopped, with the script line named.
  script("B.DIA", "[DIAL]\nIF(x,0,,-1)\n");
  g_told.clear();
  EXPECT_EQ(dial_section("B.DIA", "1", 2), 0);
  ASSERT_FALSE(g_told.empty());
  EXPECT_NE(g_told.back().find("B.DIA line 2"), std::string::npos) << g_told.back();
  // Five commands on from the IF there is no command left: this is told and not taken as a normal
  // end.
  script("P.DIA", "[DIAL]\nIF(x,0,,5)\nSEND(a)\n");
  g_told.clear();
  dial_section("P.DIA", "1", 2);
  ASSERT_FALSE(g_told.empty());
  EXPECT_NE(g_told.back().find("past the end"), std::string::npos) << g_told.back();
  modem_close();
}

TEST_F(DialerModem, AScriptThatCallsItselfIsStopped) {
  // No modem is needed here, since CALL alone sends nothing to the port.
  script("C.DIA", "[DIAL]\nCALL(C.DIA)\n");
  EXPECT_EQ(dial_section("C.DIA", "1", 2), 0);
  ASSERT_FALSE(g_told.empty());
  EXPECT_NE(g_told.back().find("C.DIA line 2"), std::string::npos);
}

TEST_F(DialerModem, ANumberFromTheSampleThatHoldsCommandsIsNotSent) {
  SimModem modem("");
  use(modem);
  int refused = 0;
  static int* count = &refused;
  dialer_state().hooks.journal_refusal = [](uint32_t) { ++*count; };
  script("T.DIA", "[DIAL]\nDIAL(\"ATDT\",\"\\r\")\n");
  setting(kSettingDial, "1,96%T.DIA");
  set_setting_number(kLayerInstall, kSettingDialingMode, 1);
  dial_record("123;ATH|x", 42, '|');
  dial_number("123;+++ATH");
  EXPECT_EQ(refused, 1);
  // Only after the log-off is the transcript searched. The prefix must be missing too: a refused
  // number sends no part of the dial command.
  modem_logoff();
  modem.stop();
  EXPECT_EQ(modem.transcript().find("ATDT"), std::string::npos) << modem.transcript();
}

TEST_F(DialerModem, ADeviceThatGoesAwayEndsTheCall) {
  SimModem modem("fault close-after 1\n");
  use(modem);
  ASSERT_TRUE(modem_open("1,96"));
  std::string got = "AT\r";
  modem_send(got);
  // Received twice, so that the loss of the device may show in either call; it must end as a
  // closed port and a message.
  modem_receive(2000, kLineEndScript, got);
  modem_receive(2000, kLineEndScript, got);
  EXPECT_FALSE(dialer_state().open);
  ASSERT_FALSE(g_told.empty());
  EXPECT_NE(g_told.back().find("went away"), std::string::npos);
}

TEST_F(DialerModem, SimpleDialingSendsThePrefixAndTheNumber) {
  SimModem modem("");
  use(modem);
  setting(kSettingDial, "1,96|ATDT");
  set_setting_number(kLayerInstall, kSettingDialingMode, 1);
  // The number ends at the semicolon in this way of dialing: "(030) 555-12;34" is sent as 03055512
  // after the prefix, and the port is closed again.
  EXPECT_EQ(dial_number("(030) 555-12;34"), 0);
  EXPECT_FALSE(dialer_state().open);
  modem.stop();
  EXPECT_EQ(modem.sent(), "ATDT03055512\\r") << modem.transcript();
}

TEST_F(DialerModem, ADialSettingThatChoosesNoWayDialsNothing) {
  // In turn: nothing after the description, an unknown sign after it, a port out of range and a
  // speed that is no number. Each gives exactly one message.
  for (const char* bad : {"1,96", "1,96#X.DIA", "12,96%X.DIA", "1,fast%X.DIA"}) {
    g_told.clear();
    setting(kSettingDial, bad);
    set_setting_number(kLayerInstall, kSettingDialingMode, 1);
    EXPECT_EQ(dial_number("123"), 0) << bad;
    EXPECT_FALSE(dialer_state().open) << bad;
    EXPECT_EQ(g_told.size(), 1u) << bad;
  }
}

TEST_F(Dialer, ADialFileIsWrittenForAnotherDialer) {
  setting(kSettingDial, "D*70^CALL.TXT|FIRST|SECOND");
  set_setting_number(kLayerInstall, kSettingDialingMode, 1);
  EXPECT_EQ(dial_number("030 555;77"), 0);
  // The texts after the bars become lines ending in CR LF. The number follows with no line end,
  // cut at its semicolon, and then the "*70" that stood between D and ^.
  EXPECT_EQ(read_file(dial_data_file("CALL.TXT")), "FIRST\r\nSECOND\r\n030555*70");
  setting(kSettingDial, "D^../CALL.TXT|X");
  g_told.clear();
  dial_number("1");
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_NE(g_told[0].find("../CALL.TXT"), std::string::npos);
}

TEST_F(Dialer, OutsideProgramsGetEachValueAsOneArgument) {
  std::string out = dir.path() + "args.txt";
  // The shell takes the x as its own name ($0), so "$@" begins with the \N argument. printf writes
  // one line for each argument, so a value split at its blanks would show as extra lines.
  script("R.DIA", "[DIAL]\nRUN(sh,-c,\"printf '%s\\\\n' \\\"$@\\\" > " + out + "\",x,\\N,\\j,\\s)\n");
  dial_record("Smith; rm -rf x|2|3", 12, '|');
  dial_section("R.DIA", "1", 2);
  EXPECT_EQ(read_file(out), "Smith; rm -rf x\nDEMO\n0\n");
  // Removed so that the empty read below proves the program was not run a second time; the old
  // output would hide that.
  std::remove(out.c_str());
  // A value with a leading '-' would be read by the program as an option, so the run is refused
  // with a message.
  dial_record("-rf|2", 12, '|');
  dial_section("R.DIA", "1", 2);
  EXPECT_EQ(read_file(out), "");
  ASSERT_FALSE(g_told.empty());
  EXPECT_NE(g_told.back().find("begins with '-'"), std::string::npos) << g_told.back();
}

// ---- What a pseudo-terminal cannot show ----

struct FakePort final : SerialPort {
  std::deque<char> in;
  int queue = 0;
  bool drains = true;
  std::vector<std::pair<int, bool>> lines;
  std::string sent;
  int waiting() override { return static_cast<int>(in.size()); }
  int unsent() override { return drains ? 0 : queue; }
  bool wait_input(int ms) override {
    // With no descriptors poll only sleeps for the time given. It keeps callers that wait for a
    // deadline from spinning, and nothing can arrive meanwhile.
    if (in.empty()) poll(nullptr, 0, ms);
    return !in.empty();
  }
  int read_some(char* b, int n) override {
    int k = 0;
    for (; k < n && !in.empty(); ++k) b[k] = in.front(), in.pop_front();
    return k;
  }
  int write(std::string_view bytes) override {
    sent += bytes;
    // The queue only grows; unsent() reports it when drains is false and gives 0 otherwise.
    queue += static_cast<int>(bytes.size());
    if (!bytes.empty() && bytes.back() == '\r')
      for (char c : std::string_view("\r\nOK\r\n")) in.push_back(c);  // a modem that answers at once
    return static_cast<int>(bytes.size());
  }
  void flush_input() override { in.clear(); }
  bool set_line(SerialLine l, bool on) override {
    lines.emplace_back(l, on);
    return true;
  }
};

// Points at the port made last but does not own it: the dialer does, so use it only while the port
// is open.
FakePort* g_fake = nullptr;
std::unique_ptr<SerialPort> fake_open(const SerialSetup&, std::string&) {
  auto p = std::make_unique<FakePort>();
  g_fake = p.get();
  return p;
}

// Voice messages: a recording from the port into today's voice file, its
// header block, and playing it back; a damaged header and blocks past the
// end are refused.
TEST_F(Dialer, VoiceMessagesAreRecordedAndPlayedBack) {
  dialer_state().hooks.open_port = fake_open;
  static bool* done = nullptr;
  bool finished = false;
  done = &finished;
  // Presses x once, as soon as the waiting sound has been read, which ends the recording. Later
  // calls give 0, no key, until finished is set back.
  dialer_state().hooks.key_read = [] { return g_fake && g_fake->in.empty() && !*done ? (*done = true, 'x') : 0; };
  setting(kSettingDial, "1,96:V.DIA");
  script("V.DIA", "[RECORD]\nRECORD(AUTO)\n[PLAY]\nPLAY(AUTO)\n");
  ASSERT_TRUE(modem_open("1,96"));
  g_fake->in.assign(2500, 'v');
  int key = 0;
  std::string sound = dial_action(key, 1, "");
  EXPECT_EQ(key, 'x');
  std::string file = vox_file_name();
  EXPECT_EQ(sound, "SOUND(0/3)FILE(" + file.substr(file.rfind('/') + 1) + ")");
  std::string bytes = read_file(file);
  // 2500 bytes of sound need three blocks of 1024, and the header takes one more: 4 * 1024 = 4096.
  // The 3 in SOUND(0/3) and in the header counts the sound blocks alone.
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_EQ(bytes.substr(0, 8), "JOB:DEMO");
  EXPECT_EQ(bytes.substr(19, 2), "3 ");
  EXPECT_EQ(bytes.substr(1024, 2500), std::string(2500, 'v'));

  g_fake->sent.clear();
  EXPECT_EQ(dial_action(key, 2, sound), "");
  EXPECT_EQ(key, '\r');
  // Whole blocks are played, so what is sent includes the filling after the 2500 recorded bytes.
  EXPECT_EQ(g_fake->sent, bytes.substr(1024));

  // The first text asks for nine blocks of a file that has three, the second for a file outside
  // the job folder.
  for (std::string bad : {std::string("SOUND(0/9)") + sound.substr(sound.find("FILE(")), std::string("SOUND(0/3)FILE(../x)")}) {
    g_fake->sent.clear();
    g_told.clear();
    dial_action(key, 2, bad);
    EXPECT_EQ(g_fake->sent, "") << bad;
    EXPECT_EQ(g_told.size(), 1u) << bad;
  }
  // A recording into a file the script names is the script's own: no
  // long text names it.
  script("V.DIA", "[RECORD]\nRECORD(MSG.VOX)\n[PLAY]\nPLAY(AUTO)\n");
  finished = false;
  g_fake->in.assign(100, 'w');
  EXPECT_EQ(dial_action(key, 1, ""), "");
  EXPECT_EQ(read_file(dial_data_file("MSG.VOX")).substr(1024, 100), std::string(100, 'w'));

  // "garbage" is as long as the seven bytes it replaces, so the size and the sound stay right and
  // only the header's beginning is wrong.
  write_file(file, "garbage" + bytes.substr(7));
  g_told.clear();
  dial_action(key, 2, sound);
  EXPECT_EQ(g_fake->sent, "");
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_NE(g_told[0].find("no sound header"), std::string::npos) << g_told[0];
}

TEST_F(Dialer, TheSearchSectionGivesTheNextRecordsText) {
  dialer_state().hooks.open_port = fake_open;
  setting(kSettingDial, "1,96%Q.DIA");
  // RESPONSE(RESPONSE) gives back the received text itself, here the OK of the fake modem. A
  // section without commands gives an empty text.
  script("Q.DIA", "[SEARCH]\nSEND(\"AT\\r\")\nRECEIVE(1)\nRESPONSE(RESPONSE)\n");
  EXPECT_EQ(dial_script_search(), "OK");
  script("Q.DIA", "[SEARCH]\n");
  EXPECT_EQ(dial_script_search(), "");
}

TEST_F(Dialer, LineControlsAndAQueueThatDoesNotDrain) {
  dialer_state().hooks.open_port = fake_open;
  ASSERT_TRUE(modem_open("1,96"));
  script("L.DIA", "[DIAL]\nLINE(DTR,ON)\nLINE(rts,off)\nLINE(BREAK)\nLINE(NONE,ON)\n");
  dial_section("L.DIA", "1", 2);
  // Names and states are read in any case, BREAK without a state arrives as false, and NONE does
  // not reach the port.
  EXPECT_EQ(g_fake->lines, (std::vector<std::pair<int, bool>>{{kLineDtr, true}, {kLineRts, false}, {kLineBreak, false}}));
  // From here the four bytes of "ATZ\r" stay in the queue. Closing must give up waiting for them,
  // tell it, and still close the port.
  g_fake->drains = false;
  modem_send("ATZ\r");
  modem_close();
  EXPECT_FALSE(dialer_state().open);
  ASSERT_FALSE(g_told.empty());
  EXPECT_EQ(g_told.back(), "CLOSE MODEM: Can't empty transmit buffer");
}

TEST_F(Dialer, TheModemCommandIsMaskedInTheTrace) {
  dialer_state().hooks.open_port = fake_open;
  setting(kSettingDial, "1,96|ATDT");
  setting(kSettingModemCommand, "4711SECRET");
  set_setting_number(kLayerInstall, kSettingDialingMode, 1);
  rt_config().trace_level = 21;
  dial_number("0301234");
  EXPECT_NE(g_out.find("TX:(7)0301234"), std::string::npos) << g_out;
  EXPECT_EQ(g_out.find("4711SECRET"), std::string::npos) << g_out;
  // The length is still traced, 10 for "4711SECRET", but its text is replaced by stars; the dialed
  // number above stays readable.
  EXPECT_NE(g_out.find("TX:(10)****"), std::string::npos) << g_out;
}

}  // namespace
}  // namespace zq::test
