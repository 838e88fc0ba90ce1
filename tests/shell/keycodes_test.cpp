// Key names and key codes, both ways, and key references in texts.
#include <gtest/gtest.h>

#include "shell/input/keycodes.h"

namespace zq {
namespace {

class KeyNames : public ::testing::Test {
 protected:
  void SetUp() override {
    key_names_reset();
    // A small fixed table, so the expected names depend on no catalogue. Names are kept without
    // the K_ that is printed and read with them.
    key_names_state().table = {{"HELP", 519}, {"ACCEPT", 513}, {"CANCEL", 514}};
  }
  void TearDown() override { key_names_reset(); }
};

// A quote and an opening bracket are printed with a backslash, since bare ones have a meaning of
// their own in key texts. Numbered names count up from a base: K_COLR_0 is 530, so 533 prints as
// [K_COLR_3].
TEST_F(KeyNames, PrintedNames) {
  const std::pair<int, const char*> cases[] = {
      {1, "^A"},           {65, "A"},           {34, "\\\""},        {91, "\\["},
      {13, "[Enter]"},     {8, "[Bs]"},         {127, "[Ctrl Bs]"},  {255, "[Nul]"},
      {315, "[F1]"},       {324, "[F10]"},      {341, "[Shift F2]"}, {369, "[Alt F10]"},
      {372, "[Ctrl Right]"}, {429, "[Num -]"},  {426, "[Num Home]"}, {211, "[K_SPEC_4]"},
      {533, "[K_COLR_3]"}, {272, "[Alt Q]"},    {387, "[Alt =]"},    {519, "[K_HELP]"},
      {328, "[Up]"},       {271, "[Shift Tab]"}, {441, "[Num Enter]"}};
  for (const auto& [code, name] : cases) EXPECT_EQ(key_name_text(code), name) << code;
  // The sum is 0x6281, printed as its low byte 0x81 and then its high byte 0x62.
  EXPECT_EQ(key_name_text(0x4281 + 0x2000), std::string("\x81\x62"));  // double-byte: low byte first
  // A name is two bytes only above the editor's mark codes.
  EXPECT_EQ(key_name_text(kKeyTextDoubleByte + 0x41), std::string("A "));
  EXPECT_EQ(key_name_text(kKeyTextDoubleByte), "^@");  // its low byte, a control character
}

// The answer 0 means no such key. Brackets may be left out or left unclosed, and a # takes a
// decimal code from 1 to 65535. Case is mostly ignored, but "Alt q" is refused while "[Alt Q]"
// gives 272.
TEST_F(KeyNames, AcceptedNames) {
  const std::pair<const char*, int> cases[] = {
      {"[Alt Q]", 272},   {"Alt q", 0},       {"Alt =", 387},      {"Ctrl A", 1},
      {"shift f2", 341},  {"F11", 389},       {"Alt F12", 396},    {"Shift F11", 391},  {"F13", 0},         {"Foo", 0},          {"Ret", 13},
      {"x", 120},         {"K_COLR_0", 530},  {"[K_help]", 519},   {"K_SPEC_3", 210},
      {"Num Home", 426},  {"ctrl pgup", 388}, {"[Ctrl Left", 371}, {"", 0},
      {"Nonsense", 0},    {"ALT F1", 360},    {"[#330]", 330},     {"#65535", 65535},
      {"#0", 0},          {"#65536", 0},      {"#x1", 0}};
  for (const auto& [name, code] : cases) EXPECT_EQ(key_code_of(name), code) << name;
}

TEST_F(KeyNames, NamesComeBackAsTheirCodes) {
  for (int code = 1; code < 700; ++code) {
    std::string name = key_name_text(code);
    // Plain characters, control letters such as ^A and backslashed characters are passed over;
    // just the bracketed names are read back.
    if (name.size() < 2 || name[0] != '[') continue;
    // "[5]" (332) reads as the character 5; 330 and 334 have no name.
    if (code == 330 || code == 332 || code == 334 || (code >= 272 && code <= 306 && name == "[Alt  ]")) continue;
    EXPECT_EQ(key_code_of(name), code == 127 ? 127 : code) << name;
  }
  // A second name for the code that prints as [Enter], so the loop above never meets it.
  EXPECT_EQ(key_code_of("[Ret]"), 13);
}

TEST_F(KeyNames, KeyReferencesInTexts) {
  StringVector t = vec_copy("Press {^K_HELP}{^F1} or {^Esc");
  // With no key map hooked in, a reference becomes the key's own printed name. The last one lacks
  // its closing brace and is still expanded at the end of the text.
  expand_key_refs(&t, 1);
  EXPECT_EQ(vec_take(t), "Press [K_HELP][F1] or [Esc]");
  // Once this hook is set, the text it returns for code 519 replaces the reference as it stands,
  // without brackets.
  key_names_state().keymap_key_text = [](int code) { return vec_copy(code == 519 ? "F1" : "?"); };
  StringVector v = 0;
  cat_assign(&v, {vec_copy("{^K_HELP} for help")});
  expand_key_refs(&v, 0);
  EXPECT_EQ(vec_view(v), "F1 for help");
  strfree({&v});
}

}  // namespace
}  // namespace zq
