// Forms in a real interview: a questionnaire compiled from its lines, whose
// first question's text makes fields of the three after it, interviewed by
// the keyboard driver without a terminal (lines of input, the printed form
// read back): the answers the walker stores, the jump followed inside the
// form, special answers, comments, double entry, and bad input.
#include "interview/input/form_driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interview/engine/load.h"
#include "interview/engine/script.h"
#include "interview/engine/state.h"
#include "interview/engine/walker.h"
#include "interview/input/answer_input.h"
#include "interview/qlog/qlog.h"
#include "runtime/core/rtconfig.h"
#include "runtime/core/output.h"
#include "tests/spec/compile_fixture.h"

namespace zq::test {
namespace {

std::string g_printed;
std::string g_typed;
size_t g_at = 0;

void print(std::string_view s) { g_printed += s; }
int key() { return g_at < g_typed.size() ? static_cast<unsigned char>(g_typed[g_at++]) : -1; }

// Question 1's text holds the form: fields for questions 2, 3 and 4. Its
// code 2 jumps to question 4; question 3 takes several codes (2 with a
// comment, 3 alone); question 4 is typed twice.
std::vector<std::string> media(const std::string& extra = {}, const std::vector<std::string>& after_1 = {},
                               const char* letters_1 = "") {
  std::vector<std::string> lines = {
      q_line(1, letters_1, "Media. Media at home"), "/Do you use the internet at home?",
      "/Do you read the news online? ^E", "/Which devices do you use? ^E", "/How often do you go online? ^E" + extra,
      c_line(1, "Yes"), c_line(2, "No;J4")};
  lines.insert(lines.end(), after_1.begin(), after_1.end());
  std::vector<std::string> rest = {
          q_line(2, "", "News"), "/Do you read the news online?", c_line(1, "Yes"), c_line(2, "No"),
          q_line(3, "M", "Devices"), "/Which devices do you use?", c_line(1, "Phone"), c_line(2, "Laptop;C"),
          c_line(3, "None;E"),
          q_line(4, "V", "Often"), "/How often do you go online?", c_line(1, "Daily"), c_line(2, "Weekly"),
          c_line(3, "Less"),
          q_line(5, "", "Trust"), "/How much do you trust the media?", c_line(1, "A lot"), c_line(2, "Some"),
          c_line(3, "Not at all")};
  lines.insert(lines.end(), rest.begin(), rest.end());
  return lines;
}

// The input on the standard input itself, for a test whose interview asks
// questions of the plain forms, which read their answers there.
struct StdinFrom {
  int saved = -1;
  explicit StdinFrom(const std::string& text) {
    int p[2];
    if (pipe(p) != 0) return;
    EXPECT_EQ(write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(p[1]);
    saved = dup(0);
    dup2(p[0], 0);
    close(p[0]);
    output_hooks().read_key = nullptr;
  }
  ~StdinFrom() {
    dup2(saved, 0);
    close(saved);
    output_hooks().read_key = key;
  }
};

// Question 1's form holds an open text of 60 characters (2) and a date
// (3); question 5, a date too, is asked on its own.
std::vector<std::string> trips() {
  return {q_line(1, "", "Trip. Travels"), "/Did you travel this year?", "/Where did you go last? ^E",
          "/When do you go next? ^E", c_line(1, "Yes"), c_line(2, "No"),
          q_line(2, "U", "Where"), "/Where did you go last?", "V                    A60",
          q_line(3, "U", "When"), "/When do you go next?", "V                    D",
          q_line(4, "", "Again"), "/Will you go there again?", c_line(1, "Yes"), c_line(2, "No"),
          q_line(5, "U", "Back"), "/When will you be back?", "V                    D"};
}

class FormInterview : public Compile {
 protected:
  void SetUp() override {
    Compile::SetUp();
    output_hooks().write = print;
    output_hooks().read_key = key;
    g_printed.clear();
    form_driver_reset();
  }
  void TearDown() override {
    output_hooks().write = nullptr;
    output_hooks().read_key = nullptr;
    form_driver_reset();
    qlog_open(0);
    qlog_reset();
    Compile::TearDown();
  }
  // The stored answers of questions 1 to 5 after an interview of the input.
  std::string interview(const std::vector<std::string>& lines, const std::string& input) {
    EXPECT_EQ(compile(lines), 0) << testing::PrintToString(shown);
    EXPECT_EQ(faults(), std::vector<int>{});
    EXPECT_EQ(job_file_open(kKindVQ, 0, 0, "DEMO"), 1);
    g_typed = input;
    g_at = 0;
    KeyboardDriver driver;
    DriverScope scope(&driver);
    EXPECT_EQ(engine_questionnaire_open(), 0);
    engine_identity_take();
    engine_case_start();
    interview_case();
    const EngineState& e = engine_state();
    std::string out;
    for (size_t q = 1; q <= 5; ++q) {
      std::string a = q < e.q_answer.size() ? script_readable(e.q_answer[q]) : "?";
      out += (q > 1 ? " " : "") + (a.empty() ? std::string("-") : a);
    }
    engine_questionnaire_close();
    return out;
  }
  static bool printed(const std::string& text) { return g_printed.find(text) != std::string::npos; }
  // The questions of the station's question log, in the order logged.
  static std::vector<int> logged() {
    std::vector<uint16_t> words;
    EXPECT_TRUE(qlog_read(qlog_path(), words));
    bool cut = true;
    std::vector<int> out;
    for (const QlogEntry& e : qlog_decode(words, cut)) out.push_back(e.question);
    EXPECT_FALSE(cut);
    return out;
  }
};

TEST_F(FormInterview, AFormAnsweredStoresEachQuestionsAnswer) {
  EXPECT_EQ(interview(media(), "1\n2\n2\"at work\"\n3\n3\n1\n"), "1 2 2\"at work\" 3 1");
  // The form is printed once, with its fields in place.
  EXPECT_TRUE(printed("Do you read the news online?  [      ]  1 Yes  2 No")) << g_printed;
  EXPECT_TRUE(printed("Enter the answer again.")) << g_printed;
  // The fifth question is asked on its own.
  EXPECT_TRUE(printed("How much do you trust the media?")) << g_printed;
}

TEST_F(FormInterview, AJumpInsideTheFormPassesItsFieldsOver) {
  std::string stored = interview(media(), "2\n1\n1\n2\n");
  EXPECT_EQ(stored.substr(0, 2), "2 ");
  EXPECT_EQ(stored.substr(stored.size() - 4), " 1 2");
  EXPECT_TRUE(printed("Jumped to question 4.")) << g_printed;
  EXPECT_FALSE(printed("Question 2>")) << g_printed;
}

TEST_F(FormInterview, SpecialAnswersCommentsAndRefusals) {
  std::string stored = interview(media(), "?\nx\n!\"busy\"\n1,3\n1\n2\n1\n1\n3\n");
  EXPECT_TRUE(printed("That key is not taken here.")) << g_printed;
  EXPECT_TRUE(printed("Code 3 cannot be given with other codes.")) << g_printed;
  EXPECT_TRUE(printed("Enter the answer again.")) << g_printed;
  EXPECT_EQ(stored.substr(stored.size() - 6), " 1 1 3") << stored;
  EXPECT_EQ(special_answer_stored("?"), std::string(1, static_cast<char>(0xD0)));
}

TEST_F(FormInterview, AKeptSpecialAnswerIsShownByItsText) {
  // Refused with a comment in the form; backed up to, it is offered as
  // the interviewer typed it, never as its stored character.
  std::string stored = interview(media(), "1\n!\"busy\"\n1\n1\n1\n@back\n@back\n@back\n=\n=\n=\n2\n");
  EXPECT_TRUE(printed("(kept answer: Refused (busy); = takes it)")) << g_printed;
  EXPECT_EQ(g_printed.find("(kept answer: \xD1"), std::string::npos) << g_printed;
  EXPECT_EQ(stored.substr(stored.size() - 6), " 1 1 2") << stored;
}

TEST_F(FormInterview, AnInterviewKeyInALaterFieldKeepsTheAnswersBeforeIt) {
  // The end code typed in the third field: the case ends there, with the
  // answers of the first two.
  EXPECT_EQ(interview(media(), "1\n2\n@end1\n"), "1 2 - - -") << g_printed;
  EXPECT_EQ(walker_state().end_code, 1);
  // The jump key's list (which reads the standard input) left without a
  // choice: the third field's question is asked again, on its own.
  std::string stored;
  {
    StdinFrom in("1\n2\n@jump\n\n2\n2\n1\n");
    stored = interview(media(), "");
  }
  EXPECT_EQ(stored, "1 2 2 2 1") << g_printed;
  EXPECT_TRUE(printed("Question 3> @jump")) << g_printed;
  EXPECT_TRUE(printed("Question 3: Devices")) << g_printed;
  // Back one in the third field goes to the second's question.
  stored = interview(media(), "1\n2\n@back\n=\n3\n1\n1\n1\n");
  EXPECT_EQ(stored, "1 2 3 1 1") << g_printed;
  EXPECT_TRUE(printed("Question 2: News")) << g_printed;
}

TEST_F(FormInterview, AFormBackedOverOffersItsFieldsTheirKeptAnswers) {
  // The form answered; back one four times from question 5, to the form:
  // its fields hold the answers they were given, and Enter takes each.
  std::string stored = interview(media(), "1\n2\n2\n1\n1\n@back\n@back\n@back\n@back\n\n\n\n\n3\n");
  EXPECT_EQ(stored, "1 2 2 1 3") << g_printed;
  size_t again = g_printed.rfind("Do you use the internet at home? >[1     ]");
  ASSERT_NE(again, std::string::npos) << g_printed;
  EXPECT_NE(g_printed.find("Do you read the news online?  [2     ]", again), std::string::npos) << g_printed;
  EXPECT_NE(g_printed.find("How often do you go online?  [1     ]", again), std::string::npos) << g_printed;
}

TEST_F(FormInterview, AFieldForAQuestionNotInTheFormIsLeftOutAndSaid) {
  std::string stored = interview(media(" ^99"), "1\n1\n1\n1\n1\n2\n");
  EXPECT_TRUE(printed("Question 99 cannot be a field of this form")) << g_printed;
  EXPECT_EQ(stored, "1 1 1 1 2");
}

TEST_F(FormInterview, InputThatEndsInTheFormStopsTheInterview) {
  // The fields answered before the input ended keep their answers; the
  // interview stops at the first field without one.
  EXPECT_EQ(interview(media(), "1\n2\n"), "1 2 - - -");
  EXPECT_TRUE(walker_state().stopped);
  EXPECT_TRUE(printed("No more answers came at question 3")) << g_printed;
  EXPECT_EQ(interview(media(), ""), "- - - - -");
  EXPECT_TRUE(walker_state().stopped);
}

TEST_F(FormInterview, OpenTextsTakeCommentsAndSoftFaultsAreAsked) {
  StdinFrom in("1\n@note\nLisbon\"with friends\"\n01012099\nChange\n01012099\nKeep\n1\n02022099\nChange\n02022024\n");
  std::string stored = interview(trips(), "");
  EXPECT_EQ(stored, "1 Lisbon\"with friends\" 01/01/2099 1 02/02/2024") << g_printed;
  // The note is kept with a sample record: the form says so and goes on.
  EXPECT_TRUE(printed("edited only when interviewing by telephone")) << g_printed;
  // The form's field and the question on its own ask the same question.
  EXPECT_TRUE(printed("The date 01/01/2099 lies after today.")) << g_printed;
  EXPECT_TRUE(printed("The date 02/02/2099 lies after today.")) << g_printed;
  EXPECT_TRUE(printed("Keep / Change")) << g_printed;
}

TEST_F(FormInterview, InputThatEndsAtASoftFaultChangesTheAnswer) {
  StdinFrom in("1\nLisbon\n01012099\n");
  // The date is not kept; the fields answered before it are.
  EXPECT_EQ(interview(trips(), ""), "1 Lisbon - - -");
  EXPECT_TRUE(printed("The date 01/01/2099 lies after today.")) << g_printed;
  EXPECT_TRUE(walker_state().stopped);
}

// Each field's question is logged once, as the field is entered (a field
// passed over by a jump is not); the walker does not log them again when
// it takes their answers, and a question asked on its own is logged as
// ever.
TEST_F(FormInterview, TheQuestionLogHasEachFieldAsItIsEntered) {
  rt_config().station = 4;
  std::remove(qlog_path().c_str());
  ASSERT_TRUE(qlog_open(1));
  qlog_state().log_switch = kQlogNumber | kQlogScreen;
  EXPECT_EQ(interview(media(), "1\n2\n2\n3\n3\n1\n"), "1 2 2 3 1");
  EXPECT_EQ(logged(), (std::vector<int>{1, 2, 3, 4, 5}));
  std::vector<uint16_t> words;
  ASSERT_TRUE(qlog_read(qlog_path(), words));
  bool cut = true;
  std::vector<QlogEntry> entries = qlog_decode(words, cut);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[2].text, (std::vector<std::string>{"Which devices do you use?"}));
  std::remove(qlog_path().c_str());
  ASSERT_TRUE(qlog_open(1));
  EXPECT_EQ(interview(media(), "2\n1\n1\n2\n").substr(0, 2), "2 ");
  EXPECT_EQ(logged(), (std::vector<int>{1, 4, 5}));
}

// Question 1's group line: questions 3 and 4 are asked only when question
// 2's answer is 1. Otherwise their fields are passed over (the walker
// stores them as passed over) and the form ends; a group line whose text
// is only a condition names no question.
TEST_F(FormInterview, AGroupLinePassesItsQuestionsOverWhenItsConditionFails) {
  std::vector<std::string> group = {spec_line('G', {}, "3/4=2(1)")};
  EXPECT_EQ(interview(media({}, group), "1\n2\n3\n"), "1 2 _ _ 3");
  EXPECT_FALSE(printed("Question 3>")) << g_printed;
  EXPECT_TRUE(printed("How much do you trust the media?")) << g_printed;
  g_printed.clear();
  EXPECT_EQ(interview(media({}, group), "1\n1\n2\n1\n1\n3\n"), "1 1 2 1 3");
  EXPECT_TRUE(printed("Question 3>")) << g_printed;
  // The group's condition is judged on the form's answers as they stand:
  // a jump to a grouped field whose condition fails goes past it.
  g_printed.clear();
  std::vector<std::string> on_4 = {spec_line('G', {}, "4=2(1)")};
  EXPECT_EQ(interview(media({}, on_4), "2\n3\n").substr(0, 2), "2 ");
  EXPECT_FALSE(printed("Question 4>")) << g_printed;
  g_printed.clear();
  std::vector<std::string> condition_only = {spec_line('G', {}, "2(1)")};
  EXPECT_EQ(interview(media({}, condition_only), "1\n2\n1\n1\n1\n3\n"), "1 2 1 1 3");
}

// A loop holding the whole form asks the form in each iteration, each
// answer stored in its iteration; the next iteration's fields start empty
// (the answers of the iteration before are not offered as this one's).
TEST_F(FormInterview, AFormInsideALoopIsAskedInEachIteration) {
  std::vector<std::string> loop = {spec_line('R', {"1", "", "5"}, "5(1)")};
  std::vector<std::string> lines = media({}, {}, "S");
  lines.insert(lines.begin(), loop.begin(), loop.end());
  std::string stored = interview(lines, "1\n1\n1\n2\n2\n1\n1\n\n2\n2\n3\n3\n2\n");
  EXPECT_EQ(stored, "1A1 1A2 1A2 2A3 1A2") << g_printed;
  size_t second = g_printed.find("Do you use the internet at home?", g_printed.find("> 1"));
  ASSERT_NE(second, std::string::npos) << g_printed;
  std::string form = g_printed.substr(second);
  EXPECT_NE(form.find("Do you read the news online?  [      ]"), std::string::npos) << form;
  EXPECT_NE(form.find("Question 2> \n! Nothing was entered."), std::string::npos) << form;
}

// A loop that holds only some of the form's questions: the form is not
// shown, that is said, and the questions are asked one by one.
TEST_F(FormInterview, AFormALoopCutsThroughIsAskedQuestionByQuestion) {
  std::vector<std::string> lines = media();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == c_line(2, "No;J4")) lines[i] = c_line(2, "No");  // no jump into the loop
    if (lines[i].rfind("Q  3", 0) == 0) {
      lines[i] = q_line(3, "MS", "Devices");
      lines.insert(lines.begin() + static_cast<long>(i), spec_line('R', {"3", "", "4"}, "4(1)"));
      break;
    }
  }
  std::string stored = interview(lines, "1\n1\n1\n1\n2\n2\n3\n");
  EXPECT_TRUE(printed("The form of this question cannot be shown (the loop from question 3 to question 4 holds only "
                      "some of its questions)")) << g_printed;
  EXPECT_EQ(stored, "1 1 1A2 1A2 3") << g_printed;
}

