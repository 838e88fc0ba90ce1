// Answer masks from label letters, the characters a mask takes, the fitting
// of typed characters into a picture, and the interview's key-to-action
// table.
#include <gtest/gtest.h>

#include "interview/input/actions.h"
#include "interview/input/field.h"
#include "interview/input/mask.h"
#include "shell/input/keys.h"

namespace zq {
namespace {

MaskMatch match(char letter, std::string allowed = {}, std::string keys = {}, int date_order = 0) {
  MaskMatch m;
  m.letter = letter;
  m.allowed = std::move(allowed);
  m.key_list = std::move(keys);
  m.date_order = date_order;
  return m;
}

TEST(AnswerMask, FromTheLabelLetters) {
  struct Case {
    const char* format;
    bool coded, rerun;
    int date_order;
    const char* mask;
  } cases[] = {
      {"D", false, false, 0, "/D__/__/____"},   // day first unless the order is 2
      {"D", false, false, 2, "/D____/__/__"},
      {"d", false, false, 0, "/d__/____"},
      {"d", false, false, 2, "/d____/__"},
      {"S", false, false, 0, "/S__/__"},
      {"5", false, false, 0, "/A_____"},         // a width: free characters
      {"n4", false, false, 0, "/N____"},         // 'n' makes it numeric
      {"N4", false, false, 0, "/A____"},         // 'N' only in a re-run
      {"N4", false, true, 0, "/N____"},
      {"n6.2", false, false, 0, "/N______.__"},  // width and decimals
      {"'D'3", false, false, 0, "/A___"},        // a quoted part is passed over
      {"(D)3", false, false, 0, "/A___"},
      {"{D}3", false, false, 0, "/A___"},
      {"ABCHILMRTt", false, false, 0, "/A__________"},  // letters that say nothing: the label's width
      {"", true, false, 0, "/U__"},                     // coded: the code width
  };
  for (const Case& c : cases) {
    MaskFacts f{.coded = c.coded, .rerun = c.rerun, .code_width = 2, .label_width = 10, .date_order = c.date_order};
    EXPECT_EQ(question_mask(c.format, f).text, c.mask) << c.format;
  }
}

TEST(AnswerMask, AllowedCharactersCaseAndTheCodeLimit) {
  AnswerMask m = question_mask("!YN!U1&", MaskFacts{.label_width = 1});
  EXPECT_EQ(m.allowed, "YN");
  EXPECT_TRUE(m.upper);
  EXPECT_TRUE(m.ampersand);
  EXPECT_EQ(m.text, "/A_");
  AnswerMask coded = question_mask("N7", MaskFacts{.coded = true, .code_width = 1});
  EXPECT_EQ(coded.code_limit, 7);
  EXPECT_EQ(coded.text, "/U_");
}

TEST(AnswerMask, CodeWidthIsTheHighestCodesDigitsAtLeast) {
  EXPECT_EQ(code_field_width(9, 1), 1);
  EXPECT_EQ(code_field_width(10, 1), 2);
  EXPECT_EQ(code_field_width(120, 1), 3);
  EXPECT_EQ(code_field_width(5, 3), 3);
}

TEST(AnswerMask, CharactersAMaskTakes) {
  MaskMatch number = match('N');
  EXPECT_TRUE(mask_char_ok(number, '7'));
  EXPECT_TRUE(mask_char_ok(number, '-'));
  EXPECT_FALSE(mask_char_ok(number, 'x'));
  EXPECT_FALSE(mask_char_ok(number, kMaskFill));  // the placeholder never
  MaskMatch special = match('N', "", "X");
  EXPECT_TRUE(mask_char_ok(special, 'X'));  // a special key always
  MaskMatch yn = match('A', "YN");
  EXPECT_TRUE(mask_char_ok(yn, 'Y'));
  EXPECT_FALSE(mask_char_ok(yn, 'y'));
  MaskMatch any = match('A');
  EXPECT_TRUE(mask_char_ok(any, 'y'));
  // The date letters after the first position with the year first.
  MaskMatch date = match('D', "", "", 2);
  EXPECT_FALSE(mask_pos_ok(date, 'H', 1));
  EXPECT_TRUE(mask_pos_ok(date, 'H', 2));
  EXPECT_FALSE(mask_pos_ok(match('D'), 'H', 2));
  EXPECT_EQ(mask_first_bad(number, 1, "12x4"), 3);
  EXPECT_EQ(mask_first_bad(number, 1, "1234"), 0);
}

TEST(AnswerMask, TypedCharactersFitThePicture) {
  struct Case {
    char letter;
    const char* picture;
    const char* typed;
    int result;
    const char* shown;
    const char* answer;
  } cases[] = {
      {'D', "__/__/____", "12032024", 0, "12/03/2024", "12/03/2024"},  // no separators: left to right
      {'D', "__/__/____", "1/3/2024", 0, "_1/_3/2024", "01/03/2024"},  // separators: each run right-justified
      {'D', "__/__/____", "1/3", 1, "_1/3_/____", "01/30/____"},       // the last run fills left to right
      {'D', "__/__/____", "123/", -1, "", ""},                          // a run longer than its group
      {'D', "__/__/____", "12x03", -1, "", ""},                         // no such fixed character
      {'D', "__/__/____", "120320241", -1, "", ""},                     // more than the placeholders
      {'U', "___", "5", 1, "5__", "5"},
      {'U', "___", "125", 0, "125", "125"},
      {'N', "___.__", "12.5", 1, "_12.5_", "12.5"},
  };
  for (const Case& c : cases) {
    MaskMatch m = match(c.letter);
    std::string shown;
    int cursor = 0;
    int r = code_match(m, c.typed, c.picture, shown, cursor);
    EXPECT_EQ(r, c.result) << c.typed;
    if (r < 0) continue;
    EXPECT_EQ(shown, c.shown) << c.typed;
    EXPECT_EQ(mask_answer(shown, c.letter), c.answer) << c.typed;
  }
}

TEST(InterviewKeys, ActionsOfTheKeys) {
  struct Case {
    int key;
    bool restricted;
    int action;
  } cases[] = {
      {kKeyCancel, false, 14},       {kKeyBackMarked, false, 9},   {kKeyForwardMarked, false, 16},
      {kKeyDialAction, false, 1},    {kKeyBackOne, false, 8},      {kKeyEndCode1, false, 7},
      {kKeyEndCode2, false, 10},     {kKeyEndItem, false, 10},     {kKeyListForm, false, 12},
      {kKeyJump, false, 13},         {kKeyEditAnswer, false, 11},  {kKeyForward, false, 15},
      {kKeyLoopSeparator, false, 17}, {kKeySpawnTrace, false, 18},
      // The end keys give nothing while the answers are reviewed.
      {kKeyEndCode1, true, 0},       {kKeyEndCode2, true, 0},      {kKeyEndItem, true, 0},
      {kKeyBackOne, true, 8},
      // Any other key, characters among them.
      {'5', false, 0},               {kKeyAccept, false, 0},       {kKeyF1, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(key_action(c.key, c.restricted), c.action) << c.key;
  EXPECT_TRUE(key_action_confirms(kKeyLoopSeparator));
  EXPECT_FALSE(key_action_confirms(kKeyBackOne));
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// Keys typed into a field, then the answer or the refusal.
struct FieldCase {
  const char* format;
  bool coded, multi;
  const char* typed;   // the keys, Enter at the end
  int result;          // of the last key
  const char* answer;  // with kFieldDone
  int status;          // with kFieldRefused
};

TEST(AnswerField, KeysTurnIntoAnswers) {
  FieldCase cases[] = {
      {"", true, false, "2", kFieldDone, "2", 0},
      {"", true, true, "1,3", kFieldDone, "1,3", 0},
      {"", true, true, "1,3,", kFieldDone, "1,3", 0},       // a trailing separator goes
      {"", true, true, "1 3", kFieldDone, "1,3", 0},        // a blank separates codes
      {"", true, true, " 1  3 12 ", kFieldDone, "1,3,12", 0},  // however many blanks
      {"", true, false, "1 3", kFieldRefused, "", kStatusCharacter},  // one code only: never the first alone
      {"", true, false, "1,3", kFieldRefused, "", kStatusCharacter},  // one code only
      {"", true, false, "", kFieldRefused, "", kStatusEmpty},         // nothing entered
      {"", true, false, "123", kFieldRefused, "", kStatusNoFit},      // wider than the code field
      {"", true, false, "x", kFieldRefused, "", kStatusCharacter},
      {"", true, false, ".", kFieldDone, ".", 0},            // '.' on an empty field
      {"n3", false, false, "42", kFieldDone, "42", 0},
      {"n3", false, false, "4a", kFieldRefused, "", kStatusNoFit},    // a letter in a number
      {"n3", false, false, "1234", kFieldRefused, "", kStatusNoFit},  // more than the mask holds
      {"10", false, false, "ACME Ltd", kFieldDone, "ACME Ltd", 0},
      {"U5", false, false, "abc", kFieldDone, "ABC", 0},    // upper case
      {"D", false, false, "31122026", kFieldDone, "31/12/2026", 0},
      {"D", false, false, "3/1/2026", kFieldDone, "03/01/2026", 0},
      {"D", false, false, "3112", kFieldRefused, "", kStatusIncomplete},
  };
  for (const FieldCase& c : cases) {
    AnswerMask m = question_mask(c.format, MaskFacts{.coded = c.coded, .code_width = 2, .label_width = 10});
    AnswerFieldFacts facts;
    facts.coded = c.coded;
    facts.multi = c.multi;
    facts.code_width = 2;
    AnswerField f = answer_field_start(m, facts);
    std::string answer;
    int r = answer_field_line(f, c.typed, answer);
    EXPECT_EQ(r, c.result) << c.typed;
    if (r == kFieldDone) EXPECT_EQ(answer, c.answer) << c.typed;
    else EXPECT_EQ(f.status, c.status) << c.typed;
  }
}

TEST(AnswerField, InterviewKeysGiveCommandsAndBackspaceEdits) {
  AnswerMask m = question_mask("", MaskFacts{.coded = true, .code_width = 2});
  AnswerFieldFacts facts;
  facts.coded = true;
  facts.code_width = 2;
  AnswerField f = answer_field_start(m, facts);
  std::string answer;
  EXPECT_EQ(answer_field_key(f, '1', answer), kFieldGoOn);
  EXPECT_EQ(answer_field_key(f, '2', answer), kFieldGoOn);
  EXPECT_EQ(answer_field_key(f, kKeyBs, answer), kFieldGoOn);
  EXPECT_EQ(f.shown, "1");
  EXPECT_EQ(answer_field_key(f, kKeyBackOne, answer), kFieldDone);
  EXPECT_EQ(answer, std::string("\0\x08", 2));
  // Reviewing: the end keys are refused as any other key.
  facts.restricted = true;
  AnswerField r = answer_field_start(m, facts);
  EXPECT_EQ(answer_field_key(r, kKeyEndCode1, answer), kFieldRefused);
  // A special key stands alone.
  facts.key_list = "X";
  AnswerField s = answer_field_start(m, facts);
  EXPECT_EQ(answer_field_key(s, 'X', answer), kFieldGoOn);
  EXPECT_EQ(answer_field_key(s, '1', answer), kFieldRefused);
  EXPECT_EQ(answer_field_key(s, kKeyEnter, answer), kFieldDone);
  EXPECT_EQ(answer, "X");
  // "." typed first is the answer "." unless the job refuses it (the
  // alarm).
  for (bool refused : {false, true}) {
    AnswerFieldFacts dot;
    dot.coded = true;
    dot.dot_refused = refused;
    AnswerField d = answer_field_start(m, dot);
    answer.clear();
    EXPECT_EQ(answer_field_key(d, '.', answer), refused ? kFieldRefused : kFieldDone) << refused;
    EXPECT_EQ(answer, refused ? "" : ".") << refused;
  }
  // The loop separator asks first.
  AnswerField sep = answer_field_start(m, AnswerFieldFacts{});
  EXPECT_EQ(answer_field_key(sep, kKeyLoopSeparator, answer), kFieldDone);
  EXPECT_TRUE(sep.confirm);
}

}  // namespace
}  // namespace zq
