/*
 * Checks the string functions that work on StringVector handles, comparing both the text they
 * return and the number of handles still in use afterwards. Most tests run tables of small
 * lambdas, and check_cut repeats a case for each kind of argument, since a temporary is consumed
 * by the call while a permanent must come through unchanged. Positions passed to the functions
 * count from 1, and a search that finds nothing gives 0. Some tests switch shared settings such as
 * quote_transparent or dbcs partway, so the checks before and after the switch cannot change
 * places.
 */
#include "runtime/strings/vstr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <regex>
#include <string>

#include "tests/support/fixed_clock.h"
#include "tests/support/strings_fixture.h"

namespace zq {
namespace {

using namespace test;

class Vstr : public StringsTest {};

// The three ways an argument can come: a variable, an owned temporary, a
// borrowed temporary.
enum class Arg { Perm, Owned, Borrowed };
const Arg kArgs[] = {Arg::Perm, Arg::Owned, Arg::Borrowed};

// Runs fn on text passed as each kind of argument and checks the result;
// every temporary must be consumed.
void check_cut(const char* name, const std::string& text, const std::function<StringVector(StringVector)>& fn,
               const std::string& expected) {
  for (Arg a : kArgs) {
    // Stays 0 for the two temporary kinds, which lets the checks below serve all three kinds.
    StringVector var = 0;
    StringVector s;
    if (a == Arg::Perm) {
      cat_assign(&var, {vec_borrow(text)});
      s = var;
    } else {
      s = a == Arg::Owned ? vec_copy(text) : vec_borrow(text);
    }
    // Counted after the argument is made, so a temporary is already included and its consumption
    // shows as a drop of one.
    int before = in_use();
    StringVector r = fn(s);
    EXPECT_EQ(vec_view(r), expected) << name << " arg " << static_cast<int>(a);
    // A function may hand back the variable itself when nothing is cut, and that handle still
    // belongs to var. For a temporary run var is 0, so the same test also skips an empty result.
    if (r != var) vec_free_temp(r);
    // A permanent is not consumed, and empty text may have given handle 0, which has nothing to
    // release. In the other cases exactly one handle must be gone.
    EXPECT_EQ(in_use(), before - (a == Arg::Perm || s == 0 ? 0 : 1)) << name;
    // The variable must keep its full text, so a function may not shorten or change a permanent in
    // place.
    EXPECT_EQ(vec_view(var), a == Arg::Perm ? text : "") << name;
    strfree({&var});
  }
}

struct CutCase {
  const char* name;
  std::string text;
  std::function<StringVector(StringVector)> fn;
  std::string expected;
};

TEST_F(Vstr, CutsGiveViewsOrTrimTemporariesInPlace) {
  // Length -1 means the rest, and a length past the end is cut: mid(2, 10) of "abc" is "bc". The
  // number given to vstr_token is a start position, not a token count: in "a,bc,d" position 3 is
  // 'b', and the token stops before the next comma. Byte 127 and the byte after it take no display
  // position, so three positions of the marked text are five bytes. The literals are split after
  // \x7f because a hex escape would swallow the digits that follow.
  const CutCase cases[] = {
      {"mid past end", "abcd", [](StringVector s) { return vstr_mid(s, 5, -1); }, ""},
      {"mid rest", "abc", [](StringVector s) { return vstr_mid(s, 2, -1); }, "bc"},
      {"mid inner", "abcdef", [](StringVector s) { return vstr_mid(s, 2, 3); }, "bcd"},
      {"mid too long", "abc", [](StringVector s) { return vstr_mid(s, 2, 10); }, "bc"},
      {"mid none", "abc", [](StringVector s) { return vstr_mid(s, 1, 0); }, ""},
      {"left", "abcdef", [](StringVector s) { return vstr_left(s, 2); }, "ab"},
      {"left all", "ab", [](StringVector s) { return vstr_left(s, 9); }, "ab"},
      {"right", "abcdef", [](StringVector s) { return vstr_right(s, 2); }, "ef"},
      {"right above length", "abc", [](StringVector s) { return vstr_right(s, 7); }, "abc"},
      {"right none", "abc", [](StringVector s) { return vstr_right(s, 0); }, ""},
      {"rest from 0", "abc", [](StringVector s) { return vstr_mid_from(s, 0); }, "abc"},
      {"rest from 3", "abc", [](StringVector s) { return vstr_mid_from(s, 3); }, "c"},
      {"rest past end", "abc", [](StringVector s) { return vstr_mid_from(s, 4); }, ""},
      {"rest of empty", "", [](StringVector s) { return vstr_mid_from(s, 1); }, ""},
      {"drop right", "abcdef", [](StringVector s) { return vstr_drop_right(s, 2); }, "abcd"},
      {"drop right all", "abc", [](StringVector s) { return vstr_drop_right(s, 3); }, ""},
      {"drop right more than length", "abc", [](StringVector s) { return vstr_drop_right(s, 5); }, ""},
      {"token one letter", "a,bc", [](StringVector s) { return vstr_token(s, 1, ','); }, "a"},
      {"token middle", "a,bc,d", [](StringVector s) { return vstr_token(s, 3, ','); }, "bc"},
      {"token to end", "a,bc", [](StringVector s) { return vstr_token(s, 3, ','); }, "bc"},
      {"token empty", "a,,b", [](StringVector s) { return vstr_token(s, 3, ','); }, ""},
      {"token past end", "ab", [](StringVector s) { return vstr_token(s, 5, ','); }, ""},
      {"rtrim", "ab  ", [](StringVector s) { return vstr_rtrim(s); }, "ab"},
      {"rtrim blanks only", "   ", [](StringVector s) { return vstr_rtrim(s); }, ""},
      {"rtrim char", "ab00", [](StringVector s) { return vstr_rtrim_char(s, '0'); }, "ab"},
      {"ltrim char", "00ab0", [](StringVector s) { return vstr_ltrim_char(s, '0'); }, "ab0"},
      {"left display plain", "abcdef", [](StringVector s) { return vstr_left_display(s, 3); }, "abc"},
      {"left display mark", "a\x7f" "1bcd", [](StringVector s) { return vstr_left_display(s, 3); },
       "a\x7f" "1bc"},
      {"left display short", "ab", [](StringVector s) { return vstr_left_display(s, 5); }, "ab"},
  };
  for (const CutCase& c : cases) check_cut(c.name, c.text, c.fn, c.expected);
}

TEST_F(Vstr, ChainsOfCutsAllocateNoBlock) {
  StringVector v = 0;
  cat_assign(&v, {"  word  ,rest"});
  rt_config().trace_level = 2000;
  // The token is "  word  ", the left trim leaves "word  " and the right trim "word". Each step
  // takes the temporary made by the one before.
  EXPECT_EQ(take(vstr_rtrim(vstr_ltrim_char(vstr_token(v, 1, ','), ' '))), "word");
  // The first 10 characters are "  word  ,r", five from position 3 are "word ", and the last two
  // of these are "d ".
  EXPECT_EQ(take(vstr_right(vstr_mid(vstr_left(v, 10), 3, 5), 2)), "d ");
  EXPECT_EQ(vstr_len(vstr_mid_from(v, 10)), 4);
  EXPECT_EQ(vec_counters().mallocs, 0u);
  EXPECT_EQ(vec_counters().frees, 0u);
  strfree({&v});
}

TEST_F(Vstr, ATemporaryIsTrimmedInPlace) {
  StringVector t = vec_copy("abcdef" + std::string(40, '.'));
  EXPECT_EQ(vstr_left(t, 3), t);
  EXPECT_EQ(vstr_mid(t, 2, 1), t);
  EXPECT_EQ(vec_view(t), "b");
  // The terminator has to move with the new end, or C-style readers would run on into the old
  // text.
  EXPECT_EQ(vec_data(t)[1], '\0');
  EXPECT_LE(heap_block_size(vec_data(t)), 8);  // shrunk to the part kept
  StringVector b = vec_borrow("xyz");
  EXPECT_EQ(vstr_right(b, 2), b);
  EXPECT_EQ(vec_view(b), "yz");
  // The cuts returned the same handles, so t and b are each released once, not once per cut.
  vec_free_temp(t);
  vec_free_temp(b);
  EXPECT_TRUE(all_sections_released());
}

TEST_F(Vstr, AViewOfAPermanentKeepsItsFarBit) {
  StringVector v = 0;
  cat_assign(&v, {"abc"}, CatHeap::Far);
  StringVector view = vstr_mid(v, 2, 1);
  // The view is a fresh temporary, but it must carry the far bit of the string whose characters it
  // points to.
  EXPECT_EQ(vec_type(view), kVecFresh | (vec_type(v) & kVecFarBit));
  // Position 2 is offset 1: the view shares the variable's characters and copies nothing.
  EXPECT_EQ(vec_data(view), vec_data(v) + 1);
  // Released before v, because its characters belong to v.
  vec_free_temp(view);
  strfree({&v});
}

TEST_F(Vstr, BadStartPositionsAreRunTimeErrors) {
  StringVector v = 0;
  cat_assign(&v, {"abc"});
  // The arguments are the permanent v, so a call broken off by the error leaves no temporary to
  // release.
  EXPECT_EQ(error_of([&] { vstr_mid(v, 0, 1); }), 79);
  EXPECT_EQ(error_of([&] { vstr_instr(0, v, v); }), 89);
  EXPECT_EQ(error_of([&] { vstr_instr_nocase(0, v, v); }), 89);
  EXPECT_EQ(error_of([&] { vstr_instr_opt(0, v, v); }), 90);
  EXPECT_EQ(error_of([&] { vstr_mid_assign(v, 0, 1, v); }), 88);
  EXPECT_EQ(vstr_mid(0, 0, 1), 0);  // the empty string has no positions to check
  strfree({&v});
}

TEST_F(Vstr, LengthAndDisplayLength) {
  EXPECT_EQ(vstr_len(0), 0);
  EXPECT_EQ(vstr_len(vec_copy("abcd")), 4);
  // Six bytes, less two for the mark and the byte after it, give 4.
  EXPECT_EQ(vstr_display_len(vec_borrow("ab\x7f" "1cd")), 4);
  EXPECT_EQ(vstr_display_len(vec_borrow("\x7f")), 0);  // never below 0
  EXPECT_EQ(in_use(), 0);
}

// The call sits in a function so that its temporaries are made only when the case runs, not all at
// once while the table is built.
struct SearchCase {
  const char* name;
  std::function<int()> fn;
  int expected;
};

TEST_F(Vstr, Searches) {
  auto b = [](const char* t) { return vec_borrow(t); };
  // Results count from the start of the text, not from the start position: searching "abcabc" from
  // 3 gives 4. vstr_instr_opt looks for any one character of its set and passes over quoted parts,
  // so in a"+"b+ it finds the plus at 6, not the one at 3. vstr_find gives the position of the '|'
  // before the marker character: 5 for 'y' in "ab|x|y".
  const SearchCase cases[] = {
      {"empty find gives start", [&] { return vstr_instr(3, b("abc"), 0); }, 3},
      {"second copy", [&] { return vstr_instr(3, b("abcabc"), b("abc")); }, 4},
      {"first copy", [&] { return vstr_instr(1, b("abcabc"), b("abc")); }, 1},
      {"start beyond length", [&] { return vstr_instr(7, b("abcabc"), b("c")); }, 0},
      {"find longer than rest", [&] { return vstr_instr(5, b("abcabc"), b("bcd")); }, 0},
      {"absent", [&] { return vstr_instr(1, b("abc"), b("x")); }, 0},
      {"nocase", [&] { return vstr_instr_nocase(1, b("xxHeLLo"), b("hello")); }, 3},
      {"nocase cp437", [&] { return vstr_instr_nocase(1, b("a\x81"), b("\x9a")); }, 2},
      {"char", [&] { return vstr_instr_char(2, b("a,b,c"), ','); }, 2},
      {"char from 3", [&] { return vstr_instr_char(3, b("a,b,c"), ','); }, 4},
      {"char absent", [&] { return vstr_instr_char(1, b("abc"), ','); }, 0},
      {"rinstr", [&] { return vstr_rinstr_char(b("a,b,c"), ','); }, 4},
      {"rinstr absent", [&] { return vstr_rinstr_char(b("abc"), ','); }, 0},
      {"opt", [&] { return vstr_instr_opt(1, b("ab+c-d"), b("-+")); }, 3},
      {"opt skips quotes", [&] { return vstr_instr_opt(1, b("a\"+\"b+"), b("+")); }, 6},
      {"opt from start", [&] { return vstr_instr_opt(4, b("+a++"), b("+")); }, 4},
      {"opt none", [&] { return vstr_instr_opt(1, b("abc"), b("+")); }, 0},
      {"find marker", [&] { return vstr_find(b("ab|x|y"), 'y'); }, 5},
      {"find marker absent", [&] { return vstr_find(b("ab|"), 'x'); }, 0},
  };
  for (const SearchCase& c : cases) EXPECT_EQ(c.fn(), c.expected) << c.name;
  // Set after the table, whose quote case needs the default. Now quotes hide nothing and can
  // themselves be searched for.
  string_functions_state().quote_transparent = true;
  EXPECT_EQ(vstr_instr_opt(1, b("a\"+\"b+"), b("+")), 3);
  EXPECT_EQ(vstr_instr_opt(1, b("a\"b"), b("\"")), 2);
  EXPECT_EQ(in_use(), 0);
}

TEST_F(Vstr, Comparisons) {
  auto b = [](const char* t) { return vec_borrow(t); };
  // The middle argument picks the test: 1 asks for equal and 6 for not equal, and the result is 1
  // when it holds.
  EXPECT_EQ(vstr_cmp(b("Word"), 1, b("WORD")), 0);
  EXPECT_EQ(vstr_cmp(b("Word"), 6, b("WORD")), 1);
  EXPECT_EQ(vstr_cmp_nocase(b("Word"), 1, b("WORD")), 1);
  EXPECT_EQ(vstr_cmp_nocase(b("Word"), 6, b("WORD")), 0);
  EXPECT_EQ(vstr_cmp(0, 1, b("")), 1);
  EXPECT_EQ(vstr_cmp(b("ab"), 1, b("abc")), 0);
  // With a last argument of 0 case is ignored, accented letters included (132 and 142 are a pair);
  // with 1 the two differ.
  EXPECT_EQ(vstr_compare(b("\x84"), 1, b("\x8e"), 0), 1);
  EXPECT_EQ(vstr_compare(b("\x84"), 1, b("\x8e"), 1), 0);
  StringVector v = 0;
  cat_assign(&v, {"same"});
  // The same permanent on both sides must be neither consumed nor changed.
  EXPECT_EQ(vstr_cmp(v, 1, v), 1);
  EXPECT_EQ(vec_view(v), "same");
  strfree({&v});
  EXPECT_EQ(in_use(), 0);
}

TEST_F(Vstr, UpperCaseOfCodePage437) {
  // '{' comes right after 'z' and guards the end of the plain range; 135 and 160 are letters that
  // stay as they are.
  const std::pair<unsigned char, unsigned char> letters[] = {
      {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'0', '0'}, {129, 154}, {130, 144}, {132, 142},
      {134, 143}, {148, 153}, {164, 165}, {135, 135}, {160, 160}, {'{', '{'}, {255, 255}};
  for (auto [lower, upper] : letters) EXPECT_EQ(cp437_upper(lower), upper) << int(lower);
  // A permanent must keep its lower case, so here the result cannot be a view of it as with a cut.
  check_cut("upper", "abc\x81\xa4xyz", [](StringVector s) { return vstr_upper(s); }, "ABC\x9a\xa5XYZ");
  EXPECT_EQ(vstr_upper(0), 0);
}

TEST_F(Vstr, DoubleByteRules) {
  StringFunctionsState& f = string_functions_state();
  f.dbcs = true;
  f.lead_byte[0x81] = 1;
  // "a", a double-byte character 81 2C (trail byte ','), "b", ",".
  const std::string text = "a\x81,b,";
  // Makes a new temporary for each call, since each call consumes its argument.
  auto s = [&] { return vec_borrow(text); };
  EXPECT_EQ(vstr_instr_char(1, s(), ','), 5);  // the trail byte is skipped
  EXPECT_EQ(vstr_instr_char(1, s(), '\x81'), 2);
  EXPECT_EQ(vstr_rinstr_char(vec_borrow("a,\x81,"), ','), 2);
  EXPECT_EQ(vstr_find(vec_borrow("\x81|x|x"), 'x'), 4);  // the '|' at 2 is a trail byte
  // These indexes count from 0, unlike the search positions. The text has five bytes, so 5 and -1
  // lie just outside it and have no role.
  const struct {
    int i;
    bool lead, part, trail;
  } roles[] = {{0, false, false, false}, {1, true, true, false}, {2, false, true, true},
               {3, false, false, false}, {5, false, false, false}, {-1, false, false, false}};
  for (auto r : roles) {
    EXPECT_EQ(is_dbcs_lead_at(s(), r.i), r.lead) << r.i;
    EXPECT_EQ(is_dbcs_at(s(), r.i), r.part) << r.i;
    EXPECT_EQ(is_dbcs_trail_at(s(), r.i), r.trail) << r.i;
  }
  // A lead byte at the end has no trail: one ordinary byte.
  EXPECT_FALSE(is_dbcs_lead_at(vec_borrow("a\x81"), 1));
  // Upper case leaves double-byte characters and the accented letters alone.
  EXPECT_EQ(take(vstr_upper(vec_borrow("a\x81" "b\x81"))), "A\x81" "b\x81");
  // A double-byte character takes two display positions and is never split.
  EXPECT_EQ(take(vstr_left_display(vec_borrow("a\x81xb"), 2)), "a");
  EXPECT_EQ(take(vstr_left_display(vec_borrow("a\x81xb"), 3)), "a\x81x");
  // The double-byte character needs two positions and only one is left, so a blank fills it.
  EXPECT_EQ(take(vstr_justify(vec_borrow("a\x81xb"), 2, 'L')), "a ");
  // The lead byte table is still filled but no longer counts: the comma at 3 is an ordinary
  // character again.
  f.dbcs = false;
  EXPECT_EQ(vstr_instr_char(1, s(), ','), 3);
  EXPECT_FALSE(is_dbcs_at(s(), 1));
  EXPECT_EQ(in_use(), 0);
}

TEST_F(Vstr, RepeatedCharacters) {
  StringVector t = vstr_space(3);
  EXPECT_TRUE(vec_type(t) == kVecTempFar || vec_type(t) == kVecTempNear);
  EXPECT_EQ(vec_data(t)[3], '\0');
  EXPECT_EQ(take(t), "   ");
  EXPECT_EQ(take(vstr_string(4, '*')), "****");
  EXPECT_EQ(vstr_string(0, '*'), 0);
  EXPECT_EQ(error_of([] { vstr_string(65535, 'x'); }), -27);  // would wrap to a 0-byte block
  EXPECT_EQ(error_of([] { vstr_space(-1); }), -27);
  // Above INT16_MAX yet a valid length, so a large count must not be taken for a negative one.
  EXPECT_EQ(take(vstr_string(60000, 'x')).size(), 60000u);
  EXPECT_EQ(in_use(), 0);
}

TEST_F(Vstr, OneCharacterStrings) {
  EXPECT_EQ(vstr_chr(0), 0);
  StringVector c[16];
  for (int i = 0; i < 16; ++i) c[i] = vstr_chr('a' + i);
  EXPECT_EQ(vec_view(c[15]), "p");
  EXPECT_EQ(vec_type(c[0]), kVecFresh);
  // All sixteen buffers are held by c, so a seventeenth string is an error.
  EXPECT_EQ(error_of([] { vstr_chr('q'); }), 190);
  string_functions_reset();
  for (StringVector h : c) vec_free_temp(h);
  // A released one frees its buffer for the next.
  StringVector keep[15];
  // Holds fifteen of the sixteen buffers, so the 40 rounds below pass only if the last one is
  // reused every time.
  for (auto& k : keep) k = vstr_chr('k');
  for (int i = 0; i < 40; ++i) EXPECT_EQ(take(vstr_chr('x')), "x");
  for (StringVector k : keep) vec_free_temp(k);
  EXPECT_EQ(in_use(), 0);
}

TEST_F(Vstr, Justify) {
  auto j = [](const char* text, int n, char mode) { return take(vstr_justify(vec_borrow(text), n, mode)); };
  // 'r' fills with zeros on the left, 'R' with blanks on the left and 'L' with blanks on the
  // right. Text that is too long loses its right end in either direction.
  EXPECT_EQ(j("12", 5, 'r'), "00012");
  EXPECT_EQ(j("12", 5, 'L'), "12   ");
  EXPECT_EQ(j("12", 5, 'R'), "   12");
  EXPECT_EQ(j("abcdef", 3, 'L'), "abc");
  EXPECT_EQ(j("abcdef", 3, 'r'), "abc");
  EXPECT_EQ(j("ab", 0, 'L'), "");
  EXPECT_EQ(j("a\x7f" "1b", 3, 'L'), "a\x7f" "1b ");  // the mark takes no position
  // The text is four bytes but two display positions. 'r' counts bytes and adds one zero; counting
  // positions would add three.
  EXPECT_EQ(j("a\x7f" "1b", 5, 'r'), "0a\x7f" "1b");  // right-justified in 5 bytes
  EXPECT_EQ(in_use(), 0);
}

TEST_F(Vstr, StripMarks) {
  StringVector v = 0;
  cat_assign(&v, {"ab\x7f" "1cd\x7f" "2e"});
  EXPECT_EQ(vstr_strip_marks(v), v);
  // Two marks of two bytes each are removed and four blanks added, so the length stays 9.
  EXPECT_EQ(vec_view(v), "abcde    ");
  cat_assign(&v, {"ab\x7f  "});
  EXPECT_EQ(vec_view(vstr_strip_marks(v)), "ab   ");  // a last 127 becomes a blank
  static const char literal[] = "x\x7f" "1y";
  EXPECT_EQ(take(vstr_strip_marks(vec_literal(literal))), "xy  ");
  EXPECT_STREQ(literal, "x\x7f" "1y");  // borrowed characters are not written
  EXPECT_EQ(take(vstr_strip_marks(vec_copy("\x7f" "3z"))), "z  ");
  EXPECT_EQ(take(vstr_strip_marks(vec_borrow("plain"))), "plain");
  strfree({&v});
  EXPECT_EQ(in_use(), 0);
}

TEST_F(Vstr, ChopQuote) {
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "ab"},          {"ab \"q\"", "ab"},  {"a, \"x y\"", "a,"},
      {"\"q\"", ""},          {"x\"", ""},          {"", ""},
      {"ab\"\"", "a"},
  };
  // The last character always goes. If it is a quote, the text back to the opening quote goes too,
  // with the character before that, blank or not: ab"" becomes "a".
  for (auto [text, expected] : cases) {
    StringVector v = 0;
    cat_assign(&v, {text});
    EXPECT_EQ(vstr_chop_quote(v), v);
    EXPECT_EQ(vec_view(v), expected) << text;
    strfree({&v});
  }
  EXPECT_EQ(vstr_chop_quote(0), 0);
}

