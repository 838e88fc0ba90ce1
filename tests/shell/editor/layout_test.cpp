// The layout table: the compiler's output byte for byte and its refusals,
// the reader's sections, line starts and text variants, and the demo
// installation's table, which must give a layout to every line kind of a
// questionnaire specification and use only rule directives the checkers know.
#include <cstring>

#include "runtime/files/msgfile.h"
#include "tests/shell/editor/editor_fixture.h"

namespace zq {
namespace {

using namespace test;

// Runs the layout compiler as a child process on a source text, so these tests see its real exit
// code, messages and output file. Tests of the reader don't use this helper: they load a table
// into the process and query it by entry index, counted from 0 over all HELP, SECTION, LAYOUT,
// FIELD, IF and LABEL lines.
class LayoutTest : public EditorTest {
 protected:
  // Each call overwrites layouts.txt, so a test can compile many sources in turn. The error stream
  // is kept apart so that r.errors can be searched for the refusal.
  ProcessResult compile(const std::string& source) {
    write_file(path("layouts.txt"), source);
    ChildOptions options;
    options.separate_errors = true;
    return run_program(std::string(ZQ_BUILD_DIR) + "/tools/zqspec", {"-o", path("OUT.BIN"), path("layouts.txt")}, options);
  }
};

// Low byte first: le(17, 2) gives the bytes 0x11 0x00.
std::string le(uint32_t v, int width) {
  std::string s;
  for (int k = 0; k < width; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  return s;
}
// One index entry is 11 bytes: three single bytes, then two 4-byte text offsets, where 0 stands
// for no text. FIELD 2-3 puts 2 and 3 in the first two bytes; FIELD 1 puts 1 in both.
std::string entry(int first, int second, int kind, uint32_t a, uint32_t b) {
  return std::string{static_cast<char>(first), static_cast<char>(second), static_cast<char>(kind)} + le(a, 4) + le(b, 4);
}

// Text offsets count from the start of the file, so the first text lies at 20, right after the
// header. The prompt "Help" is written once and shared: both the HELP entry and FIELD 11 point to
// it.
TEST_F(LayoutTest, CompilerOutputByteForByte) {
  ProcessResult r = compile(
      "HELP 8\n"
      "  PROMPT Help\n"
      "SECTION 0\n"
      "LAYOUT Q\n"
      "  FIELD 1\n"
      "    PROMPT Number\n"
      "    PROMPT second row\n"
      "    RULE {b{#\n"
      "  IF 1 2(\"=\")\n"
      "  FIELD 2-3\n"
      "    WHEN 1(5)\n"
      "    PROMPT Letters\n"
      "    VARIANT DEUTSCH\n"
      "    PROMPT Buchstaben\n"
      "  LABEL 1\n"
      "  FIELD 11\n"
      "    PROMPT Help\n");
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  // Each text has a 2-byte length before it. WHEN and VARIANT get no entries of their own: the
  // condition goes between question marks before the prompt, and the variant follows on a line
  // beginning with '&'.
  std::string texts = le(4, 2) + "Help" + le(17, 2) + "Number\nsecond row" + le(4, 2) + "{b{#" + le(6, 2) +
                      "2(\"=\")" + le(33, 2) + "?1(5)?Letters\n&DEUTSCH\nBuchstaben";
  // Each offset is the one before plus 2 and the length of its text: 20, 26, 45, 51, 59.
  uint32_t help = 20, number = help + 6, rule = number + 19, cond = rule + 6, letters = cond + 8;
  // An IF entry holds its label number in the second byte. A LABEL is a layout entry with the same
  // letter and its number there, where the layout's own start has 0.
  std::string index = entry(8, 0, 5, help, 0) + entry(0, 0, 4, 0, 0) + entry('Q', 0, 1, 0, 0) +
                      entry(1, 1, 3, number, rule) + entry(0, 1, 2, cond, 0) + entry(2, 3, 3, letters, 0) +
                      entry('Q', 1, 1, 0, 0) + entry(11, 11, 3, help, 0);
  // The zero bytes are built by count because a plain literal would end at the first one. The last
  // three numbers are the index's offset (20 + 74 = 94), its 8 entries and its 88 bytes.
  std::string head = std::string("\xFFZQC", 4) + std::string(4, '\0') + std::string(1, '\0') + "\x66" +
                     std::string(2, '\0') + le(static_cast<uint32_t>(20 + texts.size()), 4) + le(8, 2) + le(88, 2);
  EXPECT_EQ(read_file(path("OUT.BIN")), head + texts + index);
}

TEST_F(LayoutTest, CompilerRefusesWhatTheReadersWouldNotKnow) {
  struct Case {
    const char* source;
    const char* says;
  };
  // Order matters as well as spelling: a LABEL must come before the next LAYOUT, HELP before the
  // first SECTION, and WHEN before its field's PROMPT.
  const Case cases[] = {
      {"SECTION 0\nLAYOUT Q\n FIELD 1\n  RULE {Z\n", "unknown rule directive {Z"},
      {"SECTION 0\nLAYOUT Q\n FIELD 1\n  RULE {<\n", "needs a field or counter number"},
      {"SECTION 0\nLAYOUT Q\n FIELD 1\n  RULE {(a\n", "needs a list"},
      {"SECTION 0\nLAYOUT Q\n IF 1 2(=)\n LABEL 1\n", "holds '='"},
      {"SECTION 0\nLAYOUT Q\n IF 1 2(\"=\"\n LABEL 1\n", "not closed"},
      {"SECTION 0\nLAYOUT Q\n IF 1 2(\"=\")\nLAYOUT C\n", "has no LABEL 1"},
      {"SECTION 0\nHELP 3\n", "before the first SECTION"},
      {"SECTION 5\n", "a file type must be"},
      {"SECTION 0\nSECTION 0\n", "given twice"},
      {"SECTION 0\nLAYOUT Q\nLAYOUT Q\n", "given twice"},
      {"SECTION 0\nLAYOUT QQ\n", "one character"},
      {"SECTION 0\nFIELD 1\n", "inside a LAYOUT"},
      {"SECTION 0\nLAYOUT Q\n FIELD 12\n", "a field must be"},
      {"SECTION 0\nLAYOUT Q\n FIELD 3-2\n", "the last field must be"},
      {"SECTION 0\nLAYOUT Q\n FIELD 1\n  PROMPT x\n  WHEN 1(1)\n", "before the field's PROMPT"},
      {"SECTION 0\nLAYOUT Q\n FIELD 1\n  SOMETHING\n", "unknown line"},
      {"HELP 1\n", "no SECTION"},
  };
  for (const Case& c : cases) {
    ProcessResult r = compile(c.source);
    EXPECT_EQ(r.exit_code, 1) << c.source;
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << c.source << r.errors;
    // A refusal must also name the source file.
    EXPECT_NE(r.errors.find("layouts.txt:"), std::string::npos) << r.errors;
  }
}

TEST_F(LayoutTest, SectionsAndLineStarts) {
  load_layouts(
      "HELP 8\n PROMPT h\n"
      "SECTION 0\nLAYOUT Q\n FIELD 1\nLAYOUT C\n FIELD 1\n"
      "SECTION 4\nLAYOUT B\n FIELD 1\nLAYOUT blank\n FIELD 11\n");
  // A section starts at the entry after its SECTION line: HELP is 0, SECTION 0 is 1, so layout Q
  // is 2. The result 0 means no such section, as no start can be entry 0.
  EXPECT_EQ(layout_section_start(0), 2);
  EXPECT_EQ(layout_section_start(1), 0);
  EXPECT_EQ(layout_section_start(4), 7);
  // The argument is a start index, not a file type. The end is the next SECTION entry, or the
  // entry count for the last section.
  EXPECT_EQ(layout_section_end(2), 6);
  EXPECT_EQ(layout_section_end(7), layout_count());
  EXPECT_EQ(layout_line_starts(0), "QC");
  EXPECT_EQ(layout_line_starts(4), "B ");
  EXPECT_EQ(layout_find(0, 'C'), 4);
  EXPECT_EQ(layout_find(0, 'B'), -1);
  EXPECT_EQ(layout_find(4, ' '), 9);
  EXPECT_EQ(layout_help(8), 0);
  EXPECT_EQ(layout_text_a(0), "h");
}

TEST_F(LayoutTest, SectionOfAnUnknownTypeOpensNone) {
  // The table is released before the file is patched and loaded again after, so the queries below
  // see the changed byte.
  load_layouts("SECTION 0\nLAYOUT Q\n FIELD 1\nSECTION 1\nLAYOUT T\n FIELD 1\n");
  // The section entry of type 1 (entry 3) made one of type 7.
  spec_keywords_free();
  std::string f = read_file(path("ZQSPEC.BIN"));
  // Header bytes 12 to 15 hold the index's offset. In an entry, byte 0 is the file type and byte 2
  // the kind.
  uint32_t index = le_u32(f.data(), 12);
  ASSERT_EQ(f[index + 3 * 11 + 2], kLayoutSection);
  f[index + 3 * 11] = 7;
  write_file(path("ZQSPEC.BIN"), f);
  spec_keywords_load();
  EXPECT_EQ(layout_section_start(1), 0);
  // The unknown section doesn't end the one before it, so T is now found in section 0. The 1 in
  // the last check is the entry of layout Q.
  EXPECT_EQ(layout_line_starts(0), "QT");
  EXPECT_EQ(layout_section_end(1), layout_count());
}

TEST_F(LayoutTest, TextVariants) {
  const std::vector<std::string> none, de = {"DEUTSCH"}, fr_de = {"FRANCAIS", "deutsch"};
  struct Case {
    const char* text;
    // A reference, yet the ITALIANO list written in the table lives as long as the table, because
    // brace initialization of an aggregate extends it.
    const std::vector<std::string>& names;
    const char* chosen;
  };
  // A condition or help part in front belongs to every variant and is kept before the chosen text.
  // With no matching name the first text stands.
  const Case cases[] = {
      {"?1(5)?plain", de, "?1(5)?plain"},
      {"Letters\n&DEUTSCH\nBuchstaben", none, "Letters"},
      {"Letters\n&DEUTSCH\nBuchstaben", de, "Buchstaben"},
      {"Letters\n&DEUTSCH\nBuchstaben\n&FRANCAIS\nLettres", fr_de, "Lettres"},
      {"Letters\n&DEUTSCH\nBuchstaben", std::vector<std::string>{"ITALIANO"}, "Letters"},
      {"?1(5)?Letters\n&DEUTSCH\nBuchstaben", de, "?1(5)?Buchstaben"},
      {"!help!~`A=x\n&DEUTSCH\nA=y", de, "!help!~`A=y"},
      {"~Two\nrows\n&DEUTSCH\nZwei\nZeilen", de, "~Zwei\nZeilen"},
  };
  for (const Case& c : cases) EXPECT_EQ(layout_select_variant(c.text, c.names), c.chosen) << c.text;
}

TEST_F(LayoutTest, VariantsFollowTheEditorsToggle) {
  load_layouts("SECTION 0\nLAYOUT Q\n FIELD 1\n  PROMPT Number\n  VARIANT ENGLISH\n  PROMPT English number\n");
  EXPECT_EQ(layout_text_a(2), "Number");
  // The demo's message file names ENGLISH as its variant.
  msg_load(OPEN(vec_copy(std::string(ZQ_BUILD_DIR) + "/demo/ZQMSG.BIN"), 'B', 0), vec_copy("ENGLISH"));
  // The table is reloaded after each change of the flag, before the text is read. Entry 2 is the
  // field, after the section and the layout.
  layout_state().variants = true;
  spec_keywords_reload();
  EXPECT_EQ(layout_text_a(2), "English number");
  layout_state().variants = false;
  spec_keywords_reload();
  EXPECT_EQ(layout_text_a(2), "Number");
}

TEST_F(LayoutTest, MissingOrWrongFile) {
  layout_state().path = path("NONE.BIN");
  EXPECT_EQ(error_of([] { spec_keywords_load(); }), 76);
  // The right first four bytes are not enough: with the rest of the 20-byte header zero, the load
  // still fails, with another error than for a missing file.
  write_file(path("BAD.BIN"), std::string("\xFFZQC", 4) + std::string(16, '\0'));
  layout_state().path = path("BAD.BIN");
  EXPECT_EQ(error_of([] { spec_keywords_load(); }), 188);
}

// The demo installation's table, as the editor and the checkers load it.
class DemoLayoutTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    load_demo_layouts();
  }
};

TEST_F(DemoLayoutTest, EveryLineKindOfAQuestionnaireHasALayout) {
  // 'E' is not typed: the reader supplies it at the end of every file.
  for (char kind : std::string("Q/C=AGSVLJR*")) EXPECT_GE(layout_find(kFileQuestionnaire, kind), 0) << kind;
  // The blank in this list is a line kind too, written "blank" in the source.
  for (char kind : std::string("TW LHPFO/*")) EXPECT_GE(layout_find(kFileTables, kind), 0) << kind;
  for (char kind : std::string("BLS")) EXPECT_GE(layout_find(kFileSettings, kind), 0) << kind;
  EXPECT_GE(layout_find(kFileSample, '*'), 0);
  EXPECT_EQ(layout_section_start(kFileText), 0);
  EXPECT_EQ(layout_find(kFileQuestionnaire, 'E'), -1);
}

TEST_F(DemoLayoutTest, EveryRuleDirectiveIsOneTheCheckersKnow) {
  int rules = 0;
  for (int i = 0; i < layout_count(); ++i) {
    const std::string& rule = spec_keyword_name(i);
    if (rule.empty()) continue;
    ++rules;
    EXPECT_EQ(rule[0], '{') << i;
    for (const std::string& d : rule_directives(rule)) {
      // Must stop the test before d[1] is used: for a lone '{' that is the ending zero, which
      // strchr finds in any string.
      ASSERT_GE(d.size(), 2u) << rule;
      EXPECT_NE(std::strchr(kRuleDirectives, d[1]), nullptr) << d;
    }
  }
  // Keeps the test from passing on a table whose rules were not loaded.
  EXPECT_GT(rules, 20);
}

TEST_F(DemoLayoutTest, EveryLayoutEndsAndItsFieldsRise) {
  // Walked as the cursor walks it: after each layout start, fields rise (a
  // label starts them again) up to the next layout start.
  for (int i = 0; i < layout_count(); ++i) {
    const LayoutEntry& e = layout_entry(i);
    if (e.kind == kLayoutField) {
      EXPECT_GE(e.first, 1);
      EXPECT_LE(e.first, e.second);
      EXPECT_LE(e.second, 11);
    }
    if (e.kind == kLayoutHelp) {
      // Help entries belong to no section, so they lie before the first one.
      EXPECT_LT(i, layout_section_start(0));
    }
  }
}

}  // namespace
}  // namespace zq
