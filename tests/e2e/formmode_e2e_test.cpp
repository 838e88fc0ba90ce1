// A form interviewed under tmux at 80 x 25 as a new user would: a
// questionnaire of the test's own in the demo job, whose first question's
// text holds the fields of the three after it. The form is answered with a
// special answer, a jump inside the form that passes a field over, and a
// question typed twice whose mismatch is caught; the case data file then
// holds what was typed. A second trial asks a form inside a loop with a
// group line, and reads the question log back. A third form takes an open
// text longer than its place in its own window with a comment, a date
// after today kept after its question, and several codes from the list of
// codes, one with a comment; its screens are golden
// (tests/e2e/screens/form_texts.screen, ZQ_GOLDEN_UPDATE=1 writes it
// afresh).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "casedata/qdt/qdt.h"
#include "interview/qlog/qlog.h"
#include "tests/support/installation_scope.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/tmux_screens.h"

namespace zq {
namespace {

using test::TempDir;
using test::Tmux;
using test::expect_golden;
using test::settled;

constexpr const char* kSpec =
    "* A form of four questions, then one asked on its own.\n"
    "L  0                 1/5\n"
    "Q  1                 Internet. Uses the internet\n"
    "/Do you use the internet at home?\n"
    "/  Do you read the news online? ^E\n"
    "/  Which devices do you use? ^E\n"
    "/  How often do you go online? ^E\n"
    "C  1                 Yes\n"
    "C  2                 No;J5\n"
    "Q  2                 News\n"
    "/Do you read the news online?\n"
    "C  1                 Yes\n"
    "C  2                 No;J4\n"
    "Q  3M                Devices\n"
    "/Which devices do you use?\n"
    "C  1                 Phone\n"
    "C  2                 Laptop;C\n"
    "C  3                 None;E\n"
    "Q  4V                Often\n"
    "/How often do you go online?\n"
    "C  1                 Daily\n"
    "C  2                 Weekly\n"
    "C  3                 Less\n"
    "Q  5                 Trust\n"
    "/How much do you trust the media?\n"
    "C  1                 A lot\n"
    "C  2                 Some\n";

// The stored answers of a case: codes as typed, a special answer as "S"
// and its number, a question passed over as "_", "|" between a loop's
// iterations.
std::string stored(QdtHandle& h, int32_t n, int count) {
  std::vector<std::string> a;
  h.current_case = n;
  if (qdt_read_case(h, 0, count, a) < 0) return "(none)";
  std::string out;
  for (size_t i = 1; i < a.size(); ++i) {
    std::string v = a[i], shown;
    if (!v.empty() && static_cast<uint8_t>(v.back()) == code_chars().end) v.pop_back();
    for (char c : v) {
      int special = static_cast<uint8_t>(c) - code_chars().special_base;
      if (static_cast<uint8_t>(c) == code_chars().blank) shown += '_';
      else if (is_loop_field_char(static_cast<uint8_t>(c))) shown += '|';
      else if (special >= 0 && special < 9) shown += "S" + std::to_string(special + 1);
      else shown += c;
    }
    out += (i > 1 ? " " : "") + (shown.empty() ? std::string("-") : shown);
  }
  return out;
}

// Types keys and waits for a text: the screen that shows it.
std::string step(Tmux& t, const std::string& keys, const std::string& text) {
  if (!keys.empty()) t.keys(keys);
  std::string screen = t.wait_for(text);
  EXPECT_NE(screen.find(text), std::string::npos) << keys << " -> " << text << "\n" << screen;
  return screen;
}

// The demo job with a questionnaire of the test's own, compiled; the
// program under tmux, the first case begun until its screen shows a text;
// finish() ends the case and the program and gives the stored answers.
class FormModeE2E : public ::testing::Test {
 protected:
  TempDir dir;
  std::optional<Tmux> t;
  std::string begin(const char* spec, const std::string& text) {
    dir.copy_demo();
    std::ofstream(dir.path() + "DEMO.SPC") << spec;
    std::string zq = std::string(ZQ_BINARY) + " P " + dir.path();
    test::run_shell(zq + " MENU:COMPILE.CMD </dev/null >/dev/null 2>&1");
    t.emplace(zq);
    step(*t, "", "Survey Research");
    step(*t, "i i", "Case number");
    return step(*t, "1 Enter", text);
  }
  std::string finish(int count) {
    t->keys("Enter");
    std::string screen = t->wait_gone("Case number");
    EXPECT_EQ(screen.find("Case number"), std::string::npos) << screen;
    // Esc closes the Interview menu, Esc again asks to leave, Y and Enter say yes.
    t->keys("Escape Escape");
    step(*t, "", "End the program?");
    step(*t, "y Enter", "EXITED 0");
    test::InstallationScope in(dir.path());
    QdtHandle h;
    if (qdt_open_file(h, dir.path() + "DEMO.QDT", 0) != 1) return "(no case data file)";
    std::string out = stored(h, 1, count);
    qdt_close(h);
    return out;
  }
};

TEST_F(FormModeE2E, AFormWithASpecialAnswerAJumpAndDoubleEntry) {
  std::string screen = begin(kSpec, "How often do you go online?");
  EXPECT_NE(screen.find("Interview form"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Do you read the news online?  [      ]  1 Yes  2 No"), std::string::npos) << screen;
  // A special answer: its text stands in the field.
  screen = step(*t, "'!'", "Refused");
  EXPECT_NE(screen.find("Do you use the internet at home? >[Refused]"), std::string::npos) << screen;
  // No news online: the jump passes the devices over to the last field.
  screen = step(*t, "Enter 2 Enter", "Jumped to question 4.");
  EXPECT_NE(screen.find("Which devices do you use?  [      ]"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("1 Phone"), std::string::npos) << screen;
  // Double entry: 1, then 2 (a mismatch, kept instead), then 2 again.
  step(*t, "1 Enter", "Enter the answer again.");
  step(*t, "2 Enter 2 Enter", "How much do you trust the media?");
  step(*t, "1 Enter", "Case number");
  EXPECT_EQ(finish(5), "S2 2 _ 2 1");
}

// The column and row, from 0, just after a text on the screen.
std::string place_after(const std::string& screen, const std::string& text) {
  test::PanePlace at = test::pane_place(screen, text);
  if (at.row < 0) return "(not on the screen)";
  return std::to_string(at.col + test::pane_columns(text)) + "," + std::to_string(at.row);
}

TEST_F(FormModeE2E, TheCursorStandsWhereTheFieldIsTyped) {
  std::string screen = begin(kSpec, "How often do you go online?");
  // In the first field, at its start; after a code, behind it.
  EXPECT_EQ(t->cursor(), place_after(screen, "home? >[")) << screen;
  screen = step(*t, "1", "home? >[1");
  EXPECT_EQ(t->cursor(), place_after(screen, "home? >[1")) << screen;
  // The next field, at its start.
  screen = step(*t, "Enter", "online? >[");
  EXPECT_EQ(t->cursor(), place_after(screen, "online? >[")) << screen;
  step(*t, "2 Enter 2 Enter 2 Enter", "How much do you trust the media?");
  step(*t, "1 Enter", "Case number");
  EXPECT_EQ(finish(5), "1 2 _ 2 1");
}

TEST_F(FormModeE2E, AJumpLeftWithoutAChoiceBringsTheFormBackAsItWas) {
  begin(kSpec, "How often do you go online?");
  step(*t, "1 Enter", "online? >[");
  step(*t, "1 Enter", "use? >[");
  // Back on the first field, the jump key; its list left with Esc.
  step(*t, "Up Up", "home? >[1 ");
  step(*t, "F5", "Questions");
  t->keys("Escape");
  std::string screen = t->wait_gone("Questions");
  EXPECT_NE(screen.find("home? >[1     ]"), std::string::npos) << screen;
  EXPECT_NE(screen.find("online?  [1     ]"), std::string::npos) << screen;
  step(*t, "Enter Enter", "use? >[");
  step(*t, "1 Enter 1 Enter 1 Enter", "How much do you trust the media?");
  step(*t, "1 Enter", "Case number");
  EXPECT_EQ(finish(5), "1 1 1 1 1");
}

// Two fields whose codes are too many for their rows.
constexpr const char* kWideSpec =
    "* A form of two questions with five long codes each, then one more.\n"
    "L  0                 1/3\n"
    "Q  1                 Service. Satisfaction with the service\n"
    "/How satisfied are you with the service?\n"
    "/  And with the price? ^E\n"
    "C  1                 Very satisfied\n"
    "C  2                 Fairly satisfied\n"
    "C  3                 Neither satisfied nor dissatisfied\n"
    "C  4                 Fairly dissatisfied\n"
    "C  5                 Very dissatisfied\n"
    "Q  2                 Price. Satisfaction with the price\n"
    "/And with the price?\n"
    "C  1                 Very satisfied\n"
    "C  2                 Fairly satisfied\n"
    "C  3                 Neither satisfied nor dissatisfied\n"
    "C  4                 Fairly dissatisfied\n"
    "C  5                 Very dissatisfied\n"
    "Q  3                 Again. Use it again\n"
    "/Will you use the service again?\n"
    "C  1                 Yes\n"
    "C  2                 No\n";

TEST_F(FormModeE2E, CodesTooWideForTheirRowGoOnTheRowsBelow) {
  std::string screen = begin(kWideSpec, "And with the price?");
  // Every code whole, on the rows under its field: none cut at the edge.
  EXPECT_NE(screen.find("service? >[      ]  1 Very satisfied      "), std::string::npos) << screen;
  EXPECT_NE(screen.find("\n│    2 Fairly satisfied  3 Neither satisfied nor dissatisfied  "), std::string::npos) << screen;
  EXPECT_NE(screen.find("\n│    4 Fairly dissatisfied  5 Very dissatisfied  "), std::string::npos) << screen;
  EXPECT_NE(screen.find("price?  [      ]  1 Very satisfied  2 Fairly satisfied  "), std::string::npos) << screen;
  EXPECT_NE(screen.find("\n│" + std::string(31, ' ') + "  4 Fairly dissatisfied  5 Very dissatisfied"), std::string::npos)
      << screen;
  step(*t, "1 Enter", "price? >[");
  step(*t, "5 Enter", "Will you use the service again?");
  step(*t, "1 Enter", "Case number");
  EXPECT_EQ(finish(3), "1 5 1");
}

// A form in a loop, with a group line: questions 2 and 3 are asked only
// when question 1 is Yes; questions 1 to 4 repeat while question 4 is Yes.
constexpr const char* kLoopSpec =
    "* A form asked once for each person, then one question on its own.\n"
    "L  0                 1/5\n"
    "R  1   4             4(1)\n"
    "Q  1S                Internet. Uses the internet\n"
    "/Do you use the internet at home?\n"
    "/  Do you read the news online? ^E\n"
    "/  Do you watch films online? ^E\n"
    "C  1                 Yes\n"
    "C  2                 No\n"
    "G                    2/3=1(1)\n"
    "Q  2                 News\n"
    "/Do you read the news online?\n"
    "C  1                 Yes\n"
    "C  2                 No\n"
    "Q  3                 Films\n"
    "/Do you watch films online?\n"
    "C  1                 Yes\n"
    "C  2                 No\n"
    "Q  4                 More. Another person\n"
    "/Is there another person at home?\n"
    "C  1                 Yes\n"
    "C  2                 No\n"
    "Q  5                 Trust\n"
    "/How much do you trust the media?\n"
    "C  1                 A lot\n"
    "C  2                 Some\n";

// The questions of the station's question log, in order.
std::vector<int> logged(const std::string& dir) {
  std::vector<int> out;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir)) {
    std::string name = f.path().filename().string();
    if (name.size() < 5 || name.substr(0, 2) != "ZQ" || name.substr(name.size() - 4) != ".QLG") continue;
    std::vector<uint16_t> words;
    bool cut = true;
    if (!qlog_read(f.path().string(), words)) continue;
    for (const QlogEntry& e : qlog_decode(words, cut)) out.push_back(e.question);
  }
  return out;
}

TEST_F(FormModeE2E, AFormInALoopWithAGroupLine) {
  std::string screen = begin(kLoopSpec, "Do you watch films online?");
  EXPECT_NE(screen.find("Interview form"), std::string::npos) << screen;
  // The first person: Yes, so the group's fields are asked.
  step(*t, "1 Enter", "Do you read the news online? >[");
  step(*t, "1 Enter", "Do you watch films online? >[");
  step(*t, "2 Enter", "Is there another person at home?");
  // The second person: the form again, its fields empty; No passes the
  // group's fields over and ends the form.
  screen = step(*t, "1 Enter", "Interview form");
  EXPECT_NE(screen.find("Do you read the news online?  [      ]"), std::string::npos) << screen;
  step(*t, "2 Enter", "Is there another person at home?");
  step(*t, "2 Enter", "How much do you trust the media?");
  step(*t, "1 Enter", "Case number");
  EXPECT_EQ(finish(5), "1|2 1|_ 2|_ 1|2 1");
  // Each field's question logged as it was entered, once.
  EXPECT_EQ(logged(dir.path()), (std::vector<int>{1, 2, 3, 4, 1, 4, 5}));
}

constexpr const char* kTripSpec =
    "* A form of an open text, a date and several codes, then one question.\n"
    "L  0                 1/5\n"
    "Q  1                 Trip. Travels\n"
    "/Did you travel this year?\n"
    "/  Where did you go last? ^E\n"
    "/  When do you go next? ^E\n"
    "/  How did you travel? ^E\n"
    "C  1                 Yes\n"
    "C  2                 No\n"
    "Q  2U                Where\n"
    "/Where did you go last?\n"
    "V                    A60\n"
    "Q  3U                When\n"
    "/When do you go next?\n"
    "V                    D\n"
    "Q  4M                How\n"
    "/How did you travel?\n"
    "C  1                 Plane\n"
    "C  2                 Train;C\n"
    "C  3                 Car\n"
    "Q  5                 Again\n"
    "/Will you go there again?\n"
    "C  1                 Yes\n"
    "C  2                 No\n";

TEST_F(FormModeE2E, ALongTextACommentASoftFaultAndTheListOfCodes) {
  begin(kTripSpec, "How did you travel?");
  Tmux& pane = *t;
  std::string golden;
  auto shot = [&](const std::string& title, const std::vector<std::string>& texts) {
    golden += "== " + title + "\n" + settled(pane, texts);
  };
  // The open text of 60 characters: its window on the lookup key.
  step(pane, "1 Enter Lisbon", "Lisbon___");
  pane.keys("F4 ', Portugal'");
  shot("the long text in its window", {"Long answer:", "Lisbon, Portugal"});
  // The dialer's key waits for telephone interviewing.
  pane.keys("M-i");
  shot("the dialer's key", {"only when interviewing by", "Lisbon, Portugal"});
  pane.keys("Enter");
  pane.wait_gone("only when interviewing by");
  pane.keys("Escape");
  step(pane, "", "[Lisbon, Portugal__");
  // Its comment, in the comment window.
  pane.keys("M-e");
  step(pane, "", "Comment:");
  pane.keys("'with friends' Escape");
  step(pane, "", "(with friends)");
  // A date after today: changed first, then kept.
  pane.keys("01012099 Enter");
  shot("a date after today", {"lies after today", "Keep", "Change", "(with friends)"});
  pane.keys("Right Enter");
  step(pane, "", "The date 01/01/2099 lies after today.");
  pane.keys("Enter");
  step(pane, "", "Keep the answer");
  pane.keys("Enter");
  step(pane, "", ">[      ]  1 Plane");
  // Several codes from the list, the second with a comment.
  pane.keys("F4 Space Down Space");
  step(pane, "", "Comment:");
  pane.keys("'night train' Escape");
  shot("the list of codes, one with a comment", {"1 Plane", "2 Train \u221a", "3 Car"});
  pane.keys("Enter");
  step(pane, "", "Will you go there again?");
  // The case is written when it ends: the next case is offered.
  step(pane, "1 Enter", "Case number");
  expect_golden("form_texts", golden);
  test::InstallationScope in(dir.path());
  QdtHandle h;
  ASSERT_EQ(qdt_open_file(h, dir.path() + "DEMO.QDT", 0), 1);
  EXPECT_EQ(stored(h, 1, 5), "1 Lisbon, Portugal\"with friends\" 01/01/2099 1,2\"night train\" 1");
  qdt_close(h);
}

}  // namespace
}  // namespace zq