// A form whose last field is a question further on (^4): the question
// between is not on the form, so the routing leaves the form there and
// the walker asks it on its own; the answer typed in the form for the
// question after it still waits for it.
TEST_F(FormInterview, AQuestionAskedBetweenTheFieldsKeepsTheAnswersAfterIt) {
  std::vector<std::string> lines = media();
  for (std::string& l : lines)
    if (l == "/How often do you go online? ^E") l = "/How often do you go online? ^4";
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "/Which devices do you use? ^E") lines.erase(lines.begin() + static_cast<long>(i));
  EXPECT_EQ(interview(lines, "1\n1\n2\n2\n1,2\n3\n"), "1 1 1,2 2 3");
  EXPECT_TRUE(printed("Question 3: Devices")) << g_printed;
  EXPECT_FALSE(printed("Question 4: Often")) << g_printed;
}

// What a form leaves waiting never reaches another case: the first case
// ends at the question asked between the form's fields, with question 5's
// answer still waiting; the next case jumps past the form to question 4,
// and question 5 is asked, not answered from the case before.
TEST_F(FormInterview, WhatAFormLeftWaitingStaysWithItsCase) {
  std::vector<std::string> lines = {
      q_line(1, "", "Start"), "/Shall we start?", c_line(1, "Yes"), c_line(2, "No;J4"),
      q_line(2, "", "Read"), "/Do you read? ^E", "/Do you write? ^5", c_line(1, "Yes"), c_line(2, "No"),
      q_line(3, "", "Papers"), "/Do you read papers?", c_line(1, "Yes"), c_line(2, "No"),
      q_line(4, "", "Books"), "/Do you read books?", c_line(1, "Yes"), c_line(2, "No"),
      q_line(5, "", "Write"), "/Do you write?", c_line(1, "Yes"), c_line(2, "No"),
      q_line(6, "", "End"), "/Thank you.", c_line(1, "Yes"), c_line(2, "No")};
  EXPECT_EQ(interview(lines, "1\n1\n1\n2\n@end1\n"), "1 1 1 - -") << g_printed;
  g_printed.clear();
  EXPECT_EQ(interview(lines, "2\n1\n1\n1\n"), "2 _ _ 1 1") << g_printed;
  EXPECT_TRUE(printed("Question 5: Write")) << g_printed;
}

}  // namespace
}  // namespace zq::test
