// Help documents: the builder's rules, the reader on damaged files, topic
// lookup, and the viewer on the headless screen following nested
// references.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"
#include "shell/core/modules.h"
#include "shell/modules/docfile.h"
#include "shell/modules/help.h"
#include "shell/modules/hotkeys.h"
#include "shell/panels/panel_state.h"
#include "tests/shell/shell_screen_fixture.h"
#include "tests/support/default_keymap.h"

namespace zq {
namespace {

TEST(DocBuild, RefusesWhatCannotBeADocumentWithItsLine) {
  struct Case {
    const char* source;
    int line;
    const char* error;
  } cases[] = {
      {"text\n@1. A\n", 1, "a line before the first topic"},
      {"@1 A\n", 1, "a topic number is digits and dots, ending in a dot"},
      {"@1.\n", 1, "a topic has a heading after its number"},
      {"@1. A\n@1. B\n", 2, "topic 1. is given twice"},
      {"@1. A\nsee {@2.}\n", 2, "a reference to topic 2., which is not there"},
      {"@1. A\nsee {@2.\n", 2, "a reference is {@ and a topic number, then }"},
      {"@1. A\n@2. = 3.\n", 2, "topic 2. is an alias of a topic that is not there"},
      {"@1. = 2.\n@2. = 1.\n", 1, "topic 1. leads round in a circle of aliases"},
      {"@1. = 1.\n", 1, "topic 1. leads round in a circle of aliases"},
      {"@1. = 2.\n@2. A\nmore\n@3. = 2.\nnot here\n", 5, "a line after an alias"},
      {"## only a comment\n", 1, "the document has no topic"},
  };
  for (const Case& c : cases) {
    DocBuild b = doc_build(c.source, kDocReference);
    ASSERT_FALSE(b.errors.empty()) << c.source;
    EXPECT_EQ(b.errors[0].line, c.line) << c.source;
    EXPECT_EQ(b.errors[0].text, c.error) << c.source;
    EXPECT_TRUE(b.bytes.empty());
  }
}

TEST(DocBuild, TenThousandLinesBuildAndReadBack) {
  std::string source = "@1. Long\n";
  for (int i = 0; i < 10000; ++i) source += "line " + std::to_string(i) + "\n";
  DocBuild b = doc_build(source, kDocReference);
  ASSERT_TRUE(b.errors.empty());
  DocFile doc;
  doc.bytes = b.bytes;
  ASSERT_EQ(doc_check(doc.bytes, &doc.index), "");
  DocLine l;
  ASSERT_EQ(doc_find_topic("1.", l, doc), 1);
  int lines = 1;
  while (doc_next_line(l, doc)) ++lines;
  EXPECT_EQ(lines, 10001);
}

DocFile built(const std::string& source) {
  DocBuild b = doc_build(source, kDocReference);
  EXPECT_TRUE(b.errors.empty()) << (b.errors.empty() ? "" : b.errors[0].text);
  DocFile doc;
  doc.bytes = b.bytes;
  EXPECT_EQ(doc_check(doc.bytes, &doc.index), "");
  return doc;
}

const char* kNumbers = "@1. One\n@1.2. One two\n@1.10. One ten\n@2. Two\n@3. = 4.\n@4. = 1.2.\n";

TEST(DocFind, ComparesWholeTopicNumbersAndFollowsAliases) {
  DocFile doc = built(kNumbers);
  struct Case {
    const char* topic;
    int found;
    const char* first;
  } cases[] = {{"1.", 1, "One"},        {"1.2.", 1, "One two"}, {"1.10.", 1, "One ten"},
               {"1.1.", 0, ""},         {"1", 0, ""},           {"3.", 1, "One two"},  // alias of an alias
               {"2.", 1, "Two"},        {"", 0, ""}};
  for (const Case& c : cases) {
    DocLine l;
    EXPECT_EQ(doc_find_topic(c.topic, l, doc), c.found) << c.topic;
    if (c.found) {
      EXPECT_EQ(l.text, c.first) << c.topic;
    }
  }
}

TEST(DocFind, AnAliasCircleIsFoundNotFollowedForEver) {
  DocFile doc = built("@1. = 2.\n@2. Two\n");
  // Point topic 2 back at topic 1, as a damaged file might.
  uint32_t one = 0, two = 0;
  for (uint32_t o : doc.index) {
    DocTitle t;
    ASSERT_TRUE(doc_title_at(doc, o, t));
    (doc_topic_number(t.text) == "1." ? one : two) = o;
  }
  uint16_t length = le_u16(doc.bytes.data(), two);
  le_put_u32(doc.bytes.data(), two + 2 + length, one | kDocAlias);
  DocLine l;
  std::string why;
  EXPECT_EQ(doc_find_topic("1.", l, doc, &why), 0);
  EXPECT_EQ(why, "topic 1. leads round in a circle");
}

TEST(DocCheck, EveryTruncationAndEveryByteChangeIsRefusedOrReadInBounds) {
  DocFile good = built(kNumbers);
  for (size_t n = 0; n < good.bytes.size(); ++n)
    EXPECT_NE(doc_check(good.bytes.substr(0, n)), "") << n;
  for (size_t at = 0; at < good.bytes.size(); ++at) {
    DocFile doc;
    doc.bytes = good.bytes;
    doc.bytes[at] = static_cast<char>(doc.bytes[at] ^ 0x5A);
    if (!doc_check(doc.bytes, &doc.index).empty()) continue;
    for (const char* topic : {"1.", "1.2.", "3.", "2."}) {
      DocLine l;
      if (!doc_find_topic(topic, l, doc)) continue;
      for (int i = 0; i < 100 && doc_next_line(l, doc); ++i) {
      }
      doc_back_lines(l, doc, 100, 0);
    }
    doc_title_list(doc);
  }
}

// A reference shows the heading of the topic it names (through aliases),
// and its place in the shown line is where a key selects it.
TEST(DocCheck, ReferencesShowTheHeadingOfTheTopicTheyName) {
  DocFile doc = built("@1. First\nsee {@2.} and {@3.}.\n@2. The second\n@3. = 2.\n");
  DocLine l;
  ASSERT_EQ(doc_find_topic("1.", l, doc), 1);
  ASSERT_TRUE(doc_next_line(l, doc));
  std::vector<DocReference> refs;
  const std::string arrow(1, kDocReference);
  EXPECT_EQ(doc_show_references(doc, l.text, &refs), "see " + arrow + "The second and " + arrow + "The second.");
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].col, 4);
  EXPECT_EQ(refs[0].length, 11);
  EXPECT_EQ(refs[0].topic, "2.");
  EXPECT_EQ(refs[1].col, 20);
  EXPECT_EQ(refs[1].topic, "3.");
  // A number the document has no topic for (a damaged or older file) is
  // shown as it stands; a lone reference character names nothing.
  refs.clear();
  EXPECT_EQ(doc_show_references(doc, "at " + arrow + "9.1. or " + arrow, &refs), "at " + arrow + "9.1. or " + arrow);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].topic, "9.1.");
}