TEST_F(Vstr, MidStatement) {
  // p is the first position written and n the most characters to write, -1 for the whole source.
  // The target never grows: writing "XYZ" at 2 of "abc" gives "aXY", and a start just past the end
  // changes nothing.
  const struct {
    const char* text;
    int p, n;
    const char* src;
    const char* expected;
  } cases[] = {
      {"abcdef", 3, 2, "XYZ", "abXYef"}, {"abcdef", 3, -1, "XYZ", "abXYZf"}, {"abc", 2, -1, "XYZ", "aXY"},
      {"abc", 4, -1, "XYZ", "abc"},      {"abc", 1, 0, "XYZ", "abc"},       {"abcdef", 1, -1, "", "abcdef"},
  };
  for (const auto& c : cases) {
    StringVector v = 0;
    cat_assign(&v, {c.text});
    vstr_mid_assign(v, c.p, c.n, vec_copy(c.src));
    EXPECT_EQ(vec_view(v), c.expected) << c.text << " " << c.p << " " << c.n;
    EXPECT_EQ(vec_length(v), strlen(c.text));
    strfree({&v});
  }
  StringVector v = 0;
  cat_assign(&v, {"abcdef"});
  // The source is a view of v itself, "abcd" going to positions 2 to 5. A plain copy from front to
  // back would read bytes it had just written and give "aaaaaf".
  vstr_mid_assign(v, 2, -1, vstr_left(v, 4));  // overlapping source
  EXPECT_EQ(vec_view(v), "aabcdf");
  strfree({&v});
  EXPECT_EQ(in_use(), 0);
}

