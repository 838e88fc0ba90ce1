// Form mode over a small questionnaire of its own: the input pictures, the
// interview keys, the fields tied to their questions and checked, special
// answers and comments, exclusive codes, double entry and the routing
// inside the form.
#include "interview/forms/form_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "casedata/answers/codechars.h"
#include "interview/engine/form_route.h"
#include "interview/engine/state.h"
#include "interview/input/code_list.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/input/keys.h"
#include "tests/shell/shell_fixture.h"
#include "shell/panels/form_hooks.h"

namespace zq {
namespace {

// Question 1 coded (codes 1 to 3); 2 several codes (1 to 4, 4 exclusive,
// 3 takes a comment); 3 a date; 4 coded, typed twice (double entry); 5
// open with a picture that has no class letter; 6 coded, lettered B and S.
// Code 3 of questions 1 and 6 jumps to question 4; 7 open text; 8 open
// text of 60 characters, longer than its place on the form.
uint16_t flags(int qn) {
  switch (qn) {
    case 2: return kQMulti;
    case 3: case 5: case 7: case 8: return kQOpen;
    case 4: return kQRepeatCheck;
    case 6: return kQBackMark | kQLoopLevel;
    default: return 0;
  }
}
int highest(int qn) { return qn == 1 || qn == 6 ? 3 : qn == 2 ? 4 : qn == 4 ? 2 : 0; }
std::string format(int qn) { return qn == 3 ? "D" : qn == 5 ? "!xyz!" : qn == 8 ? "A60" : ""; }
uint16_t attributes(int qn, int code) { return qn == 2 && code == 4 ? 0x01 : qn == 2 && code == 3 ? 0x20 : 0; }
std::string refusal(int qn, std::string_view a) {
  if (special_answer_index(a) >= 0 || !highest(qn)) return {};
  for (char ch : a)
    if (ch >= '0' && ch <= '9' && ch - '0' > highest(qn)) return "the code " + std::string(1, ch) + " is above the highest code";
  return {};
}
int route(const std::vector<int>& q, const std::vector<std::string>& a, int from) {
  int host = q[static_cast<size_t>(from)];
  if ((host == 1 || host == 6) && a[static_cast<size_t>(from)] == "3") {
    for (size_t k = 0; k < q.size(); ++k)
      if (q[k] == 4) return static_cast<int>(k);
  }
  return from + 1;
}
int accepted = 0;
bool accept_first() { return ++accepted, true; }
// The comment window: what it was given, and what it gives back.
std::string comment_seen, comment_typed;
bool comment_edit(std::string& text) {
  comment_seen = text;
  text = comment_typed;
  return !text.empty();
}
int notes = 0;
void note_edit() { ++notes; }
std::string station_flag() { return "Not when interviewing in person."; }
// A date in 2030 is a soft fault; the question keeps it when `keep` says so.
int asked = 0;
bool keep = false;
std::string soft_fault(int qn, std::string_view a) { return qn == 3 && a.ends_with("2030") ? "Late." : ""; }
bool keep_answer(const std::string& why) { return ++asked, why == "Late." && keep; }
// The long-text window: what it was given, and what it gives back.
std::string long_seen, long_typed;
size_t long_limit = 0;
// The list of codes gives its answer.
std::string listed;
bool code_list(int, std::string& answer) {
  answer = listed;
  return !listed.empty();
}
bool long_text_edit(std::string& text, size_t limit) {
  long_seen = text;
  long_limit = limit;
  text = long_typed;
  return true;
}

FormServices form_services() {
  FormServices s;
  s.refusal = refusal;
  s.route = route;
  s.flags = flags;
  s.format = format;
  s.highest_code = highest;
  s.code_attributes = attributes;
  s.accept_first = accept_first;
  s.comment_edit = comment_edit;
  s.note_edit = note_edit;
  s.station_flag = station_flag;
  s.soft_fault = soft_fault;
  s.keep_answer = keep_answer;
  s.long_text_edit = long_text_edit;
  s.code_list = code_list;
  s.specials = {{'?', "Don't know", false}, {'!', "Refused", true}};
  return s;
}

class FormMode : public ::testing::Test {
 protected:
  void SetUp() override { job_code_chars(0); }
  FormServices services() { return form_services(); }
  FormRun start(std::vector<int> q = {1, 2, 3, 4}, std::vector<std::string> v = {}) {
    return form_run_start(q, v, services());
  }
  static std::string sp(int i) { return std::string(1, special_answer_char(i)); }
};

TEST_F(FormMode, InputPicturesFromTheFormatText) {
  struct Case {
    const char* format;
    int date_order;
    const char* picture;
  } cases[] = {
      {"D", 0, "/D__/__/____"},     {"D", 2, "/D____/__/__"}, {"d", 0, "/d__/____"},  {"d", 2, "/d____/__"},
      {"S", 0, "/S__/__"},          {"5", 0, "N_____"},       {"5.2", 0, ".N_____.__"}, {"A8", 0, "A________"},
      {"!(+44) /N___!", 0, "(+44) /N___"}, {"B3'x'(y){z}CHILMNRTnt& ", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(form_picture(c.format, c.date_order), c.picture) << c.format;
  std::string prefix, mask;
  ASSERT_TRUE(form_picture_split("(+44) /N___", prefix, mask));
  EXPECT_EQ(prefix, "(+44) ");
  EXPECT_EQ(mask, "/N___");
  ASSERT_TRUE(form_picture_split("/D__/__/____", prefix, mask));
  EXPECT_EQ(prefix, "");
  EXPECT_EQ(mask, "/D__/__/____");
  EXPECT_FALSE(form_picture_split("xyz", prefix, mask));
}

TEST_F(FormMode, InterviewKeysAndTheItemsOfCodes) {
  struct Case {
    int key, code, supervised;
  } cases[] = {
      {kKeyBackMarked, 521, 521}, {kKeyForwardMarked, 528, 528}, {kKeyBackOne, 520, 520}, {kKeyEndCode1, 519, 0},
      {kKeyEndCode2, 522, 0},     {kKeyJump, 525, 525},          {kKeyEditAnswer, 523, 523}, {kKeyForward, 527, 527},
      {kKeyEndItem, 526, 526},    {kKeyEnter, 0, 0},             {kKeyStationFlag, 0, 0},    {kKeyInterviewNote, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(form_key(c.key), c.code) << c.key;
    EXPECT_EQ(form_key(c.key, true), c.supervised) << c.key;
  }
  std::string_view d = "S|Q5;Yes|R1;No|R2;Not known|R-9";
  EXPECT_EQ(tie_field_of_code(d, 1), 0);
  EXPECT_EQ(tie_field_of_code(d, 2), 1);
  EXPECT_EQ(tie_field_of_code(d, -9), 2);
  EXPECT_EQ(tie_field_of_code(d, 7), 3);
}

QuestionFieldFacts facts(bool several = false) {
  return {.codes = {{1, "Yes, every day of the week"}, {2, "No"}, {9, "Not known"}}, .several = several, .current = 7,
          .title = "News"};
}
std::string rewritten(std::string_view d, int column) { return form_question_field(d, column, facts(d[0] == 'P')); }

TEST_F(FormMode, QuestionBuiltDirectivesBecomeFieldsWithTheResponses) {
  struct Case {
    const char* directive;
    int column;
    bool several;
    const char* definition;
  } cases[] = {
      {"C|Q5,1,0,0,0;", 0, false, "S|Q5|D;Yes, every day of the week|R1;No|R2;Not known|R9"},
      {"C|Q5,3,0,0,0;", 0, true, "M|Q5;Yes, every day of the we|R1;No|R2;Not known|R9"},
      {"C|Q5,2,0,0,0;", 39, false, "S|Q5|D;Yes, every day of |R1;No|R2;Not known|R9"},
      {"P|Q-6,12,20,,,0;", 0, false, "p| |L12|C6|q7|W20;News;Yes, every day of the week|R1;No|R2;Not known|R9"},
      {"G|Q6,10,4;", 0, false, "G|L10|C6|q7;News;Yes, every day of the week|R1;No|R2;Not known|R9"},
      {"U; |:1|Q5", 0, false, ""},
      {"S|Q5;Yes|R1", 0, false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(form_question_field(c.directive, c.column, facts(c.several)), c.definition) << c.directive;
  // The panels rewrite the form's lines through the interview's hook.
  form_hooks().question_field = rewritten;
  EXPECT_EQ(form_question_fields("Read news? {C|Q5,3,0,0,0;} and {U; |:2|Q6}"),
            "Read news? {S|Q5;Yes, every day of th|R1;No|R2;Not known|R9} and {U; |:2|Q6}");
  form_hooks().question_field = nullptr;
  EXPECT_EQ(form_question_fields("{C|Q5,3,0,0,0;}"), "{C|Q5,3,0,0,0;}");
}

TEST_F(FormMode, AFormAnsweredFieldByField) {
  FormRun r = start({1, 2, 3, 5});
  EXPECT_EQ(form_run_line(r, "2"), kFormGoOn);
  EXPECT_EQ(r.cursor, 1);
  EXPECT_EQ(form_run_line(r, "1,3\"the ads\""), kFormGoOn);
  EXPECT_EQ(form_run_line(r, "15072024"), kFormGoOn);
  // An input picture with no class letter is said; the field takes text.
  EXPECT_NE(r.status.find("no class letter"), std::string::npos) << r.status;
  EXPECT_EQ(form_run_line(r, "zyx"), kFormFinished);
  EXPECT_EQ(r.fields[0].value, "2");
  EXPECT_EQ(r.fields[1].value, "1,3\"the ads\"");
  EXPECT_EQ(form_field_shown(r, 1), "1,3 (the ads)");
  EXPECT_EQ(r.fields[2].value, "15/07/2024");
  EXPECT_EQ(r.fields[3].value, "zyx");
}

// Two quotes typed empty after a code: taken without a comment, unless
// every comment must be written; then the comment is asked for, and a
// comment still left empty refuses the line.
TEST_F(FormMode, AnEmptyQuotedCommentIsAskedForWhereOneIsRequired) {
  struct Case {
    const char* what;
    bool required;
    const char* typed;  // what the comment question gives
    int result;
    bool asked;
    const char* value;
  } cases[] = {
      {"not required: no comment", false, "unused", kFormGoOn, false, "1,3"},
      {"required: asked, written", true, "the ads", kFormGoOn, true, "1,3\"the ads\""},
      {"required: asked, left empty", true, "", kFormRefused, true, ""},
  };
  for (const Case& c : cases) {
    FormServices s = services();
    s.comment_required = c.required;
    FormRun r = form_run_start({1, 2, 3, 5}, {}, s);
    ASSERT_EQ(form_run_line(r, "2"), kFormGoOn) << c.what;
    comment_seen = "(not asked)";
    comment_typed = c.typed;
    EXPECT_EQ(form_run_line(r, "1,3\"\""), c.result) << c.what;
    EXPECT_EQ(comment_seen != "(not asked)", c.asked) << c.what;
    EXPECT_EQ(r.fields[1].value, c.value) << c.what;
    if (c.result == kFormRefused) {
      EXPECT_EQ(r.cursor, 1) << c.what;
      EXPECT_EQ(r.status, "No comment was written.") << c.what;
    }
  }
}

TEST_F(FormMode, RefusalsKeepTheCursorOnTheField) {
  struct Case {
    const char* name;
    int field;
    const char* line;
    const char* status;
  } cases[] = {
      {"a key the code set refuses", 0, "x", "That key is not taken here."},
      {"a code above the highest", 0, "7", "the code 7 is above the highest code"},
      {"nothing entered", 0, "", "Nothing was entered."},
      {"an exclusive code with others", 1, "1,4", "Code 4 cannot be given with other codes."},
      {"a comment on a code that takes none", 1, "1\"why\"", "This answer takes no comment."},
      {"a special answer that takes none", 1, "?\"why\"", "This answer takes no comment."},
      {"a date that does not fit", 2, "1234567890123", "That does not fit the answer field."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormRun r = start();
    for (int k = 0; k < c.field; ++k) ASSERT_EQ(form_run_line(r, k == 0 ? "1" : "2"), kFormGoOn);
    EXPECT_EQ(form_run_line(r, c.line), kFormRefused);
    EXPECT_EQ(r.cursor, c.field);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.fields[static_cast<size_t>(c.field)].value, "");
  }
}

class FormModeJob : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    load_install();
    job_code_chars(0);
  }
};

// A job that takes the codes unchecked lets an exclusive code stand with
// others, except in a question that takes each code once.
TEST_F(FormModeJob, AJobMayTakeCodesWithoutTheSingleCodeChecks) {
  const struct {
    uint16_t flags;
    int unchecked;
    bool checks;
  } rows[] = {{kQMulti, 0, true}, {kQMulti, 1, false}, {kQMulti | kQNoDups, 1, true}, {0, 1, false}};
  for (const auto& row : rows) {
    set_setting_flag(kLayerInstall, kSettingCodesUnchecked, row.unchecked);
    EXPECT_EQ(single_code_checks(row.flags), row.checks) << row.flags << " " << row.unchecked;
  }
  FormRun r = form_run_start({1, 2, 3, 4}, {}, form_services());
  ASSERT_EQ(form_run_line(r, "1"), kFormGoOn);
  EXPECT_EQ(form_run_line(r, "1,4"), kFormGoOn);
  EXPECT_EQ(r.fields[1].value, "1,4");
  set_setting_flag(kLayerInstall, kSettingCodesUnchecked, 0);
}

TEST_F(FormMode, SpecialAnswersAndTheirComments) {
  FormRun r = start();
  ASSERT_EQ(form_run_key(r, '?'), kFormGoOn);
  EXPECT_EQ(form_field_shown(r, 0), "Don't know");
  ASSERT_EQ(form_run_key(r, kKeyEnter), kFormGoOn);
  EXPECT_EQ(r.fields[0].value, sp(0));
  EXPECT_EQ(form_field_shown(r, 0), "Don't know");
  // A special answer is alone in its field: a code after it is refused.
  ASSERT_EQ(form_run_key(r, '!'), kFormGoOn);
  EXPECT_EQ(form_run_key(r, '2'), kFormRefused);
  // A line is a whole entry: the special answer and its comment.
  ASSERT_EQ(form_run_line(r, "!\"on the phone\""), kFormGoOn);
  EXPECT_EQ(r.fields[1].value, sp(1) + "\"on the phone\"");
  EXPECT_EQ(form_field_shown(r, 1), "Refused (on the phone)");
}

TEST_F(FormMode, DoubleEntryTakesAnAnswerTypedTwiceAlike) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    std::vector<int> results;
    const char* value;
  } cases[] = {
      {"typed twice alike", {"1", "1"}, {kFormRefused, kFormFinished}, "1"},
      {"a mismatch is kept aside instead", {"1", "2", "2"}, {kFormRefused, kFormRefused, kFormFinished}, "2"},
      {"an entry that changes nothing", {"", "2"}, {kFormFinished}, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormRun r = start({4}, {std::string(c.lines[0]).empty() ? "2" : ""});
    std::vector<int> got;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      if (std::string(c.lines[i]).empty()) {
        got.push_back(form_run_key(r, kKeyEnter));
        break;
      }
      got.push_back(form_run_line(r, c.lines[i]));
      if (got.back() == kFormRefused) {
        EXPECT_EQ(r.status, "Enter the answer again.");
      }
    }
    EXPECT_EQ(got, c.results);
    EXPECT_EQ(r.fields[0].value, c.value);
  }
}

TEST_F(FormMode, RoutingInsideTheFormPassesFieldsOver) {
  FormRun r = start();
  ASSERT_EQ(form_run_line(r, "3"), kFormGoOn);
  EXPECT_EQ(r.cursor, 3);
  EXPECT_TRUE(r.fields[1].skipped);
  EXPECT_TRUE(r.fields[2].skipped);
  EXPECT_EQ(r.status, "Jumped to question 4.");
  EXPECT_EQ(form_field_shown(r, 1), "");
  // Back up: the fields passed over are passed over again.
  ASSERT_EQ(form_run_key(r, kKeyUp), kFormGoOn);
  EXPECT_EQ(r.cursor, 0);
  // Another answer: no jump, the next field is asked.
  ASSERT_EQ(form_run_key(r, kKeyRestore), kFormGoOn);
  ASSERT_EQ(form_run_line(r, "1"), kFormGoOn);
  EXPECT_EQ(r.cursor, 1);
  EXPECT_FALSE(r.fields[1].skipped);
}

// A grid of 5 rows of 2 fields after the form's own field, 3 rows shown:
// each move and where the cursor and the window's first row end.
TEST_F(FormMode, AGridScrollsItsWindowOverTheTable) {
  FormRun r = start(std::vector<int>(11, 1));
  ASSERT_TRUE(form_run_grid(r, 1, 5, 2, 3));
  EXPECT_FALSE(form_run_grid(r, 1, 6, 2, 3)) << "more fields than the form has";
  ASSERT_EQ(r.grids.size(), 1u);
  const FormGridRun& g = r.grids[0];
  struct Step {
    const char* line;  // typed into the field; nullptr: the Up key
    int cursor, top;
  } steps[] = {
      {"1", 1, 0},  // the form's own field: the grid entered at its first row's first field
      {"1", 2, 0},
      {"2", 3, 0},  // the second row entered at its first field
      {"1", 4, 0}, {"2", 5, 0},
      {"1", 6, 0}, {"2", 7, 1},  // down from the window's last row: one row
      {"1", 8, 1}, {"2", 9, 2},
      {"1", 10, 2},              // the table's last row: no further
      {nullptr, 9, 2},
      {nullptr, 8, 2},           // back into the row before at its last field
      {nullptr, 7, 2}, {nullptr, 6, 2}, {nullptr, 5, 2},
      {nullptr, 4, 1},           // up from the window's first row: one row
      {nullptr, 3, 1}, {nullptr, 2, 0},
      {nullptr, 1, 0}, {nullptr, 0, 0},  // left backward at its first field
  };
  for (const Step& st : steps) {
    int k = st.line ? form_run_line(r, st.line) : form_run_key(r, kKeyUp);
    ASSERT_EQ(k, kFormGoOn) << (st.line ? st.line : "Up") << " to " << st.cursor;
    EXPECT_EQ(r.cursor, st.cursor);
    EXPECT_EQ(g.top, st.top) << "at field " << st.cursor;
  }
  // Each field checked as any other field of the form: a code above the
  // highest is refused and the cursor stays in its row.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(form_run_key(r, kKeyDown), kFormGoOn);
  EXPECT_EQ(g.top, 1);
  EXPECT_EQ(form_run_line(r, "7"), kFormRefused);
  EXPECT_EQ(r.cursor, 8);
  EXPECT_EQ(g.top, 1);
  EXPECT_EQ(form_run_line(r, "1"), kFormGoOn);
  EXPECT_EQ(form_run_line(r, "2"), kFormGoOn);
  EXPECT_EQ(form_run_line(r, "1"), kFormFinished);
}

TEST_F(FormMode, AFormOfAQuestionLetteredBAndSFollowsNoJump) {
  FormRun r = start({6, 2, 3, 4});
  ASSERT_EQ(form_run_line(r, "3"), kFormGoOn);
  EXPECT_EQ(r.cursor, 1);
  EXPECT_FALSE(r.fields[1].skipped);
  EXPECT_FALSE(r.routing);
  // A field of such a question further on: the jump after it leaves the
  // form, which goes on field by field; the jumps before it were followed.
  r = start({1, 6, 3, 4});
  ASSERT_EQ(form_run_line(r, "1"), kFormGoOn);
  EXPECT_TRUE(r.routing);
  ASSERT_EQ(form_run_line(r, "3"), kFormGoOn);
  EXPECT_EQ(r.cursor, 2);
  EXPECT_FALSE(r.fields[2].skipped);
  EXPECT_FALSE(r.routing);
}

TEST_F(FormMode, FinishingChecksEveryFieldInOrder) {
  FormRun r = start({1, 2, 3}, {"1", "", "01/02/2024"});
  EXPECT_EQ(form_run_key(r, kKeyAccept), kFormRefused);
  EXPECT_EQ(r.cursor, 1);
  EXPECT_EQ(r.status, "Question 2: Nothing was entered.");
  ASSERT_EQ(form_run_line(r, "2"), kFormGoOn);
  EXPECT_EQ(form_run_key(r, kKeyAccept), kFormFinished);
}

TEST_F(FormMode, InterviewKeysEndTheForm) {
  accepted = 0;
  FormRun r = start();
  ASSERT_EQ(form_run_key(r, kKeyBackOne), kFormCommand);
  EXPECT_EQ(r.command_key, kKeyBackOne);
  EXPECT_EQ(accepted, 0);
  // Keys typed first: the field is taken first when the user says so.
  ASSERT_EQ(form_run_key(r, '2'), kFormGoOn);
  ASSERT_EQ(form_run_key(r, kKeyJump), kFormCommand);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(r.fields[0].value, "2");
  // Help would ask the form again and lose what was typed: refused.
  EXPECT_EQ(form_run_key(r, kKeyCancel), kFormRefused);
  // A field that fails its check keeps the form.
  ASSERT_EQ(form_run_key(r, '9'), kFormGoOn);
  EXPECT_EQ(form_run_key(r, kKeyJump), kFormRefused);
}

TEST_F(FormMode, AnOpenTextKeepsItsCommentBehindIt) {
  FormRun r = start({7, 1});
  // A line gives the text and its comment.
  ASSERT_EQ(form_run_line(r, "on the bus\"noisy\""), kFormGoOn);
  EXPECT_EQ(r.fields[0].value, "on the bus\"noisy\"");
  EXPECT_EQ(form_field_shown(r, 0), "on the bus (noisy)");
  // The text typed again: the comment stays.
  ASSERT_EQ(form_run_key(r, kKeyUp), kFormGoOn);
  ASSERT_EQ(form_run_line(r, "at home"), kFormGoOn);
  EXPECT_EQ(r.fields[0].value, "at home\"noisy\"");
  // The comment key edits the comment where it stands.
  ASSERT_EQ(form_run_key(r, kKeyUp), kFormGoOn);
  comment_typed = "quiet";
  ASSERT_EQ(form_run_key(r, kKeyComment), kFormGoOn);
  EXPECT_EQ(comment_seen, "noisy");
  EXPECT_EQ(r.fields[0].value, "at home\"quiet\"");
  // The quote character is the comment's own: the text cannot hold it.
  ASSERT_EQ(form_run_key(r, kKeyUp), kFormGoOn);
  EXPECT_EQ(form_run_key(r, '"'), kFormRefused);
  // Restore brings the text back without its comment.
  ASSERT_EQ(form_run_key(r, kKeyRestore), kFormGoOn);
  ASSERT_EQ(form_run_key(r, kKeyEnter), kFormGoOn);
  EXPECT_EQ(r.fields[0].value, "at home");
  // A special answer is no open text: it takes a comment only when its text allows one.
  ASSERT_EQ(form_run_key(r, kKeyUp), kFormGoOn);
  EXPECT_EQ(form_run_line(r, "?\"why\""), kFormRefused);
  EXPECT_EQ(r.status, "This answer takes no comment.");
}

TEST_F(FormMode, TheStationFlagAndTheNoteKeepTheForm) {
  accepted = 0;
  notes = 0;
  FormRun r = start();
  // The note key edits the note; the form stays on its field.
  EXPECT_EQ(form_run_key(r, kKeyInterviewNote), kFormGoOn);
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(r.cursor, 0);
  // The station's flag: keys typed first are taken when the user says so,
  // then the flag is refused with its reason.
  ASSERT_EQ(form_run_key(r, '2'), kFormGoOn);
  EXPECT_EQ(form_run_key(r, kKeyStationFlag), kFormRefused);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(r.fields[0].value, "2");
  EXPECT_EQ(r.status, "Not when interviewing in person.");
  EXPECT_EQ(r.cursor, 1);
}

TEST_F(FormMode, ASoftFaultAsksWhetherToKeepTheAnswer) {
  asked = 0;
  keep = false;
  FormRun r = start({3, 1});
  // Changed: the cursor stays on the field, the entry kept to mend.
  EXPECT_EQ(form_run_line(r, "01012030"), kFormRefused);
  EXPECT_EQ(r.status, "Late.");
  EXPECT_EQ(r.cursor, 0);
  EXPECT_EQ(r.fields[0].value, "");
  EXPECT_EQ(asked, 1);
  // Kept: the form goes on, and finishing does not ask again.
  keep = true;
  ASSERT_EQ(form_run_line(r, "01012030"), kFormGoOn);
  EXPECT_EQ(r.fields[0].value, "01/01/2030");
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(form_run_line(r, "1"), kFormFinished);
  EXPECT_EQ(asked, 2);
  // A value the form was given is asked about when the form is finished.
  keep = false;
  FormRun given = start({1, 3}, {"1", "02/02/2030"});
  EXPECT_EQ(form_run_key(given, kKeyAccept), kFormRefused);
  EXPECT_EQ(given.cursor, 1);
  EXPECT_EQ(given.status, "Question 3: Late.");
  // An answer without a soft fault asks nothing.
  ASSERT_EQ(form_run_line(given, "02022024"), kFormFinished);
  EXPECT_EQ(asked, 3);
}

TEST_F(FormMode, ALongOpenTextIsEditedInItsWindow) {
  FormRun r = start({8, 7});
  ASSERT_EQ(form_run_key(r, 'a'), kFormGoOn);
  long_typed = "a long\ntext";
  ASSERT_EQ(form_run_key(r, kKeyLookup), kFormGoOn);
  EXPECT_EQ(long_seen, "a");
  EXPECT_EQ(long_limit, 60u);  // the window takes no more than the answer holds
  EXPECT_EQ(form_field_shown(r, 0).substr(0, 11), "a long text");
  ASSERT_EQ(form_run_key(r, kKeyEnter), kFormGoOn);
  EXPECT_EQ(r.fields[0].value, "a long text");
  // Back on it: the window starts from the text.
  ASSERT_EQ(form_run_key(r, kKeyUp), kFormGoOn);
  long_typed = std::string(61, 'x');
  EXPECT_EQ(form_run_key(r, kKeyLookup), kFormRefused);
  EXPECT_EQ(long_seen, "a long text");
  EXPECT_EQ(r.status, "That does not fit the answer field.");
  // The window opens again on the refused text, to be shortened.
  long_typed = std::string(60, 'x');
  ASSERT_EQ(form_run_key(r, kKeyLookup), kFormGoOn);
  EXPECT_EQ(long_seen, std::string(61, 'x'));
  ASSERT_EQ(form_run_key(r, kKeyRestore), kFormGoOn);
  // A text that fits its place on the form has no window.
  ASSERT_EQ(form_run_key(r, kKeyEnter), kFormGoOn);
  EXPECT_EQ(r.cursor, 1);
  EXPECT_EQ(form_run_key(r, kKeyLookup), kFormRefused);
}

TEST_F(FormMode, CodesChosenFromTheListAreCheckedAndTaken) {
  FormRun r = start();
  ASSERT_EQ(form_run_line(r, "1"), kFormGoOn);
  // An exclusive code with another: refused, the field stays.
  listed = "1,4";
  EXPECT_EQ(form_run_key(r, kKeyLookup), kFormRefused);
  EXPECT_EQ(r.status, "Code 4 cannot be given with other codes.");
  EXPECT_EQ(r.cursor, 1);
  // Left without a choice: nothing changes.
  listed = "";
  EXPECT_EQ(form_run_key(r, kKeyLookup), kFormGoOn);
  EXPECT_EQ(r.cursor, 1);
  // Codes with a comment: the field's answer, and the next field.
  listed = "1,3\"the ads\"";
  ASSERT_EQ(form_run_key(r, kKeyLookup), kFormGoOn);
  EXPECT_EQ(r.fields[1].value, "1,3\"the ads\"");
  EXPECT_EQ(r.cursor, 2);
}

}  // namespace
}  // namespace zq
