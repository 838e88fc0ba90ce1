// Object templates, as tables: the objects their definitions declare, the
// blocks they generate (field spans cut at their end, the marker lines of
// each kind of object, a text referred to twice marked once, a block whose
// title is empty), the values read back from a block (code options among
// them), and the faults of a template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/editor/objects.h"
#include "shell/input/linefields.h"

namespace zq {
namespace {

using Lines = std::vector<std::string>;

// A line of the tables as the block holds it: "<" and ">" open and close
// an insert group, "|" pads with blanks up to field 11.
std::string real(const std::string& s, int width = 3) {
  // The padding is measured in display columns, not bytes, so marks add nothing: "Q<QMEDIA>|"
  // stands at column 4 after its group and gets 17 blanks to reach column 21. A line already past
  // field 11 gets none; without the std::max the negative difference would become a huge size_t.
  std::string out;
  for (char c : s) {
    if (c == '<') out += "\x03\x27";
    else if (c == '>') out += "\x03\x28";
    else if (c == '|') out.append(static_cast<size_t>(std::max(0, field_col_w(kLastField, width) - display_width(out))), ' ');
    else out += c;
  }
  return out;
}

// Uses real's default width of 3, the same width that generated passes to template_generate, so
// the two sides can be compared byte for byte.
Lines real_lines(const Lines& lines) {
  Lines out;
  for (const std::string& l : lines) out.push_back(real(l));
  return out;
}

// Reads the definitions and then generates, even when the reading failed, so a caller also sees
// whether a faulty template yields lines. ok is true only when both steps succeeded.
Lines generated(const Lines& text, const char* name, const char* object, bool* ok = nullptr) {
  ObjectTemplate t;
  template_from_lines(t, name, text);
  bool read = template_read_definitions(t);
  Lines out;
  bool made = template_generate(t, object, 3, out);
  if (ok) *ok = read && made;
  return out;
}

// The demo's template: a coded question from a list of codes.
const Lines kCoded = {
    "A coded question from a list of codes",
    ".title label",
    ".prompt str label = \"Media\"",
    "Label",
    "The question's short label.",
    ".prompt str text = \"Which of these do you use?\"",
    "Question text",
    "The text the interviewer reads out,",
    "as one line.",
    ".prompt code codes[] = 1 \"Television\"",
    "Codes",
    "The answer codes.",
    ".set extern qid source",
    "Source",
    ".generate",
    ".field 0 \"Q\"",
    ".field 1 .qref",
    ".field 11 .tref label",
    ".output .line",
    ".reset",
    ".field 0/11 \"/\"",
    ".field 0/11 .tref text",
    ".output .line",
    ".output codes",
    ".end",
};

TEST(ObjectTemplates, DefinitionsDeclareTheObjects) {
  ObjectTemplate t;
  template_from_lines(t, "CODED", kCoded);
  ASSERT_TRUE(template_read_definitions(t)) << t.fault;
  EXPECT_EQ(t.description, "A coded question from a list of codes");
  EXPECT_EQ(t.title, "label");
  // One row for each object in the order of its definition. A null value means that the object
  // must hold no values at all, as for one declared by ".set extern".
  struct Want {
    const char* name;
    int kind;
    uint8_t flags;
    uint16_t mask;
    const char* label;
    const char* help;
    const char* value;
    uint16_t code;
  } want[] = {
      {"label", kObjectText, 0, 0, "Label", "The question's short label.", "Media", 0},
      {"text", kObjectText, 0, 0, "Question text", "The text the interviewer reads out,\nas one line.",
       "Which of these do you use?", 0},
      {"codes", kObjectCodes, kObjectList, kAllValueSettings, "Codes", "The answer codes.", "Television", 1},
      {"source", kObjectQuestion, kObjectHidden | kObjectExtern, 0, "Source", "", nullptr, 0},
  };
  // The loop below indexes t.objects by the table's size, so a wrong count has to end the test
  // here. The assertion on o.values guards values[0] in the same way.
  ASSERT_EQ(t.objects.size(), std::size(want));
  for (size_t k = 0; k < std::size(want); ++k) {
    const TemplateObject& o = t.objects[k];
    const Want& w = want[k];
    EXPECT_EQ(o.name, w.name);
    EXPECT_EQ(o.kind, w.kind) << w.name;
    EXPECT_EQ(o.flags, w.flags) << w.name;
    EXPECT_EQ(o.option_mask, w.mask) << w.name;
    EXPECT_EQ(o.label, w.label) << w.name;
    EXPECT_EQ(o.help, w.help) << w.name;
    if (!w.value) {
      EXPECT_TRUE(o.values.empty()) << w.name;
      continue;
    }
    ASSERT_EQ(o.values.size(), 1u) << w.name;
    EXPECT_EQ(o.values[0].text, w.value);
    EXPECT_EQ(o.values[0].code, w.code);
  }
  // Names are found whatever their case. The result points into t.objects itself, so it is good
  // only while no objects are added or removed.
  EXPECT_EQ(template_object(t, "CODES"), &t.objects[2]);
  EXPECT_EQ(template_object(t, "none"), nullptr);
}

TEST(ObjectTemplates, BlocksGenerated) {
  // The blocks are in the shorthand of real. In the cut case, fields 3 to 5 are columns 5 to 11,
  // so seven of the ten digits stay. In the case of the text referred to twice there is no
  // ".reset" between the outputs: the second line still holds the first reference and gains
  // another, "<Tt><Tt>".
  struct Case {
    const char* what;
    Lines text;
    const char* name;
    const char* object;
    Lines block;
  } cases[] = {
      {"the demo's coded question",
       kCoded,
       "CODED",
       "MEDIA",
       {"*#O [CODED|MEDIA=Media", "*#T  label|Media", "Q<QMEDIA>|<Tlabel>", "*#T  text|Which of these do you use?",
        "/<Ttext>", "*#C [codes", "C1|Television", "*#C ]codes", "*#O ]CODED|MEDIA=Media"}},
      {"no .generate: nothing", {"Only definitions", ".prompt str a", "A"}, "ONLY", "X", {}},
      {"a text in fields 3 to 5 cut at the end of field 5",
       {"Cut", ".generate", ".field 0 \"A\"", ".field 3/5 \"1234567890\"", ".field 11 \"end\"", ".output .line"},
       "CUT",
       "X",
       {"*#O [CUT|X", "A    1234567|end", "*#O ]CUT|X"}},
      {"texts appended to a field; a reset line; a question reference with its part",
       {"Parts", ".generate", ".field 11 \"one\"", ".field 11 \" two\"", ".output .line", ".reset",
        ".field 0 \"J\"", ".field 1 .qref \"B\"", ".output .line"},
       "PARTS",
       "Y",
       {"*#O [PARTS|Y", "|one two", "J<QY.B>", "*#O ]PARTS|Y"}},
      {"a text referred to twice marked once; an untitled block marked by the object alone",
       {"Twice", ".prompt str t = \"x\"", "T", ".generate", ".field 11 .tref t", ".output .line",
        ".field 11 .tref t", ".output .line"},
       "TWICE",
       "Z",
       {"*#O [TWICE|Z", "*#T  t|x", "|<Tt>", "|<Tt><Tt>", "*#O ]TWICE|Z"}},
      {"a text never referred to is marked at the end; a list of texts between 'V' markers",
       {"Rest", ".prompt str a = \"kept\"", "A", ".prompt str list[] = \"one\"", "L", ".generate", ".output list",
        ".end", ".output .line"},
       "REST",
       "R",
       {"*#O [REST|R", "*#V [list", "*|one", "*#V ]list", "*#T  a|kept", "*#O ]REST|R"}},
  };
  for (const Case& c : cases) {
    // Starts false so that success has to be reported by the call. The template without
    // ".generate" must also succeed, with an empty block.
    bool ok = false;
    EXPECT_EQ(generated(c.text, c.name, c.object, &ok), real_lines(c.block)) << c.what;
    EXPECT_TRUE(ok) << c.what;
  }
}

// A block generated and read back into the template's objects gives the
// values it was made from, code options among them (a leading '\' and the
// letters after a ';').
TEST(ObjectTemplates, ValuesReadBackAsTheyWereWritten) {
  ObjectTemplate t;
  template_from_lines(t, "CODED", kCoded);
  ASSERT_TRUE(template_read_definitions(t));
  // A reference into t.objects, read again in the comparison at the end; the objects must not be
  // added to or removed in between.
  TemplateObject& codes = *template_object(t, "codes");
  // The values cover a backslash alone and with a letter, three letters together, and a text with
  // a ';' of its own. "None; of these" must come back whole, with only the last ";CSE" read as
  // options.
  codes.values = {{1, 0, "Television"},
                  {2, kValueBackslash | kValueL, "Radio"},
                  {7, kValueC | kValueS | kValueE, "None; of these"},
                  {8, kValueL, "Papers"}};
  template_object(t, "text")->values = {{0, 0, "Which?"}};
  Lines block;
  ASSERT_TRUE(template_generate(t, "MEDIA", 3, block));
  // Seven lines come before this one: the opening marker, the label's marker and the Q line, the
  // text's marker and the "/" line, the opening codes marker and the first code.
  EXPECT_EQ(block[7], real("C2|\\Radio;L"));
  EXPECT_EQ(block[8], real("C7|None; of these;CSE"));

  ObjectTemplate again;
  template_from_lines(again, "CODED", kCoded);
  ASSERT_TRUE(template_read_definitions(again));
  // Reading back starts after the block's opening marker, so that line is left out. The line added
  // at the end lies outside the block and must not be taken in.
  Lines after(block.begin() + 1, block.end());
  after.push_back("Q  9                 after the block");
  // The result counts the lines used, closing marker included: the block has 12 lines, 11 were
  // passed on from it, and 11 is returned although 12 were given.
  EXPECT_EQ(template_read_back(again, after, 3), block.size() - 1);
  const TemplateObject& back = *template_object(again, "codes");
  // Both lists are indexed together below, so their sizes must agree first.
  ASSERT_EQ(back.values.size(), codes.values.size());
  for (size_t k = 0; k < back.values.size(); ++k) {
    EXPECT_EQ(back.values[k].code, codes.values[k].code) << k;
    EXPECT_EQ(back.values[k].options, codes.values[k].options) << k;
    EXPECT_EQ(back.values[k].text, codes.values[k].text) << k;
  }
  EXPECT_EQ(template_object(again, "text")->values.at(0).text, "Which?");
  EXPECT_EQ(template_object(again, "label")->values.at(0).text, "Media");
}

// Marker lines at both number widths; a line that is none.
TEST(ObjectTemplates, MarkerLines) {
  // The bracket stands in field 2 and the name starts in field 3, so width 4 moves both one column
  // right. At width 3 the name has columns 5 to 20, and a name cut to 16 characters fills them,
  // leaving no blank before the value.
  struct Case {
    int width;
    char letter, bracket;
    const char* name;
    const char* value;
    const char* line;
  } cases[] = {
      {3, 'O', '[', "CODED", "Q5=Colour", "*#O [CODED|Q5=Colour"},
      {4, 'O', ']', "CODED", "Q5", "*#O  ]CODED|Q5"},
      {3, 'T', ' ', "averyveryverylongname", "v", "*#T  averyveryverylon|v"},
  };
  for (const Case& c : cases) {
    std::string line = real(c.line, c.width);
    EXPECT_EQ(marker_line(c.letter, c.bracket, c.name, c.value, c.width), line);
    MarkerLine m;
    ASSERT_TRUE(marker_line_parse(line, c.width, m));
    EXPECT_EQ(m.letter, c.letter);
    EXPECT_EQ(m.bracket, c.bracket);
    // substr leaves a name shorter than 16 characters as it is, so one check serves the cut and
    // the uncut names.
    EXPECT_EQ(m.name, std::string(c.name).substr(0, 16));
  }
  MarkerLine m;
  // A '*' in column 0 is not enough to make a marker line.
  EXPECT_FALSE(marker_line_parse("* a comment", 3, m));
}

// A template of 101 objects, and a quote left open, are faults with their
// lines; nothing is generated from them.
TEST(ObjectTemplates, FaultsNameTheirLines) {
  Lines many = {"Many"};
  for (int k = 0; k < 101; ++k) {
    many.push_back(".prompt str o" + std::to_string(k));
    many.push_back("Label");
  }
  ObjectTemplate t;
  template_from_lines(t, "MANY", many);
  EXPECT_FALSE(template_read_definitions(t));
  EXPECT_EQ(t.fault_line, 202);
  EXPECT_NE(t.fault.find("100"), std::string::npos);

  // Starts true, so that the false checked below must come from the call.
  bool ok = true;
  EXPECT_EQ(generated({"Open", ".generate", ".field 11 \"never closed", ".output .line"}, "OPEN", "X", &ok), Lines{});
  EXPECT_FALSE(ok);
  // The same template is filled again after a fault, so this also shows that the fault line is set
  // anew: 2 instead of 202.
  template_from_lines(t, "OPEN", {"Open", ".prompt str a = \"never closed", "A"});
  EXPECT_FALSE(template_read_definitions(t));
  EXPECT_EQ(t.fault_line, 2);
}

}  // namespace
}  // namespace zq