TEST_F(Vstr, DropLeftInPlace) {
  // n is the position of the first character kept, so 3 drops two characters; 0 and 1 both keep
  // everything.
  const struct {
    const char* text;
    int n;
    const char* expected;
  } cases[] = {{"abcdef", 3, "cdef"}, {"abc", 1, "abc"}, {"abc", 0, "abc"}, {"abc", 4, ""}, {"abc", 9, ""}};
  for (const auto& c : cases) {
    StringVector v = 0;
    cat_assign(&v, {c.text});
    // The handle must survive even when the whole text is dropped, because the variable still
    // refers to it.
    StringVector h = v;
    EXPECT_EQ(vstr_drop_left_inplace(v, c.n), h);
    EXPECT_EQ(vec_view(v), c.expected) << c.text << " " << c.n;
    strfree({&v});
    EXPECT_EQ(take(vstr_drop_left_inplace(vec_copy(c.text), c.n)), c.expected) << c.text << " " << c.n;
  }
  EXPECT_EQ(in_use(), 0);
}

TEST_F(Vstr, NumbersAsText) {
  EXPECT_EQ(take(vstr_of_int(0)), "0");
  EXPECT_EQ(take(vstr_of_int(42)), "42");
  EXPECT_EQ(take(vstr_of_int(-5)), "-5");  // the sign is kept
  // The lowest value has no positive counterpart in 16 bits, so simply negating it would overflow;
  // INT32_MIN below is the same case in 32 bits.
  EXPECT_EQ(take(vstr_of_int(INT16_MIN)), "-32768");
  EXPECT_EQ(take(vstr_of_int(INT16_MAX)), "32767");
  EXPECT_EQ(take(vstr_of_uint(65535)), "65535");
  EXPECT_EQ(take(vstr_of_long(123456789)), "123456789");
  EXPECT_EQ(take(vstr_of_long(-1)), "-1");
  EXPECT_EQ(take(vstr_of_long(INT32_MIN)), "-2147483648");
  // Pairs on both sides of a power of ten catch a count that is off by one; 0 still needs one
  // digit.
  const std::pair<uint32_t, int> digits[] = {{0, 1}, {9, 1}, {10, 2}, {99999, 5}, {100000, 6}, {UINT32_MAX, 10}};
  for (auto [v, n] : digits) EXPECT_EQ(digit_count(v), n) << v;
  EXPECT_EQ(in_use(), 0);
}

TEST_F(Vstr, TimeOfDay) {
  std::string t = take(vstr_time_now());
  // The real clock is running here, so only the form and the ranges can be checked.
  EXPECT_TRUE(std::regex_match(t, std::regex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]"))) << t;
  test::FixedClock clock(test::local_seconds(2024, 7, 15, 8, 5, 9));  // the station clock, its offset added
  // 7200 seconds are two hours: 08:05:09 becomes 10:05:09.
  clock_state().server_offset = 7200;
  EXPECT_EQ(take(vstr_time_now()), "10:05:09");
}

}  // namespace
}  // namespace zq