// Every module the program's help lists as working has its own topic and
// the topic F1 finds while it runs, in the document the demo installs.
TEST(DocCheck, EveryModuleTheContentsListHasItsTopics) {
  std::ifstream source(std::string(ZQ_SOURCE_DIR) + "/data/help/ZQPROG.txt");
  std::string line, listed;
  bool in_list = false;
  while (std::getline(source, line)) {
    if (line.rfind("@", 0) == 0) in_list = line.rfind("@4. ", 0) == 0;
    else if (in_list) listed += line + "\n";
  }
  std::vector<std::string> modules;
  for (size_t at = listed.find("{@0."); at != std::string::npos; at = listed.find("{@0.", at + 1))
    modules.push_back(listed.substr(at + 4, listed.find('}', at) - at - 4));
  ASSERT_GE(modules.size(), 20u);
  std::ifstream in(std::string(ZQ_BUILD_DIR) + "/demo/ZQPROG.HLP", std::ios::binary);
  DocFile doc;
  doc.bytes.assign(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(doc_check(doc.bytes, &doc.index), "");
  for (const std::string& n : modules) {
    DocLine l;
    EXPECT_EQ(doc_find_topic("0." + n, l, doc), 1) << "0." << n;
    // A module with screens of its own has a topic for each (99.N.1. ...).
    EXPECT_TRUE(doc_find_topic("99." + n, l, doc) == 1 || doc_find_topic("99." + n + "1.", l, doc) == 1) << "99." << n;
  }
}

// ---- The viewer ----

class Help : public ShellModulesScreen {
 protected:
  void write_doc(const std::string& name, const std::string& source) {
    DocBuild b = doc_build(source, kDocReference);
    ASSERT_TRUE(b.errors.empty()) << b.errors[0].text;
    std::ofstream(dir.path() + "/" + name, std::ios::binary) << b.bytes;
  }
  void press(std::initializer_list<int> keys) {
    for (int k : keys) scripted().keys.push_back(k);
  }
  void type(const std::string& text) {
    for (char c : text) scripted().keys.push_back(static_cast<unsigned char>(c));
  }
  static bool shown(size_t screen, const std::string& text) {
    return scripted().screens.at(screen).find(text) != std::string::npos;
  }
  // A chain of topics 1. to 7., each naming the next.
  void chain() {
    std::string source;
    for (int i = 1; i <= 7; ++i)
      source += "@" + std::to_string(i) + ". Topic number " + std::to_string(i) + "\nGo on to {@" +
                std::to_string(i % 7 + 1) + ".}\n";
    write_doc("ZQPROG.HLP", source);
  }
};

TEST_F(Help, F1ShowsTheScreensTopicAndReferencesNestAndComeBack) {
  chain();
  dispatcher_state().help_key = vec_copy("1.");
  press({kKeyHelp, kKeyEnter, kKeyCancel, kKeyAccept});
  int k = 'x';
  press({'x'});
  EXPECT_EQ(get_key(0), 'x');  // the help key itself never reaches the caller
  (void)k;
  ASSERT_EQ(scripted().screens.size(), 5u);
  EXPECT_TRUE(shown(1, "Topic number 1"));
  EXPECT_TRUE(shown(2, "Topic number 2"));
  EXPECT_FALSE(shown(2, "Topic number 1"));
  EXPECT_TRUE(shown(3, "Topic number 1"));  // back at the first topic
  EXPECT_FALSE(shown(4, "Topic number"));   // the viewer has gone
}

TEST_F(Help, AcceptInsideNestedTopicsClosesEveryLevel) {
  chain();
  dispatcher_state().help_key = vec_copy("1.");
  press({kKeyEnter, kKeyEnter, kKeyAccept, 'x'});
  help_viewer(kKeyHelp);
  EXPECT_TRUE(shown(2, "Topic number 3"));
  EXPECT_EQ(scripted().keys.size(), 1u);  // one accept left every level
  EXPECT_EQ(help_state().depth, 0);
}

TEST_F(Help, ASixthNestedReferenceReplacesTheFifthTopic) {
  chain();
  dispatcher_state().help_key = vec_copy("1.");
  press({kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyCancel, kKeyAccept});
  help_viewer(kKeyHelp);
  const auto& s = scripted().screens;
  EXPECT_NE(s[5].find("Topic number 6"), std::string::npos) << s[5];
  EXPECT_NE(s[6].find("Topic number 4"), std::string::npos) << s[6];  // the fifth level was replaced
}

TEST_F(Help, AMissingTopicOrDocumentIsSaidAndHelpGoesAway) {
  chain();
  dispatcher_state().help_key = vec_copy("9.");
  press({kKeyEnter});
  help_viewer(kKeyHelp);
  EXPECT_TRUE(shown(0, "There is no topic 9."));
  std::remove((dir.path() + "/ZQPROG.HLP").c_str());
  std::ofstream(dir.path() + "/ZQPROG.HLP") << "not a document";
  press({kKeyEnter});
  help_viewer(kKeyHelp);
  EXPECT_TRUE(shown(1, "cannot be used: it is too short to be a document"));
}

TEST_F(Help, AnotherDocumentThatIsNotThereIsSaidAndAskedAgain) {
  chain();
  write_doc("OTHER.HLP", "@5. Elsewhere\nIn the other document.\n");
  dispatcher_state().help_key = vec_copy("1.");
  press({kKeyHelp});
  type("NOSUCH");
  press({kKeyEnter, kKeyEnter});  // the name, then OK under the report
  type("OTHER");
  press({kKeyEnter, kKeyEnter, kKeyAccept});  // the name, the topic chosen from the index
  help_viewer(kKeyHelp);
  bool said = false, other = false;
  for (const std::string& s : scripted().screens) {
    said = said || s.find("NOSUCH.HLP") != std::string::npos;
    other = other || s.find("In the other document.") != std::string::npos;
  }
  EXPECT_TRUE(said);
  EXPECT_TRUE(other);
}

TEST_F(Help, ATopicInAnotherDocumentByName) {
  write_doc("ZQPROG.HLP", "@1. First\nNothing else.\n");
  write_doc("OTHER.HLP", "@5. Elsewhere\nIn the other document.\n");
  DocFile doc;
  ASSERT_EQ(doc_open("ZQPROG", doc), "");
  DocLine l;
  ASSERT_EQ(doc_find_topic("5.^OTHER", l, doc), 1);
  EXPECT_EQ(l.text, "Elsewhere");
  EXPECT_NE(doc.name.find("OTHER.HLP"), std::string::npos);
}

TEST_F(Help, SearchStartsThePageAtTheLineFoundAndUpStopsAtTheTopic) {
  std::string source = "@1. Long topic\n";
  for (int i = 1; i <= 60; ++i) source += "line " + std::to_string(i) + (i == 45 ? " needle" : "") + "\n";
  write_doc("ZQPROG.HLP", source);
  dispatcher_state().help_key = vec_copy("1.");
  press({kKeyUp, kKeySearch});
  type("NEEDLE");
  press({kKeyEnter, kKeyAccept});
  help_viewer(kKeyHelp);
  const auto& s = scripted().screens;
  EXPECT_EQ(screen_rows(s[0], 1, 1), screen_rows(s[1], 1, 1));  // Up on the first line stays
  EXPECT_NE(screen_rows(s.back(), 1, 1).find("line 45 needle"), std::string::npos) << s.back();
}

// A topic in three parts, with a heading before each; the needle is in the
// last part.
std::string three_parts() {
  std::string source = "@1. Long topic\n";
  for (const char* part : {"First part", "Second part", "Third part"}) {
    source += std::string("# ") + part + "\n";
    for (int i = 1; i <= 20; ++i) source += "line " + std::to_string(i) + "\n";
  }
  return source + "the needle\n";
}

TEST_F(Help, SearchShowsTheHeadingsItPassesUnderTheKeys) {
  write_doc("ZQPROG.HLP", three_parts());
  dispatcher_state().help_key = vec_copy("1.");
  press({kKeySearch});
  type("NEEDLE");
  press({kKeyEnter, kKeyAccept});
  help_viewer(kKeyHelp);
  const std::string& s = scripted().screens.back();
  EXPECT_NE(screen_rows(s, 1, 1).find("the needle"), std::string::npos) << s;
  // The headings passed were shown under the keys while it searched; at the
  // end the keys are back alone.
  EXPECT_EQ(screen_rows(s, 23, 23).find("Third part"), std::string::npos) << s;
  EXPECT_NE(screen_rows(s, 22, 22).find("search"), std::string::npos) << s;  // the keys stay
  EXPECT_EQ(backend.tones, 0);
}

TEST_F(Help, ASearchThatFindsNothingSaysSo) {
  write_doc("ZQPROG.HLP", three_parts());
  dispatcher_state().help_key = vec_copy("1.");
  press({kKeySearch});
  type("zzzz");
  press({kKeyEnter, kKeyEnter, kKeyAccept});
  help_viewer(kKeyHelp);
  bool said = false;
  for (const std::string& s : scripted().screens) said = said || s.find("\"zzzz\" is not found from this page") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_GT(backend.tones, 0);
}

TEST_F(Help, AKeyTypedDuringASearchStopsItWhereItIs) {
  write_doc("ZQPROG.HLP", three_parts());
  dispatcher_state().help_key = vec_copy("1.");
  press({kKeySearch});
  type("NEEDLE");
  press({kKeyEnter, kKeyAccept});
  keyboard_state().buffer.push_back('x');  // typed while it searches
  help_viewer(kKeyHelp);
  const std::string& s = scripted().screens.back();
  EXPECT_NE(screen_rows(s, 1, 1).find("Long topic"), std::string::npos) << s;  // the page stays
  EXPECT_EQ(screen_rows(s, 23, 23).find("First part"), std::string::npos) << s;
  EXPECT_GT(backend.tones, 0);                   // said with the alarm
  EXPECT_TRUE(keyboard_state().buffer.empty());  // the key that stopped it is spent
}

// A document of several topics, each with its title and a few lines; the
// text "needle" where a case puts it.
std::string topics_with(const std::vector<std::pair<int, int>>& needles) {
  std::string source;
  for (int t = 1; t <= 4; ++t) {
    source += "@" + std::to_string(t) + ". Topic " + std::to_string(t) + "\n";
    for (int i = 1; i <= 30; ++i) {
      bool here = std::find(needles.begin(), needles.end(), std::make_pair(t, i)) != needles.end();
      source += "text " + std::to_string(t) + "." + std::to_string(i) + (here ? " a needle, Needle" : "") + "\n";
    }
  }
  return source;
}

// The attributes of the screen as each key is read, beside its text.
std::vector<std::vector<std::string>>& attributes_seen() {
  static std::vector<std::vector<std::string>> seen;
  return seen;
}
int key_keeping_attributes(int show) {
  attributes_seen().push_back(screen_attr_lines());
  return scripted_key(show);
}

TEST_F(Help, SearchReadsOnThroughTheWholeDocument) {
  struct Case {
    std::vector<std::pair<int, int>> needles;
    int searches;     // F3 and the text, then F3 and Enter for each further one
    const char* top;  // the first row of the page found ("" none)
    int ups;          // Up pressed then
    const char* up;   // the first row after them: the topic found is the one shown
  } cases[] = {
      {{{3, 12}}, 1, "text 3.12 a needle", 1, "text 3.11"},       // two topics on
      {{{1, 1}, {4, 30}}, 2, "text 4.30 a needle", 1, "text 4.29"},  // the last line of the last topic
      {{{2, 5}, {2, 6}}, 2, "text 2.6 a needle", 1, "text 2.5 a needle"},  // on from the page found
      {{{3, 1}}, 1, "text 3.1 a needle", 3, "Topic 3"},            // Up stops at its title
      {{}, 1, "", 0, ""},                                          // nowhere
      {{{1, 20}}, 2, "", 0, ""},                                   // once, then no more after it
  };
  for (const Case& c : cases) {
    write_doc("ZQPROG.HLP", topics_with(c.needles));
    dispatcher_state().help_key = vec_copy("1.");
    scripted() = ScriptedKeys{};
    attributes_seen().clear();
    backend.tones = 0;
    event_loop_state().keymap_get_key = key_keeping_attributes;
    press({kKeySearch});
    type("NEEDLE");
    press({kKeyEnter});
    for (int i = 1; i < c.searches; ++i) press({kKeySearch, kKeyEnter});
    if (!*c.top) press({kKeyEnter});  // OK under "not found"
    press({'x'});                     // the page found, as the next key is read (a key that does nothing)
    for (int i = 0; i < c.ups; ++i) press({kKeyUp});
    press({kKeyAccept});
    help_viewer(kKeyHelp);
    const auto& s = scripted().screens;
    std::string trace = std::to_string(c.needles.size()) + " " + c.top;
    if (!*c.top) {
      EXPECT_GT(backend.tones, 0) << trace;
      bool said = false;
      for (const std::string& screen : s) said = said || screen.find("is not found from this page") != std::string::npos;
      EXPECT_TRUE(said) << trace;
      continue;
    }
    size_t at = s.size() - 2 - static_cast<size_t>(c.ups);  // the read of the key after the search
    const std::string& found = s.at(at);
    std::string row = screen_rows(found, 1, 1);
    EXPECT_NE(row.find(c.top), std::string::npos) << trace << "\n" << found;
    // Every occurrence on the page is painted; the rest of the row is not.
    const std::string& attrs = attributes_seen().at(at)[1];
    size_t first = row.find("needle"), second = row.find("Needle"), plain = row.find("text");
    ASSERT_NE(second, std::string::npos) << row;
    EXPECT_NE(attrs.substr(2 * first, 2), attrs.substr(2 * plain, 2)) << row << "\n" << attrs;
    EXPECT_EQ(attrs.substr(2 * first, 2), attrs.substr(2 * second, 2)) << row << "\n" << attrs;
    EXPECT_NE(screen_rows(s.back(), 1, 1).find(c.up), std::string::npos) << trace << "\n" << s.back();
  }
}

}  // namespace
}  // namespace zq
